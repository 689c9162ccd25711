// The Edit menu: go to, find, selection, copy and paste, fill, undo and redo, compare pages and
// page information, each on the page of the selected tab. The byte work is core's (PageEdit,
// UndoJournal); this file asks, shows and reports.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTabWidget>

#include "DumpPageView.h"
#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "dump/AddressText.h"
#include "dump/Cp1251.h"
#include "dump/PageEdit.h"

namespace kestrin {

namespace {

// The clipboard format of the bytes a Copy takes, beside their text: a paste on either side
// writes them exactly, whatever the text would read as.
constexpr char CopiedBytesFormat[] = "application/x-kestrin-bytes";

// Copy and Paste use the side the caret is on to choose between hex digits and characters.
PageSide SideOf(std::int32_t pos) {
    return OnCharacterSide(pos) ? PageSide::Characters : PageSide::Hex;
}

// The Windows-1251 codes of a text; none when a character has no code.
std::optional<std::string> ToCp1251(const QString& text) {
    std::string codes;
    // Goes by whole code points, so a character stored as a surrogate pair is looked up once and
    // not as two halves. One character without a code refuses the whole text; an empty text gives
    // an empty string, which is not a refusal.
    for (const char32_t ch : text.toUcs4()) {
        const std::optional<std::uint8_t> code = UnicodeToCp1251(ch);
        if (!code) {
            return std::nullopt;
        }
        codes.push_back(static_cast<char>(*code));
    }
    return codes;
}

// The name of an edit in the Undo and Redo items: "Undo typing", "Redo Paste".
const char* EditKindName(EditKind kind) {
    // There is no default case; the return after the switch only serves a value that is none of
    // the enumerators.
    switch (kind) {
    case EditKind::Typing:
        return "typing";
    case EditKind::Paste:
        return "Paste";
    case EditKind::Fill:
        return "Fill";
    }
    return "";
}

} // namespace

// Each item made through add gets its shortcuts and its handler in one step. The separators and
// the order of the calls give the menu its layout.
void TForm1::BuildEditMenu() {
    Edit1Menu = menuBar()->addMenu(QStringLiteral("Edit"));
    // Takes a list of keys because Redo has two. Qt shows the first one in the menu, and both
    // work.
    const auto add = [this](const char* caption, QList<QKeySequence> keys, void (TForm1::*slot)()) {
        QAction* action = Edit1Menu->addAction(QString::fromLatin1(caption));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const Qt::KeyboardModifier ctrl = Qt::ControlModifier;
    Goto1 = add("Go to address...", {ctrl | Qt::Key_G}, &TForm1::Goto1Click);
    Find1 = add("Find...", {ctrl | Qt::Key_F}, &TForm1::Find1Click);
    FindNext1 = add("Find next", {Qt::Key_F3}, &TForm1::FindNext1Click);
    // Has no handler: RunFind reads the check mark when it searches, so a change takes effect from
    // the next search. It starts checked and is not kept in the settings here.
    MatchCase1 = Edit1Menu->addAction(QStringLiteral("Match case"));
    MatchCase1->setCheckable(true);
    MatchCase1->setChecked(true);
    Edit1Menu->addSeparator();
    SelectAll1 = add("Select all", {ctrl | Qt::Key_A}, &TForm1::SelectAll1Click);
    Copy1 = add("Copy", {ctrl | Qt::Key_C}, &TForm1::Copy1Click);
    Paste1 = add("Paste", {ctrl | Qt::Key_V}, &TForm1::Paste1Click);
    Fill1 = add("Fill...", {ctrl | Qt::Key_L}, &TForm1::Fill1Click);
    Edit1Menu->addSeparator();
    Undo1 = add("Undo", {ctrl | Qt::Key_Z}, &TForm1::Undo1Click);
    Redo1 =
        add("Redo", {ctrl | Qt::Key_Y, ctrl | Qt::ShiftModifier | Qt::Key_Z}, &TForm1::Redo1Click);
    // Must follow the creation of both items, as UpdateUndoActions does nothing while either is
    // null.
    UpdateUndoActions();
    Edit1Menu->addSeparator();
    Compare1 = add("Compare pages...", {ctrl | Qt::Key_K}, &TForm1::Compare1Click);
    NextDifference1 = add("Next difference", {Qt::Key_F4}, &TForm1::NextDifference1Click);
    PreviousDifference1 = add("Previous difference", {Qt::ShiftModifier | Qt::Key_F4},
                              &TForm1::PreviousDifference1Click);
    PageInfo1 = add("Page information", {ctrl | Qt::Key_I}, &TForm1::PageInfo1Click);
}

void TForm1::RecordUserEdit(PageText& page, std::uint64_t revisionBefore, UndoStep step,
                            EditKind kind, StepJoin join) {
    for (PageDocument& document : Pages.Documents()) {
        if (&document.Text == &page) {
            document.Journal.Record(page, revisionBefore, std::move(step), kind, join);
        }
    }
    ShowStatus();
}

// Can be called before the Edit menu exists, hence the null test. It shows the journal of the
// active page, so it has to run again after a tab change as well as after an edit.
void TForm1::UpdateUndoActions() {
    if (Undo1 == nullptr || Redo1 == nullptr) {
        return;
    }
    const PageDocument& document = Pages.ActiveDocument();
    const auto show = [](QAction* action, const char* verb, std::optional<EditKind> kind) {
        // With no step to take, the item is disabled and shows the bare verb; with a paste on top
        // it reads "Undo Paste".
        action->setEnabled(kind.has_value());
        action->setText(kind ? QStringLiteral("%1 %2").arg(QLatin1String(verb),
                                                           QLatin1String(EditKindName(*kind)))
                             : QLatin1String(verb));
    };
    show(Undo1, "Undo", document.Journal.NextUndo(document.Text));
    show(Redo1, "Redo", document.Journal.NextRedo(document.Text));
}

DumpPageView* TForm1::ActiveView() const {
    return RichEdits[static_cast<std::size_t>(ActiveIndex())];
}

// Moves the caret to byte i but keeps it on its present side. A caller whose work may have moved
// the caret must therefore put it back first, or the side could change.
void TForm1::ShowByte(std::int32_t i) {
    PageText& page = Pages.ActivePage();
    page.SetSelStart(CellPosOnSide(i, page.SelStart()));
    ActiveView()->EnsureCaretVisible();
}

// No value means the question was cancelled. An empty answer is a value, so callers have to deal
// with it themselves.
std::optional<QString> TForm1::AskText(const char* caption, const char* label) {
    return Ui.InputText(this, QString::fromLatin1(caption), QString::fromLatin1(label));
}

void TForm1::Goto1Click() {
    const std::optional<QString> text = AskText("Go to address", "Address (hex):");
    if (!text) {
        return;
    }
    const std::optional<std::int32_t> address = ParseAddress(text->toStdString());
    if (!address) {
        ShowError(msg::BadAddress);
        return;
    }
    // Addresses count from 0, so on a chip of 256 bytes FF is the last one accepted and 100 is
    // refused.
    if (*address >= CurrentChip.ChipSize) {
        ShowError(msg::AddressBeyondChip);
        return;
    }
    PageText& page = Pages.ActivePage();
    page.ClearByteSelection();
    // The caret goes to the hex side whichever side it was on, unlike with ShowByte.
    page.SetSelStart(HexCellPos(*address));
    ActiveView()->EnsureCaretVisible();
}

// The side of the caret decides whether the answer is read as text or as hex bytes. That choice is
// stored with the bytes, so Find next repeats the same kind of search even after the caret has
// changed sides.
void TForm1::Find1Click() {
    const bool inCells = OnCharacterSide(Pages.ActivePage().SelStart());
    const std::optional<QString> text =
        AskText("Find", inCells ? "Text:" : "Hex bytes (for example DE AD BE EF):");
    if (!text || text->isEmpty()) {
        return;
    }
    FindRequest request{{}, inCells};
    if (inCells) {
        const std::optional<std::string> codes = ToCp1251(*text);
        if (!codes) {
            ShowError(msg::NotCp1251Text);
            return;
        }
        request.Bytes = *codes;
    } else {
        const HexText hex = ParseHexText(text->toStdString());
        if (hex.Status == HexTextStatus::OddDigits || hex.Status == HexTextStatus::NotHex) {
            ShowError(hex.Status == HexTextStatus::OddDigits ? msg::OddHexDigits : msg::NotHexText);
            return;
        }
        // Ends without a message, as an empty answer does. It also keeps an empty search out of
        // RunFind, where the end of the match would come out before its start.
        if (hex.Status == HexTextStatus::Empty) {
            return;
        }
        request.Bytes.assign(hex.Bytes.begin(), hex.Bytes.end());
    }
    // Stored only once the input has passed every check, so a mistyped search leaves the previous
    // one for Find next. Each page has its own.
    Pages.ActiveDocument().LastFind = request;
    // Starts at the caret's byte itself, so a match beginning there is found.
    RunFind(ByteAtPosition(Pages.ActivePage().SelStart(), CurrentChip.ChipSize));
}

void TForm1::FindNext1Click() {
    if (!Pages.ActiveDocument().LastFind) {
        Find1Click();
        return;
    }
    // One byte on, or the match under the caret would be found again. With the caret on the last
    // byte of a 256-byte chip the search starts from 256, one past the end.
    RunFind(ByteAtPosition(Pages.ActivePage().SelStart(), CurrentChip.ChipSize) + 1);
}

void TForm1::RunFind(std::int32_t from) {
    PageText& page = Pages.ActivePage();
    const FindRequest& request = *Pages.ActiveDocument().LastFind;
    const std::string_view needle = request.Bytes;
    const TextCase textCase = MatchCase1->isChecked() ? TextCase::Match : TextCase::Ignore;
    const std::optional<std::int32_t> found =
        request.InCells ? FindText(page, CurrentChip.ChipSize, needle, from, textCase)
                        : FindBytes(page, CurrentChip.ChipSize,
                                    std::vector<std::uint8_t>(needle.begin(), needle.end()), from);
    if (!found) {
        ShowError(msg::NotFound);
        return;
    }
    const auto last = *found + static_cast<std::int32_t>(needle.size()) - 1;
    page.SetSelStart(request.InCells ? CharCellPos(*found) : HexCellPos(*found));
    page.SelectBytes({last, *found});
    ActiveView()->EnsureLinesVisible(*found / BytesPerLine, last / BytesPerLine);
    // The match lies before where the search began: it went on from the start of the page.
    if (*found < from) {
        statusNote_ =
            StatusNote{QString::fromUtf8(msg::FindWrapped), ActiveIndex(), page.SelStart()};
    }
    ShowCaretStatus();
}

void TForm1::SelectAll1Click() {
    // The second end is the last byte itself: 0 to 255 on a chip of 256 bytes.
    Pages.ActivePage().SelectBytes({0, CurrentChip.ChipSize - 1});
}

void TForm1::Copy1Click() {
    PageText& page = Pages.ActivePage();
    const std::optional<ByteSelection>& selected = page.SelectedBytes();
    if (!selected) {
        return;
    }
    // The text and the exact bytes are both cut from this one reading of the page, so they
    // describe the same data.
    const std::vector<std::uint8_t> bytes = PageBytes(page, CurrentChip.ChipSize);
    // The clipboard takes ownership in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(QString::fromStdU32String(
        CopiedText(bytes, selected->First(), selected->Count(), SideOf(page.SelStart()))));
    // QByteArray makes its own copy, so the clipboard keeps nothing that points into the local
    // vector.
    data->setData(QString::fromLatin1(CopiedBytesFormat),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()) + selected->First(),
                             selected->Count()));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TForm1::Paste1Click() {
    PageText& page = Pages.ActivePage();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr) {
        return;
    }
    // Stays without a value when the clipboard came from another program, and then only its text
    // can be used.
    std::optional<std::vector<std::uint8_t>> copied;
    if (data->hasFormat(QString::fromLatin1(CopiedBytesFormat))) {
        const QByteArray raw = data->data(QString::fromLatin1(CopiedBytesFormat));
        copied.emplace(raw.begin(), raw.end());
    }
    // For plain text the side matters: "41" is the single byte 0x41 on the hex side but two
    // characters on the other.
    const PasteSource source =
        BytesToPaste(copied, data->text().toStdU32String(), SideOf(page.SelStart()));
    // Only Ok goes on. The other cases return before the page is touched, so a refused paste
    // leaves no undo step.
    switch (source.Status) {
    case PasteStatus::Ok:
        break;
    case PasteStatus::Empty:
        return;
    case PasteStatus::OddDigits:
        ShowError(msg::OddHexDigits);
        return;
    case PasteStatus::NotHex:
        ShowError(msg::NotHexText);
        return;
    case PasteStatus::NotCp1251:
        ShowError(msg::NotCp1251Text);
        return;
    }
    // A selection gives only the starting point. Its end is not passed on, so a longer paste runs
    // past it.
    const std::int32_t start = page.SelectedBytes()
                                   ? page.SelectedBytes()->First()
                                   : ByteAtPosition(page.SelStart(), CurrentChip.ChipSize);
    // Both are taken before the bytes are written: the journal needs the earlier revision, and the
    // caret is put back afterwards.
    const std::uint64_t revision = page.Revision();
    const std::int32_t caret = page.SelStart();
    PasteResult pasted = PasteBytes(page, CurrentChip.ChipSize, start, source.Bytes);
    // Moves only the step out of the result; Written and Cut are still read below.
    RecordUserEdit(page, revision, std::move(pasted.Step), EditKind::Paste);
    page.ClearByteSelection();
    // Put back before ShowByte, which takes the side from the caret.
    page.SetSelStart(caret);
    // The caret lands on the byte after the pasted ones, or on the last byte at the end of the
    // chip: six bytes from 250 on a 256-byte chip give 256, held at 255.
    ShowByte(std::min(start + pasted.Written, CurrentChip.ChipSize - 1));
    // By now the bytes that fitted are in the page and can be undone; the message only tells that
    // the rest was left out.
    if (pasted.Cut) {
        ShowError(msg::PasteCut);
    }
}

