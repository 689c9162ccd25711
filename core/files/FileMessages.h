// Texts of the message boxes of Open, Save and Save as (UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "files/FileStatus.h"
#include "files/ImageImport.h"

namespace kestrin {

inline constexpr std::string_view ErrorCaption = "Error";
inline constexpr std::string_view QuestionCaption = "";

inline constexpr std::string_view StartSegmentText = "Это HEX-файл от 8086/80186";
inline constexpr std::string_view StartLinearText = "Это HEX-файл от 80386";
inline constexpr std::string_view UnknownFormatText = "Неправильный формат файла!";
inline constexpr std::string_view NoEndRecordText = "Не найден конец файла";

// The question of "Save", also asked before a name that got an extension appended replaces an
// existing file.
inline constexpr std::string_view OverwriteQuestionText =
    "Текущий файл будет перезаписан, продолжить?";

inline constexpr std::string_view CannotOpenText = "Не удалось открыть файл";
inline constexpr std::string_view ReadErrorText = "Ошибка чтения файла";
inline constexpr std::string_view CannotCreateText = "Не удалось создать файл";
inline constexpr std::string_view WriteErrorText = "Ошибка записи файла";

// The error box text for an Intel HEX import that did not end at an end record; empty for one
// that did.
constexpr std::string_view HexImportMessage(HexImportResult result) {
    switch (result) {
    case HexImportResult::EndRecord:
        return {};
    case HexImportResult::StartSegmentAddress:
        return StartSegmentText;
    case HexImportResult::StartLinearAddress:
        return StartLinearText;
    case HexImportResult::UnknownFormat:
        return UnknownFormatText;
    case HexImportResult::NoEndRecord:
        return NoEndRecordText;
    }
    return UnknownFormatText;
}

// The error box text for a failed file operation: what failed, the file's name and the
// system's reason, one per line; empty on success.
inline std::string FileErrorMessage(const FileStatus& status, std::string_view fileName) {
    std::string_view what;
    switch (status.Result) {
    case FileResult::Done:
        return {};
    case FileResult::CannotOpen:
        what = CannotOpenText;
        break;
    case FileResult::ReadError:
        what = ReadErrorText;
        break;
    case FileResult::CannotCreate:
        what = CannotCreateText;
        break;
    case FileResult::WriteError:
        what = WriteErrorText;
        break;
    }
    std::string text(what);
    text.append("\n").append(fileName).append("\n").append(status.ErrorText);
    return text;
}

} // namespace kestrin
