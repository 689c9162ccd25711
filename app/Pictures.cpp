#include "Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kestrin {

namespace {
// From the program's folder (prefix/bin) to the installed data (prefix/share/kestrin).
constexpr char InstalledDataFolder[] = "../share/kestrin";
} // namespace

QStringList ProgramDataFolders() {
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.path(),
            QDir::cleanPath(program.filePath(QString::fromLatin1(InstalledDataFolder)))};
}

QStringList PictureFolders() {
    return QStringList{QStringLiteral(".")} + ProgramDataFolders();
}

QString FindPicture(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile()) {
            return file.filePath();
        }
    }
    return {};
}

} // namespace kestrin
