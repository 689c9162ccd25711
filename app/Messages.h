// Every text the program shows in a message box, and the captions of the boxes.
// The sources hold them as UTF-8; QString::fromUtf8 turns them into what the screen shows.
#pragma once

namespace kestrin::msg {

// Captions.
inline constexpr char CaptionError[] = "Error";
inline constexpr char CaptionOk[] = "OK";
inline constexpr char CaptionNone[] = "";

// Chip selection. The maker's site address follows after one space.
inline constexpr char MissingPicture[] =
    "Невозможно отобразить схему подключения,\n(не найден файл "
    "картинки). Или подключайте\nпо даташиту, или скачайте "
    "полную версию\nпрограммы с сайта";

// Chip files with kinds of the user's own: one box at start for each file with refused entries,
// %1 the file, then one line per entry: its line (%1) and the reason; %1 in a reason is the
// value or key it names.
inline constexpr char ChipFileRefused[] = "В файле типов микросхем %1 не приняты записи:";
inline constexpr char ChipFileUnreadable[] = "Не удалось прочитать файл типов микросхем %1 (%2)";
inline constexpr char ChipFileLine[] = "строка %1: %2";
inline constexpr char ChipFileNotALine[] =
    "строка не похожа на [имя], ключ = значение или комментарий";
inline constexpr char ChipFileOutsideAnEntry[] = "ключ до первого [имени]";
inline constexpr char ChipFileBadName[] =
    "имя «%1» пустое, длиннее 24 символов или не из печатных символов ASCII";
inline constexpr char ChipFileNameTaken[] = "тип микросхемы «%1» уже есть";
inline constexpr char ChipFileUnknownKey[] = "неизвестный ключ «%1»";
inline constexpr char ChipFileKeyTwice[] = "ключ «%1» задан дважды";
inline constexpr char ChipFileUnknownLike[] = "like = %1: нет такого типа микросхемы";
inline constexpr char ChipFileBadSize[] = "size %1: нужна степень двойки от 128 до 262144";
inline constexpr char ChipFileBadAddressBytes[] = "address-bytes %1: нужно 1 или 2";
inline constexpr char ChipFileBadPage[] =
    "page %1: нужно 0 или 1 (запись по байтам) или степень двойки до 256 в пределах блока";
inline constexpr char ChipFileBadBlockBits[] = "block-bits %1: нужно none или биты 1–3";
inline constexpr char ChipFileBadWriteCycle[] = "write-cycle %1: нужно от 1 до 1000 мс";
inline constexpr char ChipFileMissingKey[] = "нет ключа %1 (или like = тип микросхемы)";
inline constexpr char ChipFileBlocksDoNotFit[] =
    "блок больше, чем охватывает адрес слова: нужно больше block-bits";

// Bridge link.
inline constexpr char PortOpenFailed[] = "Ошибка открытия порта";
inline constexpr char PortGetStateFailed[] = "Ошибка получения параметров порта";
inline constexpr char PortSetStateFailed[] = "Ошибка установки параметров порта";
inline constexpr char BridgeSetupFailed[] = "Ошибка настройки шлюза";
// The second line of a failed connect: why the port could not be used. %1: a process id, the
// longest port name.
inline constexpr char PortReasonNoSuchDevice[] = "Нет такого устройства";
inline constexpr char PortReasonInUse[] = "Порт занят другой программой";
inline constexpr char PortReasonInUseBy[] = "Порт занят другой программой (PID %1)";
inline constexpr char PortReasonPermissionDenied[] =
    "Нет доступа к порту. Добавьте себя в группу dialout: "
    "sudo usermod -aG dialout $USER, затем войдите в систему заново";
inline constexpr char PortReasonNotSerial[] = "Это не последовательный порт";
inline constexpr char PortReasonBadName[] = "Имя порта пустое или длиннее %1 символов";
// The adapter went away while connected (its cable pulled).
inline constexpr char LinkLost[] = "Связь с адаптером потеряна";

// Chip read and write.
inline constexpr char SendFailed[] = "Ошибка передачи";
inline constexpr char ReceiveFailed[] = "Ошибка приёма";
inline constexpr char ReadDone[] = "Чтение завершено";
inline constexpr char WriteDone[] = "Запись завершена";

// Captions of the progress window of a chip operation, one for each phase.
inline constexpr char ReadPhase[] = "Read Chip";
inline constexpr char WritePhase[] = "Write Chip";
inline constexpr char VerifyPhase[] = "Verify";
inline constexpr char ErasePhase[] = "Erase chip";
inline constexpr char BlankPhase[] = "Blank check";

// Verify, and a transfer cut short. %1 and the like are filled in where they are used: the
// count of differing bytes, then the first one's address (four hex digits), the page's value
// and the chip's (two hex digits each); the address where an operation stopped.
inline constexpr char VerifyEqual[] = "Проверка завершена: расхождений нет";
inline constexpr char VerifyDiffers[] =
    "Проверка: расхождений %1, первое по адресу 0x%2 (на странице %3, в микросхеме %4)";
inline constexpr char Cancelled[] = "Операция прервана по адресу 0x%1";
// Erase and blank check: the count of bytes that are not FF, the first one's address (four hex
// digits) and value (two).
inline constexpr char EraseDone[] = "Стирание завершено";
inline constexpr char ChipBlank[] = "Микросхема чистая: все байты FF";
inline constexpr char ChipNotBlank[] =
    "Микросхема не чистая: байтов не FF %1, первый по адресу 0x%2 (%3)";
// The button of the progress window that ends a transfer early.
inline constexpr char CancelButton[] = "Отмена";

// Intel HEX import.
inline constexpr char Hex8086[] = "Это HEX-файл от 8086/80186";
inline constexpr char Hex80386[] = "Это HEX-файл от 80386";
inline constexpr char BadFileFormat[] = "Неправильный формат файла!";
inline constexpr char NoEndRecord[] = "Не найден конец файла";

// The question of "Save", also asked before a name that got an extension appended after the
// save dialog replaces an existing file.
inline constexpr char OverwriteCurrentFile[] = "Текущий файл будет перезаписан, продолжить?";

// Asked before choosing a chip, Exit or closing the window drop pages with keyboard edits, and
// before Read Chip or Open overwrite the active page with them.
inline constexpr char UnsavedEdits[] = "Страницы содержат несохранённые изменения. Продолжить?";

// Image files that cannot be opened, read, created or written. The box adds the file's name and
// the system's reason, each on a line of its own.
inline constexpr char FileOpenFailed[] = "Не удалось открыть файл";
inline constexpr char FileReadFailed[] = "Ошибка чтения файла";
inline constexpr char FileCreateFailed[] = "Не удалось создать файл";
inline constexpr char FileWriteFailed[] = "Ошибка записи файла";
// A file far larger than any image of a chip; refused before it is read. The file's name follows.
inline constexpr char FileTooLarge[] = "Файл слишком велик для образа этой микросхемы";

// The status line's tooltip while connected through a USB adapter that holds every reply for
// several milliseconds. The timer in milliseconds and the command that lowers it follow.
inline constexpr char LatencyTimerSlow[] =
    "Таймер задержки USB-адаптера: %1 мс, каждый ответ моста ждёт его. Уменьшить его:\n%2\n"
    "Или посылать несколько команд чтения сразу: Chip, Read-ahead, 16 (если мост их вместит).";

// File, Recent files: a file that is no longer there. Its name follows on a line of its own.
inline constexpr char RecentFileMissing[] = "Файл не найден и убран из списка последних файлов:";

// Edit menu. The page information box fills in %1 to %5: size, CRC-32, the 8-bit and 16-bit
// sums, and whether every byte is FF (InfoYes / InfoNo). The comparison result fills in the
// number of differences and the first address.
inline constexpr char CaptionPageInfo[] = "Page information";
inline constexpr char BadAddress[] = "Неверный адрес";
inline constexpr char AddressBeyondChip[] = "Адрес за пределами микросхемы";
inline constexpr char BadRange[] = "Неверный диапазон адресов";
inline constexpr char BadByteValue[] = "Неверное значение байта";
inline constexpr char NotFound[] = "Не найдено";
inline constexpr char OddHexDigits[] = "Нечётное число шестнадцатеричных цифр";
inline constexpr char NotHexText[] = "Это не шестнадцатеричные байты";
inline constexpr char NotCp1251Text[] = "Текст содержит символы вне кодировки Windows-1251";
inline constexpr char PasteCut[] = "Вставка обрезана: данные не поместились до конца микросхемы";
inline constexpr char PagesEqual[] = "Страницы совпадают";
inline constexpr char PagesDiffer[] = "Различий: %1, первое по адресу %2";
inline constexpr char PageInfo[] =
    "Размер: %1 байт\nCRC-32: %2\nСумма 8 бит: %3\nСумма 16 бит: %4\nВсе байты FF: %5";
inline constexpr char InfoYes[] = "да";
inline constexpr char InfoNo[] = "нет";

} // namespace kestrin::msg
