/*
 * Builds the main window and keeps what it shows in step with the chosen chip and the page
 * documents. The constructor makes controls and menus at fixed positions, fits the window to the
 * screen and then selects a chip, which rebuilds the pages blank. Choosing a chip and leaving the
 * program both ask through MayDropEdits first. ShowStatus derives the status line, the tab marks,
 * the title and the undo actions from the active document, so it has to follow a change of page,
 * chip or document. Resizing goes through LayOutPages, because no layout manages the inner
 * controls.
 */
#include "Unit1.h"

#include <algorithm>
#include <tuple>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>

#include "ChipMenu.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "Pictures.h"
#include "ProductInfo.h"
#include "Prompts.h"
#include "StatusLabel.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowPlacement.h"
#include "chips/BusAddress.h"
#include "chips/JpegImage.h"

namespace kestrin {

namespace {

// The client area as the window opens, and its smallest size; it grows only in height, and the
// pages take what it grows by.
constexpr QSize ClientSize(401, 385);
// The heights depend on each other: the tab widget sits at y 96 in Panel1, and 96 + 265 = 361 is
// Panel1Height. Change them together.
constexpr int PageControlHeight = 265;
// 32 less than the tab widget, which leaves the room for the row of tabs. LayOutPages adds the
// same growth to both, so the difference stays.
constexpr int PageViewHeight = 233;
// On a small screen the pages shrink down to this (a few lines) and scroll.
constexpr int LeastPageControlHeight = 90;
constexpr int Panel1Height = 361;
// Panel1 covers rows 0 to 360, so the lower panel shares its last row, and 360 + 25 = 385 is the
// client's height. BuildControls places both panels with the same numbers written out.
constexpr int Panel2Top = 360;
// The status line: the file's name, then the caret's byte or the selection.
constexpr QRect StaticText1Geometry(4, 4, 225, 17);
// Ends at 232 + 165 = 397, which leaves the same margin of 4 on the right as StaticText1 has on
// the left.
constexpr QRect StaticText2Geometry(232, 4, 165, 17);
// The padding a line edit keeps on each side between its frame and its text.
constexpr int LineEditPadding = 2;

// The window title: "Kestrin — image.bin *".
constexpr char TitleProgram[] = "Kestrin";
// The dash is not ASCII, so the title pieces are read with fromUtf8; fromLatin1 would show it as
// several wrong characters.
constexpr char TitleSeparator[] = " — ";
constexpr char TitleEditedMark[] = " *";
// The page read whole from a chip: "Kestrin — AT24C02 (COM1)".
constexpr char TitleReadFrom[] = "%1 (%2)";
// Before it while a chip operation runs: "42% — Kestrin — image.bin".
constexpr char TitlePercent[] = "%1%";

// The style hint steers the font matching towards another sans serif face where the named family
// is missing.
QFont FormFont(int pointSize) {
    QFont font(QStringLiteral("MS Sans Serif"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Columns of text line up only where each character is equally wide, so a substitute face is asked
// to be a fixed-pitch one too.
QFont PageFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// The one local file among the dragged URLs, if there is exactly one.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().front().isLocalFile()) {
        // An empty string stands for "nothing to take": both drag handlers test for it, so several
        // files, a remote URL or plain text are all turned down alike.
        return {};
    }
    return data->urls().front().toLocalFile();
}

// How much taller than they open the pages are in a client area by taller than it opens (by
// below 0: lower); they shrink no further than LeastPageControlHeight.
int PagesGrowth(int by) {
    // The floor is 90 - 265 = -175: a client area 40 taller gives 40, one 100 lower gives -100,
    // and one 300 lower still gives -175.
    return std::max(by, LeastPageControlHeight - PageControlHeight);
}

// The parent owns the panel, as Qt deletes child widgets with their parent; the same holds for the
// buttons made below.
QFrame* MakePanel(QWidget* parent, QRect geometry) {
    auto* panel = new QFrame(parent);
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

QPushButton* MakeButton(QWidget* parent, const char* text, QRect geometry) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setGeometry(geometry);
    return button;
}

} // namespace

// The steps build on each other: BuildMenus makes the entries that SelectChip checks,
// ShareCommandLetters gathers the shortcuts those menus set and hands them to the page views, and
// SelectChip fills pages and status labels that must exist by then.
TForm1::TForm1(Prompts& prompts, const std::optional<QString>& startChip)
    : UserKinds(LoadUserChips(QCoreApplication::applicationDirPath().toStdString())),
      PictureSearch(PictureFolders()), Ui(prompts) {
    // Set before SelectChip, which stores the chip's name: a settings file that cannot take it is
    // reported through this handler, and the report comes only once.
    Remembered.OnTrouble([this](const QString& fileName, SettingsTrouble why) {
        WarnSettingsTrouble(fileName, why);
    });
    // Where the requested faces are missing, fontconfig's nearest match for "MS Sans Serif" is
    // wider; Liberation Sans keeps the captions inside their controls.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    setWindowTitle(QString::fromUtf8(TitleProgram));
    setFont(FormFont(8));
    BuildControls();
    BuildMenus();
    ShareCommandLetters();
    BindLinkHandlers();
    StartLinkWatch();

    // The window opens fitting the panels exactly; it can grow taller, never narrower or lower.
    centralWidget()->setFixedSize(ClientSize);
    adjustSize();
    const QSize first = sizeHint();
    // setFixedSize pinned the minimum and the maximum. Lifting only the maximum height lets the
    // client follow a taller window, while its width stays fixed.
    centralWidget()->setMaximumHeight(QWIDGETSIZE_MAX);
    resize(first);
    // FitWithin may lower this minimum again on a small screen, so it has to run after this line.
    setMinimumSize(first);
    setMaximumWidth(first.width());
    setAcceptDrops(true);
    if (const QScreen* screen = this->screen()) {
        FitWithin(screen->availableGeometry(), GuessedFrame());
    }

    SetDisconnectedButtons();
    ReportChipFileProblems();
    // Read before SelectChip and applied after it, because ResetPages sets the box by the chip
    // alone. Were the handler below connected earlier, that reset would overwrite the stored
    // choice before it was used.
    const std::optional<bool> pageWrite = Remembered.PageWrite();
    SelectChip(StartChip(startChip));
    if (pageWrite && CheckBox2->isEnabled()) {
        CheckBox2->setChecked(*pageWrite);
    }
    // From here on the box's state, whoever set it, is the one the next run starts with.
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool checked) {
        if (CheckBox2->isEnabled()) {
            Remembered.SetPageWrite(checked);
        }
    });
}

