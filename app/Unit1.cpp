#include "Unit1.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "ChipMenu.h"
#include "DumpPageView.h"
#include "Messages.h"
#include "Pictures.h"
#include "ProductInfo.h"
#include "Prompts.h"
#include "Unit2.h"
#include "Unit3.h"
#include "chips/JpegImage.h"

namespace kestrin {

namespace {

constexpr QSize ClientSize(401, 385);
// The padding a line edit keeps on each side between its frame and its text.
constexpr int LineEditPadding = 2;

// The window title: "Kestrin — image.bin *".
constexpr char TitleProgram[] = "Kestrin";
constexpr char TitleSeparator[] = " — ";
constexpr char TitleEditedMark[] = " *";

QFont FormFont(int pointSize) {
    QFont font(QStringLiteral("MS Sans Serif"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont PageFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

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

TForm1::TForm1(Prompts& prompts)
    : UserKinds(LoadUserChips(QCoreApplication::applicationDirPath().toStdString())),
      PictureSearch(PictureFolders()), Ui(prompts) {
    // Where the requested faces are missing, fontconfig's nearest match for "MS Sans Serif" is
    // wider; Liberation Sans keeps the captions inside their controls.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    setWindowTitle(QString::fromUtf8(TitleProgram));
    setFont(FormFont(8));
    BuildControls();
    BuildMenus();
    BindLinkHandlers();
    StartLinkWatch();

    // The window fits the panels exactly and cannot be resized.
    centralWidget()->setFixedSize(ClientSize);
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    SetDisconnectedButtons();
    ReportChipFileProblems();
    SelectChip(*FindChip(DefaultChipName));
}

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
    PageControl1->setGeometry(0, 96, 401, 265);
    for (int n = 0; n < PageCount; ++n) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(n + 1));
        auto* view = new DumpPageView(Pages.Page(n), sheet);
        view->setObjectName(QStringLiteral("RichEdit%1").arg(n + 1));
        view->setGeometry(0, 0, 393, 233);
        view->setFont(PageFont());
        view->SetKeyHandler([this](const Keystroke& keystroke, std::int32_t screenLines) {
            RichEdit1Key(keystroke, screenLines);
        });
        RichEdits[static_cast<std::size_t>(n)] = view;
        PageControl1->addTab(sheet, QStringLiteral("Page %1").arg(n + 1));
    }
    PageControl1->setCurrentIndex(0);
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { Pages.SetTabIndex(index); });

    Panel2 = MakePanel(client, QRect(0, 360, 401, 25));
    StaticText1 = new QLabel(Panel2);
    StaticText1->setGeometry(4, 4, 393, 17);
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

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
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Save2, &QAction::triggered, this, &TForm1::Save2Click);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    BuildRecentFilesMenu();
    File1->addSeparator()->setObjectName(QStringLiteral("N5"));
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);

    BuildEditMenu();

    ChipSelect1 = menuBar()->addMenu(QStringLiteral("Chip Select"));
    ChipGroup = new QActionGroup(ChipSelect1);
    ChipGroup->setExclusive(true);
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
    int n = 0;
    for (const CatalogueLine& line : UserKinds.Lines()) {
        AddChipEntry(line, QStringLiteral("UserChip%1").arg(++n));
    }

    BuildChipMenu();

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    About1 = Help1->addAction(QStringLiteral("About"));
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

void TForm1::AddChipEntry(const CatalogueLine& line, const QString& objectName) {
    QAction* action = ChipSelect1->addAction(QString::fromLatin1(line.Chip.ChipName));
    action->setObjectName(objectName);
    action->setCheckable(true);
    action->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&line)));
    ChipGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, &line] { SelectChip(line); });
}

void TForm1::ReportChipFileProblems() {
    const auto reason = [](const ChipFileProblem& p) {
        const QString detail = QString::fromStdString(p.Detail);
        switch (p.Fault) {
        case ChipFileFault::NotALine:
            return QString::fromUtf8(msg::ChipFileNotALine);
        case ChipFileFault::OutsideAnEntry:
            return QString::fromUtf8(msg::ChipFileOutsideAnEntry);
        case ChipFileFault::BadName:
            return QString::fromUtf8(msg::ChipFileBadName).arg(detail);
        case ChipFileFault::NameTaken:
            return QString::fromUtf8(msg::ChipFileNameTaken).arg(detail);
        case ChipFileFault::UnknownKey:
            return QString::fromUtf8(msg::ChipFileUnknownKey).arg(detail);
        case ChipFileFault::KeyTwice:
            return QString::fromUtf8(msg::ChipFileKeyTwice).arg(detail);
        case ChipFileFault::UnknownLike:
            return QString::fromUtf8(msg::ChipFileUnknownLike).arg(detail);
        case ChipFileFault::BadSize:
            return QString::fromUtf8(msg::ChipFileBadSize).arg(detail);
        case ChipFileFault::BadAddressBytes:
            return QString::fromUtf8(msg::ChipFileBadAddressBytes).arg(detail);
        case ChipFileFault::BadPage:
            return QString::fromUtf8(msg::ChipFileBadPage).arg(detail);
        case ChipFileFault::BadBlockBits:
            return QString::fromUtf8(msg::ChipFileBadBlockBits).arg(detail);
        case ChipFileFault::BadWriteCycle:
            return QString::fromUtf8(msg::ChipFileBadWriteCycle).arg(detail);
        case ChipFileFault::MissingKey:
            return QString::fromUtf8(msg::ChipFileMissingKey).arg(detail);
        case ChipFileFault::BlocksDoNotFit:
            return QString::fromUtf8(msg::ChipFileBlocksDoNotFit);
        case ChipFileFault::CannotRead:
            return detail;
        }
        return detail;
    };
    // The problems come file by file; one box for each file.
    const std::vector<ChipFileProblem>& problems = UserKinds.Problems();
    for (std::size_t k = 0; k < problems.size();) {
        const std::string& file = problems[k].File;
        const QString name = QString::fromStdString(file);
        QString text;
        if (problems[k].Fault == ChipFileFault::CannotRead) {
            text = QString::fromUtf8(msg::ChipFileUnreadable).arg(name, reason(problems[k]));
            ++k;
        } else {
            text = QString::fromUtf8(msg::ChipFileRefused).arg(name);
            for (; k < problems.size() && problems[k].File == file &&
                   problems[k].Fault != ChipFileFault::CannotRead;
                 ++k) {
                text += QLatin1Char('\n') + QString::fromUtf8(msg::ChipFileLine)
                                                .arg(problems[k].Line)
                                                .arg(reason(problems[k]));
            }
        }
        Ui.Message(this, text, QString::fromLatin1(msg::CaptionError));
    }
}

