// The choices the window remembers between runs, in the user's standard settings file
// (~/.config/Kestrin/kestrin.conf, or under $XDG_CONFIG_HOME).
#pragma once

#include <optional>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>

#include "Language.h"

namespace kestrin {

// The stored Read-ahead choice when it is Automatic.
inline constexpr char AutomaticReadAheadText[] = "auto";

namespace settings_key {
inline constexpr char LastPort[] = "link/port";                      // text of the port box
inline constexpr char OpenFolder[] = "dialogs/openFolder";           // folder of the last Open
inline constexpr char SaveFolder[] = "dialogs/saveFolder";           // folder of the last Save as
inline constexpr char RecentFiles[] = "files/recent";                // newest first
inline constexpr char VerifyAfterWrite[] = "write/verifyAfterWrite"; // Chip menu check
inline constexpr char WriteChangesOnly[] = "write/changesOnly";      // Chip menu check
inline constexpr char ReadAhead[] = "read/readAhead";                // Chip, Read-ahead choice
inline constexpr char Chip[] = "chip/name";                          // the chip last chosen
inline constexpr char PageWrite[] = "write/pageWrite";               // "Enable Page Write"
inline constexpr char BusAddress[] = "chip/busAddress"; // Chip, Bus address: the 7-bit address
inline constexpr char Production[] = "production";      // the Production run dialog's fields
inline constexpr char Language[] = "view/language";     // Help, Language: ChoiceWord
} // namespace settings_key

// Why the settings file cannot take the choices.
enum class SettingsTrouble : std::uint8_t {
    Locked,     // its lock file could not be taken within LockWaitMs (held, or not a file at all)
    NotRegular, // the name stands, through links or not, for something else than a regular file
    WriteFailed // writing it failed
};

class Settings {
public:
    static constexpr int RecentFileCount = 8;
    // How long a write waits for the settings file's lock before the store is given up.
    static constexpr int LockWaitMs = 1000;

    // Told once, at the first write the settings file cannot take: the file's name and why.
    // From then on this object skips every write.
    using TroubleHandler = std::function<void(const QString& fileName, SettingsTrouble why)>;

    Settings();

    void OnTrouble(TroubleHandler handler) { Trouble = std::move(handler); }
    // True once a write was given up: the choices of this run are no longer saved.
    bool GaveUp() const { return GivenUp; }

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
    bool WriteChangesOnly(bool byDefault) const;
    void SetWriteChangesOnly(bool changesOnly);

    // Read commands a read keeps in flight; byDefault when none, or no number, was remembered.
    // The Read-ahead choice: read commands in flight, or AutomaticReadAhead (stored as "auto").
    int ReadAhead(int byDefault) const;
    void SetReadAhead(int commands);

    // The name of the chip last chosen; empty when none was remembered.
    QString Chip() const;
    void SetChip(const QString& name);

    // Whether "Enable Page Write" was checked; none when it was never remembered.
    std::optional<bool> PageWrite() const;
    void SetPageWrite(bool enabled);
    // The 7-bit bus address last chosen; nothing when none, or no number, was remembered.
    std::optional<int> BusAddress() const;
    void SetBusAddress(int address);

    // The Production run dialog's fields by name (ProductionDialog::Values); empty when none
    // were remembered.
    QVariantMap Production() const;
    // Replaces them, written at once.
    void SetProduction(const QVariantMap& values);

    // Help, Language; System when nothing, or no known word, was remembered.
    LanguageChoice Language() const;
    void SetLanguage(LanguageChoice choice);

    // Forgets everything remembered.
    void Clear();

private:
    QString Text(const char* key) const;
    void Put(const char* key, const QVariant& value);
    // True when the settings file may be written now; else gives the store up (once, telling the
    // handler) and gives false.
    bool MayWrite();
    void GiveUp(SettingsTrouble why);
    // Writes what was set into the file, giving up when that fails.
    void Flush();

    // Declared before the store, which is built from them.
    QString FileName; // the user's settings file
    // Why the file is not even read: one that is not a regular file (a FIFO would keep the
    // reader waiting), refused at the first write.
    std::optional<SettingsTrouble> Refused;
    QSettings Store;
    TroubleHandler Trouble;
    bool GivenUp = false;
};

} // namespace kestrin