// Looks for the chip by the name given at the start, then by the remembered one, then takes the
// default. The returned line must outlive the menus, which keep its address.
const CatalogueLine& TForm1::StartChip(const std::optional<QString>& named) {
    if (const CatalogueLine* line = named ? UserKinds.Find(named->toStdString()) : nullptr) {
        return *line;
    }
    // Reached without a given name as well, and then this stays empty. A name that was given gets
    // here only if the lookup failed, and ApplyStartOptions reports it.
    UnknownStartChip = named;
    const std::string name = Remembered.Chip().toStdString();
    // A remembered name can be gone by now, for instance when its chip file was removed; the
    // default then takes its place.
    if (const CatalogueLine* line = name.empty() ? nullptr : UserKinds.Find(name)) {
        return *line;
    }
    // DefaultChipName has to be a name FindChip knows, as the result is used without a test.
    return *FindChip(DefaultChipName);
}

// Defined here, where the included types are complete: a unique_ptr such as LBar needs the full
// type to delete its object.
TForm1::~TForm1() = default;

void TForm1::BuildControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    Panel1 = MakePanel(client, QRect(0, 0, 401, 361));
    Button3 = MakeButton(Panel1, "Connect", QRect(8, 8, 73, 25));
    Button4 = MakeButton(Panel1, "Disconnect", QRect(80, 8, 73, 25));

    ComboBox1 = new PortBox(Panel1);
    ComboBox1->setGeometry(160, 8, 81, 24);
    ComboBox1->setFont(FormFont(10));
    // With nothing remembered the port box keeps the text it was created with.
    if (const QString port = Remembered.LastPort(); !port.isEmpty()) {
        SetPortText(port);
    }

    Button1 = MakeButton(Panel1, "Read Chip", QRect(8, 40, 73, 25));
    Button2 = MakeButton(Panel1, "Write Chip", QRect(80, 40, 73, 25));

    Edit1 = new QLineEdit(Panel1);
    Edit1->setGeometry(160, 40, 81, 24);
    Edit1->setReadOnly(true);
    Edit1->setFont(FormFont(10));
    // The box cannot grow and its font stays: the room for the longest names ("24E16/25E16")
    // comes from the edit's own padding inside the frame, which a read-only box does without.
    Edit1->setTextMargins(-LineEditPadding, 0, -LineEditPadding, 0);

    CheckBox2 = new QCheckBox(QStringLiteral("Enable Page Write"), Panel1);
    CheckBox2->setGeometry(8, 72, 113, 17);
    CheckBox2->setChecked(true);

    Image1 = new QLabel(Panel1);
    Image1->setGeometry(248, 8, 145, 81);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);

    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setGeometry(0, 96, 401, PageControlHeight);
    for (int n = 0; n < PageCount; ++n) {
        // Made without a parent: addTab below hands the sheet to the tab widget, which then owns
        // it together with the view inside it.
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(n + 1));
        auto* view = new DumpPageView(Pages.Page(n), sheet);
        view->setObjectName(QStringLiteral("RichEdit%1").arg(n + 1));
        view->setGeometry(0, 0, 393, PageViewHeight);
        view->setFont(PageFont());
        view->SetKeyHandler([this](const Keystroke& keystroke, std::int32_t screenLines) {
            RichEdit1Key(keystroke, screenLines);
        });
        // A burst of changes queues one ShowCaretStatus: the first change sets the flag, the next
        // ones see it set, and ShowCaretStatus clears it. The queued call runs from the event
        // loop, after the code that changed the text has returned.
        connect(view, &DumpPageView::PageTextChanged, this, [this] {
            if (!caretStatusDue_) {
                caretStatusDue_ = true;
                QMetaObject::invokeMethod(this, &TForm1::ShowCaretStatus, Qt::QueuedConnection);
            }
        });
        RichEdits[static_cast<std::size_t>(n)] = view;
        PageControl1->addTab(sheet, PageCaption(n));
    }
    PageControl1->setCurrentIndex(0);
    // Connected only after the tabs are added, since adding the first one already changes the
    // current tab, and ShowStatus writes to labels that are created further down.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        Pages.SetTabIndex(index);
        ShowStatus();
    });

    Panel2 = MakePanel(client, QRect(0, 360, 401, 25));
    StaticText1 = new StatusLabel(StatusLabel::Cut::Path, Panel2);
    StaticText1->setGeometry(StaticText1Geometry);
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText2 = new StatusLabel(StatusLabel::Cut::Middle, Panel2);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(StaticText2Geometry);
    StaticText2->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // Each call places its second widget right after its first, so the calls make one chain only
    // in this order.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, ComboBox1);
    setTabOrder(ComboBox1, CheckBox2);
    setTabOrder(CheckBox2, PageControl1);
}

