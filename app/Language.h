// The language of the window's texts. The texts of the sources are Russian (the message boxes,
// the status line, the progress window, the About box) beside English labels; under a Russian
// locale, and under C or POSIX, they are shown as they are. Under any other locale, or when the
// user chose English, the English catalogue (kestrin_en.qm, built from
// app/translations/kestrin_en.ts) is installed before the main window is built.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QTranslator;

namespace kestrin {

// Help, Language: what the user chose, remembered between runs.
enum class LanguageChoice : std::uint8_t { System, English, Russian };
// What the window speaks.
enum class Language : std::uint8_t { Russian, English };

// The English catalogue's file name.
inline constexpr char EnglishCatalogue[] = "kestrin_en.qm";

// The settings' word for a choice and back; an unknown word reads as System.
QString ChoiceWord(LanguageChoice choice);
LanguageChoice ChoiceOfWord(const QString& word);

// The language of a choice. System follows the environment as the C library does for messages:
// LC_ALL, else LC_MESSAGES, else LANG names the locale; unset, "C", "C.<codeset>" or "POSIX" is
// Russian (the texts as they are); otherwise the first entry of LANGUAGE, else the locale, is
// Russian when it starts with "ru" and English for everything else.
Language LanguageFor(LanguageChoice choice, const QProcessEnvironment& environment);

// The catalogue of a language in the first of folders that holds it; none for Russian, which
// needs none, and when no folder holds it.
std::optional<QString> CatalogueFor(Language language, const QStringList& folders);

// Loads the catalogue of language from the first of folders that holds it into translator and
// installs it in the application; Russian installs nothing. False when the catalogue was
// needed but not found or not readable: the texts stay as they are.
bool InstallLanguage(QTranslator& translator, Language language, const QStringList& folders);

} // namespace kestrin