// Fills the selection, or a typed range when there is none. Every question and check comes before
// the first write, so cancelling either question changes nothing.
void TForm1::Fill1Click() {
    PageText& page = Pages.ActivePage();
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (const std::optional<ByteSelection>& selected = page.SelectedBytes()) {
        first = selected->First();
        last = selected->Last();
    } else {
        const std::optional<QString> range = AskText("Fill", "Addresses (hex), from-to:");
        if (!range) {
            return;
        }
        // There must be exactly two parts: "10-1F" fills 16 bytes, while "10" and "1-2-3" are
        // refused as bad ranges.
        const QStringList ends = range->split(QLatin1Char('-'));
        const std::optional<std::int32_t> from =
            ends.size() == 2 ? ParseAddress(ends[0].toStdString()) : std::nullopt;
        const std::optional<std::int32_t> to =
            ends.size() == 2 ? ParseAddress(ends[1].toStdString()) : std::nullopt;
        // Equal ends are allowed and fill one byte.
        if (!from || !to || *from > *to) {
            ShowError(msg::BadRange);
            return;
        }
        // Testing the upper end is enough, since the lower one is not above it.
        if (*to >= CurrentChip.ChipSize) {
            ShowError(msg::AddressBeyondChip);
            return;
        }
        first = *from;
        last = *to;
    }
    const std::optional<QString> value = AskText("Fill", "Byte value (hex):");
    if (!value) {
        return;
    }
    const HexText byte = ParseHexText(value->toStdString());
    // Exactly one byte is wanted: "FF" passes, while "FF 00" is valid hex but is refused.
    if (byte.Status != HexTextStatus::Ok || byte.Bytes.size() != 1) {
        ShowError(msg::BadByteValue);
        return;
    }
    // Read into a variable of its own because FillBytes runs as an argument of the call below, and
    // C++ does not fix the order in which arguments are evaluated.
    const std::uint64_t revision = page.Revision();
    const std::int32_t caret = page.SelStart();
    RecordUserEdit(page, revision, FillBytes(page, first, last, byte.Bytes.front()),
                   EditKind::Fill);
    page.SetSelStart(caret);
}