void TForm1::BuildMenus() {
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    Open1 = File1->addAction(QStringLiteral("Open..."));
    Save2 = File1->addAction(QStringLiteral("Save"));
    Save1 = File1->addAction(QStringLiteral("Save as..."));
    // A standard key stands for whatever the desktop binds to it, which may be several shortcuts
    // or none; hence the test for an empty list below.
    Open1->setShortcuts(QKeySequence::Open);
    Save2->setShortcuts(QKeySequence::Save);
    Save1->setShortcuts(QKeySequence::SaveAs);
    // Outside the desktops that bind Save as, it has Ctrl+Shift+S.
    if (Save1->shortcuts().isEmpty()) {
        Save1->setShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S));
    }
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Save2, &QAction::triggered, this, &TForm1::Save2Click);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    BuildRecentFilesMenu();
    File1->addSeparator()->setObjectName(QStringLiteral("N5"));
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    // One window: closing it is leaving the program.
    QList<QKeySequence> exitKeys = {QKeySequence(Qt::ControlModifier | Qt::Key_Q)};
    // Ctrl+Q stays first in the list, which makes it the primary shortcut. The desktop's own Quit
    // and Close keys follow, each once, since Quit is often Ctrl+Q itself.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Quit) +
                                       QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!exitKeys.contains(key)) {
            exitKeys << key;
        }
    }
    Exit1->setShortcuts(exitKeys);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);

    BuildEditMenu();

    ChipSelect1 = menuBar()->addMenu(QStringLiteral("Chip Select"));
    ChipGroup = new QActionGroup(ChipSelect1);
    ChipGroup->setExclusive(true);
    // The loop variable has to be a reference: AddChipEntry keeps the address of the line, and a
    // copy would be gone after its turn of the loop.
    for (const CatalogueLine& line : ChipCatalogue) {
        const QString name = QString::fromLatin1(ChipMenuNamesOf(line).MenuItem);
        if (line.Kind == LineKind::Separator) {
            ChipSelect1->addSeparator()->setObjectName(name);
        } else {
            AddChipEntry(line, name);
        }
    }
    // The chip files' kinds after a separator of their own.
    if (!UserKinds.Lines().empty()) {
        ChipSelect1->addSeparator()->setObjectName(QStringLiteral("UserChipsSeparator"));
    }
    // Counts from 1, so the entries are named UserChip1, UserChip2 and so on, in the order of
    // UserKinds.Lines().
    int n = 0;
    for (const CatalogueLine& line : UserKinds.Lines()) {
        AddChipEntry(line, QStringLiteral("UserChip%1").arg(++n));
    }

    BuildChipMenu();

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    BuildLanguageMenu();
    About1 = Help1->addAction(QStringLiteral("About"));
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

