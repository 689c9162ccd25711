// The real save dialog, driven as a user would: a name typed without an extension receives the
// extension of the filter entry selected.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "AppFixture.h"
#include "QtPrompts.h"

namespace kestrin::test {
namespace {

TEST(SaveDialog, DefaultSuffixForPattern) {
    struct Case {
        const char* pattern;
        const char* suffix;
    };
    const Case cases[] = {{"*.bin", "bin"}, {"*.hex", "hex"}, {"*.eep *.bin", "eep"},
                          {"*", "x"},       {"*.*", "x"},     {"image.*", "x"}};
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultSuffixForPattern(QString::fromLatin1(c.pattern), QStringLiteral("x")),
                  QString::fromLatin1(c.suffix))
            << c.pattern;
    }
}

class SaveDialogOfTheWindow : public AppFixture {
protected:
    // Runs "Save as..." through the real dialog: selects the filter entry (from 1) as a user
    // does, types the name and accepts.
    void SaveAsTyping(int entry, const QString& typed) {
        QTimer::singleShot(0, [entry, typed] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* combo =
                dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
            auto* edit =
                dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (combo == nullptr || edit == nullptr) {
                ADD_FAILURE() << "no save dialog of the program's own";
                if (modal != nullptr) {
                    modal->close();
                }
                return;
            }
            while (combo->currentIndex() < entry - 1) {
                QTest::keyClick(combo, Qt::Key_Down);
            }
            while (combo->currentIndex() > entry - 1) {
                QTest::keyClick(combo, Qt::Key_Up);
            }
            edit->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        form->Save1->trigger();
    }

    QtPrompts real;
};

TEST_F(SaveDialogOfTheWindow, TypedNameGetsTheExtensionOfTheSelectedEntry) {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    struct Case {
        int entry;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {2, "img3", "img3.hex"}, {1, "img4", "img4.bin"},   {2, "a.bin", "a.bin"},
        {1, "b.hex", "b.hex"},   {2, "c.HEX", "c.HEX"},     {1, "d.txt", "d.txt"},
        {1, "img5", "img5.bin"}, {2, "img6.", "img6..hex"}, {3, "e.dat", "e.dat"},
    };
    WriteBothPictures();
    form = std::make_unique<TForm1>(real);
    for (const Case& c : cases) {
        // Typed with its folder: the dialog may start in a folder remembered from before.
        SaveAsTyping(c.entry, Path(QString::fromLatin1(c.typed)));
        const QString written = Path(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFile::exists(written)) << c.typed;
        EXPECT_EQ(form->CurrentFileName(), written.toStdString()) << c.typed;
    }
}

} // namespace
} // namespace kestrin::test
