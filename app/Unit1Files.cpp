// The File menu of the main window: Open, Save and Save as.
#include <QFileInfo>
#include <QString>

#include "Messages.h"
#include "Prompts.h"
#include "Unit1.h"
#include "Unit2.h"
#include "files/DocumentFiles.h"
#include "files/ImageFiles.h"

namespace kestrin {

namespace {

constexpr char OpenDialogFilter[] = "hex files|*.hex|binary files|*.bin|All files|*";
constexpr char SaveDialogFilter[] = "*.bin|*.bin|*.hex|*.hex|All files|*";
constexpr char SaveDialogDefaultExtension[] = "bin";
constexpr int AddressDigits = 4; // at least, in the warnings

// The error box text of a file that could not be opened or saved; the file's name and the
// system's reason follow where the text calls for them.
struct FailureText {
    const char* Text;
    bool NamesTheFile;
};

FailureText FailureTextOf(ImageFailure failure) {
    switch (failure) {
    case ImageFailure::None:
        return {"", false};
    case ImageFailure::CannotOpen:
        return {msg::FileOpenFailed, true};
    case ImageFailure::ReadError:
        return {msg::FileReadFailed, true};
    case ImageFailure::TooLarge:
        return {msg::FileTooLarge, true};
    case ImageFailure::NotRegular:
        return {msg::FileNotRegular, true};
    case ImageFailure::StartSegmentAddress:
        return {msg::Hex8086, false};
    case ImageFailure::StartLinearAddress:
        return {msg::Hex80386, false};
    case ImageFailure::UnknownFormat:
        return {msg::BadFileFormat, false};
    case ImageFailure::NoEndRecord:
        return {msg::NoEndRecord, false};
    case ImageFailure::CannotCreate:
        return {msg::FileCreateFailed, true};
    case ImageFailure::WriteError:
        return {msg::FileWriteFailed, true};
    }
    return {msg::FileWriteFailed, true};
}

// The question before a file is replaced, naming it on a line of its own.
QString OverwriteQuestion(const std::string& fileName) {
    return QString::fromUtf8(msg::OverwriteCurrentFile) + QLatin1Char('\n') +
           QString::fromStdString(fileName);
}

} // namespace

// What a file that Open refuses is instead of a regular file.
const char* FileTypeText(FileType type) {
    switch (type) {
    case FileType::Regular: // never refused
    case FileType::Device:
        return msg::FileIsDevice;
    case FileType::Folder:
        return msg::FileIsFolder;
    case FileType::Fifo:
        return msg::FileIsFifo;
    case FileType::Socket:
        return msg::FileIsSocket;
    }
    return msg::FileIsDevice;
}

namespace {

// True when the file was read whole, whatever its records then did to the page.
bool FileWasRead(ImageFailure failure) {
    switch (failure) {
    case ImageFailure::CannotOpen:
    case ImageFailure::ReadError:
    case ImageFailure::TooLarge:
    case ImageFailure::NotRegular:
    case ImageFailure::CannotCreate:
    case ImageFailure::WriteError:
        return false;
    case ImageFailure::None:
    case ImageFailure::StartSegmentAddress:
    case ImageFailure::StartLinearAddress:
    case ImageFailure::UnknownFormat:
    case ImageFailure::NoEndRecord:
        return true;
    }
    return false;
}

} // namespace

void TForm1::Open1Click() {
    const std::optional<QString> chosen =
        Ui.OpenFileName(this, QString::fromLatin1(OpenDialogFilter), OpenDialog1FilterIndex);
    if (!chosen) {
        return;
    }
    LoadImageFile(*chosen);
}

void TForm1::LoadImageFile(const QString& path) {
    if (!MayDropEdits(EditsAt::ActivePage)) {
        return;
    }
    const std::string fileName = path.toStdString();
    CreateLBar();
    SetPagesVisible(false);
    const FileProgress progress = [this](int position) { LBar->SetPosition(position); };
    // Regular files only: a FIFO could keep the window waiting for a writer, a device never ends.
    // Only a file that was read whole becomes the page's file.
    const ImageFileStatus opened = OpenDocumentFile(Pages.ActiveDocument(), CurrentChip.ChipSize,
                                                    fileName, progress, FileSource::RegularOnly);
    if (FileWasRead(opened.Failure)) {
        Pages.ActivePage().ClearMarks(); // they belong to the image the file replaced
    }
    if (opened.Ok()) {
        RememberFile();
    } else {
        ShowImageError(opened);
    }
    ShowStatus();
    SetPagesVisible(true);
    FreeLBar();
    if (opened.Ok()) {
        ShowImageFindings(opened);
    }
}

void TForm1::ShowImageFindings(const ImageFileStatus& opened) {
    const ImportFindings& found = opened.Found;
    const auto warn = [this](const QString& text) {
        Ui.Message(this, text, QString::fromLatin1(msg::CaptionWarning));
    };
    if (found.BadChecksums > 0) {
        warn(QString::fromUtf8(msg::HexBadChecksums)
                 .arg(found.BadChecksums)
                 .arg(found.FirstBadChecksumLine));
    }
    // Intel HEX text under another name: its length is the text's, so that is all there is
    // to say.
    if (found.IntelHexText) {
        warn(QString::fromUtf8(msg::HexTextAsBinary));
        return;
    }
    if (found.DroppedBytes == 0) {
        return;
    }
    switch (opened.Kind) {
    case FileKind::IntelHex:
        warn(QString::fromUtf8(msg::DataOutsideChip)
                 .arg(found.DroppedBytes)
                 .arg(HexDigits(found.FirstDroppedAddress, AddressDigits)));
        break;
    case FileKind::Binary:
        warn(QString::fromUtf8(msg::FileLongerThanChip)
                 .arg(opened.FileSize)
                 .arg(CurrentChip.ChipSize));
        break;
    }
}

std::optional<SaveName> TForm1::ChooseSaveName() {
    const std::optional<QString> chosen =
        Ui.SaveFileName(this, QString::fromLatin1(SaveDialogFilter),
                        QString::fromLatin1(SaveDialogDefaultExtension), SaveDialog1FilterIndex);
    if (!chosen) {
        return std::nullopt;
    }
    SaveName name = SaveNameForChoice(chosen->toStdString(), SaveDialog1FilterIndex);
    // The dialog asked about the name chosen there, not about the longer one.
    if (name.ExtensionAdded && QFileInfo::exists(QString::fromStdString(name.FileName)) &&
        !Ui.Confirm(this, OverwriteQuestion(name.FileName),
                    QString::fromLatin1(msg::CaptionNone))) {
        return std::nullopt;
    }
    return name;
}

void TForm1::Save1Click() {
    if (const std::optional<SaveName> name = ChooseSaveName()) {
        if (MayShortenFile(name->FileName, name->Kind)) {
            WriteImage(name->FileName, name->Kind);
        }
    }
}

void TForm1::Save2Click() {
    // The page's own file: each page keeps the one it was opened from or saved to.
    const std::string fileName = CurrentFileName();
    if (fileName.empty()) {
        Save1Click();
        return;
    }
    if (!Ui.Confirm(this, OverwriteQuestion(fileName), QString::fromLatin1(msg::CaptionNone))) {
        return;
    }
    // The kind Open reads it as, so that the file opens back to the same page.
    if (MayShortenFile(fileName, std::nullopt)) {
        WriteImage(fileName, std::nullopt);
    }
}

bool TForm1::MayShortenFile(const std::string& fileName, std::optional<FileKind> kind) {
    const std::optional<LongerFile> longer =
        ReplacesLongerFile(Pages.ActivePage(), CurrentChip.ChipSize, fileName, kind);
    return !longer || Ui.ConfirmCancelFirst(this,
                                            QString::fromUtf8(msg::ReplaceLongerFile)
                                                .arg(QString::fromStdString(fileName))
                                                .arg(longer->FileBytes)
                                                .arg(longer->ImageBytes),
                                            QString::fromLatin1(msg::CaptionNone));
}

void TForm1::WriteImage(const std::string& fileName, std::optional<FileKind> kind) {
    CreateLBar();
    SetPagesVisible(false);
    const FileProgress progress = [this](int position) { LBar->SetPosition(position); };
    // Only a file that was written whole becomes the page's file.
    const ImageFileStatus written =
        SaveDocumentFile(Pages.ActiveDocument(), CurrentChip.ChipSize, fileName, kind, progress);
    if (!written.Ok()) {
        ShowImageError(written);
    }
    SetPagesVisible(true);
    if (written.Ok()) {
        RememberFile();
        ShowStatus();
    }
    FreeLBar();
}

void TForm1::ShowImageError(const ImageFileStatus& status) {
    const FailureText failure = FailureTextOf(status.Failure);
    QString text = QString::fromUtf8(failure.Text);
    if (status.Failure == ImageFailure::NotRegular) {
        text = text.arg(QString::fromUtf8(FileTypeText(status.Type)));
    }
    if (failure.NamesTheFile) {
        text += QLatin1Char('\n') + QString::fromStdString(status.FileName);
        if (!status.Reason.empty()) {
            text += QLatin1Char('\n') + QString::fromStdString(status.Reason);
        }
    }
    Ui.Message(this, text, QString::fromLatin1(msg::CaptionError));
}

} // namespace kestrin