void TForm1::Undo1Click() {
    StepJournal(&UndoJournal::Undo);
}

void TForm1::Redo1Click() {
    StepJournal(&UndoJournal::Redo);
}

// Undo and Redo share this code; the member pointer says which way the active page's journal
// moves. It returns the byte to show, or nothing when there was no step, and then the caret and
// the selection stay as they were.
void TForm1::StepJournal(std::optional<std::int32_t> (UndoJournal::*step)(PageText&)) {
    PageText& page = Pages.ActivePage();
    const std::int32_t caret = page.SelStart();
    const std::optional<std::int32_t> first = (Pages.ActiveDocument().Journal.*step)(page);
    // Done before ShowByte, so the changed byte is shown on the side the user was working on.
    page.SetSelStart(caret);
    if (first) {
        page.ClearByteSelection();
        ShowByte(*first);
    }
    ShowStatus();
}

void TForm1::Compare1Click() {
    QStringList names;
    // Runs parallel to names and holds the page number of each row, because the active page is
    // left out. With page 1 active, rows 0 and 1 stand for pages 0 and 2.
    std::vector<int> others;
    for (int n = 0; n < PageCount; ++n) {
        if (n != ActiveIndex()) {
            names << PageControl1->tabText(n);
            others.push_back(n);
        }
    }
    const std::optional<int> choice = Ui.ChooseItem(
        this, QStringLiteral("Compare pages"),
        QStringLiteral("Compare %1 with:").arg(PageControl1->tabText(ActiveIndex())), names);
    if (!choice || *choice < 0 || *choice >= static_cast<int>(others.size())) {
        return;
    }
    const int other = others[static_cast<std::size_t>(*choice)];
    // Kept on the active page as a page number, even if the pages turn out equal, so that the
    // difference commands can compare again without asking.
    Pages.ActiveDocument().CompareWith = other;
    PageText& page = Pages.ActivePage();
    const std::vector<std::int32_t> differences =
        ComparePages(page, Pages.Page(other), CurrentChip.ChipSize);
    page.MarkBytes(differences);
    if (differences.empty()) {
        Ui.Message(this, QString::fromUtf8(msg::PagesEqual), QString::fromLatin1(msg::CaptionOk));
        return;
    }
    page.ClearByteSelection();
    // The caret is moved before the box opens, so the first difference is already in view behind
    // it.
    ShowByte(differences.front());
    Ui.Message(this,
               QString::fromUtf8(msg::PagesDiffer)
                   .arg(differences.size())
                   .arg(AddressOf(differences.front())),
               QString::fromLatin1(msg::CaptionOk));
}

