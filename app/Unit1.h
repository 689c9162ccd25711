// The main window: menus, action buttons, chip box, the three dump pages, the wiring picture and
// the status line. Its handlers run each operation to its end before returning to the event loop.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "StatusLabel.h"
#include "bridge/BridgeLink.h"
#include "chips/ChipCatalogue.h"
#include "chips/ChipFile.h"
#include "dump/CellEditor.h"
#include "dump/DumpPages.h"
#include "dump/PageEdit.h"
#include "dump/PageKeys.h"
#include "dump/UndoJournal.h"
#include "files/FileNames.h"
#include "files/ImageFiles.h"
#include "transfer/ChipJob.h"

#include "PortBox.h"
#include "Settings.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMoveEvent;
class QResizeEvent;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace kestrin {

class DumpPageView;
class I2cBus;
class I2cDev;
class LinuxI2cBus;
struct LinuxBusOpenError;
class ProductionDialog;
class ProductionRun;
struct ChipReport;
struct ProductionChoices;
struct ProductionSettings;
struct RoundOutcome;
class Prompts;
class TAboutBox;

class TLBar;

// The box words of what a file is instead of a regular file (Unit1Files.cpp).
const char* FileTypeText(FileType type);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and selects its first chip: startChip when the Chip Select menu has it
    // (any case), else the remembered one, else the default; message boxes go through prompts.
    explicit TForm1(Prompts& prompts, const std::optional<QString>& startChip = std::nullopt);
    ~TForm1() override;

    // Uppercase hexadecimal digits of value, at least digits of them.
    static QString HexDigits(std::uint64_t value, int digits);

    // Makes one catalogue entry the current chip and rebuilds the pages; asks first when a page
    // holds keyboard edits, and changes nothing when the answer is Cancel. The choice is
    // remembered for the next run.
    void SelectChip(const CatalogueLine& entry);
    void ResetPages();

    void Exit1Click();
    void About1Click();
    // Remembers the language chosen for the next start and says when it takes effect.
    void LanguageClick(LanguageChoice choice);

    // File menu (Unit1Files.cpp): load a file into the page of the selected tab, save that page.
    void Open1Click();
    // Loads the file at path as Open does after its dialog; asks first when the page of the
    // selected tab holds keyboard edits.
    void LoadImageFile(const QString& path);
    void Save1Click(); // Save as...
    void Save2Click(); // Save
    // Runs the save dialog; gives the name to write (the extension rule applied) and its kind,
    // none when cancelled.
    std::optional<SaveName> ChooseSaveName();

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
    // Chip, Scan bus and Chip, Detect on the port box's Linux I2C adapter (Unit1Bus.cpp).
    void ScanBus1Click();
    void Detect1Click();
    // Where those, Connect and the chip jobs open an adapter: the kernel's i2c-dev, or a test's
    // fake (it outlives the window); sysDir is where the drivers holding addresses are looked up.
    void SetI2cDevices(I2cDev& devices, std::filesystem::path sysDir = "/sys") {
        I2cDevices = &devices;
        I2cSysDir = std::move(sysDir);
    }
    // Chip, Read selection, Write selection, Verify selection: Read Chip, Write Chip and Verify
    // of the bytes selected on the page of the selected tab alone.
    void ReadSelection1Click();
    void WriteSelection1Click();
    void VerifySelection1Click();
    // Chip, Production run... (Unit1Production.cpp): opens the production dialog, modal to this
    // window, with the settings it had when it was last closed.
    void ProductionRun1Click();
    // The dialog's "Write next": the page of the selected tab, stamped, into the chip on the
    // connected bridge or adapter, with the write settings of the Chip menu; the run is built at
    // the first press and kept (its settings fixed) until the dialog is closed.
    void WriteNextChip();
    // Opens and configures the port named in ComboBox1 and sends the set-up frame; reports
    // its failures itself. A Linux I2C adapter in ComboBox1 ("i2c-1 (name)", /dev/i2c-1) is
    // opened and closed again to see that it can be used (Unit1Adapter.cpp).
    void ConnectBridge();
    // Closes the port (forgets the adapter) and switches the buttons to the disconnected state.
    void DisconnectBridge();
    // Connected to a bridge or to an adapter: the chip jobs can run.
    bool Connected() const {
        return (Link != nullptr && Link->IsOpen()) || ConnectedAdapter.has_value();
    }
    // The link's port went away while idle: disconnect and say so (Unit1Port.cpp).
    void CheckLinkHangUp();