void TForm1::BuildLanguageMenu() {
    Language1 = Help1->addMenu(QStringLiteral("Language"));
    Language1->setObjectName(QStringLiteral("Language1"));
    LanguageGroup = new QActionGroup(Language1);
    LanguageGroup->setExclusive(true);
    const LanguageChoice remembered = Remembered.Language();
    for (const auto& [choice, caption, name] :
         {std::tuple{LanguageChoice::System, "System", "LanguageSystem1"},
          std::tuple{LanguageChoice::English, "English", "LanguageEnglish1"},
          std::tuple{LanguageChoice::Russian, "Русский", "LanguageRussian1"}}) {
        QAction* action = Language1->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(choice == remembered);
        LanguageGroup->addAction(action);
        // The handler takes its own copy of the choice, as the tuples it comes from are gone once
        // the loop ends.
        connect(action, &QAction::triggered, this,
                [this, choice = choice] { LanguageClick(choice); });
    }
}

// Picking the entry that is already in force changes nothing and shows no message. Another choice
// is only stored here; the running window keeps its language.
void TForm1::LanguageClick(LanguageChoice choice) {
    if (choice == Remembered.Language()) {
        return;
    }
    Remembered.SetLanguage(choice);
    Ui.Message(this, msg::Tr(msg::LanguageAtNextStart), msg::Tr(msg::CaptionNone));
}

// Both the action's data and its handler hold the address of the line, not a copy. The catalogue
// and UserKinds' lines must therefore stay where they are as long as the menu exists.
void TForm1::AddChipEntry(const CatalogueLine& line, const QString& objectName) {
    QAction* action = ChipSelect1->addAction(QString::fromLatin1(line.Chip.ChipName));
    action->setObjectName(objectName);
    action->setCheckable(true);
    action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&line)));
    ChipGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, &line] { SelectChip(line); });
}

void TForm1::ReportChipFileProblems() {
    // Gives the sentence for one problem. Most faults put the detail into a translated text;
    // CannotRead uses the detail itself as the sentence, and NotRegular goes by the file's type
    // instead.
    const auto reason = [](const ChipFileProblem& p) {
        const QString detail = QString::fromStdString(p.Detail);
        switch (p.Fault) {
        case ChipFileFault::NotALine:
            return msg::Tr(msg::ChipFileNotALine);
        case ChipFileFault::OutsideAnEntry:
            return msg::Tr(msg::ChipFileOutsideAnEntry);
        case ChipFileFault::BadName:
            return msg::Tr(msg::ChipFileBadName).arg(detail);
        case ChipFileFault::NameTaken:
            return msg::Tr(msg::ChipFileNameTaken).arg(detail);
        case ChipFileFault::UnknownKey:
            return msg::Tr(msg::ChipFileUnknownKey).arg(detail);
        case ChipFileFault::KeyTwice:
            return msg::Tr(msg::ChipFileKeyTwice).arg(detail);
        case ChipFileFault::UnknownLike:
            return msg::Tr(msg::ChipFileUnknownLike).arg(detail);
        case ChipFileFault::BadSize:
            return msg::Tr(msg::ChipFileBadSize).arg(detail);
        case ChipFileFault::BadAddressBytes:
            return msg::Tr(msg::ChipFileBadAddressBytes).arg(detail);
        case ChipFileFault::BadPage:
            return msg::Tr(msg::ChipFileBadPage).arg(detail);
        case ChipFileFault::BadBlockBits:
            return msg::Tr(msg::ChipFileBadBlockBits).arg(detail);
        case ChipFileFault::BadWriteCycle:
            return msg::Tr(msg::ChipFileBadWriteCycle).arg(detail);
        case ChipFileFault::MissingKey:
            return msg::Tr(msg::ChipFileMissingKey).arg(detail);
        case ChipFileFault::BlocksDoNotFit:
            return msg::Tr(msg::ChipFileBlocksDoNotFit);
        case ChipFileFault::CannotRead:
            return detail;
        case ChipFileFault::NotRegular:
            return msg::Tr(FileTypeText(p.Type));
        }
        return detail;
    };
    // The problems come file by file; one box for each file.
    const std::vector<ChipFileProblem>& problems = UserKinds.Problems();
    for (std::size_t k = 0; k < problems.size();) {
        const std::string& file = problems[k].File;
        const QString name = QString::fromStdString(file);
        QString text;
        // A file that was not read has one problem, told alone.
        const auto unread = [](const ChipFileProblem& p) { return p.Line == 0; };
        if (unread(problems[k])) {
            text = msg::Tr(problems[k].Fault == ChipFileFault::NotRegular ? msg::ChipFileNotRegular
                                                                          : msg::ChipFileUnreadable)
                       .arg(name, reason(problems[k]));
            ++k;
        } else {
            text = msg::Tr(msg::ChipFileRefused).arg(name);
            // Stops at the next file or at a problem without a line number, so the outer loop
            // starts a new box there. The first turn always runs, since problems[k] has just
            // passed the same tests.
            for (; k < problems.size() && problems[k].File == file && !unread(problems[k]); ++k) {
                text += QLatin1Char('\n') +
                        msg::Tr(msg::ChipFileLine).arg(problems[k].Line).arg(reason(problems[k]));
            }
        }
        Ui.Message(this, text, msg::Tr(msg::CaptionError));
    }
}

