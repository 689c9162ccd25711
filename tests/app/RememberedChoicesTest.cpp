// Choices kept between runs in the user's settings file (a temporary XDG_CONFIG_HOME here):
// the port, Recent files, the dialog folders, Verify after write; --reset-settings forgets them.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "AppFixture.h"
#include "Messages.h"
#include "PtySimulator.h"
#include "QtPrompts.h"

namespace kestrin::test {
namespace {

// Checks that choices survive from one run to the next. A run is imitated by a TForm1 or a
// Settings object: one stores a choice and goes away, then a new one reads it back from the
// settings file. The window tests drive the form with scripted prompt answers and end a run with
// form.reset(), while the last test puts the real file dialog on screen and answers it from a
// timer. Menu entries are compared as texts in menu order, so the order of recent files is checked
// too.
QStringList MenuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
    }
    return texts;
}

class RememberedChoices : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteBothPictures();
    }
    QString WriteImage(const QString& name) {
        // The bytes are streamed as a C string, so a zero byte among them would cut the file
        // short. The temporary stream closes at the end of this statement, before the path is
        // handed out.
        std::ofstream(Path(name).toStdString(), std::ios::binary) << "\x01\x02\x03";
        return Path(name);
    }
};

TEST_F(RememberedChoices, SettingsRoundTripThroughTheUsersFile) {
    {
        // The writing object lives in its own block, so it is gone before the file is looked for
        // and a second object reads the values.
        Settings s;
        s.SetLastPort(QStringLiteral("/dev/ttyUSB3"));
        s.SetOpenFolder(QStringLiteral("/srv/images"));
        s.SetSaveFolder(QStringLiteral("/srv/saved"));
        s.SetVerifyAfterWrite(true);
        // Two files more than the list holds: with a limit of 8 this adds 1 to 10, and files 1 and
        // 2 drop off the end.
        for (int n = 1; n <= Settings::RecentFileCount + 2; ++n) {
            s.AddRecentFile(QStringLiteral("/img/%1.bin").arg(n));
        }
        s.AddRecentFile(QStringLiteral("/img/5.bin")); // again: moves to the front
    }
    const QString file =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kestrin/kestrin.conf");
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();

    Settings s;
    EXPECT_EQ(s.LastPort(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(s.OpenFolder(), QStringLiteral("/srv/images"));
    EXPECT_EQ(s.SaveFolder(), QStringLiteral("/srv/saved"));
    // The argument is the fallback, so true here can come only from the stored value; after Clear
    // the same call gives false.
    EXPECT_TRUE(s.VerifyAfterWrite(false));
    EXPECT_EQ(s.RecentFiles(),
              QStringList({"/img/5.bin", "/img/10.bin", "/img/9.bin", "/img/8.bin", "/img/7.bin",
                           "/img/6.bin", "/img/4.bin", "/img/3.bin"}));

    s.Clear(); // --reset-settings
    // Fresh objects are asked, so the result does not rest on what s itself still holds.
    EXPECT_EQ(Settings().LastPort(), QString());
    EXPECT_TRUE(Settings().RecentFiles().isEmpty());
    EXPECT_FALSE(Settings().VerifyAfterWrite(false));
}

TEST_F(RememberedChoices, NextRunStartsWithThePortLastConnectedAndTheChipLastChosen) {
    sim::PtySimulator sim(FindChip("AT24C02")->Chip, {});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    {
        // The reference is valid until form.reset() destroys the window, hence the block around
        // it.
        TForm1& f = StartForm();
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("COM1"));
        f.SetPortText(QString::fromStdString(sim.PortPath()));
        f.SelectChip(*FindChip("AT24C512"));
        f.Button3->click();
        ASSERT_TRUE(f.Link->IsOpen());
        f.SetPortText(QStringLiteral("COM7")); // typed, never connected
        form.reset();
    }
    TForm1& next = StartForm();
    // The port that was opened comes back, neither the COM7 typed later nor the COM1 of a first
    // start.
    EXPECT_EQ(next.ComboBox1->currentText(), QString::fromStdString(sim.PortPath()));
    EXPECT_EQ(next.Edit1->text(), QStringLiteral("AT24C512"));
}

TEST_F(RememberedChoices, RecentFilesNewestFirstAndMissingOnesDropped) {
    const QString first = WriteImage(QStringLiteral("first.bin"));
    const QString second = WriteImage(QStringLiteral("second.bin"));
    TForm1& f = StartForm();
    EXPECT_FALSE(f.RecentFiles1->isEnabled()) << "nothing to offer yet";

    prompts.OpenAnswers.push_back({first});
    f.Open1Click();
    prompts.OpenAnswers.push_back({second});
    f.Open1Click();
    prompts.OpenAnswers.push_back({Path(QStringLiteral("none.bin"))}); // fails: not remembered
    f.Open1Click();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_TRUE(f.RecentFiles1->isEnabled());
    EXPECT_EQ(MenuTexts(f.RecentFiles1), QStringList({second, first}));

    // Choosing one opens it as Open does.
    f.SelectChip(*FindChip("AT24C02"));
    // The menu reads second, first, so index 1 is the older file; opening it moves it to the front
    // without adding a duplicate.
    f.RecentFiles1->actions().at(1)->trigger();
    EXPECT_EQ(f.StaticText1->text(), first);
    EXPECT_EQ(MenuTexts(f.RecentFiles1), QStringList({first, second}));

    // A file gone since: a message, and it leaves the list.
    ASSERT_TRUE(QFile::remove(second));
    prompts.Messages.clear();
    // After the reordering, index 1 is the second file, the one just deleted.
    f.RecentFiles1->actions().at(1)->trigger();
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text,
              QString::fromUtf8(msg::RecentFileMissing) + QLatin1Char('\n') + second);
    EXPECT_EQ(MenuTexts(f.RecentFiles1), QStringList({first}));
    EXPECT_EQ(f.StaticText1->text(), first);

    form.reset();
    EXPECT_EQ(MenuTexts(StartForm().RecentFiles1), QStringList({first})) << "kept for the next run";
}

// The real open dialog starts in the folder of the file chosen last time.
TEST_F(RememberedChoices, OpenDialogStartsInTheFolderUsedLast) {
    const QString image = WriteImage(QStringLiteral("chip.bin"));
    QtPrompts dialogs;
    QString startedIn;
    // Must be called before OpenFileName, which blocks: the timer fires inside the dialog's own
    // event loop. The file name is captured by value because the lambda runs after this call has
    // returned.
    const auto answer = [&](const QString& file) {
        QTimer::singleShot(0, [&, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Read before selectFile, which can itself change the dialog's folder.
            startedIn = dialog->directory().absolutePath();
            dialog->selectFile(file);
            // QFileDialog makes accept protected, so the call goes through the public one of
            // QDialog.
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    int filter = 2;
    answer(image);
    EXPECT_EQ(dialogs.OpenFileName(nullptr, QStringLiteral("binary files|*.bin"), filter), image);
    EXPECT_EQ(Settings().OpenFolder(), QFileInfo(image).absolutePath());

    QDir::setCurrent(QDir::tempPath()); // another working folder
    answer(image);
    // A new QtPrompts, so the folder has to come from the settings and not from the first object.
    EXPECT_EQ(QtPrompts().OpenFileName(nullptr, QStringLiteral("binary files|*.bin"), filter),
              image);
    EXPECT_EQ(startedIn, QFileInfo(image).absolutePath());
}

} // namespace
} // namespace kestrin::test