    // Unit1Port.cpp: the port box's text as a choice from its list, shown from its start.
    void SetPortText(const QString& port);

    // Unit1Recent.cpp: File, Recent files.
    void RecentFileClick(const QString& path);

    // Every keystroke on one of the three pages enters here: the page's key chain runs on the
    // page of the selected tab, and a keystroke that changed a cell is a user edit. A character
    // typed after the page's last cell is said in the status line.
    void RichEdit1Key(const Keystroke& keystroke, std::int32_t screenLines);
    // Every change the user makes to a page (typing, paste, fill) ends here, with the page's
    // revision before the change, the cells it wrote, the command that made it and how it joins
    // the step before (the two digits of a byte typed one after the other are one step).
    void RecordUserEdit(PageText& page, std::uint64_t revisionBefore, UndoStep step, EditKind kind,
                        StepJoin join = StepJoin::None);

    // Edit menu (Unit1Edit.cpp): commands on the page of the selected tab.
    void Goto1Click();
    void Find1Click();
    void FindNext1Click();
    // Shift+F3: the last search again, backwards from the caret, wrapping once at the start.
    void FindPrevious1Click();
    void SelectAll1Click();
    void Copy1Click();
    void Paste1Click();
    void Fill1Click();
    void Undo1Click();
    void Redo1Click();
    void Compare1Click();
    void NextDifference1Click();
    void PreviousDifference1Click();
    void PageInfo1Click();

    // User edits not yet saved or confirmed in the chip (PageDocument::Modified). Before pages
    // with such edits are dropped, the user is asked; true when there are none to lose or the
    // answer was OK. All pages count, or only the page of the selected tab.
    enum class EditsAt { AnyPage, ActivePage };
    bool MayDropEdits(EditsAt where);
    // The caption of page n's tab without its mark of edits ("Page 2").
    static QString PageCaption(int n);

    // State of the run, owned here for the whole life of the window.
    ChipParams CurrentChip;
    // The kinds of the chip files, after the built-in ones in the Chip Select menu.
    UserChips UserKinds;
    // The chip the window was built with (startChip) when no kind has that name: the remembered
    // chip or the default took its place.
    std::optional<QString> UnknownStartChip;
    DumpPages Pages;   // the three page documents: text, undo history, file, search
    CellEditor Editor; // EraseMode
    // The file of the page of the selected tab (UTF-8 path; empty when it has none).
    std::string& CurrentFileName() { return Pages.ActiveDocument().FileName; }

    // Where the wiring pictures are looked up, in order (see Pictures.h).
    QStringList PictureSearch;

    // Choices remembered between runs.
    Settings Remembered;

    // Filter entries of the file dialogs, counted from 1: the one the next run starts with.
    int OpenDialog1FilterIndex = 1;
    int SaveDialog1FilterIndex = 1;

    // The link to the bridge for the whole run, on the serial port the port box names. Tests
    // may put a link on another port in its place while it is closed.
    std::unique_ptr<BridgeLink> Link = SerialLink();
    // The Linux I2C adapter connected to in place of a bridge (its /dev/i2c-N path); none on a
    // bridge or disconnected. Each chip job opens it for itself and closes it after.
    std::optional<std::string> ConnectedAdapter;

    // The progress window of the operation under way (none between operations).
    std::unique_ptr<TLBar> LBar;
    // Places and sizes the window within available, its frame included: on a small screen the
    // pages shrink and scroll, the controls keep their places.
    void FitWithin(const QRect& available, const QMargins& frame);
    // The frame a window manager will likely add, before the real one is known.
    QMargins GuessedFrame() const;
    // Once the real frame is known: fitted again when the window does not fit with it.
    void RefitToFrame();
    QMargins fittedFrame_;
    std::optional<int> jobPercent_; // in the title while a chip operation runs

    // The About box that Help, About shows; start-up creates it hidden, after this window, and
    // keeps it for the whole run (not owned here).
    TAboutBox* AboutBox = nullptr;

