// Every text the program shows in a message box, and the captions of the boxes.
// The sources hold them as UTF-8; QString::fromUtf8 turns them into what the screen shows.
#pragma once

namespace kestrin::msg {

// Captions.
inline constexpr char CaptionError[] = "Error";
inline constexpr char CaptionOk[] = "OK";
inline constexpr char CaptionWarning[] = "Warning";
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
    "имя «%1» пустое, длиннее 24 символов или содержит пробел либо символ вне печатных ASCII";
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
inline constexpr char PortReasonTerminal[] =
    "Это консоль или терминал другой программы, а не линия к шлюзу; порт не изменён";
inline constexpr char PortReasonTerminalOf[] =
    "Это терминал другой программы (PID %1), а не линия к шлюзу; порт не изменён";
inline constexpr char PortReasonBadName[] = "Имя порта пустое или длиннее %1 символов";
// The adapter went away while connected (its cable pulled).
inline constexpr char LinkLost[] = "Связь с адаптером потеряна";

// Chip read and write.
inline constexpr char SendFailed[] = "Ошибка передачи";
inline constexpr char ReceiveFailed[] = "Ошибка приёма";
inline constexpr char ReadDone[] = "Чтение завершено";
// After it, when the image read is copies of a smaller kind: %1 the period in bytes, %2 those
// kinds, %3 the chip chosen.
inline constexpr char ReadLooksSmaller[] =
    "Прочитанные данные повторяются через каждые %1 байт: вероятно, в панели микросхема "
    "меньшего объёма (%2), а не %3. Данные оставлены как прочитаны";
inline constexpr char WriteDone[] = "Запись завершена";
// Under WriteDone after "Write changes only": how many pages (in byte mode: bytes) differed
// from the chip and were written.
inline constexpr char PagesWritten[] = "Записано изменённых страниц: %1";
inline constexpr char BytesWritten[] = "Записано изменённых байтов: %1";
// The last line under WriteDone: whether the chip was read back and matched the page.
inline constexpr char WriteVerified[] = "Проверка: микросхема совпадает со страницей";
inline constexpr char WriteNotVerified[] =
    "Микросхема не проверена: проверка после записи (Verify after write) выключена";

// Captions of the progress window of a chip operation, one for each phase.
inline constexpr char ReadPhase[] = "Read Chip";
inline constexpr char WritePhase[] = "Write Chip";
inline constexpr char VerifyPhase[] = "Verify";
inline constexpr char ErasePhase[] = "Erase chip";
inline constexpr char BlankPhase[] = "Blank check";

// Verify, and a transfer cut short. %1 and the like are filled in where they are used: the
// count of differing bytes, then the first one's address (AddressText: "01F0"), the page's value
// and the chip's (two hex digits each); the address where an operation stopped. Every address a
// message shows is written by AddressText.
inline constexpr char VerifyEqual[] = "Проверка завершена: расхождений нет";
inline constexpr char VerifyDiffers[] =
    "Проверка: расхождений %1, первое по адресу %2 (на странице %3, в микросхеме %4)";
inline constexpr char Cancelled[] = "Операция прервана по адресу %1";
// Erase and blank check: the count of bytes that are not FF, the first one's address
// (AddressText) and value (two hex digits).
inline constexpr char EraseDone[] = "Стирание завершено";
// Asked before Erase chip, Cancel first: the chip's name, then the port.
inline constexpr char EraseQuestion[] =
    "Стереть микросхему %1 на порту %2? Все её байты станут FF, прежнее содержимое пропадёт.";
inline constexpr char ChipBlank[] = "Микросхема чистая: все байты FF";
inline constexpr char ChipNotBlank[] =
    "Микросхема не чистая: байтов не FF %1, первый по адресу %2 (%3)";
// The button of the progress window that ends a transfer early.
inline constexpr char CancelButton[] = "Отмена";

// Intel HEX import.
inline constexpr char Hex8086[] = "Это HEX-файл от 8086/80186";
inline constexpr char Hex80386[] = "Это HEX-файл от 80386";
inline constexpr char BadFileFormat[] = "Неправильный формат файла!";
inline constexpr char NoEndRecord[] = "Не найден конец файла";

// The question of "Save", also asked before a name that got an extension appended after the
// save dialog replaces an existing file. The file's name follows on a line of its own.
inline constexpr char OverwriteCurrentFile[] = "Текущий файл будет перезаписан, продолжить?";
// Asked, Cancel first, before a save replaces a file longer than what it writes: the file's
// name, its size and the size written, in bytes.
inline constexpr char ReplaceLongerFile[] =
    "Файл %1 длиннее образа: в файле %2 байт, записано будет %3 байт. Остальное пропадёт. "
    "Заменить файл?";

// Asked before choosing a chip, Exit or closing the window drop pages with edits at stake, and
// before Read Chip or Open overwrite the active page with them: %1 the pages' tab captions.
inline constexpr char UnsavedEdits[] =
    "Страницы содержат несохранённые изменения (%1). Продолжить?";

// Image files that cannot be opened, read, created or written. The box adds the file's name and
// the system's reason, each on a line of its own.
inline constexpr char FileOpenFailed[] = "Не удалось открыть файл";
inline constexpr char FileReadFailed[] = "Ошибка чтения файла";
inline constexpr char FileCreateFailed[] = "Не удалось создать файл";
inline constexpr char FileWriteFailed[] = "Ошибка записи файла";
// A file far larger than any image of a chip; refused before it is read. The file's name follows.
inline constexpr char FileTooLarge[] = "Файл больше 64 МиБ, предела для файла образа";
// Open takes regular files only (a FIFO could keep it waiting for ever, a device never ends):
// %1 is what the file is instead, one of the four below. The file's name follows.
inline constexpr char FileNotRegular[] = "Открыть можно только обычный файл, а это %1";
inline constexpr char FileIsFolder[] = "папка";
inline constexpr char FileIsFifo[] = "именованный канал (FIFO)";
inline constexpr char FileIsDevice[] = "устройство";
inline constexpr char FileIsSocket[] = "сокет";

// Warnings after a file was opened, one box each: Intel HEX records with a wrong checksum (their
// count, the line of the first), data for addresses past the chip (the count of bytes, the first
// address in hex), a binary file longer than the chip (its size, the chip's).
inline constexpr char HexBadChecksums[] =
    "Неверная контрольная сумма в записях HEX-файла: %1, первая в строке %2. "
    "Данные загружены как записаны.";
inline constexpr char DataOutsideChip[] =
    "Данные за пределами микросхемы пропущены: %1 байт, первый по адресу %2";
inline constexpr char FileLongerThanChip[] =
    "Файл длиннее микросхемы: %1 байт, а в микросхеме %2. Загружены первые %2 байт.";

// The settings file could not be locked or written: said once, then the run goes on without
// saving its choices. The file's name and the reason follow, each on a line of its own.
inline constexpr char SettingsNotSaved[] =
    "Настройки не будут сохраняться до конца работы программы:";
inline constexpr char SettingsLocked[] = "файл настроек занят (блокировку не удалось получить "
                                         "за секунду)";
inline constexpr char SettingsNotRegular[] =
    "файл настроек не обычный файл (ссылка на устройство, канал или папку)";
inline constexpr char SettingsWriteFailed[] = "файл настроек не удалось записать";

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
// Said in the status line when Find or Find next went on from the start of the page.
inline constexpr char FindWrapped[] = "Поиск продолжен с начала страницы";

// Typing in a page. Said in the status line when a character typed after the page's last cell
// changed nothing (typing does not go on at the start of the page).
inline constexpr char TypingAtPageEnd[] = "Здесь страница кончается";

// Chip, Production run... (the dialog's labels are English; these are its boxes). %1 in a bad
// field's message is the field's label, %2 what was typed in it.
inline constexpr char ProductionBadAddress[] =
    "Неверный адрес в поле «%1»: «%2» (нужны шестнадцатеричные цифры)";
inline constexpr char ProductionBadNumber[] =
    "Неверное число в поле «%1»: «%2» (нужно десятичное или 0x и шестнадцатеричное)";
inline constexpr char ProductionBadStep[] = "Шаг номеров должен быть не меньше 1";
inline constexpr char ProductionNoCounterFile[] = "Не указан файл счётчика";
// The stamps that cannot be applied, one text for each fault; %1 the field's length, %2 the
// format, %3 its longest length.
inline constexpr char StampSerialLength[] =
    "Длина поля серийного номера %1 байт не подходит формату %2: нужно от 1 до %3";
inline constexpr char StampSerialPastChip[] = "Поле серийного номера выходит за пределы микросхемы";
inline constexpr char StampChecksumPastChip[] = "Контрольная сумма выходит за пределы микросхемы";
inline constexpr char StampChecksumRangeReversed[] =
    "Начало диапазона контрольной суммы стоит после его конца";
inline constexpr char StampChecksumRangePastChip[] =
    "Диапазон контрольной суммы выходит за пределы микросхемы";
inline constexpr char StampChecksumInsideRange[] =
    "Контрольная сумма лежит внутри диапазона, по которому она считается";
inline constexpr char StampChecksumOverSerial[] =
    "Контрольная сумма и серийный номер занимают одни и те же байты";
inline constexpr char StampOutsideWrite[] = "Метка лежит вне байтов, которые пишет запись";
// A round refused before anything was written: %1 the number that does not fit its field.
inline constexpr char SerialDoesNotFit[] =
    "Номер %1 не помещается в поле серийного номера: ничего не записано";
inline constexpr char SerialsRunOut[] = "Номера для серийного поля кончились: ничего не записано";
// The counter file cannot be used; the file's name follows on a line of its own, then (for
// CounterCannotOpen) the system's reason.
inline constexpr char CounterCannotOpen[] = "Не удалось открыть файл счётчика";
inline constexpr char CounterInUse[] = "Файл счётчика занят другим производственным прогоном";
inline constexpr char CounterNotANumber[] =
    "В файле счётчика должно быть одно десятичное число в одной строке";
// Before a chip: the counter file could not be advanced past its number, so nothing was
// written. The file's name and the reason follow, each on a line of its own.
inline constexpr char CounterNotAdvanced[] =
    "Файл счётчика не удалось обновить: ничего не записано. Прогон остановлен: поправьте файл и "
    "начните заново";
// After a chip (%1 its number in the run): its log row not written. The file's name and the
// reason follow, each on a line of its own.
inline constexpr char LogRowNotWritten[] = "Строку журнала для микросхемы %1 не удалось записать";
// The log cannot be opened before the first chip; the file's name and the reason follow.
inline constexpr char LogCannotOpen[] = "Не удалось открыть журнал";

// Files taken other than they look, and files that are not regular. HexTextAsBinary: after Open
// of a file whose whole content is Intel HEX text under a name that does not end in HEX.
inline constexpr char HexTextAsBinary[] =
    "Файл целиком состоит из строк Intel HEX, но его имя не оканчивается на HEX: он загружен как "
    "двоичный образ, и на странице текст записей, а не их байты. Чтобы открыть его как Intel HEX, "
    "дайте ему имя с расширением .hex";
// A production run's checksum over bytes its write does not take up.
inline constexpr char StampChecksumOverUnwritten[] =
    "Контрольная сумма считается и по байтам, которые запись не пишет";
// A chip file that is not a regular file: %1 the file, %2 what it is instead (FileIs...).
inline constexpr char ChipFileNotRegular[] =
    "Файл типов микросхем %1 не прочитан: это %2, а читаются только обычные файлы";
// Production run: a start typed in at or below a serial number the chosen log records (%1 the
// start, %2 the highest number in the log); the log's name follows on a line of its own.
inline constexpr char ProductionStartLogged[] =
    "Номера с %1 повторили бы номера из журнала: в нём уже записан номер %2. Начните с номера "
    "больше %2";
// The page's home, the chip and the transfers that stopped. The status line's first part names
// the bytes a read brought from the chip without making the page the chip's (%1 and %2 their
// first and last address), then, each after a separator, the page's home (its file, or the chip
// it was read from whole: %1 its kind, %2 the port) and a bus address other than the usual one
// (%1 two hex digits).
inline constexpr char StatusReadFrom[] = "Микросхема %1 на порту %2";
inline constexpr char StatusSeparator[] = " · ";
inline constexpr char StatusFromChip[] = "из микросхемы %1–%2";
inline constexpr char StatusBusAddress[] = "адрес 0x%1";
// Under the box of a read that did not end, when bytes came from the chip: their first and last
// address. The page then holds edits at stake.
inline constexpr char ReadPartly[] =
    "Из микросхемы прочитаны адреса %1–%2, остальные байты страницы остались прежними. "
    "Страница не сохранена";
// Under ReadDone when every byte read is FF: the bus address (two hex digits).
inline constexpr char ReadAllFF[] =
    "Все байты FF: микросхема чистая, или её нет на шине по адресу 0x%1";
inline constexpr char ReadAllFFNoAddress[] = "Все байты FF: микросхема чистая, или её нет на шине";
// The second line of SendFailed and ReceiveFailed: the address where the transfer stopped.
inline constexpr char TransferStoppedAt[] = "Передача остановлена на адресе %1";
// Asked, Cancel first, before Write Chip writes a page that was never read, opened, pasted into
// or edited since the chip was chosen: the chip's name, then the port.
inline constexpr char WriteUntouchedQuestion[] =
    "Страница не читалась, не открывалась и не изменялась после выбора микросхемы: все её байты "
    "FF. Записать её в микросхему %1 на порту %2? Прежнее содержимое микросхемы пропадёт.";

// The status line's second part, English like the labels: the caret's byte (address, value in
// hex and in decimal, its character) or the selected range (first and last address, count).
inline constexpr char StatusCaret[] = "%1: %2 (%3) %4";
inline constexpr char StatusSelection[] = "%1-%2: %3 bytes";

} // namespace kestrin::msg