// Used by the menu entries and by the constructor. The question about edits comes before any
// change, so a refusal leaves chip, pages and remembered name as they were.
void TForm1::SelectChip(const CatalogueLine& entry) {
    // The group is exclusive: checking the entry unchecks the one before.
    const auto check = [this](const CatalogueLine* line) {
        for (QAction* action : ChipGroup->actions()) {
            if (action->data().value<quintptr>() == reinterpret_cast<quintptr>(line)) {
                // setChecked does not emit triggered, so this does not lead back into SelectChip.
                action->setChecked(true);
            }
        }
    };
    if (!MayDropEdits(EditsAt::AnyPage)) {
        // The click has already moved the check mark to the refused entry, so it is put back by
        // looking up the current chip's name.
        check(UserKinds.Find(CurrentChip.ChipName)); // the chip that stays
        return;
    }
    check(&entry);
    // Must come before ResetPages, which takes the size, the name and the page write permission
    // from CurrentChip.
    CurrentChip = entry.Chip;
    FillBusAddressMenu();
    ResetPages();
    Remembered.SetChip(QString::fromLatin1(CurrentChip.ChipName));
    LoadPicture(entry.Picture);
}

void TForm1::LoadPicture(WiringPicture picture) {
    const std::string_view name = PictureFileName(picture);
    const QString path = FindPicture(
        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), PictureSearch);
    if (!path.isEmpty()) {
        if (const std::optional<RgbImage> rgb = DecodeJpegFile(path.toStdString())) {
            // This image only borrows the decoded bytes, so it is copied before rgb goes out of
            // scope. The row length is passed because the rows are packed: 145 pixels take 435
            // bytes, where QImage would otherwise expect rows padded to 436.
            const QImage image(rgb->Rgb.data(), rgb->Width, rgb->Height, rgb->Width * 3,
                               QImage::Format_RGB888);
            Image1->setPixmap(QPixmap::fromImage(image.copy()));
            return;
        }
    }
    // A missing or undecodable picture: say so, then show no picture of an earlier choice.
    Ui.Message(this,
               msg::Tr(msg::MissingPicture) + QLatin1Char(' ') +
                   QString::fromLatin1(MakerSiteAddress),
               msg::Tr(msg::CaptionError));
    Image1->clear();
}

// Replaces all pages with blank ones for CurrentChip, asking nothing; SelectChip has asked about
// the edits before.
void TForm1::ResetPages() {
    ClearPages(Pages);
    SetPagesVisible(false);
    // The progress window has to exist before BuildBlankPages starts, since the callback uses LBar
    // without a test, and it may go only after the last call.
    CreateLBar();
    BuildBlankPages(Pages, CurrentChip.ChipSize,
                    [this](int position) { LBar->SetPosition(position); });
    if (CurrentChip.PageWriteAllowed == 1) {
        CheckBox2->setEnabled(true);
        CheckBox2->setChecked(true);
    } else {
        CheckBox2->setChecked(false);
        CheckBox2->setEnabled(false);
    }
    FreeLBar();
    Edit1->setText(QString::fromLatin1(CurrentChip.ChipName));
    // Shows a name too long for the box from its beginning; the tool tip holds it whole.
    Edit1->setCursorPosition(0);
    Edit1->setToolTip(Edit1->text());
    SetPagesVisible(true);
    // Blank images of the new chip: no home, nothing at stake.
    for (PageDocument& document : Pages.Documents()) {
        document.MarkBlank();
    }
    // After MarkBlank, so that the tabs and the title are drawn from documents that count as
    // unedited.
    ShowStatus();
    for (DumpPageView* view : RichEdits) {
        view->EnsureCaretVisible();
    }
}