    // Controls.
    QFrame* Panel1 = nullptr;
    QPushButton* Button3 = nullptr; // Connect
    QPushButton* Button4 = nullptr; // Disconnect
    PortBox* ComboBox1 = nullptr;   // port name
    QPushButton* Button1 = nullptr; // Read Chip
    QPushButton* Button2 = nullptr; // Write Chip
    QLineEdit* Edit1 = nullptr;     // chip name
    QCheckBox* CheckBox2 = nullptr; // Enable Page Write
    QLabel* Image1 = nullptr;       // wiring picture
    QTabWidget* PageControl1 = nullptr;
    std::array<DumpPageView*, PageCount> RichEdits{};
    QFrame* Panel2 = nullptr;
    StatusLabel* StaticText1 = nullptr; // status line: the file of the page of the selected tab
    StatusLabel* StaticText2 = nullptr; // status line: the caret's byte or the selected range

    // Menus.
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save2 = nullptr;
    QAction* Save1 = nullptr;
    QMenu* RecentFiles1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1Menu = nullptr;
    QAction* Goto1 = nullptr;
    QAction* Find1 = nullptr;
    QAction* FindNext1 = nullptr;
    QAction* FindPrevious1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Fill1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Compare1 = nullptr;
    QAction* NextDifference1 = nullptr;
    QAction* PreviousDifference1 = nullptr;
    QAction* PageInfo1 = nullptr;
    QAction* MatchCase1 = nullptr; // checkable, checked at start: Find's text matches case
    QMenu* ChipSelect1 = nullptr;
    QActionGroup* ChipGroup = nullptr; // the chip entries: the current one is checked
    QMenu* Chip1 = nullptr;
    QAction* Verify1 = nullptr;              // Ctrl+E, while connected
    QAction* VerifyAfterWrite1 = nullptr;    // checkable, checked at start
    QAction* WriteChangesOnly1 = nullptr;    // checkable, unchecked at start
    QMenu* ReadAhead1 = nullptr;             // Automatic, 1, 4, 16 or 64 read commands in flight
    QActionGroup* ReadAheadGroup = nullptr;  // the choice: the one in use is checked
    QMenu* BusAddress1 = nullptr;            // the addresses the chosen kind's free pins allow
    QActionGroup* BusAddressGroup = nullptr; // the one in use is checked
    QAction* Erase1 = nullptr;               // while connected
    QAction* Blank1 = nullptr;               // while connected
    QAction* ScanBus1 = nullptr;             // the port box's I2C adapter
    QAction* Detect1 = nullptr;              // the port box's I2C adapter
    QAction* ReadSelection1 = nullptr;       // while connected, with bytes selected
    QAction* WriteSelection1 = nullptr;      // while connected, with bytes selected
    QAction* VerifySelection1 = nullptr;     // while connected, with bytes selected
    QAction* ProductionRun1 = nullptr;
    // Created by the first Production run..., kept (hidden) with its settings; owned by this
    // window (Qt parent ownership).
    ProductionDialog* ProductionBox = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    // Help, Language: System, English, Русский; the one remembered is checked.
    QMenu* Language1 = nullptr;
    QActionGroup* LanguageGroup = nullptr;

protected:
    Prompts& Ui;

    // Closing the window drops every page: asks first, as Exit does.
    void closeEvent(QCloseEvent* event) override;
    // A taller window shows more lines of the pages; the controls keep their places.
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // One local file dropped on the window opens into the page of the selected tab.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Connection states of the four action buttons.
    void SetConnectedButtons();
    void SetDisconnectedButtons();

    // Progress window protocol of long operations.
    void CreateLBar();
    // The percentage of the chip operation running, shown before the title.
    void ShowJobPercent(int percent);
    void FreeLBar();
    void SetPagesVisible(bool visible);
    // The status line, the window title and the Undo and Redo items show the page of the
    // selected tab: its file, whether it is modified, the steps it can take back or do again,
    // and the caret's byte.
    void ShowStatus();
    // The window title: the program, the shown page's file name, and "*" while it is modified.
    void UpdateTitle();
    void UpdateUndoActions();
    // The status line's second part: the caret's address and byte, or the selected range; a
    // note (a search that wrapped) while the caret stays where it was said.
    void ShowCaretStatus();

