// The main window: menus, action buttons, chip box, the three dump pages, the wiring picture and
// the status line. Its handlers run each operation to its end before returning to the event loop.
#pragma once

#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "bridge/BridgeLink.h"
#include "chips/ChipCatalogue.h"
#include "dump/CellEditor.h"
#include "dump/DumpPages.h"
#include "files/FileNames.h"
#include "files/FileStatus.h"
#include "files/LineStore.h"
#include "transfer/ChipTransfer.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kestrin {

class DumpPageView;
class Prompts;
class TAboutBox;
class TLBar;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and selects the default chip; message boxes go through prompts.
    explicit TForm1(Prompts& prompts);
    ~TForm1() override;

    // Makes one catalogue entry the current chip and rebuilds the pages.
    void SelectChip(const CatalogueLine& entry);
    void ResetPages();

    void Exit1Click();
    void About1Click();

    // File menu (Unit1Files.cpp): load a file into the page of the selected tab, save that page.
    void Open1Click();
    void Save1Click(); // Save as...
    void Save2Click(); // Save
    // Runs the save dialog and sets CurrentFileName; gives the kind to write, none when cancelled.
    std::optional<FileKind> ChooseSaveName();

    // Bridge link and chip transfers (Unit1Link.cpp).
    void Button3Click();    // Connect
    void Button4Click();    // Disconnect
    void ComboBox1Change(); // the port text changed: a connected port is closed
    void Button1Click();    // Read Chip: the chip into the page of the selected tab
    void Button2Click();    // Write Chip: the page of the selected tab into the chip
    // Chip, Verify (Unit1Chip.cpp): reads the chip and compares it with the page of the selected
    // tab, which is left as it was but for the marks on the differing bytes.
    void Verify1Click();
    // Chip, Erase chip: FF into every byte (in the mode of "Enable Page Write"), then a blank
    // check; the pages are not touched.
    void Erase1Click();
    // Chip, Blank check: whether every byte of the chip is FF.
    void Blank1Click();
    // Opens and configures the port named in ComboBox1 and sends the set-up frame; reports
    // its failures itself.
    void ConnectBridge();
    // Closes the port and switches the buttons to the disconnected state.
    void DisconnectBridge();

    // Key handlers of the three pages; they edit the page of the selected tab.
    std::uint16_t RichEdit1KeyDown(std::uint16_t key);
    KeyPressResult RichEdit1KeyPress(std::uint8_t key);

    // State of the run, owned here for the whole life of the window.
    ChipParams CurrentChip;
    DumpPages Pages;
    CellEditor Editor;           // EraseMode
    std::string CurrentFileName; // UTF-8 path of the file last opened or saved
    LineStore Memo1;             // lines of an Intel HEX file during Open

    // Filter entries of the file dialogs, counted from 1: the one the next run starts with.
    int OpenDialog1FilterIndex = 1;
    int SaveDialog1FilterIndex = 1;

    // The link to the bridge for the whole run, on the serial port the port box names. Tests
    // may put a link on another port in its place while it is closed.
    std::unique_ptr<BridgeLink> Link = SerialLink();

    // The progress window of the operation under way (none between operations).
    std::unique_ptr<TLBar> LBar;

    // The About box that Help, About shows; start-up creates it hidden, after this window, and
    // keeps it for the whole run (not owned here).
    TAboutBox* AboutBox = nullptr;

    // Controls.
    QFrame* Panel1 = nullptr;
    QPushButton* Button3 = nullptr; // Connect
    QPushButton* Button4 = nullptr; // Disconnect
    QComboBox* ComboBox1 = nullptr; // port name
    QPushButton* Button1 = nullptr; // Read Chip
    QPushButton* Button2 = nullptr; // Write Chip
    QLineEdit* Edit1 = nullptr;     // chip name
    QCheckBox* CheckBox2 = nullptr; // Enable Page Write
    QLabel* Image1 = nullptr;       // wiring picture
    QTabWidget* PageControl1 = nullptr;
    std::array<DumpPageView*, PageCount> RichEdits{};
    QFrame* Panel2 = nullptr;
    QLabel* StaticText1 = nullptr; // status line: CurrentFileName

    // Menus.
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save2 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* ChipSelect1 = nullptr;
    QMenu* Chip1 = nullptr;
    QAction* Verify1 = nullptr;           // Ctrl+E, while connected
    QAction* VerifyAfterWrite1 = nullptr; // checkable, checked at start
    QAction* Erase1 = nullptr;            // while connected
    QAction* Blank1 = nullptr;            // while connected
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;

protected:
    Prompts& Ui;

    // Connection states of the four action buttons.
    void SetConnectedButtons();
    void SetDisconnectedButtons();

    // Progress window protocol of long operations.
    void CreateLBar();
    void FreeLBar();
    void SetPagesVisible(bool visible);
    void ShowStatus(); // the status line shows CurrentFileName

    void ShowError(const char* text);

private:
    static std::unique_ptr<BridgeLink> SerialLink();
    void BindLinkHandlers();
    void BuildChipMenu();
    // Uppercase hexadecimal digits of value, at least digits of them.
    static QString HexDigits(std::int32_t value, int digits);
    // The start of a chip operation: the cancellable progress window with the phase in its
    // caption, and the line cleared of what the bridge sent unasked.
    void BeginTransfer(const char* phase);
    // The progress callback of a transfer, and the way to cancel it from the progress window.
    TransferProgress LBarProgress();
    TransferControl LBarControl();
    // The write mode "Enable Page Write" calls for.
    WriteMode CheckedWriteMode() const;
    // Verifies the page of the selected tab behind the progress window that is up, marks the
    // differing bytes and shows the outcome, equalText when there is no difference.
    void VerifyBehindLBar(const char* equalText);
    // Checks behind the progress window that is up that the chip is blank and shows the outcome,
    // blankText when it is.
    void BlankCheckBehindLBar(const char* blankText);
    // The end of a transfer: its message box, the progress window freed, a failed link closed;
    // a cancelled transfer says where it stopped and keeps the link.
    void FinishTransfer(TransferResult result, std::int32_t stoppedAt, const char* doneText);

    void BuildControls();
    void BuildMenus();
    void LoadPicture(WiringPicture picture);

    // Writes the page of the selected tab to CurrentFileName behind the progress window.
    void WriteImage(FileKind kind);
    // The error box of a file that could not be opened, read, created or written.
    void ShowFileError(const FileStatus& status);
};

} // namespace kestrin
