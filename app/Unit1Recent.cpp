// File, Recent files: the files last opened or saved, newest first; and the one warning when the
// settings file that keeps them cannot be written.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"

namespace kestrin {

void TForm1::BuildRecentFilesMenu() {
    RecentFiles1 = File1->addMenu(QStringLiteral("Recent files"));
    RecentFiles1->setObjectName(QStringLiteral("RecentFiles1"));
    connect(RecentFiles1, &QMenu::aboutToShow, this, &TForm1::FillRecentFilesMenu);
    FillRecentFilesMenu();
}

void TForm1::FillRecentFilesMenu() {
    RecentFiles1->clear();
    const QStringList files = Remembered.RecentFiles();
    for (const QString& path : files) {
        QAction* action = RecentFiles1->addAction(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, path] { RecentFileClick(path); });
    }
    RecentFiles1->setEnabled(!files.isEmpty());
}

void TForm1::RecentFileClick(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        Remembered.RemoveRecentFile(path);
        FillRecentFilesMenu();
        Ui.Message(this, msg::Tr(msg::RecentFileMissing) + QLatin1Char('\n') + path,
                   msg::Tr(msg::CaptionError));
        return;
    }
    LoadImageFile(path);
}

void TForm1::WarnSettingsTrouble(const QString& fileName, SettingsTrouble why) {
    const char* reason = msg::SettingsWriteFailed;
    switch (why) {
    case SettingsTrouble::Locked:
        reason = msg::SettingsLocked;
        break;
    case SettingsTrouble::NotRegular:
        reason = msg::SettingsNotRegular;
        break;
    case SettingsTrouble::WriteFailed:
        reason = msg::SettingsWriteFailed;
        break;
    }
    Ui.Message(this,
               msg::Tr(msg::SettingsNotSaved) + QLatin1Char('\n') + fileName + QLatin1Char('\n') +
                   msg::Tr(reason),
               msg::Tr(msg::CaptionWarning));
}

// The status line shows a file just opened or saved: it becomes the newest recent file.
void TForm1::RememberFile() {
    if (CurrentFileName().empty() || RecentFiles1 == nullptr) {
        return;
    }
    Remembered.AddRecentFile(
        QFileInfo(QString::fromStdString(CurrentFileName())).absoluteFilePath());
    FillRecentFilesMenu();
}

} // namespace kestrin