    void ShowError(const char* text);
    // A failed connect's message with the link's reason on a second line (Unit1Port.cpp).
    void ShowPortError(const char* text);
    // After a connect: the port text is remembered and the page takes the keys (Unit1Port.cpp).
    void LinkConnected();
    // The status line's tooltip tells how to lower a slow USB adapter's latency timer.
    void ShowLatencyAdvice();

private:
    static std::unique_ptr<BridgeLink> SerialLink();
    // The steps of WriteNextChip (Unit1Production.cpp). A message box over the production
    // dialog.
    void TellProduction(const QString& text);
    // Connected, to the bridge or the adapter, first when it is not; false after ConnectBridge
    // told why not.
    bool OpenProductionLink();
    // The run's settings: the dialog's choices and the Chip menu's write.
    ProductionSettings ProductionSettingsOf(const ProductionChoices& choices) const;
    // The dialog's run started from its choices and the page; false after telling why not.
    bool StartProductionRun(ProductionDialog& box);
    // One chip of the dialog's run on the bus (the bridge, or the adapter opened for the chip),
    // with the progress window.
    RoundOutcome WriteProductionRound(ProductionDialog& box, I2cBus& bus);
    // A round that wrote no chip: told, and the run ended where it cannot go on.
    void TellRoundRefused(ProductionDialog& box, const RoundOutcome& round);
    // The chip written: shown in the dialog, remembered, its link closed when in doubt, a log
    // row lost told.
    void ReportProductionChip(ProductionDialog& box, const ChipReport& chip);
    void BindLinkHandlers();
    void StartLinkWatch();
    void BuildRecentFilesMenu();
    void FillRecentFilesMenu();
    void RememberFile();
    void BuildChipMenu();
    // Unit1Bus.cpp: Scan bus and Detect, and the adapter of the port box opened for one of them
    // (nullptr after saying why it cannot be).
    void BuildBusItems();
    std::unique_ptr<LinuxI2cBus> OpenPortAdapter(std::string& path);
    // The adapter at path through the window's i2c-dev seam, or why not.
    std::unique_ptr<LinuxI2cBus> OpenAdapter(const std::string& path, Clock& clock,
                                             LinuxBusOpenError& error);
    I2cDev* I2cDevices = nullptr; // nullptr: the kernel's
    std::filesystem::path I2cSysDir = "/sys";
    // Unit1Adapter.cpp: Connect to the adapter at path (/dev/i2c-N): opened and closed again, the
    // window marked connected to it; false after a box said why not.
    bool ConnectAdapter(const std::string& path);
    // The bus a chip job runs on: the bridge link with the read-ahead checked, or the connected
    // adapter opened for the job (closed when the bus goes). Nothing after a box over parent
    // said why the adapter did not open; the window is disconnected then.
    std::unique_ptr<I2cBus> OpenJobBus(QWidget* parent);
    // What a job that failed (not cancelled, not done) ran into, with the address where it
    // stopped, as its box says it.
    QString JobFailureText(const JobOutcome& outcome) const;
    // Adds a Chip Select entry for the line (a built-in kind or one of UserKinds).
    void AddChipEntry(const CatalogueLine& line, const QString& objectName);
    // One box for each chip file with refused entries.
    void ReportChipFileProblems();
    void BuildReadAheadMenu();
    // Chip, Bus address: the addresses of the current chip's kind, the remembered one checked
    // and put into CurrentChip when its kind can have it, the kind's default otherwise.
    void BuildBusAddressMenu();
    void FillBusAddressMenu();
    // Undo or Redo on the selected page's journal: the caret stays, the bytes changed are shown.
    void StepJournal(std::optional<std::int32_t> (UndoJournal::*step)(PageText&));
    // An address of the current chip as every message and the status line write it.
    QString AddressOf(std::int32_t address) const;
    // The start of a chip operation: the cancellable progress window with the phase in its
    // caption.
    void BeginTransfer(const char* phase);
    // Runs the chip job on the page of the selected tab behind the progress window that is up,
    // on the bus OpenJobBus gives; each phase shows in the caption. Nothing when the adapter
    // did not open (told, the progress window freed).
    std::optional<JobOutcome> RunJob(const ChipJob& job);
    // The progress and cancel of a job behind the progress window that is up.
    JobEvents TransferEvents();
    // The write mode "Enable Page Write" calls for.
    WriteMode CheckedWriteMode() const;
    // The whole-chip write of Write Chip as the Chip menu sets it: the mode, "Verify after
    // write", "Write changes only" (the read-ahead goes to the bridge's bus).
    ChipJob MenuWriteJob() const;
    // Read Chip, Write Chip and Verify of the range, or of the whole chip.
    void ReadChipJob(std::optional<ByteRange> range);
    void WriteChipJob(std::optional<ByteRange> range);
    void VerifyChipJob(std::optional<ByteRange> range);
    // The bytes selected on the page of the selected tab.
    std::optional<ByteRange> SelectedRange();
    // The selection items are enabled while connected with bytes selected.
    void EnableSelectionItems();
    // The read commands in flight checked under Chip, Read-ahead.
    std::int32_t CheckedReadAhead() const;
    // Frees the progress window and shows the differences a verify found.
    void ShowDifferences(const std::vector<ByteDifference>& differences);
    // The outcome of a blank check (or of an erase with its blank check), blankText when the
    // chip is blank.
    void ShowBlankOutcome(const JobOutcome& outcome, const char* blankText);
    // The end of a transfer: its message box, the progress window freed, a link in doubt
    // closed; a cancelled transfer says where it stopped and keeps the link, a failed one says
    // what it ran into (JobFailureText). A note, when given, follows on a line of its own.
    void FinishTransfer(const JobOutcome& outcome, const char* doneText, const QString& note = {});
    // After a whole read: a warning when the page is copies of a smaller kind of chip.
    void WarnIfSmallerChip();