// Asks before disconnecting, so that a cancelled exit keeps the connection.
void TForm1::Exit1Click() {
    if (!MayDropEdits(EditsAt::AnyPage)) {
        return;
    }
    // close() calls closeEvent before it returns, and the flag keeps that from asking the same
    // question twice. It is cleared afterwards so that a later close asks again if the window
    // stays.
    dropAsked_ = true;
    if (Connected()) {
        DisconnectBridge();
    }
    close();
    dropAsked_ = false;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close that does not come from the Exit entry arrives with the flag unset and is asked
    // about here. Ignoring the event keeps the window open.
    if (!dropAsked_ && !MayDropEdits(EditsAt::AnyPage)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// True when nothing is at stake or the user agrees to lose it. With edits on the first and third
// page, AnyPage asks about "Page 1, Page 3"; otherwise only the active page counts, and edits
// elsewhere raise no question.
bool TForm1::MayDropEdits(EditsAt where) {
    QStringList named;
    for (const int n : PagesWithEdits(Pages)) {
        if (where == EditsAt::AnyPage || n == ActiveIndex()) {
            named << PageCaption(n);
        }
    }
    return named.isEmpty() ||
           Ui.ConfirmCancelFirst(this,
                                 msg::Tr(msg::UnsavedEdits).arg(named.join(QStringLiteral(", "))),
                                 msg::Tr(msg::CaptionNone));
}

// Pages are counted from 0 in the code and from 1 on screen. The tabs and the question about edits
// share this text, so the names match.
QString TForm1::PageCaption(int n) {
    return QStringLiteral("Page %1").arg(n + 1);
}

// Shows the About box without making it modal; when it is open already, brings it to the front.
void TForm1::About1Click() {
    if (AboutBox == nullptr) {
        return;
    }
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}

void TForm1::RichEdit1Key(const Keystroke& keystroke, std::int32_t screenLines) {
    PageText& page = Pages.ActivePage();
    // Taken before the keystroke is applied, because RecordUserEdit is given the revision the page
    // had before the edit.
    const std::uint64_t revision = page.Revision();
    const KeystrokeResult result =
        ApplyKeystroke(Editor, page, CurrentChip.ChipSize, keystroke, screenLines);
    if (result.Write) {
        RecordUserEdit(page, revision, {*result.Write}, EditKind::Typing, result.Join);
    }
    if (result.PageEnd) {
        // The note is tied to this page and caret position; ShowCaretStatus drops it once either
        // differs.
        statusNote_ = StatusNote{msg::Tr(msg::TypingAtPageEnd), ActiveIndex(), page.SelStart()};
        ShowCaretStatus();
    }
}

// ConnectedAdapter has to be set before this is called, as it decides whether Read-ahead can be
// chosen.
void TForm1::SetConnectedButtons() {
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    Button3->setEnabled(false);
    Button4->setEnabled(true);
    for (QAction* action : {Verify1, Erase1, Blank1}) {
        action->setEnabled(true);
    }
    // An adapter reads a transaction at once: read commands in flight are the bridge's.
    ReadAhead1->setEnabled(!ConnectedAdapter);
}

void TForm1::SetDisconnectedButtons() {
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    Button3->setEnabled(true);
    Button4->setEnabled(false);
    for (QAction* action : {Verify1, Erase1, Blank1}) {
        action->setEnabled(false);
    }
    ReadAhead1->setEnabled(true);
}

void TForm1::CreateLBar() {
    LBar = std::make_unique<TLBar>();
    LBar->ShowNow();
}

void TForm1::FreeLBar() {
    LBar.reset();
    // Only a job that reported a percentage has changed the title, so only then is it rebuilt
    // without it.
    if (jobPercent_) {
        jobPercent_.reset();
        UpdateTitle();
    }
    // The window manager does not always give the activation back when the progress window goes
    // (one that lived a few milliseconds is gone before it was focused); without it the menu
    // shortcuts stay dead while the page still takes keys. Activation returns the focus to where
    // it was in this window.
    if (isVisible()) {
        // Skipped while the constructor runs: its SelectChip comes through here before the window
        // is shown.
        activateWindow();
    }
}

// Takes the shortcuts as they are at this moment, from each action below the window. A shortcut
// set later does not reach the page views unless this runs again.
void TForm1::ShareCommandLetters() {
    QList<QKeySequence> shortcuts = CommandStandardBindings();
    for (const QAction* action : findChildren<QAction*>()) {
        shortcuts += action->shortcuts();
    }
    const CommandLetters letters = CommandLettersOf(shortcuts);
    for (DumpPageView* view : RichEdits) {
        view->SetCommandLetters(letters);
    }
}

// The panels and pages have fixed geometries, so each new size has to be passed on to them by
// hand.
void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayOutPages();
}

QMargins TForm1::GuessedFrame() const {
    // Before the window is shown its frame is unknown: a title bar as high as the style's,
    // borders as its frame; the window is fitted again once the frame is known.
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    const int title =
        std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 2 * fontMetrics().height());
    // The order is left, top, right, bottom: only the top margin has to hold the title bar.
    return {border, title, border, border};
}

