// Every text the program shows in a message box, and the captions of the boxes.
// The sources hold them as UTF-8, in Russian (English where the window's labels are English);
// each is marked for the translation catalogue (app/translations/kestrin_en.ts, context
// "Messages"), and Tr turns one into what the screen shows. A new text: a constant here inside
// QT_TRANSLATE_NOOP("Messages", ...), then the update_translations target, then its English in
// the catalogue (docs/architecture.md, "Languages").
#pragma once

#include <QCoreApplication>
#include <QString>

namespace kestrin::msg {

// The context of the texts below in the catalogue.
inline constexpr char Context[] = "Messages";

// A text below as the user reads it: its translation when a catalogue is loaded (Language.h),
// otherwise the text itself.
inline QString Tr(const char* text) {
    return QCoreApplication::translate(Context, text);
}

// Captions.
inline constexpr char CaptionError[] = QT_TRANSLATE_NOOP("Messages", "Error");
inline constexpr char CaptionOk[] = QT_TRANSLATE_NOOP("Messages", "OK");
inline constexpr char CaptionWarning[] = QT_TRANSLATE_NOOP("Messages", "Warning");
inline constexpr char CaptionNone[] = "";

// Chip selection. The maker's site address follows after one space.
inline constexpr char MissingPicture[] =
    QT_TRANSLATE_NOOP("Messages", "Невозможно отобразить схему подключения,\n(не найден файл "
                                  "картинки). Или подключайте\nпо даташиту, или скачайте "
                                  "полную версию\nпрограммы с сайта");

// Chip files with kinds of the user's own: one box at start for each file with refused entries,
// %1 the file, then one line per entry: its line (%1) and the reason; %1 in a reason is the
// value or key it names.
inline constexpr char ChipFileRefused[] =
    QT_TRANSLATE_NOOP("Messages", "В файле типов микросхем %1 не приняты записи:");
inline constexpr char ChipFileUnreadable[] =
    QT_TRANSLATE_NOOP("Messages", "Не удалось прочитать файл типов микросхем %1 (%2)");
inline constexpr char ChipFileLine[] = QT_TRANSLATE_NOOP("Messages", "строка %1: %2");
inline constexpr char ChipFileNotALine[] =
    QT_TRANSLATE_NOOP("Messages", "строка не похожа на [имя], ключ = значение или комментарий");
inline constexpr char ChipFileOutsideAnEntry[] =
    QT_TRANSLATE_NOOP("Messages", "ключ до первого [имени]");
inline constexpr char ChipFileBadName[] = QT_TRANSLATE_NOOP(
    "Messages",
    "имя «%1» пустое, длиннее 24 символов или содержит пробел либо символ вне печатных ASCII");
inline constexpr char ChipFileNameTaken[] =
    QT_TRANSLATE_NOOP("Messages", "тип микросхемы «%1» уже есть");
inline constexpr char ChipFileUnknownKey[] = QT_TRANSLATE_NOOP("Messages", "неизвестный ключ «%1»");
inline constexpr char ChipFileKeyTwice[] = QT_TRANSLATE_NOOP("Messages", "ключ «%1» задан дважды");
inline constexpr char ChipFileUnknownLike[] =
    QT_TRANSLATE_NOOP("Messages", "like = %1: нет такого типа микросхемы");
inline constexpr char ChipFileBadSize[] =
    QT_TRANSLATE_NOOP("Messages", "size %1: нужна степень двойки от 128 до 262144");
inline constexpr char ChipFileBadAddressBytes[] =
    QT_TRANSLATE_NOOP("Messages", "address-bytes %1: нужно 1 или 2");
inline constexpr char ChipFileBadPage[] = QT_TRANSLATE_NOOP(
    "Messages",
    "page %1: нужно 0 или 1 (запись по байтам) или степень двойки до 256 в пределах блока");
inline constexpr char ChipFileBadBlockBits[] =
    QT_TRANSLATE_NOOP("Messages", "block-bits %1: нужно none или биты 1–3");
inline constexpr char ChipFileBadWriteCycle[] =
    QT_TRANSLATE_NOOP("Messages", "write-cycle %1: нужно от 1 до 1000 мс");
inline constexpr char ChipFileMissingKey[] =
    QT_TRANSLATE_NOOP("Messages", "нет ключа %1 (или like = тип микросхемы)");
inline constexpr char ChipFileBlocksDoNotFit[] = QT_TRANSLATE_NOOP(
    "Messages", "блок больше, чем охватывает адрес слова: нужно больше block-bits");

// Bridge link.
inline constexpr char PortOpenFailed[] = QT_TRANSLATE_NOOP("Messages", "Ошибка открытия порта");
inline constexpr char PortGetStateFailed[] =
    QT_TRANSLATE_NOOP("Messages", "Ошибка получения параметров порта");
inline constexpr char PortSetStateFailed[] =
    QT_TRANSLATE_NOOP("Messages", "Ошибка установки параметров порта");
inline constexpr char BridgeSetupFailed[] = QT_TRANSLATE_NOOP("Messages", "Ошибка настройки шлюза");
// The second line of a failed connect: why the port could not be used. %1: a process id, the
// longest port name.
inline constexpr char PortReasonNoSuchDevice[] =
    QT_TRANSLATE_NOOP("Messages", "Нет такого устройства");
inline constexpr char PortReasonInUse[] =
    QT_TRANSLATE_NOOP("Messages", "Порт занят другой программой");
inline constexpr char PortReasonInUseBy[] =
    QT_TRANSLATE_NOOP("Messages", "Порт занят другой программой (PID %1)");
inline constexpr char PortReasonPermissionDenied[] =
    QT_TRANSLATE_NOOP("Messages", "Нет доступа к порту. Добавьте себя в группу dialout: "
                                  "sudo usermod -aG dialout $USER, затем войдите в систему заново");
inline constexpr char PortReasonNotSerial[] =
    QT_TRANSLATE_NOOP("Messages", "Это не последовательный порт");
inline constexpr char PortReasonTerminal[] = QT_TRANSLATE_NOOP(
    "Messages", "Это консоль или терминал другой программы, а не линия к шлюзу; порт не изменён");
inline constexpr char PortReasonTerminalOf[] = QT_TRANSLATE_NOOP(
    "Messages", "Это терминал другой программы (PID %1), а не линия к шлюзу; порт не изменён");
inline constexpr char PortReasonBadName[] =
    QT_TRANSLATE_NOOP("Messages", "Имя порта пустое или длиннее %1 символов");
// The adapter went away while connected (its cable pulled).
inline constexpr char LinkLost[] = QT_TRANSLATE_NOOP("Messages", "Связь с адаптером потеряна");

// Chip read and write.
inline constexpr char SendFailed[] = QT_TRANSLATE_NOOP("Messages", "Ошибка передачи");
inline constexpr char ReceiveFailed[] = QT_TRANSLATE_NOOP("Messages", "Ошибка приёма");
inline constexpr char ReadDone[] = QT_TRANSLATE_NOOP("Messages", "Чтение завершено");
// After it, when the image read is copies of a smaller kind: %1 the period in bytes, %2 those
// kinds, %3 the chip chosen.
inline constexpr char ReadLooksSmaller[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Прочитанные данные повторяются через каждые %1 байт: вероятно, в панели микросхема "
    "меньшего объёма (%2), а не %3. Данные оставлены как прочитаны");
inline constexpr char WriteDone[] = QT_TRANSLATE_NOOP("Messages", "Запись завершена");
// Under WriteDone after "Write changes only": how many pages (in byte mode: bytes) differed
// from the chip and were written.
inline constexpr char PagesWritten[] =
    QT_TRANSLATE_NOOP("Messages", "Записано изменённых страниц: %1");
inline constexpr char BytesWritten[] =
    QT_TRANSLATE_NOOP("Messages", "Записано изменённых байтов: %1");
// The last line under WriteDone: whether the chip was read back and matched the page.
inline constexpr char WriteVerified[] =
    QT_TRANSLATE_NOOP("Messages", "Проверка: микросхема совпадает со страницей");
inline constexpr char WriteNotVerified[] = QT_TRANSLATE_NOOP(
    "Messages", "Микросхема не проверена: проверка после записи (Verify after write) выключена");

// Captions of the progress window of a chip operation, one for each phase.
inline constexpr char ReadPhase[] = QT_TRANSLATE_NOOP("Messages", "Read Chip");
inline constexpr char WritePhase[] = QT_TRANSLATE_NOOP("Messages", "Write Chip");
inline constexpr char VerifyPhase[] = QT_TRANSLATE_NOOP("Messages", "Verify");
inline constexpr char ErasePhase[] = QT_TRANSLATE_NOOP("Messages", "Erase chip");
inline constexpr char BlankPhase[] = QT_TRANSLATE_NOOP("Messages", "Blank check");

// Verify, and a transfer cut short. %1 and the like are filled in where they are used: the
// count of differing bytes, then the first one's address (AddressText: "01F0"), the page's value
// and the chip's (two hex digits each); the address where an operation stopped. Every address a
// message shows is written by AddressText.
inline constexpr char VerifyEqual[] =
    QT_TRANSLATE_NOOP("Messages", "Проверка завершена: расхождений нет");
inline constexpr char VerifyDiffers[] = QT_TRANSLATE_NOOP(
    "Messages", "Проверка: расхождений %1, первое по адресу %2 (на странице %3, в микросхеме %4)");
inline constexpr char Cancelled[] = QT_TRANSLATE_NOOP("Messages", "Операция прервана по адресу %1");
// Erase and blank check: the count of bytes that are not FF, the first one's address
// (AddressText) and value (two hex digits).
inline constexpr char EraseDone[] = QT_TRANSLATE_NOOP("Messages", "Стирание завершено");
// Asked before Erase chip, Cancel first: the chip's name, then the port.
inline constexpr char EraseQuestion[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Стереть микросхему %1 на порту %2? Все её байты станут FF, прежнее содержимое пропадёт.");
inline constexpr char ChipBlank[] =
    QT_TRANSLATE_NOOP("Messages", "Микросхема чистая: все байты FF");
inline constexpr char ChipNotBlank[] = QT_TRANSLATE_NOOP(
    "Messages", "Микросхема не чистая: байтов не FF %1, первый по адресу %2 (%3)");
// The button of the progress window that ends a transfer early.
inline constexpr char CancelButton[] = QT_TRANSLATE_NOOP("Messages", "Отмена");

// Intel HEX import.
inline constexpr char Hex8086[] = QT_TRANSLATE_NOOP("Messages", "Это HEX-файл от 8086/80186");
inline constexpr char Hex80386[] = QT_TRANSLATE_NOOP("Messages", "Это HEX-файл от 80386");
inline constexpr char BadFileFormat[] = QT_TRANSLATE_NOOP("Messages", "Неправильный формат файла!");
inline constexpr char NoEndRecord[] = QT_TRANSLATE_NOOP("Messages", "Не найден конец файла");

// The question of "Save", also asked before a name that got an extension appended after the
// save dialog replaces an existing file. The file's name follows on a line of its own.
inline constexpr char OverwriteCurrentFile[] =
    QT_TRANSLATE_NOOP("Messages", "Текущий файл будет перезаписан, продолжить?");
// Asked, Cancel first, before a save replaces a file longer than what it writes: the file's
// name, its size and the size written, in bytes.
inline constexpr char ReplaceLongerFile[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Файл %1 длиннее образа: в файле %2 байт, записано будет %3 байт. Остальное пропадёт. "
    "Заменить файл?");

// Asked before choosing a chip, Exit or closing the window drop pages with edits at stake, and
// before Read Chip or Open overwrite the active page with them: %1 the pages' tab captions.
inline constexpr char UnsavedEdits[] =
    QT_TRANSLATE_NOOP("Messages", "Страницы содержат несохранённые изменения (%1). Продолжить?");

// Image files that cannot be opened, read, created or written. The box adds the file's name and
// the system's reason, each on a line of its own.
inline constexpr char FileOpenFailed[] = QT_TRANSLATE_NOOP("Messages", "Не удалось открыть файл");
inline constexpr char FileReadFailed[] = QT_TRANSLATE_NOOP("Messages", "Ошибка чтения файла");
inline constexpr char FileCreateFailed[] = QT_TRANSLATE_NOOP("Messages", "Не удалось создать файл");
inline constexpr char FileWriteFailed[] = QT_TRANSLATE_NOOP("Messages", "Ошибка записи файла");
// A file far larger than any image of a chip; refused before it is read. The file's name follows.
inline constexpr char FileTooLarge[] =
    QT_TRANSLATE_NOOP("Messages", "Файл больше 64 МиБ, предела для файла образа");
// Open takes regular files only (a FIFO could keep it waiting for ever, a device never ends):
// %1 is what the file is instead, one of the four below. The file's name follows.
inline constexpr char FileNotRegular[] =
    QT_TRANSLATE_NOOP("Messages", "Открыть можно только обычный файл, а это %1");
inline constexpr char FileIsFolder[] = QT_TRANSLATE_NOOP("Messages", "папка");
inline constexpr char FileIsFifo[] = QT_TRANSLATE_NOOP("Messages", "именованный канал (FIFO)");
inline constexpr char FileIsDevice[] = QT_TRANSLATE_NOOP("Messages", "устройство");
inline constexpr char FileIsSocket[] = QT_TRANSLATE_NOOP("Messages", "сокет");

// Warnings after a file was opened, one box each: Intel HEX records with a wrong checksum (their
// count, the line of the first), data for addresses past the chip (the count of bytes, the first
// address in hex), a binary file longer than the chip (its size, the chip's).
inline constexpr char HexBadChecksums[] = QT_TRANSLATE_NOOP(
    "Messages", "Неверная контрольная сумма в записях HEX-файла: %1, первая в строке %2. "
                "Данные загружены как записаны.");
inline constexpr char DataOutsideChip[] = QT_TRANSLATE_NOOP(
    "Messages", "Данные за пределами микросхемы пропущены: %1 байт, первый по адресу %2");
inline constexpr char FileLongerThanChip[] = QT_TRANSLATE_NOOP(
    "Messages", "Файл длиннее микросхемы: %1 байт, а в микросхеме %2. Загружены первые %2 байт.");

// The settings file could not be locked or written: said once, then the run goes on without
// saving its choices. The file's name and the reason follow, each on a line of its own.
inline constexpr char SettingsNotSaved[] =
    QT_TRANSLATE_NOOP("Messages", "Настройки не будут сохраняться до конца работы программы:");
inline constexpr char SettingsLocked[] =
    QT_TRANSLATE_NOOP("Messages", "файл настроек занят (блокировку не удалось получить "
                                  "за секунду)");
inline constexpr char SettingsNotRegular[] = QT_TRANSLATE_NOOP(
    "Messages", "файл настроек не обычный файл (ссылка на устройство, канал или папку)");
inline constexpr char SettingsWriteFailed[] =
    QT_TRANSLATE_NOOP("Messages", "файл настроек не удалось записать");

// The status line's tooltip while connected through a USB adapter that holds every reply for
// several milliseconds. The timer in milliseconds and the command that lowers it follow.
inline constexpr char LatencyTimerSlow[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Таймер задержки USB-адаптера: %1 мс, каждый ответ моста ждёт его. Уменьшить его:\n%2\n"
    "Или посылать несколько команд чтения сразу: Chip, Read-ahead, 16 (если мост их вместит).");

// File, Recent files: a file that is no longer there. Its name follows on a line of its own.
inline constexpr char RecentFileMissing[] =
    QT_TRANSLATE_NOOP("Messages", "Файл не найден и убран из списка последних файлов:");

// Edit menu. The page information box fills in %1 to %5: size, CRC-32, the 8-bit and 16-bit
// sums, and whether every byte is FF (InfoYes / InfoNo). The comparison result fills in the
// number of differences and the first address.
inline constexpr char CaptionPageInfo[] = QT_TRANSLATE_NOOP("Messages", "Page information");
inline constexpr char BadAddress[] = QT_TRANSLATE_NOOP("Messages", "Неверный адрес");
inline constexpr char AddressBeyondChip[] =
    QT_TRANSLATE_NOOP("Messages", "Адрес за пределами микросхемы");
inline constexpr char BadRange[] = QT_TRANSLATE_NOOP("Messages", "Неверный диапазон адресов");
inline constexpr char BadByteValue[] = QT_TRANSLATE_NOOP("Messages", "Неверное значение байта");
inline constexpr char NotFound[] = QT_TRANSLATE_NOOP("Messages", "Не найдено");
inline constexpr char OddHexDigits[] =
    QT_TRANSLATE_NOOP("Messages", "Нечётное число шестнадцатеричных цифр");
inline constexpr char NotHexText[] =
    QT_TRANSLATE_NOOP("Messages", "Это не шестнадцатеричные байты");
inline constexpr char NotCp1251Text[] =
    QT_TRANSLATE_NOOP("Messages", "Текст содержит символы вне кодировки Windows-1251");
inline constexpr char PasteCut[] =
    QT_TRANSLATE_NOOP("Messages", "Вставка обрезана: данные не поместились до конца микросхемы");
inline constexpr char PagesEqual[] = QT_TRANSLATE_NOOP("Messages", "Страницы совпадают");
inline constexpr char PagesDiffer[] =
    QT_TRANSLATE_NOOP("Messages", "Различий: %1, первое по адресу %2");
inline constexpr char PageInfo[] = QT_TRANSLATE_NOOP(
    "Messages", "Размер: %1 байт\nCRC-32: %2\nСумма 8 бит: %3\nСумма 16 бит: %4\nВсе байты FF: %5");
inline constexpr char InfoYes[] = QT_TRANSLATE_NOOP("Messages", "да");
inline constexpr char InfoNo[] = QT_TRANSLATE_NOOP("Messages", "нет");
// Page information with bytes selected: the selection's first and last address (AddressText),
// then as PageInfo %1 to %5 for the selected bytes.
inline constexpr char SelectionInfo[] = QT_TRANSLATE_NOOP(
    "Messages", "Выделение %1-%2: %3 байт\nCRC-32: %4\nСумма 8 бит: %5\nСумма 16 бит: %6\nВсе "
                "байты FF: %7");
// Said in the status line when Find previous went on from the end of the page.
inline constexpr char FindWrappedBack[] =
    QT_TRANSLATE_NOOP("Messages", "Поиск продолжен с конца страницы");
// Said in the status line when Find or Find next went on from the start of the page.
inline constexpr char FindWrapped[] =
    QT_TRANSLATE_NOOP("Messages", "Поиск продолжен с начала страницы");

// Typing in a page. Said in the status line when a character typed after the page's last cell
// changed nothing (typing does not go on at the start of the page).
inline constexpr char TypingAtPageEnd[] = QT_TRANSLATE_NOOP("Messages", "Здесь страница кончается");

// Chip, Production run... (the dialog's labels are English; these are its boxes). %1 in a bad
// field's message is the field's label, %2 what was typed in it.
inline constexpr char ProductionBadAddress[] = QT_TRANSLATE_NOOP(
    "Messages", "Неверный адрес в поле «%1»: «%2» (нужны шестнадцатеричные цифры)");
inline constexpr char ProductionBadNumber[] = QT_TRANSLATE_NOOP(
    "Messages", "Неверное число в поле «%1»: «%2» (нужно десятичное или 0x и шестнадцатеричное)");
inline constexpr char ProductionBadStep[] =
    QT_TRANSLATE_NOOP("Messages", "Шаг номеров должен быть не меньше 1");
inline constexpr char ProductionNoCounterFile[] =
    QT_TRANSLATE_NOOP("Messages", "Не указан файл счётчика");
// The stamps that cannot be applied, one text for each fault; %1 the field's length, %2 the
// format, %3 its longest length.
inline constexpr char StampSerialLength[] = QT_TRANSLATE_NOOP(
    "Messages", "Длина поля серийного номера %1 байт не подходит формату %2: нужно от 1 до %3");
inline constexpr char StampSerialPastChip[] =
    QT_TRANSLATE_NOOP("Messages", "Поле серийного номера выходит за пределы микросхемы");
inline constexpr char StampChecksumPastChip[] =
    QT_TRANSLATE_NOOP("Messages", "Контрольная сумма выходит за пределы микросхемы");
inline constexpr char StampChecksumRangeReversed[] =
    QT_TRANSLATE_NOOP("Messages", "Начало диапазона контрольной суммы стоит после его конца");
inline constexpr char StampChecksumRangePastChip[] =
    QT_TRANSLATE_NOOP("Messages", "Диапазон контрольной суммы выходит за пределы микросхемы");
inline constexpr char StampChecksumInsideRange[] = QT_TRANSLATE_NOOP(
    "Messages", "Контрольная сумма лежит внутри диапазона, по которому она считается");
inline constexpr char StampChecksumOverSerial[] =
    QT_TRANSLATE_NOOP("Messages", "Контрольная сумма и серийный номер занимают одни и те же байты");
inline constexpr char StampOutsideWrite[] =
    QT_TRANSLATE_NOOP("Messages", "Метка лежит вне байтов, которые пишет запись");
// A round refused before anything was written: %1 the number that does not fit its field.
inline constexpr char SerialDoesNotFit[] = QT_TRANSLATE_NOOP(
    "Messages", "Номер %1 не помещается в поле серийного номера: ничего не записано");
inline constexpr char SerialsRunOut[] =
    QT_TRANSLATE_NOOP("Messages", "Номера для серийного поля кончились: ничего не записано");
// The counter file cannot be used; the file's name follows on a line of its own, then (for
// CounterCannotOpen) the system's reason.
inline constexpr char CounterCannotOpen[] =
    QT_TRANSLATE_NOOP("Messages", "Не удалось открыть файл счётчика");
inline constexpr char CounterInUse[] =
    QT_TRANSLATE_NOOP("Messages", "Файл счётчика занят другим производственным прогоном");
inline constexpr char CounterNotANumber[] = QT_TRANSLATE_NOOP(
    "Messages", "В файле счётчика должно быть одно десятичное число в одной строке");
// Before a chip: the counter file could not be advanced past its number, so nothing was
// written. The file's name and the reason follow, each on a line of its own.
inline constexpr char CounterNotAdvanced[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Файл счётчика не удалось обновить: ничего не записано. Прогон остановлен: поправьте файл и "
    "начните заново");
// After a chip (%1 its number in the run): its log row not written. The file's name and the
// reason follow, each on a line of its own.
inline constexpr char LogRowNotWritten[] =
    QT_TRANSLATE_NOOP("Messages", "Строку журнала для микросхемы %1 не удалось записать");
// The log cannot be opened before the first chip; the file's name and the reason follow.
inline constexpr char LogCannotOpen[] = QT_TRANSLATE_NOOP("Messages", "Не удалось открыть журнал");

// The progress window's line below the bar: the bytes of the phase done (%1) of its bytes (%2),
// both grouped as the numbers of NumberLocale, then the time left (%3, minutes and seconds) once
// the rate is known. NumberLocale: the locale whose digit grouping the window's numbers take.
inline constexpr char ProgressBytes[] = QT_TRANSLATE_NOOP("Messages", "%1 из %2 байт");
inline constexpr char ProgressBytesLeft[] =
    QT_TRANSLATE_NOOP("Messages", "%1 из %2 байт · осталось %3");
inline constexpr char NumberLocale[] = QT_TRANSLATE_NOOP("Messages", "ru_RU");

// Help, Language: the choice is remembered and takes effect when the program next starts.
inline constexpr char LanguageAtNextStart[] =
    QT_TRANSLATE_NOOP("Messages", "Язык будет изменён при следующем запуске программы");

// Files taken other than they look, and files that are not regular. HexTextAsBinary: after Open
// of a file whose whole content is Intel HEX text under a name that does not end in HEX.
inline constexpr char HexTextAsBinary[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Файл целиком состоит из строк Intel HEX, но его имя не оканчивается на HEX: он загружен как "
    "двоичный образ, и на странице текст записей, а не их байты. Чтобы открыть его как Intel HEX, "
    "дайте ему имя с расширением .hex");
// A production run's checksum over bytes its write does not take up.
inline constexpr char StampChecksumOverUnwritten[] = QT_TRANSLATE_NOOP(
    "Messages", "Контрольная сумма считается и по байтам, которые запись не пишет");
// A chip file that is not a regular file: %1 the file, %2 what it is instead (FileIs...).
inline constexpr char ChipFileNotRegular[] = QT_TRANSLATE_NOOP(
    "Messages", "Файл типов микросхем %1 не прочитан: это %2, а читаются только обычные файлы");
// Production run: a start typed in at or below a serial number the chosen log records (%1 the
// start, %2 the highest number in the log); the log's name follows on a line of its own.
inline constexpr char ProductionStartLogged[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Номера с %1 повторили бы номера из журнала: в нём уже записан номер %2. Начните с номера "
    "больше %2");
// The page's home, the chip and the transfers that stopped. The status line's first part names
// the bytes a read brought from the chip without making the page the chip's (%1 and %2 their
// first and last address), then, each after a separator, the page's home (its file, or the chip
// it was read from whole: %1 its kind, %2 the port) and a bus address other than the usual one
// (%1 two hex digits).
inline constexpr char StatusReadFrom[] = QT_TRANSLATE_NOOP("Messages", "Микросхема %1 на порту %2");
inline constexpr char StatusSeparator[] = QT_TRANSLATE_NOOP("Messages", " · ");
inline constexpr char StatusFromChip[] = QT_TRANSLATE_NOOP("Messages", "из микросхемы %1–%2");
inline constexpr char StatusBusAddress[] = QT_TRANSLATE_NOOP("Messages", "адрес 0x%1");
// Under the box of a read that did not end, when bytes came from the chip: their first and last
// address. The page then holds edits at stake.
inline constexpr char ReadPartly[] = QT_TRANSLATE_NOOP(
    "Messages", "Из микросхемы прочитаны адреса %1–%2, остальные байты страницы остались прежними. "
                "Страница не сохранена");
// Under ReadDone when every byte read is FF: the bus address (two hex digits).
inline constexpr char ReadAllFF[] = QT_TRANSLATE_NOOP(
    "Messages", "Все байты FF: микросхема чистая, или её нет на шине по адресу 0x%1");
inline constexpr char ReadAllFFNoAddress[] =
    QT_TRANSLATE_NOOP("Messages", "Все байты FF: микросхема чистая, или её нет на шине");
// The second line of SendFailed and ReceiveFailed: the address where the transfer stopped.
inline constexpr char TransferStoppedAt[] =
    QT_TRANSLATE_NOOP("Messages", "Передача остановлена на адресе %1");
// Asked, Cancel first, before Write Chip writes a page that was never read, opened, pasted into
// or edited since the chip was chosen: the chip's name, then the port.
inline constexpr char WriteUntouchedQuestion[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Страница не читалась, не открывалась и не изменялась после выбора микросхемы: все её байты "
    "FF. Записать её в микросхему %1 на порту %2? Прежнее содержимое микросхемы пропадёт.");

// Chip, Scan bus and Chip, Detect: the addresses that answer on a Linux I2C adapter and the kind
// of the chip there. %1 is the adapter (/dev/i2c-N) where not said otherwise.
inline constexpr char BusBridgeCannotScan[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Мост Tolvane не сообщает, отвечает ли микросхема: шину можно опросить только через "
    "адаптер I2C Linux (/dev/i2c-N)");
// %2 the system's reason.
inline constexpr char BusNoAccess[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Нет доступа к адаптеру %1: %2. Добавьте себя в группу i2c или отдайте адаптер своему "
    "пользователю правилом udev");
inline constexpr char BusMissing[] = QT_TRANSLATE_NOOP("Messages", "Адаптера I2C %1 нет: %2");
inline constexpr char BusInUse[] =
    QT_TRANSLATE_NOOP("Messages", "Адаптер %1 занят другой программой");
inline constexpr char BusNotAdapter[] = QT_TRANSLATE_NOOP("Messages", "%1 не адаптер I2C: %2");
inline constexpr char BusOpenFailed[] =
    QT_TRANSLATE_NOOP("Messages", "Не удалось открыть адаптер %1: %2");
inline constexpr char BusCannotProbe[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Адаптер %1 не умеет читать один байт, поэтому не может сказать, какие адреса отвечают");
// %2 the address, %3 the system's reason.
inline constexpr char BusFailed[] =
    QT_TRANSLATE_NOOP("Messages", "Адаптер %1 отказал на адресе %2: %3");
// The answering addresses follow, one a line.
inline constexpr char BusAnswering[] = QT_TRANSLATE_NOOP("Messages", "На шине %1 отвечают адреса:");
inline constexpr char BusNoneAnswer[] =
    QT_TRANSLATE_NOOP("Messages", "На шине %1 не отвечает ни одно устройство");
// %1 the address, %2 the kernel driver (may be empty), %3 its device in sysfs.
inline constexpr char BusHeld[] = QT_TRANSLATE_NOOP(
    "Messages", "Адрес %1 занят драйвером ядра %2 (/sys/bus/i2c/devices/%3): отвяжите его или "
                "пользуйтесь его файлом eeprom");
inline constexpr char DetectNoChip[] =
    QT_TRANSLATE_NOOP("Messages", "На шине %1 не отвечает ни одна микросхема (0x50-0x57)");
// %1 the address, %2 the kind, %3 what was seen (DetectSeen).
inline constexpr char DetectFound[] =
    QT_TRANSLATE_NOOP("Messages", "По адресу %1 найдена микросхема %2 (%3).\nВыбрать этот тип?");
// %1 the address, %2 the kinds, %3 what was seen.
inline constexpr char DetectSeveral[] = QT_TRANSLATE_NOOP(
    "Messages",
    "По адресу %1 микросхема может быть одной из: %2 (%3). Чтением их не различить: они "
    "отличаются лишь циклом записи и страницей");
inline constexpr char DetectSilent[] = QT_TRANSLATE_NOOP(
    "Messages",
    "По адресу %1 все прочитанные байты одинаковы (чистая микросхема?), поэтому по содержимому "
    "тип не определить. Подходят: %2 (%3)");
inline constexpr char DetectNoFit[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Микросхема по адресу %1 не отвечает как ни один из типов: одни и те же чтения дали разные "
    "байты");
// What was seen: %1 the addresses the chip answers on, %2 the word-address bytes, %3 the
// block length; DetectUntold where the contents could not tell.
inline constexpr char DetectSeen[] =
    QT_TRANSLATE_NOOP("Messages", "адресов: %1, байтов адреса: %2, байтов в блоке: %3");
inline constexpr char DetectUntold[] = QT_TRANSLATE_NOOP("Messages", "?");
inline constexpr char DetectX24c01[] =
    QT_TRANSLATE_NOOP("Messages", "отвечают все адреса от 0x50 до 0x5F");

// A Linux I2C adapter as the window's port, and how a chip job on a bus that hears the chip
// acknowledge can end. %1 the adapter (/dev/i2c-N), %2 the chip's 7-bit address (0x51) where not
// said otherwise. StatusAdapter: the status line's last part while connected to an adapter, %1
// the port box's text.
inline constexpr char StatusAdapter[] = QT_TRANSLATE_NOOP("Messages", "адаптер %1");
// Nothing acknowledged at the address before the job began.
inline constexpr char JobNoChip[] = QT_TRANSLATE_NOOP(
    "Messages",
    "На шине %1 по адресу %2 не отвечает ни одна микросхема: ничего не прочитано и не записано, "
    "страница осталась прежней. Проверьте, что микросхема вставлена и подключена и что выбраны "
    "её тип и адрес (Chip, Bus address); отвечающие адреса покажет Chip, Scan bus");
// The chip stopped acknowledging during a write or an erase (%3 the first byte not written), or
// during a read (%3 the byte).
inline constexpr char JobWriteNotAcknowledged[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Микросхема на шине %1 по адресу %2 перестала отвечать при записи на байте %3; байты до него "
    "записаны. Вероятно, вывод защиты от записи (WP) подключён к питанию, или в панели "
    "микросхема другого типа. Подключите WP к земле или выберите её тип и запишите снова");
inline constexpr char JobReadNotAcknowledged[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Микросхема на шине %1 по адресу %2 перестала отвечать при чтении на байте %3. Проверьте "
    "контакты и выбранный тип микросхемы и повторите");
// A kernel driver holds the address: %3 the driver, %4 its device in sysfs (7-0050). Unnamed:
// %3 the device.
inline constexpr char JobHeld[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Адрес %2 на шине %1 занят драйвером ядра %3: ничего не прочитано и не записано. Отвяжите "
    "драйвер:\necho %4 | sudo tee /sys/bus/i2c/drivers/%3/unbind\nили читайте микросхему через "
    "его файл /sys/bus/i2c/devices/%4/eeprom");
inline constexpr char JobHeldUnnamed[] = QT_TRANSLATE_NOOP(
    "Messages",
    "Адрес %2 на шине %1 занят драйвером ядра (/sys/bus/i2c/devices/%3): ничего не прочитано и "
    "не записано. Отвяжите драйвер (файл unbind в его папке /sys/bus/i2c/drivers) или читайте "
    "микросхему через его файл eeprom");
// The adapter cannot carry the kind's transactions: %2 the kind, %3 why (one of Refused...).
inline constexpr char JobRefused[] = QT_TRANSLATE_NOOP(
    "Messages", "Адаптер %1 не может работать с микросхемой %2: %3. Подключите её через адаптер с "
                "обычными передачами I2C или через мост Tolvane");
inline constexpr char RefusedNoPlainI2c[] = QT_TRANSLATE_NOOP(
    "Messages", "ей нужны составные передачи I2C, а адаптер умеет только вызовы SMBus");
inline constexpr char RefusedTwoAddressBytes[] = QT_TRANSLATE_NOOP(
    "Messages", "у неё два байта адреса, а адаптер умеет только побайтовые вызовы SMBus");
inline constexpr char RefusedNoWordAddress[] = QT_TRANSLATE_NOOP(
    "Messages", "она не принимает байт адреса, а вызовы SMBus адаптера посылают его");
inline constexpr char RefusedTooLong[] =
    QT_TRANSLATE_NOOP("Messages", "передача длиннее, чем адаптер пропускает за раз");
inline constexpr char RefusedCannotProbe[] =
    QT_TRANSLATE_NOOP("Messages", "адаптер не умеет обратиться к микросхеме, не передавая данных");
// The adapter or its driver reported an error: %3 the byte, %4 the system's reason.
inline constexpr char JobBusFailed[] = QT_TRANSLATE_NOOP(
    "Messages", "Адаптер %1 сообщил об ошибке на адресе %2, байт %3: %4. Адаптер отключён: "
                "проверьте, что он на месте, и подключитесь снова");

// The status line's second part, English like the labels: the caret's byte (address, value in
// hex and in decimal, its character) or the selected range (first and last address, count).
inline constexpr char StatusCaret[] = QT_TRANSLATE_NOOP("Messages", "%1: %2 (%3) %4");
inline constexpr char StatusSelection[] = QT_TRANSLATE_NOOP("Messages", "%1-%2: %3 bytes");

} // namespace kestrin::msg