    bool dropAsked_ = false; // Exit asked already; the window closes without asking again

    // The letters whose Ctrl combination is a command (the menus' shortcuts and the standard
    // keys) go to the page views, which type nothing for them.
    void ShareCommandLetters();
    // Places the pages and the status line for the window's height.
    void LayOutPages();
    bool caretStatusDue_ = false; // ShowCaretStatus is queued
    struct StatusNote {
        QString Text;
        int Page = 0;
        std::int32_t Caret = 0;
    };
    std::optional<StatusNote> statusNote_;

    void BuildControls();
    void BuildMenus();
    void BuildLanguageMenu();
    void BuildEditMenu();

    // Edit commands' helpers (Unit1Edit.cpp).
    DumpPageView* ActiveView() const;
    int ActiveIndex() const { return Pages.TabIndex(); }
    // Puts the caret on byte i, on the side of the line the caret is on, and scrolls to it.
    void ShowByte(std::int32_t i);
    // Runs the page's last search from byte `from`.
    void RunFind(std::int32_t from, SearchDirection direction = SearchDirection::Forward);
    // Moves to the next or previous difference from the page compared with.
    void StepDifference(bool forward);
    std::optional<QString> AskText(const char* caption, const char* label);

    void LoadPicture(WiringPicture picture);

    // Writes the page of the selected tab to fileName behind the progress window, in the given
    // kind or the one its name gives; the name becomes the page's file once it is written.
    void WriteImage(const std::string& fileName, std::optional<FileKind> kind);
    // Before a save replaces fileName: asks when the file is longer than what is written;
    // true to go on.
    bool MayShortenFile(const std::string& fileName, std::optional<FileKind> kind);
    // The first chip of a run: the one named when the menu has it (else UnknownStartChip keeps
    // the name), else the one remembered, else the default.
    const CatalogueLine& StartChip(const std::optional<QString>& named);
    // The error box of a file that could not be opened or saved.
    void ShowImageError(const ImageFileStatus& status);
    // The warnings on what an opened file held besides the image, one box each.
    void ShowImageFindings(const ImageFileStatus& opened);
    // The one warning of a run whose settings file cannot take its choices.
    void WarnSettingsTrouble(const QString& fileName, SettingsTrouble why);

    QTimer* LinkWatch = nullptr; // polls the open port for a hang-up
};

} // namespace kestrin
