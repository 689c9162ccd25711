// The File menu of the main window: Open, Save and Save as.
#include <QFileInfo>
#include <QString>

#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "files/ImageExport.h"
#include "files/ImageImport.h"

namespace kestrin {

namespace {

constexpr char OpenDialogFilter[] = "hex files|*.hex|binary files|*.bin";
constexpr char SaveDialogFilter[] = "*.bin|*.bin|*.hex|*.hex";
constexpr char SaveDialogDefaultExtension[] = "bin";

// The error box text of an Intel HEX import that stopped before an end record.
const char* HexImportMessage(HexImportResult result) {
    switch (result) {
    case HexImportResult::EndRecord:
        return "";
    case HexImportResult::StartSegmentAddress:
        return msg::Hex8086;
    case HexImportResult::StartLinearAddress:
        return msg::Hex80386;
    case HexImportResult::UnknownFormat:
        return msg::BadFileFormat;
    case HexImportResult::NoEndRecord:
        return msg::NoEndRecord;
    }
    return msg::BadFileFormat;
}

const char* FileErrorText(FileResult result) {
    switch (result) {
    case FileResult::Done:
        return "";
    case FileResult::CannotOpen:
        return msg::FileOpenFailed;
    case FileResult::ReadError:
        return msg::FileReadFailed;
    case FileResult::CannotCreate:
        return msg::FileCreateFailed;
    case FileResult::WriteError:
        return msg::FileWriteFailed;
    }
    return msg::FileWriteFailed;
}

} // namespace

void TForm1::Open1Click() {
    const std::optional<QString> chosen =
        Ui.OpenFileName(this, QString::fromLatin1(OpenDialogFilter), OpenDialog1FilterIndex);
    if (!chosen) {
        return;
    }
    CurrentFileName = chosen->toStdString();
    const FileKind kind = OpenKindForName(CurrentFileName);
    CreateLBar();
    SetPagesVisible(false);
    Pages.ActivePage().ClearMarks(); // they belong to the image the file replaces
    const FileProgress progress = [this](int position) { LBar->SetPosition(position); };
    switch (kind) {
    case FileKind::IntelHex:
        if (const FileStatus loaded = Memo1.LoadFromFile(CurrentFileName); !loaded.Ok()) {
            ShowFileError(loaded);
        } else if (const HexImportResult result = ImportHexLines(
                       Pages.ActivePage(), CurrentChip.ChipSize, Memo1.Lines(), progress);
                   result == HexImportResult::EndRecord) {
            ShowStatus();
        } else {
            ShowError(HexImportMessage(result));
        }
        Memo1.Clear();
        break;
    case FileKind::Binary:
        if (const FileStatus read = ImportBinaryFile(Pages.ActivePage(), CurrentChip.ChipSize,
                                                     CurrentFileName, progress);
            read.Ok()) {
            ShowStatus();
        } else {
            ShowFileError(read);
        }
        break;
    }
    SetPagesVisible(true);
    FreeLBar();
}

std::optional<FileKind> TForm1::ChooseSaveName() {
    const std::optional<QString> chosen =
        Ui.SaveFileName(this, QString::fromLatin1(SaveDialogFilter),
                        QString::fromLatin1(SaveDialogDefaultExtension), SaveDialog1FilterIndex);
    if (!chosen) {
        return std::nullopt;
    }
    const SaveName name = SaveNameForChoice(chosen->toStdString(), SaveDialog1FilterIndex);
    // The dialog asked about the name chosen there, not about the longer one.
    if (name.ExtensionAdded && QFileInfo::exists(QString::fromStdString(name.FileName)) &&
        !Ui.Confirm(this, QString::fromUtf8(msg::OverwriteCurrentFile),
                    QString::fromLatin1(msg::CaptionNone))) {
        return std::nullopt;
    }
    CurrentFileName = name.FileName;
    return name.Kind;
}

void TForm1::Save1Click() {
    if (const std::optional<FileKind> kind = ChooseSaveName()) {
        WriteImage(*kind);
    }
}

void TForm1::Save2Click() {
    if (CurrentFileName.empty()) {
        Save1Click();
        return;
    }
    if (!Ui.Confirm(this, QString::fromUtf8(msg::OverwriteCurrentFile),
                    QString::fromLatin1(msg::CaptionNone))) {
        return;
    }
    WriteImage(SaveKindForName(CurrentFileName));
}

void TForm1::WriteImage(FileKind kind) {
    CreateLBar();
    SetPagesVisible(false);
    const FileProgress progress = [this](int position) { LBar->SetPosition(position); };
    FileStatus written;
    switch (kind) {
    case FileKind::Binary:
        written =
            WriteBinaryImage(Pages.ActivePage(), CurrentChip.ChipSize, CurrentFileName, progress);
        break;
    case FileKind::IntelHex:
        written =
            WriteHexImage(Pages.ActivePage(), CurrentChip.ChipSize, CurrentFileName, progress);
        break;
    }
    if (!written.Ok()) {
        ShowFileError(written);
    }
    SetPagesVisible(true);
    if (written.Ok()) {
        ShowStatus();
    }
    FreeLBar();
}

void TForm1::ShowFileError(const FileStatus& status) {
    const QString text = QString::fromUtf8(FileErrorText(status.Result)) + QLatin1Char('\n') +
                         QString::fromStdString(CurrentFileName) + QLatin1Char('\n') +
                         QString::fromStdString(status.ErrorText);
    Ui.Message(this, text, QString::fromLatin1(msg::CaptionError));
}

} // namespace kestrin
