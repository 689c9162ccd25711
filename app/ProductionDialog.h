// Chip, Production run...: the same image into chip after chip, each with its own serial number
// and checksum, each recorded in a log. The dialog holds the settings, the run and what the
// last chip did; the main window writes the chips (TForm1::WriteNextChip).
//
// The settings are fixed from the first chip tried until the dialog is closed: a run keeps one
// image, one set of stamps and one log. Closing ends the run (the counter file's lock goes and
// the count starts again with the next opening); the window remembers the settings (Values),
// also for the next start of the program, and when the numbers are counted from a start, that
// start is then the number after the last one taken (a chip that failed keeps its own), so that
// no number is stamped twice.
#pragma once

#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "production/ProductionRun.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kestrin {

class Prompts;

// The dialog's settings in the core's terms.
struct ProductionChoices {
    Stamps Stamp;
    SerialSource Serials; // with a serial stamp
    std::string LogFile;  // empty: no log
};

// What ReadChoices found: the settings, or the message on a field that cannot be read (with
// the field, which then takes the focus).
struct ChoicesRead {
    std::optional<ProductionChoices> Choices;
    QString Problem;
    QWidget* Field = nullptr;
};

// A serial number typed by the user: decimal, or hexadecimal after "0x"; spaces around ignored.
[[nodiscard]] std::optional<std::uint64_t> ParseSerialNumber(const QString& text);

class ProductionDialog final : public QDialog {
    Q_OBJECT
public:
    // File dialogs (Browse...) go through prompts.
    ProductionDialog(Prompts& prompts, QWidget* parent);
    ~ProductionDialog() override;

    // The settings as typed; addresses in hexadecimal as everywhere in the window.
    [[nodiscard]] ChoicesRead ReadChoices() const;

    // Every setting by its field's name, to be remembered. While a run counts its numbers from a
    // start, the start shows the next number the run would stamp (ShowTaken puts it there as
    // soon as a chip's number is taken, before the chip is written), so that a new run, also
    // after the program was started again, never stamps a number twice.
    [[nodiscard]] QVariantMap Values() const;
    // Puts remembered settings back; names not known and values of the wrong kind are skipped.
    void SetValues(const QVariantMap& values);

    // The run under way; none before the first chip and after the dialog was closed.
    ProductionRun* Run() const { return run_.get(); }
    // Takes the run: the settings are fixed from now on.
    void StartRun(std::unique_ptr<ProductionRun> run);
    // Ends the run: the settings can be changed again; counted numbers go on after the last taken
    // (the start shows the next one).
    // The count and the last result stay until the dialog is closed or the next run starts.
    void EndRun();
    // The numbers of a round were taken: the start shows the next one.
    void ShowTaken();
    // The count and the last chip's result (large, green for OK, red for FAIL).
    void ShowChip(const ChipReport& chip);
    // The result text of a chip: "OK  chip 3  serial 1002", "FAIL  chip 4: DIFFERS".
    [[nodiscard]] static QString ResultText(const ChipReport& chip);

    // Settings.
    QGroupBox* SerialBox = nullptr; // checkable: a serial stamp or none
    QLineEdit* SerialAddress = nullptr;
    QSpinBox* SerialLength = nullptr;
    QComboBox* SerialFormatBox = nullptr; // le, be, ascii, bcd
    QRadioButton* FromStart = nullptr;
    QLineEdit* SerialStart = nullptr;
    QLineEdit* SerialStep = nullptr;
    QRadioButton* FromCounterFile = nullptr;
    QLineEdit* CounterFile = nullptr;
    QPushButton* CounterBrowse = nullptr;
    QGroupBox* ChecksumBox = nullptr; // checkable: a checksum stamp or none
    QLineEdit* ChecksumAddress = nullptr;
    QComboBox* ChecksumKindBox = nullptr; // crc32, crc16, sum8, twos8
    QLineEdit* ChecksumStart = nullptr;
    QLineEdit* ChecksumEnd = nullptr;
    QCheckBox* ChecksumBigEndian = nullptr;
    QLineEdit* LogFile = nullptr;
    QPushButton* LogBrowse = nullptr;
    // The run.
    QPushButton* WriteNext = nullptr; // the default button: Enter presses it
    QLabel* ChipCount = nullptr;      // "Written: 3   Failed: 1"
    QLabel* LastResult = nullptr;     // large, green or red
    QPushButton* CloseButton = nullptr;

signals:
    // "Write next" was pressed (or Enter).
    void WriteNextClicked();

protected:
    // Closing (Escape, Close, the close box) ends the run.
    void done(int result) override;

private:
    void BrowseCounterFile();
    void BrowseLogFile();
    void SetSettingsEnabled(bool enabled);
    void ShowCount();

    Prompts& ui_;
    QWidget* settings_ = nullptr; // every setting: disabled while a run goes on
    std::unique_ptr<ProductionRun> run_;
    int counterFilterIndex_ = 1;
    int logFilterIndex_ = 1;
};

} // namespace kestrin