void TForm1::FitWithin(const QRect& available, const QMargins& frame) {
    const QRect placed = FittedWindowGeometry(available, size(), frame);
    if (placed.height() < height()) {
        // A small screen: the pages give up their height, down to a few lines, and scroll.
        const int grown = PagesGrowth(placed.height() - height());
        // Both minimums must fall before setGeometry, which cannot go below them. A window 410
        // high placed at 300 gives -110, so the client may shrink to 275 and the window to 300.
        // Placed at 200 it would need -210, but stops at -175, and the window stays 235 high.
        centralWidget()->setMinimumHeight(ClientSize.height() + grown);
        setMinimumHeight(std::min(minimumHeight(), height() + grown));
    }
    setGeometry(placed);
    // RefitToFrame compares the real frame with this one and has nothing to do when the guess was
    // right.
    fittedFrame_ = frame;
}

void TForm1::RefitToFrame() {
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    const QScreen* screen = this->screen();
    // Margins that are all 0 mean that no frame is known yet, or that there is none. An unchanged
    // frame returns here too, so a user can drag the window partly off the screen without it being
    // pulled back.
    if (screen == nullptr || frame == fittedFrame_ || frame.isNull()) {
        return;
    }
    if (!screen->availableGeometry().contains(frameGeometry())) {
        FitWithin(screen->availableGeometry(), frame);
    }
    // Noted even when the window already fitted, so that later moves with this frame end at the
    // test above.
    fittedFrame_ = frame;
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    RefitToFrame();
}

// Spreads the client's extra height: at 425 instead of 385 it is 40, which gives Panel1 401, the
// tab widget 305, each view 273, and puts Panel2 at 400. Working from the opening sizes, not the
// present ones, keeps repeated resizes from adding up.
void TForm1::LayOutPages() {
    const int grown = PagesGrowth(centralWidget()->height() - ClientSize.height());
    Panel1->resize(Panel1->width(), Panel1Height + grown);
    PageControl1->resize(PageControl1->width(), PageControlHeight + grown);
    // The views on hidden tabs are resized too, so that switching tabs needs no layout.
    for (DumpPageView* view : RichEdits) {
        view->resize(view->width(), PageViewHeight + grown);
    }
    Panel2->move(Panel2->x(), Panel2Top + grown);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Without the acceptance Qt treats the window as no target for this drag, and no drop follows.
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    LoadImageFile(path);
}

void TForm1::SetPagesVisible(bool visible) {
    for (PageText& page : Pages.Pages()) {
        page.SetVisible(visible);
    }
}

// Redraws all that depends on the active document, the chip and the connection. Parts that do not
// apply are left out, so a blank page with the usual bus address and no adapter shows an empty
// label.
void TForm1::ShowStatus() {
    const PageDocument& document = Pages.ActiveDocument();
    // The bytes at stake first: a long path is cut at the label's end.
    QStringList parts;
    if (document.FromChip) {
        parts << msg::Tr(msg::StatusFromChip)
                     .arg(AddressOf(document.FromChip->First), AddressOf(document.FromChip->Last));
    }
    // A file name takes precedence over the chip the page was read from; UpdateTitle keeps the
    // same order, so both name the same home.
    if (!document.FileName.empty()) {
        parts << QString::fromStdString(document.FileName);
    } else if (document.ReadFrom) {
        parts << msg::Tr(msg::StatusReadFrom)
                     .arg(QString::fromStdString(document.ReadFrom->ChipName),
                          QString::fromStdString(document.ReadFrom->Port));
    }
    // The bus address is shown only when it differs from the usual one, as two hex digits.
    if (const std::optional<std::uint8_t> bus = BusAddressOf(CurrentChip);
        bus && *bus != UsualBusAddress) {
        parts << msg::Tr(msg::StatusBusAddress).arg(HexDigits(*bus, 2));
    }
    // The adapter connected to, unless the page's home names it already.
    if (const QString port = ComboBox1->currentText();
        ConnectedAdapter && (!document.FileName.empty() || !document.ReadFrom ||
                             QString::fromStdString(document.ReadFrom->Port) != port)) {
        parts << msg::Tr(msg::StatusAdapter).arg(port);
    }
    StaticText1->setText(parts.join(msg::Tr(msg::StatusSeparator)));
    // The label paints a shortened text where the room is too small; the tool tip gives it whole.
    StaticText1->setToolTip(StaticText1->text());
    // A page with edits at stake shows it on its tab.
    // Set only when it changes: every keystroke comes here.
    for (int n = 0; n < PageCount; ++n) {
        const QString caption =
            PageCaption(n) +
            (Pages.Document(n).Modified() ? QString::fromUtf8(TitleEditedMark) : QString());
        if (PageControl1->tabText(n) != caption) {
            PageControl1->setTabText(n, caption);
        }
    }
    UpdateTitle();
    UpdateUndoActions();
    ShowCaretStatus();
}

