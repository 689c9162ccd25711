// The choices the window remembers between runs, in the user's standard settings file
// (~/.config/Kestrin/kestrin.conf, or under $XDG_CONFIG_HOME). The chip is not among them:
// every run starts with the default chip.
#pragma once

#include <optional>

#include <QSettings>
#include <QString>
#include <QStringList>

namespace kestrin {

namespace settings_key {
inline constexpr char LastPort[] = "link/port";                      // text of the port box
inline constexpr char OpenFolder[] = "dialogs/openFolder";           // folder of the last Open
inline constexpr char SaveFolder[] = "dialogs/saveFolder";           // folder of the last Save as
inline constexpr char RecentFiles[] = "files/recent";                // newest first
inline constexpr char VerifyAfterWrite[] = "write/verifyAfterWrite"; // Chip menu check
inline constexpr char ReadAhead[] = "read/readAhead";                // Chip, Read-ahead choice
inline constexpr char BusAddress[] = "chip/busAddress"; // Chip, Bus address: the 7-bit address
} // namespace settings_key

class Settings {
public:
    static constexpr int RecentFileCount = 8;

    Settings();

    // The port text of the last successful connect; empty when none was remembered.
    QString LastPort() const;
    void SetLastPort(const QString& port);

    // Folders the open and save dialogs start in; empty: the working folder.
    QString OpenFolder() const;
    void SetOpenFolder(const QString& folder);
    QString SaveFolder() const;
    void SetSaveFolder(const QString& folder);

    // The files last opened or saved, newest first, at most RecentFileCount.
    QStringList RecentFiles() const;
    // Puts path first, dropping an older mention of it and the oldest beyond the count.
    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);

    bool VerifyAfterWrite(bool byDefault) const;
    void SetVerifyAfterWrite(bool verify);

    // Read commands a read keeps in flight; byDefault when none, or no number, was remembered.
    int ReadAhead(int byDefault) const;
    void SetReadAhead(int commands);

    // The 7-bit bus address last chosen; nothing when none, or no number, was remembered.
    std::optional<int> BusAddress() const;
    void SetBusAddress(int address);

    // Forgets everything remembered.
    void Clear();

private:
    QString Text(const char* key) const;
    void Put(const char* key, const QVariant& value);

    QSettings Store;
};

} // namespace kestrin
