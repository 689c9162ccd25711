// The user's language: the English catalogue against every message constant, the choice of
// language from the environment and the menu, and the window's texts under each.
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "AppFixture.h"
#include "Language.h"
#include "MessageTable.h"
#include "Messages.h"
#include "Unit2.h"
#include "Unit3.h"

namespace kestrin::test {
namespace {

// KESTRIN_SOURCE_DIR has to expand to a string literal: the compiler joins it to the path beside
// it before QStringLiteral sees the whole.
const QString CatalogueSource =
    QStringLiteral(KESTRIN_SOURCE_DIR "/app/translations/kestrin_en.ts");
const QStringList BuiltCatalogueFolders = {QStringLiteral(KESTRIN_BINARY_DIR "/app")};

// Finished starts false and turns true only for a translation element without a type attribute, so
// an entry counts as done only when the XML shows it.
struct CatalogueEntry {
    QString Translation;
    bool Finished = false;
};

// The catalogue's source: (context, source text) -> its translation.
std::map<std::pair<QString, QString>, CatalogueEntry> ReadCatalogue() {
    // The key holds the context as well as the source text, so the same words in two contexts keep
    // separate translations.
    std::map<std::pair<QString, QString>, CatalogueEntry> entries;
    QFile file(CatalogueSource);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << CatalogueSource.toStdString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    // The loop ends on the end of the document and on broken XML alike; which of the two it was is
    // told by hasError() below.
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("name")) {
            // The context stays set for the messages that follow until the next name element. An
            // entry is stored when its translation is met, so the name and the source must come
            // before it in the file.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute is read before the text, because readElementText() moves the reader on
            // to the end tag, where the attributes are gone.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            CatalogueEntry entry;
            // A type of any value, such as "unfinished", marks the entry as not finished.
            entry.Finished = type.isEmpty();
            entry.Translation = xml.readElementText();
            entries[{context, source}] = entry;
        }
    }
    // Entries read before an XML error are still returned, but the calling test is marked as
    // failed.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

// The %1-style arguments a text takes.
QSet<QString> Arguments(const QString& text) {
    // A set, so neither order nor repetition counts: "%1 of %2" and "%2: %1, %1" take the same
    // arguments. The pattern matches one digit, so "%12" is seen as "%1".
    QSet<QString> found;
    const QRegularExpression argument(QStringLiteral("%\\d"));
    for (auto it = argument.globalMatch(text); it.hasNext();) {
        found.insert(it.next().captured());
    }
    return found;
}

// One character from U+0400 to U+04FF is enough. An empty text gives false, so a caller that needs
// a translation must test for emptiness as well.
bool HasCyrillic(const QString& text) {
    return text.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")));
}

// Every message constant must have its English, finished, with the same arguments: the test
// names each one that has not, so that a new constant's translation is not forgotten.
TEST(Catalogue, EveryMessageConstantHasAFinishedEnglishTranslation) {
    const auto catalogue = ReadCatalogue();
    // Stops here when nothing was read; otherwise each constant would be listed as missing and
    // hide the real cause.
    ASSERT_FALSE(catalogue.empty());
    // Names are gathered and reported after the loop, so one run shows all the work to do. The
    // else-if chain puts a constant in one list at most: an unfinished text is not also blamed for
    // its arguments.
    QStringList missing;
    QStringList unfinished;
    QStringList wrongArguments;
    for (const MessageEntry& entry : MessageTable()) {
        const QString text = QString::fromUtf8(entry.Text);
        if (text.isEmpty()) {
            continue; // a caption left empty on purpose
        }
        // The lookup uses the context of the message constants, so the same text translated under
        // another context does not count.
        const auto found = catalogue.find({QString::fromLatin1(msg::Context), text});
        if (found == catalogue.end()) {
            missing << QString::fromLatin1(entry.Name);
        } else if (!found->second.Finished || found->second.Translation.isEmpty() ||
                   HasCyrillic(found->second.Translation)) {
            unfinished << QString::fromLatin1(entry.Name);
        } else if (Arguments(found->second.Translation) != Arguments(text)) {
            wrongArguments << QString::fromLatin1(entry.Name);
        }
    }
    EXPECT_TRUE(missing.isEmpty())
        << "not in the catalogue (mark them with QT_TRANSLATE_NOOP(\"Messages\", ...) and build "
           "update_translations): "
        << missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(unfinished.isEmpty()) << "without a finished English translation: "
                                      << unfinished.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(wrongArguments.isEmpty())
        << "translated with other %N arguments: "
        << wrongArguments.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(MessageTable().size(), 100u); // the table was really read from the header
}

// The other texts of the catalogue (the About box) are finished too, and the built catalogue
// carries every one.
TEST(Catalogue, EveryEntryIsFinishedAndBuilt) {
    const auto catalogue = ReadCatalogue();
    QTranslator built;
    // The translator is loaded but not installed: it is asked directly below, and the
    // application's language stays as it was.
    ASSERT_TRUE(built.load(QStringLiteral(KESTRIN_BINARY_DIR "/app/") +
                           QString::fromLatin1(EnglishCatalogue)));
    for (const auto& [key, entry] : catalogue) {
        // Adds the source text to each failure below, which would otherwise not say which entry it
        // is about.
        SCOPED_TRACE(key.second.toStdString());
        EXPECT_TRUE(entry.Finished);
        EXPECT_FALSE(HasCyrillic(entry.Translation));
        // translate() gives a null string for a text it does not hold, so an entry with a
        // translation that was left out of the built file fails here.
        EXPECT_EQ(built.translate(key.first.toUtf8().constData(), key.second.toUtf8().constData()),
                  entry.Translation);
    }
}

// Starts from an empty environment, not from that of the process, so the locale of the machine
// running the tests cannot change a result.
QProcessEnvironment Environment(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : vars) {
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return environment;
}

TEST(Language, FollowsTheLocaleUnlessChosen) {
    struct Case {
        LanguageChoice Choice;
        QProcessEnvironment Env;
        Language Expected;
    };
    // With the choice left to the system, no locale, C and POSIX give Russian, the language the
    // texts are written in; ru gives Russian too, and the other locales here, uk_UA among them,
    // give English. The last two cases set a choice against the locale, and the choice wins.
    const Case cases[] = {
        {LanguageChoice::System, Environment({}), Language::Russian},
        {LanguageChoice::System, Environment({{"LANG", "C"}}), Language::Russian},
        {LanguageChoice::System, Environment({{"LANG", "C.UTF-8"}}), Language::Russian},
        {LanguageChoice::System, Environment({{"LC_ALL", "POSIX"}}), Language::Russian},
        {LanguageChoice::System, Environment({{"LANG", "ru_RU.UTF-8"}}), Language::Russian},
        {LanguageChoice::System, Environment({{"LANG", "en_US.UTF-8"}}), Language::English},
        {LanguageChoice::System, Environment({{"LANG", "de_DE.UTF-8"}}), Language::English},
        {LanguageChoice::System, Environment({{"LANG", "uk_UA.UTF-8"}}), Language::English},
        // LC_ALL over LC_MESSAGES over LANG; LANGUAGE's first entry over the locale, but not
        // over C.
        {LanguageChoice::System, Environment({{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}),
         Language::English},
        {LanguageChoice::System,
         Environment({{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}), Language::Russian},
        {LanguageChoice::System, Environment({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ru:en"}}),
         Language::Russian},
        {LanguageChoice::System, Environment({{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", "en_US:ru"}}),
         Language::English},
        {LanguageChoice::System, Environment({{"LANG", "C"}, {"LANGUAGE", "en"}}),
         Language::Russian},
        {LanguageChoice::English, Environment({{"LANG", "ru_RU.UTF-8"}}), Language::English},
        {LanguageChoice::Russian, Environment({{"LANG", "en_US.UTF-8"}}), Language::Russian},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageFor(c.Choice, c.Env), c.Expected)
            << c.Env.toStringList().join(QLatin1Char(' ')).toStdString();
    }
    // Each choice must survive being turned into its word and back; an unknown word, as below,
    // falls back to System.
    for (const LanguageChoice choice :
         {LanguageChoice::System, LanguageChoice::English, LanguageChoice::Russian}) {
        EXPECT_EQ(ChoiceOfWord(ChoiceWord(choice)), choice);
    }
    EXPECT_EQ(ChoiceOfWord(QStringLiteral("fr")), LanguageChoice::System);
}

TEST(Language, TheCatalogueIsFoundInTheFoldersOrTheTextsStay) {
    // Russian needs no catalogue, so there is no path for it even where the folder holds the
    // English one.
    EXPECT_EQ(CatalogueFor(Language::Russian, BuiltCatalogueFolders), std::nullopt);
    // The first folder does not have the file, so the search must go on to the second.
    EXPECT_EQ(
        CatalogueFor(Language::English, {QStringLiteral("/nonexistent"), BuiltCatalogueFolders[0]}),
        BuiltCatalogueFolders[0] + QLatin1Char('/') + QString::fromLatin1(EnglishCatalogue));
    QTranslator translator;
    // A catalogue that cannot be found is reported by the result alone, and Tr() goes on giving
    // the constant's own text.
    EXPECT_FALSE(InstallLanguage(translator, Language::English, {QStringLiteral("/nonexistent")}));
    EXPECT_EQ(msg::Tr(msg::NotFound), QString::fromUtf8(msg::NotFound));
}

// The window as it starts under a locale: the catalogue installed as main() does, from the
// environment given.
class WindowLanguage : public AppFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteBothPictures();
        // LANG is the only variable set, so the parameter alone decides the language.
        language = LanguageFor(LanguageChoice::System, Environment({{"LANG", GetParam()}}));
        // Done before the tests create a window, so that the widgets find the translator when they
        // take their texts. For Russian the call must succeed too, although no catalogue belongs
        // to it.
        ASSERT_TRUE(InstallLanguage(translator, language, BuiltCatalogueFolders));
    }
    // Translators are installed for the whole application, so one left behind would change the
    // texts that later tests expect.
    void TearDown() override {
        AppFixture::TearDown();
        QCoreApplication::removeTranslator(&translator);
    }

    // Qt does not take ownership of an installed translator, so it is kept in the fixture and
    // lives as long as the window.
    QTranslator translator;
    Language language = Language::Russian;
};

TEST_P(WindowLanguage, MessagesProgressWindowAndAboutBoxSpeakIt) {
    StartForm().show();
    form->PageInfo1->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    const QString info = prompts.Messages.back().Text;
    const TLBar bar(true);
    const TAboutBox about;
    const auto* label1 = about.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label1, nullptr);
    // Only the start and the end of the page information are compared, which leaves the CRC value
    // out. The "C" locale takes the Russian branch along with ru_RU.
    if (language == Language::English) {
        EXPECT_TRUE(info.startsWith(QStringLiteral("Size: 256 bytes\nCRC-32: ")))
            << info.toStdString();
        EXPECT_TRUE(info.endsWith(QStringLiteral("All bytes FF: yes"))) << info.toStdString();
        EXPECT_EQ(bar.Button1->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(label1->text(), QStringLiteral("A free program to read and write"));
    } else {
        // The texts of today, byte for byte.
        EXPECT_TRUE(info.startsWith(QString::fromUtf8("Размер: 256 байт\nCRC-32: ")));
        EXPECT_TRUE(info.endsWith(QString::fromUtf8("Все байты FF: да")));
        EXPECT_EQ(bar.Button1->text(), QString::fromUtf8("Отмена"));
        EXPECT_EQ(label1->text(), QString::fromUtf8("Бесплатная программа для чтения/записи"));
    }
    // This caption is the same in both languages.
    EXPECT_EQ(prompts.Messages.back().Caption, QStringLiteral("Page information"));
}

INSTANTIATE_TEST_SUITE_P(Locales, WindowLanguage,
                         ::testing::Values("en_US.UTF-8", "ru_RU.UTF-8", "C"));

TEST_F(AppFixture, LanguageMenuRemembersTheChoiceForTheNextStart) {
    WriteBothPictures();
    StartForm();
    ASSERT_NE(form->Language1, nullptr);
    QStringList captions;
    // The order matters below, where the actions are picked by index: 0 is System, 1 English, 2
    // Russian.
    for (const QAction* action : form->Language1->actions()) {
        captions << action->text();
    }
    EXPECT_EQ(captions, QStringList({QStringLiteral("System"), QStringLiteral("English"),
                                     QString::fromUtf8("Русский")}));
    EXPECT_TRUE(form->Language1->actions()[0]->isChecked());
    form->Language1->actions()[1]->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages.back().Text, QString::fromUtf8(msg::LanguageAtNextStart));
    // The choice is stored as soon as it is made, not when the window closes.
    EXPECT_EQ(Settings().Language(), LanguageChoice::English);
    form->Language1->actions()[1]->trigger(); // the same again: nothing to say
    EXPECT_EQ(prompts.Messages.size(), 1u);
    // The first window is destroyed before the next is made, so the new one can know the choice
    // only from the settings.
    form.reset();
    StartForm();
    EXPECT_TRUE(form->Language1->actions()[1]->isChecked());
}

} // namespace
} // namespace kestrin::test
