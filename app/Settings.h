// The choices the window remembers between runs, in the user's standard settings file
// (~/.config/Kestrin/kestrin.conf, or under $XDG_CONFIG_HOME).
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

namespace settings_key {
inline constexpr char LastPort[] = "link/port";                      // text of the port box
inline constexpr char OpenFolder[] = "dialogs/openFolder";           // folder of the last Open
inline constexpr char SaveFolder[] = "dialogs/saveFolder";           // folder of the last Save as
inline constexpr char RecentFiles[] = "files/recent";                // newest first
inline constexpr char VerifyAfterWrite[] = "write/verifyAfterWrite"; // Chip menu check
inline constexpr char ReadAhead[] = "read/readAhead";                // Chip, Read-ahead choice
inline constexpr char Chip[] = "chip/name";                          // the chip last chosen
inline constexpr char PageWrite[] = "write/pageWrite";               // "Enable Page Write"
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

    // The name of the chip last chosen; empty when none was remembered.
    QString Chip() const;
    void SetChip(const QString& name);

    // Whether "Enable Page Write" was checked; none when it was never remembered.
    std::optional<bool> PageWrite() const;
    void SetPageWrite(bool enabled);

    // Forgets everything remembered.
    void Clear();

private:
    QString Text(const char* key) const;
    void Put(const char* key, const QVariant& value);

    QSettings Store;
};

} // namespace kestrin