void TForm1::SelectChip(const CatalogueLine& entry) {
    // The group is exclusive: checking the entry unchecks the one before.
    const auto check = [this](const CatalogueLine* line) {
        for (QAction* action : ChipGroup->actions()) {
            if (action->data().value<quintptr>() == reinterpret_cast<quintptr>(line)) {
                action->setChecked(true);
            }
        }
    };
    if (!MayDropEdits(EditsAt::AnyPage)) {
        check(UserKinds.Find(CurrentChip.ChipName)); // the chip that stays
        return;
    }
    check(&entry);
    CurrentChip = entry.Chip;
    FillBusAddressMenu();
    ResetPages();
    LoadPicture(entry.Picture);
}

void TForm1::LoadPicture(WiringPicture picture) {
    const std::string_view name = PictureFileName(picture);
    const QString path = FindPicture(
        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), PictureSearch);
    if (!path.isEmpty()) {
        if (const std::optional<RgbImage> rgb = DecodeJpegFile(path.toStdString())) {
            const QImage image(rgb->Rgb.data(), rgb->Width, rgb->Height, rgb->Width * 3,
                               QImage::Format_RGB888);
            Image1->setPixmap(QPixmap::fromImage(image.copy()));
            return;
        }
    }
    // A missing or undecodable picture: say so, then show no picture of an earlier choice.
    Ui.Message(this,
               QString::fromUtf8(msg::MissingPicture) + QLatin1Char(' ') +
                   QString::fromLatin1(MakerSiteAddress),
               QString::fromLatin1(msg::CaptionError));
    Image1->clear();
}

void TForm1::ResetPages() {
    ClearPages(Pages);
    SetPagesVisible(false);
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
    Edit1->setCursorPosition(0);
    Edit1->setToolTip(Edit1->text());
    SetPagesVisible(true);
    CurrentFileName.clear();
    Edits.MarkAllClean();
    ShowStatus();
}

void TForm1::Exit1Click() {
    if (!MayDropEdits(EditsAt::AnyPage)) {
        return;
    }
    dropAsked_ = true;
    if (Link->IsOpen()) {
        DisconnectBridge();
    }
    close();
    dropAsked_ = false;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!dropAsked_ && !MayDropEdits(EditsAt::AnyPage)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TForm1::MayDropEdits(EditsAt where) {
    const bool atStake =
        where == EditsAt::AnyPage ? Edits.AnyEdited() : Edits.Edited(Pages.TabIndex());
    return !atStake || Ui.Confirm(this, QString::fromUtf8(msg::UnsavedEdits),
                                  QString::fromLatin1(msg::CaptionNone));
}

void TForm1::MarkActivePageClean() {
    Edits.MarkClean(Pages.TabIndex());
    UpdateTitle();
}

void TForm1::NoteUserEdit(int index) {
    if (!Edits.Edited(index)) {
        Edits.MarkEdited(index);
        UpdateTitle();
    }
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
    const std::uint64_t revision = page.Revision();
    if (const std::optional<CellWrite> write =
            ApplyKeystroke(Editor, page, CurrentChip.ChipSize, keystroke, screenLines)) {
        RecordUserEdit(page, revision, {*write});
    }
}

void TForm1::SetConnectedButtons() {
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    Button3->setEnabled(false);
    Button4->setEnabled(true);
    for (QAction* action : {Verify1, Erase1, Blank1}) {
        action->setEnabled(true);
    }
}

void TForm1::SetDisconnectedButtons() {
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    Button3->setEnabled(true);
    Button4->setEnabled(false);
    for (QAction* action : {Verify1, Erase1, Blank1}) {
        action->setEnabled(false);
    }
}

void TForm1::CreateLBar() {
    LBar = std::make_unique<TLBar>();
    LBar->ShowNow();
}

void TForm1::FreeLBar() {
    LBar.reset();
}

void TForm1::SetPagesVisible(bool visible) {
    for (PageText& page : Pages.Pages()) {
        page.SetVisible(visible);
    }
}

void TForm1::ShowStatus() {
    StaticText1->setText(QString::fromStdString(CurrentFileName));
    UpdateTitle();
    RememberFile();
}

void TForm1::UpdateTitle() {
    QString title = QString::fromUtf8(TitleProgram);
    if (!CurrentFileName.empty()) {
        title += QString::fromUtf8(TitleSeparator) +
                 QFileInfo(QString::fromStdString(CurrentFileName)).fileName();
    }
    if (Edits.AnyEdited()) {
        title += QString::fromUtf8(TitleEditedMark);
    }
    setWindowTitle(title);
}

void TForm1::ShowError(const char* text) {
    Ui.Message(this, QString::fromUtf8(text), QString::fromLatin1(msg::CaptionError));
}

} // namespace kestrin
