#include "Settings.h"

namespace kestrin {

namespace {
constexpr char Organization[] = "Kestrin";
constexpr char Application[] = "kestrin";
} // namespace

Settings::Settings()
    : Store(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(Organization),
            QString::fromLatin1(Application)) {}

QString Settings::Text(const char* key) const {
    return Store.value(QString::fromLatin1(key)).toString();
}

void Settings::Put(const char* key, const QVariant& value) {
    Store.setValue(QString::fromLatin1(key), value);
    Store.sync();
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

QStringList Settings::RecentFiles() const {
    QStringList files = Store.value(QString::fromLatin1(settings_key::RecentFiles)).toStringList();
    files.removeAll(QString());
    return files.mid(0, RecentFileCount);
}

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

bool Settings::VerifyAfterWrite(bool byDefault) const {
    return Store.value(QString::fromLatin1(settings_key::VerifyAfterWrite), byDefault).toBool();
}

void Settings::SetVerifyAfterWrite(bool verify) {
    Put(settings_key::VerifyAfterWrite, verify);
}

int Settings::ReadAhead(int byDefault) const {
    bool number = false;
    const int commands =
        Store.value(QString::fromLatin1(settings_key::ReadAhead), byDefault).toInt(&number);
    return number ? commands : byDefault;
}

void Settings::SetReadAhead(int commands) {
    Put(settings_key::ReadAhead, commands);
}

std::optional<int> Settings::BusAddress() const {
    bool number = false;
    const int address = Store.value(QString::fromLatin1(settings_key::BusAddress)).toInt(&number);
    return number ? std::optional<int>(address) : std::nullopt;
}

void Settings::SetBusAddress(int address) {
    Put(settings_key::BusAddress, address);
}

void Settings::Clear() {
    Store.clear();
    Store.sync();
}

} // namespace kestrin