// Compares the pages afresh at each step, so edits made since the last comparison count. The
// search goes from the byte under the caret, so moving the caret changes which difference comes
// next.
void TForm1::StepDifference(bool forward) {
    const std::optional<int> other = Pages.ActiveDocument().CompareWith;
    // Without another page to compare with, the user is asked for one; a page compared with itself
    // would have no differences.
    if (!other || *other == ActiveIndex()) {
        Compare1Click();
        return;
    }
    PageText& page = Pages.ActivePage();
    const std::vector<std::int32_t> differences =
        ComparePages(page, Pages.Page(*other), CurrentChip.ChipSize);
    const std::optional<std::int32_t> next =
        NextDifference(differences, ByteAtPosition(page.SelStart(), CurrentChip.ChipSize), forward);
    if (!next) {
        Ui.Message(this, QString::fromUtf8(msg::PagesEqual), QString::fromLatin1(msg::CaptionOk));
        return;
    }
    page.ClearByteSelection();
    ShowByte(*next);
}

void TForm1::NextDifference1Click() {
    StepDifference(true);
}

void TForm1::PreviousDifference1Click() {
    StepDifference(false);
}

void TForm1::PageInfo1Click() {
    const PageChecksums sums = Checksums(PageBytes(Pages.ActivePage(), CurrentChip.ChipSize));
    Ui.Message(this,
               QString::fromUtf8(msg::PageInfo)
                   .arg(sums.Size)
                   .arg(HexDigits(sums.Crc32, 8))
                   .arg(HexDigits(sums.Sum8, 2))
                   .arg(HexDigits(sums.Sum16, 4))
                   .arg(QString::fromUtf8(sums.AllFF ? msg::InfoYes : msg::InfoNo)),
               QString::fromLatin1(msg::CaptionPageInfo));
}

} // namespace kestrin
