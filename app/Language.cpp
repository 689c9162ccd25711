/*
 * Settles which language the window speaks and loads its catalogue. LanguageFor turns the stored
 * choice, or the environment, into a language; InstallLanguage asks CatalogueFor for the file and
 * hands it to the translator. The application keeps only a pointer to the translator, so the
 * caller must keep it alive while texts are translated.
 */
#include "Language.h"

#include <QCoreApplication>
#include <QTranslator>

#include "Pictures.h"

namespace kestrin {

namespace {
constexpr char SystemWord[] = "system";
constexpr char EnglishWord[] = "en";
constexpr char RussianWord[] = "ru";
} // namespace

QString ChoiceWord(LanguageChoice choice) {
    switch (choice) {
    case LanguageChoice::English:
        return QString::fromLatin1(EnglishWord);
    case LanguageChoice::Russian:
        return QString::fromLatin1(RussianWord);
    case LanguageChoice::System:
        break;
    }
    return QString::fromLatin1(SystemWord);
}

LanguageChoice ChoiceOfWord(const QString& word) {
    if (word == QLatin1String(EnglishWord)) {
        return LanguageChoice::English;
    }
    if (word == QLatin1String(RussianWord)) {
        return LanguageChoice::Russian;
    }
    return LanguageChoice::System;
}

Language LanguageFor(LanguageChoice choice, const QProcessEnvironment& environment) {
    switch (choice) {
    case LanguageChoice::English:
        return Language::English;
    case LanguageChoice::Russian:
        return Language::Russian;
    case LanguageChoice::System:
        break;
    }
    QString locale;
    // The first variable that is not empty decides; one set to an empty string counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QString::fromLatin1(name));
        if (!locale.isEmpty()) {
            break;
        }
    }
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX") ||
        locale.startsWith(QLatin1String("C."))) {
        return Language::Russian;
    }
    // LANGUAGE is looked at only past the check above, so with LANG=C it has no effect. With
    // LANG=de_DE.UTF-8 and LANGUAGE=ru:en the first entry is "ru", which gives Russian.
    const QString first =
        environment.value(QStringLiteral("LANGUAGE")).section(QLatin1Char(':'), 0, 0);
    const QString tag = first.isEmpty() ? locale : first;
    return tag.startsWith(QLatin1String("ru")) ? Language::Russian : Language::English;
}

std::optional<QString> CatalogueFor(Language language, const QStringList& folders) {
    if (language == Language::Russian) {
        return std::nullopt;
    }
    const QString found = FindPicture(QString::fromLatin1(EnglishCatalogue), folders);
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found;
}

bool InstallLanguage(QTranslator& translator, Language language, const QStringList& folders) {
    const std::optional<QString> catalogue = CatalogueFor(language, folders);
    if (!catalogue) {
        // Russian needs none; for any other language it is missing.
        return language == Language::Russian;
    }
    // A catalogue that fails to load is not installed.
    return translator.load(*catalogue) && QCoreApplication::installTranslator(&translator);
}

} // namespace kestrin