// The first case that applies wins: a note that still holds, pages not yet complete, a selection,
// and last the byte at the caret.
void TForm1::ShowCaretStatus() {
    // Cleared before any return, or later text changes would never queue an update again.
    caretStatusDue_ = false;
    const PageText& page = Pages.ActivePage();
    if (statusNote_ && statusNote_->Page == ActiveIndex() &&
        statusNote_->Caret == page.SelStart()) {
        StaticText2->setText(statusNote_->Text);
        return;
    }
    // The caret or the page has moved on, so the note is dropped for good and does not return when
    // the caret comes back.
    statusNote_.reset();
    if (CurrentChip.ChipSize <= 0 || page.Length() < PageLength(CurrentChip.ChipSize)) {
        StaticText2->clear(); // the pages are being built
        return;
    }
    if (const std::optional<ByteSelection>& selected = page.SelectedBytes()) {
        StaticText2->setText(msg::Tr(msg::StatusSelection)
                                 .arg(AddressOf(selected->First()), AddressOf(selected->Last()))
                                 .arg(selected->Count()));
        return;
    }
    const std::int32_t i = ByteAtPosition(page.SelStart(), CurrentChip.ChipSize);
    const std::optional<ByteCells> cells = ReadCells(page, i);
    // No byte could be read for this position, so the field is emptied rather than left with the
    // previous byte.
    if (!cells) {
        StaticText2->clear();
        return;
    }
    // The pair's non-digits read as 0, as a read of the byte does.
    const auto value = static_cast<std::uint8_t>(std::max(HexDigitValue(cells->Pair[0]), 0) << 4 |
                                                 std::max(HexDigitValue(cells->Pair[1]), 0));
    // Gives the address, the value in hex, the value in decimal and its character. A pair like
    // "4G" counts as 40, so it shows 40 and 64.
    StaticText2->setText(msg::Tr(msg::StatusCaret)
                             .arg(AddressOf(i), HexDigits(value, 2))
                             .arg(value)
                             .arg(ShownCharOf(value)));
}

void TForm1::ShowJobPercent(int percent) {
    // An unset percentage differs from any number, so a first report of 0 already reaches the
    // title, while repeats of the same value leave it alone.
    if (jobPercent_ != percent) {
        jobPercent_ = percent;
        UpdateTitle();
    }
}

// Puts the title together anew each time from jobPercent_ and the active document, so the calls
// may come in any order. With all parts present it reads "42% — Kestrin — image.bin *".
void TForm1::UpdateTitle() {
    QString title = jobPercent_
                        ? QString::fromLatin1(TitlePercent).arg(*jobPercent_) +
                              QString::fromUtf8(TitleSeparator) + QString::fromUtf8(TitleProgram)
                        : QString::fromUtf8(TitleProgram);
    const PageDocument& document = Pages.ActiveDocument();
    if (!document.FileName.empty()) {
        title += QString::fromUtf8(TitleSeparator) +
                 QFileInfo(QString::fromStdString(document.FileName)).fileName();
    } else if (document.ReadFrom) {
        // Both names go in with a single arg call, so a percent sign and digit inside the first is
        // not taken for the place of the second.
        title += QString::fromUtf8(TitleSeparator) +
                 QString::fromUtf8(TitleReadFrom)
                     .arg(QString::fromStdString(document.ReadFrom->ChipName),
                          QString::fromStdString(document.ReadFrom->Port));
    }
    if (Pages.ActiveDocument().Modified()) {
        title += QString::fromUtf8(TitleEditedMark);
    }
    setWindowTitle(title);
}

// Expects the untranslated message text, as it is translated here.
void TForm1::ShowError(const char* text) {
    Ui.Message(this, msg::Tr(text), msg::Tr(msg::CaptionError));
}

} // namespace kestrin
