/*
 * Remembers the program's settings for one user in a QSettings store and reads them back with a
 * fallback for keys that are missing. Reads go straight to the store. Every write follows the same
 * path: MayWrite checks the file and its lock, the store is changed, and Flush writes it out at
 * once. The first trouble on that path sets GivenUp, which ends writing for the life of the
 * object, while reading goes on.
 */
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <optional>

#include "bridge/BridgeLink.h"

namespace kestrin {

namespace {
constexpr char Organization[] = "Kestrin";
constexpr char Application[] = "kestrin";
constexpr char LockSuffix[] = ".lock"; // the lock file QSettings takes beside the file
constexpr char FileSuffix[] = ".conf";
// Read in place of a settings file that is not a regular file: nothing.
constexpr char NoFile[] = "/dev/null";

// The file the store of the user's scope reads and writes.
QString UserSettingsFile() {
    // This must name the same file that QSettings picks for its native format, user scope and
    // these two names, normally ~/.config/Kestrin/kestrin.conf. Otherwise the checks and the trial
    // lock would look at one file and the store would write another.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + QLatin1String(Organization) + QLatin1Char('/') +
           QLatin1String(Application) + QLatin1String(FileSuffix);
}

// True when fileName, followed through links, is there and is not a regular file.
bool NotRegular(const QString& fileName) {
    // A failed stat, as for a file not there yet, gives false, so a first start is not refused.
    struct stat st {};
    return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Why fileName cannot take the settings now, if it cannot. The file (followed through links)
// must be a regular file or not be there yet, and its lock must be free within LockWaitMs: the
// store's own lock waits for ever, and its writer would replace a device by a regular file.
std::optional<SettingsTrouble> TroubleWith(const QString& fileName) {
    if (NotRegular(fileName)) {
        return SettingsTrouble::NotRegular;
    }
    // The lock file is made in the settings folder, which a first write creates.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // The name must be the one QSettings locks, or the trial proves nothing about the store's own
    // wait.
    QLockFile lock(fileName + QLatin1String(LockSuffix));
    // tryLock also fails when the lock file cannot be created, for instance in a folder without
    // write permission; that is reported as Locked too.
    if (!lock.tryLock(Settings::LockWaitMs)) {
        return SettingsTrouble::Locked;
    }
    return std::nullopt; // the lock is let go here, for the store to take it
}
} // namespace

// Each initialiser uses the member before it, so FileName, Refused and Store must be declared in
// this order. With a refused file the store opens NoFile instead, and every getter then returns
// its fallback.
Settings::Settings()
    : FileName(UserSettingsFile()),
      Refused(NotRegular(FileName) ? std::optional(SettingsTrouble::NotRegular) : std::nullopt),
      Store(Refused
                ? QSettings(QString::fromLatin1(NoFile), QSettings::IniFormat)
                : QSettings(QSettings::NativeFormat, QSettings::UserScope,
                            QString::fromLatin1(Organization), QString::fromLatin1(Application))) {}

QString Settings::Text(const char* key) const {
    return Store.value(QString::fromLatin1(key)).toString();
}

// Runs before each write, since the file and its lock can change between two writes. A refusal
// found by the constructor is reported here, at the first write, and stays even if the file has
// become regular since, because the store was opened on NoFile.
bool Settings::MayWrite() {
    if (GivenUp) {
        return false;
    }
    if (Refused) {
        GiveUp(*Refused);
        return false;
    }
    if (const std::optional<SettingsTrouble> trouble = TroubleWith(FileName)) {
        GiveUp(*trouble);
        return false;
    }
    return true;
}

// GivenUp is set before the callback runs, so a setter called from inside Trouble returns at once
// and the trouble is not reported again.
void Settings::GiveUp(SettingsTrouble why) {
    GivenUp = true;
    if (Trouble) {
        Trouble(FileName, why);
    }
}

// sync writes now instead of at some later time, so a failure shows while the setter is still
// running.
void Settings::Flush() {
    Store.sync();
    if (Store.status() != QSettings::NoError) {
        GiveUp(SettingsTrouble::WriteFailed);
    }
}

// When writing is not allowed the value is dropped, and the getters go on returning the old one.
void Settings::Put(const char* key, const QVariant& value) {
    if (!MayWrite()) {
        return;
    }
    Store.setValue(QString::fromLatin1(key), value);
    Flush();
}

QString Settings::LastPort() const {
    return Text(settings_key::LastPort);
}

void Settings::SetLastPort(const QString& port) {
    Put(settings_key::LastPort, port);
}

QString Settings::OpenFolder() const {
    return Text(settings_key::OpenFolder);
}

void Settings::SetOpenFolder(const QString& folder) {
    Put(settings_key::OpenFolder, folder);
}

QString Settings::SaveFolder() const {
    return Text(settings_key::SaveFolder);
}

void Settings::SetSaveFolder(const QString& folder) {
    Put(settings_key::SaveFolder, folder);
}

// Empty entries go before the cut, so they take no place from real files.
QStringList Settings::RecentFiles() const {
    QStringList files = Store.value(QString::fromLatin1(settings_key::RecentFiles)).toStringList();
    files.removeAll(QString());
    return files.mid(0, RecentFileCount);
}

// Removing the path first moves a known file to the front instead of listing it twice: a, b, c
// with b added becomes b, a, c. Paths are compared as text, so another spelling of the same file
// is a separate entry.
void Settings::AddRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    Put(settings_key::RecentFiles, files.mid(0, RecentFileCount));
}

void Settings::RemoveRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    Put(settings_key::RecentFiles, files);
}

bool Settings::WriteChangesOnly(bool byDefault) const {
    return Store.value(QString::fromLatin1(settings_key::WriteChangesOnly), byDefault).toBool();
}

void Settings::SetWriteChangesOnly(bool changesOnly) {
    Put(settings_key::WriteChangesOnly, changesOnly);
}

bool Settings::VerifyAfterWrite(bool byDefault) const {
    return Store.value(QString::fromLatin1(settings_key::VerifyAfterWrite), byDefault).toBool();
}

void Settings::SetVerifyAfterWrite(bool verify) {
    Put(settings_key::VerifyAfterWrite, verify);
}

// The automatic choice is stored as a word and is tested before the number is parsed. A missing or
// unreadable value gives byDefault; a number is returned without a range check.
int Settings::ReadAhead(int byDefault) const {
    const QVariant stored = Store.value(QString::fromLatin1(settings_key::ReadAhead));
    if (stored.toString() == QLatin1String(AutomaticReadAheadText)) {
        return AutomaticReadAhead;
    }
    bool number = false;
    const int commands = stored.toInt(&number);
    return number ? commands : byDefault;
}

void Settings::SetReadAhead(int commands) {
    if (commands == AutomaticReadAhead) {
        Put(settings_key::ReadAhead, QString::fromLatin1(AutomaticReadAheadText));
    } else {
        Put(settings_key::ReadAhead, commands);
    }
}

QString Settings::Chip() const {
    return Text(settings_key::Chip);
}

void Settings::SetChip(const QString& name) {
    Put(settings_key::Chip, name);
}

LanguageChoice Settings::Language() const {
    return ChoiceOfWord(Text(settings_key::Language));
}

void Settings::SetLanguage(LanguageChoice choice) {
    Put(settings_key::Language, ChoiceWord(choice));
}

// None means never set, which the caller can tell apart from a stored false.
std::optional<bool> Settings::PageWrite() const {
    const QVariant value = Store.value(QString::fromLatin1(settings_key::PageWrite));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toBool();
}

void Settings::SetPageWrite(bool enabled) {
    Put(settings_key::PageWrite, enabled);
}

// The parse flag keeps a stored 0 apart from a missing or unreadable value, for which toInt also
// returns 0.
std::optional<int> Settings::BusAddress() const {
    bool number = false;
    const int address = Store.value(QString::fromLatin1(settings_key::BusAddress)).toInt(&number);
    return number ? std::optional<int>(address) : std::nullopt;
}

void Settings::SetBusAddress(int address) {
    Put(settings_key::BusAddress, address);
}

// The slash belongs to the prefix, so a key that merely begins with the same letters is not taken;
// the names are returned without it.
QVariantMap Settings::Production() const {
    const QString group = QString::fromLatin1(settings_key::Production) + QLatin1Char('/');
    QVariantMap values;
    for (const QString& key : Store.allKeys()) {
        if (key.startsWith(group)) {
            values.insert(key.mid(group.size()), Store.value(key));
        }
    }
    return values;
}

// Does not use Put, so that the whole set needs one check and one sync.
void Settings::SetProduction(const QVariantMap& values) {
    if (!MayWrite()) {
        return;
    }
    Store.beginGroup(QString::fromLatin1(settings_key::Production));
    // Inside a group, removing the empty key deletes the whole group, so a name absent from values
    // does not survive from an earlier save.
    Store.remove(QString());
    for (auto it = values.begin(); it != values.end(); ++it) {
        Store.setValue(it.key(), it.value());
    }
    // The group must be closed before anything else uses the store, or later keys would land under
    // it.
    Store.endGroup();
    Flush();
}

// Counts as a write like the setters: once writing was given up, the stored settings stay.
void Settings::Clear() {
    if (!MayWrite()) {
        return;
    }
    Store.clear();
    Flush();
}

} // namespace kestrin
