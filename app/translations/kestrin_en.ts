<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>AboutBox</name>
    <message>
        <source>Авторы: команда Kestrin</source>
        <translation>Authors: the Kestrin team</translation>
    </message>
    <message>
        <source>Бесплатная программа для чтения/записи</source>
        <translation>A free program to read and write</translation>
    </message>
    <message>
        <source>микросхем EPROM с интерфейсом I2C</source>
        <translation>I2C EEPROM chips</translation>
    </message>
    <message>
        <source>при помощи</source>
        <translation>through the</translation>
    </message>
    <message>
        <source>шлюза Tolvane</source>
        <translation>Tolvane bridge</translation>
    </message>
    <message>
        <source>Получайте онлайн-консультации по работе</source>
        <translation>Ask about the program online</translation>
    </message>
    <message>
        <source>программы через нашего telegrram-бота:</source>
        <translation>through our telegrram bot:</translation>
    </message>
    <message>
        <source>Версия: </source>
        <translation>Version: </translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Невозможно отобразить схему подключения,
(не найден файл картинки). Или подключайте
по даташиту, или скачайте полную версию
программы с сайта</source>
        <translation>Cannot show the wiring diagram
(its picture file was not found). Wire the chip
from its datasheet, or download the full version
of the program from</translation>
    </message>
    <message>
        <source>В файле типов микросхем %1 не приняты записи:</source>
        <translation>Entries refused in the chip file %1:</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл типов микросхем %1 (%2)</source>
        <translation>Cannot read the chip file %1 (%2)</translation>
    </message>
    <message>
        <source>строка %1: %2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>строка не похожа на [имя], ключ = значение или комментарий</source>
        <translation>not a [name], a key = value or a comment</translation>
    </message>
    <message>
        <source>ключ до первого [имени]</source>
        <translation>key before the first [name]</translation>
    </message>
    <message>
        <source>имя «%1» пустое, длиннее 24 символов или содержит пробел либо символ вне печатных ASCII</source>
        <translation>name &quot;%1&quot; is empty, longer than 24 characters, or holds a space or a character outside printable ASCII</translation>
    </message>
    <message>
        <source>тип микросхемы «%1» уже есть</source>
        <translation>chip kind &quot;%1&quot; already exists</translation>
    </message>
    <message>
        <source>неизвестный ключ «%1»</source>
        <translation>unknown key &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ключ «%1» задан дважды</source>
        <translation>key &quot;%1&quot; given twice</translation>
    </message>
    <message>
        <source>like = %1: нет такого типа микросхемы</source>
        <translation>like = %1: no such chip kind</translation>
    </message>
    <message>
        <source>size %1: нужна степень двойки от 128 до 262144</source>
        <translation>size %1: must be a power of two from 128 to 262144</translation>
    </message>
    <message>
        <source>address-bytes %1: нужно 1 или 2</source>
        <translation>address-bytes %1: must be 1 or 2</translation>
    </message>
    <message>
        <source>page %1: нужно 0 или 1 (запись по байтам) или степень двойки до 256 в пределах блока</source>
        <translation>page %1: must be 0 or 1 (byte writes) or a power of two up to 256 within a block</translation>
    </message>
    <message>
        <source>block-bits %1: нужно none или биты 1–3</source>
        <translation>block-bits %1: must be none or bits 1–3</translation>
    </message>
    <message>
        <source>write-cycle %1: нужно от 1 до 1000 мс</source>
        <translation>write-cycle %1: must be 1 to 1000 ms</translation>
    </message>
    <message>
        <source>нет ключа %1 (или like = тип микросхемы)</source>
        <translation>no %1 key (or like = chip kind)</translation>
    </message>
    <message>
        <source>блок больше, чем охватывает адрес слова: нужно больше block-bits</source>
        <translation>a block is larger than the word address covers: more block-bits needed</translation>
    </message>
    <message>
        <source>Ошибка открытия порта</source>
        <translation>Cannot open the port</translation>
    </message>
    <message>
        <source>Ошибка получения параметров порта</source>
        <translation>Cannot read the port settings</translation>
    </message>
    <message>
        <source>Ошибка установки параметров порта</source>
        <translation>Cannot set the port settings</translation>
    </message>
    <message>
        <source>Ошибка настройки шлюза</source>
        <translation>Cannot set up the bridge</translation>
    </message>
    <message>
        <source>Нет такого устройства</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>Порт занят другой программой</source>
        <translation>The port is in use by another program</translation>
    </message>
    <message>
        <source>Порт занят другой программой (PID %1)</source>
        <translation>The port is in use by another program (PID %1)</translation>
    </message>
    <message>
        <source>Нет доступа к порту. Добавьте себя в группу dialout: sudo usermod -aG dialout $USER, затем войдите в систему заново</source>
        <translation>Permission denied. Add yourself to the dialout group: sudo usermod -aG dialout $USER, then log in again</translation>
    </message>
    <message>
        <source>Это не последовательный порт</source>
        <translation>This is not a serial port</translation>
    </message>
    <message>
        <source>Это консоль или терминал другой программы, а не линия к шлюзу; порт не изменён</source>
        <translation>This is a console or another program&apos;s terminal, not a line to the bridge; the port was left unchanged</translation>
    </message>
    <message>
        <source>Это терминал другой программы (PID %1), а не линия к шлюзу; порт не изменён</source>
        <translation>This is another program&apos;s terminal (PID %1), not a line to the bridge; the port was left unchanged</translation>
    </message>
    <message>
        <source>Имя порта пустое или длиннее %1 символов</source>
        <translation>The port name is empty or longer than %1 characters</translation>
    </message>
    <message>
        <source>Связь с адаптером потеряна</source>
        <translation>Lost the connection to the adapter</translation>
    </message>
    <message>
        <source>Ошибка передачи</source>
        <translation>Send error</translation>
    </message>
    <message>
        <source>Ошибка приёма</source>
        <translation>Receive error</translation>
    </message>
    <message>
        <source>Чтение завершено</source>
        <translation>Read complete</translation>
    </message>
    <message>
        <source>Прочитанные данные повторяются через каждые %1 байт: вероятно, в панели микросхема меньшего объёма (%2), а не %3. Данные оставлены как прочитаны</source>
        <translation>The data read repeats every %1 bytes: the socket probably holds a smaller chip (%2), not a %3. The data was kept as read</translation>
    </message>
    <message>
        <source>Запись завершена</source>
        <translation>Write complete</translation>
    </message>
    <message>
        <source>Записано изменённых страниц: %1</source>
        <translation>Changed pages written: %1</translation>
    </message>
    <message>
        <source>Записано изменённых байтов: %1</source>
        <translation>Changed bytes written: %1</translation>
    </message>
    <message>
        <source>Проверка: микросхема совпадает со страницей</source>
        <translation>Verified: the chip matches the page</translation>
    </message>
    <message>
        <source>Микросхема не проверена: проверка после записи (Verify after write) выключена</source>
        <translation>Not verified: Verify after write is off</translation>
    </message>
    <message>
        <source>Read Chip</source>
        <translation>Read Chip</translation>
    </message>
    <message>
        <source>Write Chip</source>
        <translation>Write Chip</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>Erase chip</source>
        <translation>Erase chip</translation>
    </message>
    <message>
        <source>Blank check</source>
        <translation>Blank check</translation>
    </message>
    <message>
        <source>Проверка завершена: расхождений нет</source>
        <translation>Verify complete: no differences</translation>
    </message>
    <message>
        <source>Проверка: расхождений %1, первое по адресу %2 (на странице %3, в микросхеме %4)</source>
        <translation>Verify: %1 differences, the first at %2 (page %3, chip %4)</translation>
    </message>
    <message>
        <source>Операция прервана по адресу %1</source>
        <translation>Stopped at address %1</translation>
    </message>
    <message>
        <source>Стирание завершено</source>
        <translation>Erase complete</translation>
    </message>
    <message>
        <source>Стереть микросхему %1 на порту %2? Все её байты станут FF, прежнее содержимое пропадёт.</source>
        <translation>Erase the %1 on %2? Every byte becomes FF and the old contents are lost.</translation>
    </message>
    <message>
        <source>Микросхема чистая: все байты FF</source>
        <translation>The chip is blank: every byte is FF</translation>
    </message>
    <message>
        <source>Микросхема не чистая: байтов не FF %1, первый по адресу %2 (%3)</source>
        <translation>The chip is not blank: %1 bytes are not FF, the first at %2 (%3)</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Это HEX-файл от 8086/80186</source>
        <translation>This is an 8086/80186 HEX file</translation>
    </message>
    <message>
        <source>Это HEX-файл от 80386</source>
        <translation>This is an 80386 HEX file</translation>
    </message>
    <message>
        <source>Неправильный формат файла!</source>
        <translation>Bad file format!</translation>
    </message>
    <message>
        <source>Не найден конец файла</source>
        <translation>No end-of-file record</translation>
    </message>
    <message>
        <source>Текущий файл будет перезаписан, продолжить?</source>
        <translation>The current file will be overwritten. Continue?</translation>
    </message>
    <message>
        <source>Файл %1 длиннее образа: в файле %2 байт, записано будет %3 байт. Остальное пропадёт. Заменить файл?</source>
        <translation>The file %1 is longer than the image: it holds %2 bytes and %3 bytes will be written. The rest will be lost. Replace the file?</translation>
    </message>
    <message>
        <source>Не удалось открыть файл</source>
        <translation>Cannot open the file</translation>
    </message>
    <message>
        <source>Ошибка чтения файла</source>
        <translation>Cannot read the file</translation>
    </message>
    <message>
        <source>Не удалось создать файл</source>
        <translation>Cannot create the file</translation>
    </message>
    <message>
        <source>Ошибка записи файла</source>
        <translation>Cannot write the file</translation>
    </message>
    <message>
        <source>Открыть можно только обычный файл, а это %1</source>
        <translation>Only a regular file can be opened; this is %1</translation>
    </message>
    <message>
        <source>папка</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>именованный канал (FIFO)</source>
        <translation>a named pipe (FIFO)</translation>
    </message>
    <message>
        <source>устройство</source>
        <translation>a device</translation>
    </message>
    <message>
        <source>сокет</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>Неверная контрольная сумма в записях HEX-файла: %1, первая в строке %2. Данные загружены как записаны.</source>
        <translation>Bad checksums in HEX records: %1, the first on line %2. The data was loaded as written.</translation>
    </message>
    <message>
        <source>Данные за пределами микросхемы пропущены: %1 байт, первый по адресу %2</source>
        <translation>Data beyond the chip was skipped: %1 bytes, the first at %2</translation>
    </message>
    <message>
        <source>Файл длиннее микросхемы: %1 байт, а в микросхеме %2. Загружены первые %2 байт.</source>
        <translation>The file is longer than the chip: %1 bytes, the chip holds %2. The first %2 bytes were loaded.</translation>
    </message>
    <message>
        <source>Настройки не будут сохраняться до конца работы программы:</source>
        <translation>Settings will not be saved for the rest of this run:</translation>
    </message>
    <message>
        <source>файл настроек занят (блокировку не удалось получить за секунду)</source>
        <translation>the settings file is busy (its lock was not free within a second)</translation>
    </message>
    <message>
        <source>файл настроек не обычный файл (ссылка на устройство, канал или папку)</source>
        <translation>the settings file is not a regular file (it links to a device, a pipe or a folder)</translation>
    </message>
    <message>
        <source>файл настроек не удалось записать</source>
        <translation>the settings file could not be written</translation>
    </message>
    <message>
        <source>Таймер задержки USB-адаптера: %1 мс, каждый ответ моста ждёт его. Уменьшить его:
%2
Или посылать несколько команд чтения сразу: Chip, Read-ahead, 16 (если мост их вместит).</source>
        <translation>The USB adapter&apos;s latency timer is %1 ms, and every reply from the bridge waits for it. To lower it:
%2
Or send several read commands at once: Chip, Read-ahead, 16 (if the bridge can hold them).</translation>
    </message>
    <message>
        <source>Файл не найден и убран из списка последних файлов:</source>
        <translation>File not found; removed from the recent files:</translation>
    </message>
    <message>
        <source>Page information</source>
        <translation>Page information</translation>
    </message>
    <message>
        <source>Неверный адрес</source>
        <translation>Invalid address</translation>
    </message>
    <message>
        <source>Адрес за пределами микросхемы</source>
        <translation>Address beyond the chip</translation>
    </message>
    <message>
        <source>Неверный диапазон адресов</source>
        <translation>Invalid address range</translation>
    </message>
    <message>
        <source>Неверное значение байта</source>
        <translation>Invalid byte value</translation>
    </message>
    <message>
        <source>Не найдено</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>Нечётное число шестнадцатеричных цифр</source>
        <translation>Odd number of hex digits</translation>
    </message>
    <message>
        <source>Это не шестнадцатеричные байты</source>
        <translation>Not hex bytes</translation>
    </message>
    <message>
        <source>Текст содержит символы вне кодировки Windows-1251</source>
        <translation>The text has characters outside Windows-1251</translation>
    </message>
    <message>
        <source>Вставка обрезана: данные не поместились до конца микросхемы</source>
        <translation>Paste cut short: the data did not fit before the end of the chip</translation>
    </message>
    <message>
        <source>Страницы совпадают</source>
        <translation>The pages are identical</translation>
    </message>
    <message>
        <source>Различий: %1, первое по адресу %2</source>
        <translation>%1 differences, the first at %2</translation>
    </message>
    <message>
        <source>Размер: %1 байт
CRC-32: %2
Сумма 8 бит: %3
Сумма 16 бит: %4
Все байты FF: %5</source>
        <translation>Size: %1 bytes
CRC-32: %2
8-bit sum: %3
16-bit sum: %4
All bytes FF: %5</translation>
    </message>
    <message>
        <source>да</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Поиск продолжен с начала страницы</source>
        <translation>Search wrapped to the start of the page</translation>
    </message>
    <message>
        <source>Неверный адрес в поле «%1»: «%2» (нужны шестнадцатеричные цифры)</source>
        <translation>Invalid address in &quot;%1&quot;: &quot;%2&quot; (hex digits expected)</translation>
    </message>
    <message>
        <source>Неверное число в поле «%1»: «%2» (нужно десятичное или 0x и шестнадцатеричное)</source>
        <translation>Invalid number in &quot;%1&quot;: &quot;%2&quot; (decimal, or 0x and hex, expected)</translation>
    </message>
    <message>
        <source>Шаг номеров должен быть не меньше 1</source>
        <translation>The number step must be at least 1</translation>
    </message>
    <message>
        <source>Не указан файл счётчика</source>
        <translation>No counter file given</translation>
    </message>
    <message>
        <source>Длина поля серийного номера %1 байт не подходит формату %2: нужно от 1 до %3</source>
        <translation>A serial number field of %1 bytes does not suit the %2 format: it takes 1 to %3</translation>
    </message>
    <message>
        <source>Поле серийного номера выходит за пределы микросхемы</source>
        <translation>The serial number field runs past the end of the chip</translation>
    </message>
    <message>
        <source>Контрольная сумма выходит за пределы микросхемы</source>
        <translation>The checksum runs past the end of the chip</translation>
    </message>
    <message>
        <source>Начало диапазона контрольной суммы стоит после его конца</source>
        <translation>The checksum range starts after its end</translation>
    </message>
    <message>
        <source>Диапазон контрольной суммы выходит за пределы микросхемы</source>
        <translation>The checksum range runs past the end of the chip</translation>
    </message>
    <message>
        <source>Контрольная сумма лежит внутри диапазона, по которому она считается</source>
        <translation>The checksum lies inside the range it covers</translation>
    </message>
    <message>
        <source>Контрольная сумма и серийный номер занимают одни и те же байты</source>
        <translation>The checksum and the serial number share bytes</translation>
    </message>
    <message>
        <source>Метка лежит вне байтов, которые пишет запись</source>
        <translation>A stamp lies outside the bytes the write covers</translation>
    </message>
    <message>
        <source>Номер %1 не помещается в поле серийного номера: ничего не записано</source>
        <translation>Number %1 does not fit the serial number field: nothing was written</translation>
    </message>
    <message>
        <source>Номера для серийного поля кончились: ничего не записано</source>
        <translation>No serial numbers left: nothing was written</translation>
    </message>
    <message>
        <source>Не удалось открыть файл счётчика</source>
        <translation>Cannot open the counter file</translation>
    </message>
    <message>
        <source>Файл счётчика занят другим производственным прогоном</source>
        <translation>The counter file is in use by another production run</translation>
    </message>
    <message>
        <source>В файле счётчика должно быть одно десятичное число в одной строке</source>
        <translation>The counter file must hold one decimal number on one line</translation>
    </message>
    <message>
        <source>Строку журнала для микросхемы %1 не удалось записать</source>
        <translation>Cannot write the log row for chip %1</translation>
    </message>
    <message>
        <source>Не удалось открыть журнал</source>
        <translation>Cannot open the log</translation>
    </message>
    <message>
        <source>Язык будет изменён при следующем запуске программы</source>
        <translation>The new language takes effect the next time the program starts</translation>
    </message>
    <message>
        <source>%1: %2 (%3) %4</source>
        <translation>%1: %2 (%3) %4</translation>
    </message>
    <message>
        <source>%1-%2: %3 bytes</source>
        <translation>%1-%2: %3 bytes</translation>
    </message>
    <message>
        <source>%1 из %2 байт</source>
        <translation>%1 of %2 bytes</translation>
    </message>
    <message>
        <source>%1 из %2 байт · осталось %3</source>
        <translation>%1 of %2 bytes · %3 left</translation>
    </message>
    <message>
        <source>ru_RU</source>
        <translation>en_US</translation>
    </message>
    <message>
        <source>Выделение %1-%2: %3 байт
CRC-32: %4
Сумма 8 бит: %5
Сумма 16 бит: %6
Все байты FF: %7</source>
        <translation>Selection %1-%2: %3 bytes
CRC-32: %4
8-bit sum: %5
16-bit sum: %6
All bytes FF: %7</translation>
    </message>
    <message>
        <source>Поиск продолжен с конца страницы</source>
        <translation>Search wrapped to the end of the page</translation>
    </message>
    <message>
        <source>Страницы содержат несохранённые изменения (%1). Продолжить?</source>
        <translation>Unsaved changes on %1. Continue?</translation>
    </message>
    <message>
        <source>Файл больше 64 МиБ, предела для файла образа</source>
        <translation>The file is larger than 64 MiB, the limit for an image file</translation>
    </message>
    <message>
        <source>Здесь страница кончается</source>
        <translation>The page ends here</translation>
    </message>
    <message>
        <source>Файл счётчика не удалось обновить: ничего не записано. Прогон остановлен: поправьте файл и начните заново</source>
        <translation>Cannot update the counter file: nothing was written. The run has stopped: fix the file and start again</translation>
    </message>
    <message>
        <source>Файл целиком состоит из строк Intel HEX, но его имя не оканчивается на HEX: он загружен как двоичный образ, и на странице текст записей, а не их байты. Чтобы открыть его как Intel HEX, дайте ему имя с расширением .hex</source>
        <translation>The file is all Intel HEX records, but its name does not end in HEX, so it was loaded as a raw binary image: the page holds the text of the records, not their bytes. To open it as Intel HEX, give it a .hex extension</translation>
    </message>
    <message>
        <source>Контрольная сумма считается и по байтам, которые запись не пишет</source>
        <translation>The checksum covers bytes that the write does not write</translation>
    </message>
    <message>
        <source>Файл типов микросхем %1 не прочитан: это %2, а читаются только обычные файлы</source>
        <translation>The chip file %1 was not read: it is %2, and only regular files are read</translation>
    </message>
    <message>
        <source>Номера с %1 повторили бы номера из журнала: в нём уже записан номер %2. Начните с номера больше %2</source>
        <translation>Numbers from %1 would repeat numbers in the log, which already records %2. Start above %2</translation>
    </message>
    <message>
        <source>Микросхема %1 на порту %2</source>
        <translation>%1 on %2</translation>
    </message>
    <message>
        <source> · </source>
        <translation> · </translation>
    </message>
    <message>
        <source>из микросхемы %1–%2</source>
        <translation>from the chip %1–%2</translation>
    </message>
    <message>
        <source>адрес 0x%1</source>
        <translation>address 0x%1</translation>
    </message>
    <message>
        <source>Из микросхемы прочитаны адреса %1–%2, остальные байты страницы остались прежними. Страница не сохранена</source>
        <translation>Addresses %1–%2 were read from the chip; the rest of the page is unchanged. The page is not saved</translation>
    </message>
    <message>
        <source>Все байты FF: микросхема чистая, или её нет на шине по адресу 0x%1</source>
        <translation>Every byte is FF: the chip is blank, or there is no chip at bus address 0x%1</translation>
    </message>
    <message>
        <source>Все байты FF: микросхема чистая, или её нет на шине</source>
        <translation>Every byte is FF: the chip is blank, or there is no chip on the bus</translation>
    </message>
    <message>
        <source>Передача остановлена на адресе %1</source>
        <translation>The transfer stopped at address %1</translation>
    </message>
    <message>
        <source>Страница не читалась, не открывалась и не изменялась после выбора микросхемы: все её байты FF. Записать её в микросхему %1 на порту %2? Прежнее содержимое микросхемы пропадёт.</source>
        <translation>This page has not been read, opened or edited since the chip was chosen: every byte is FF. Write it to the %1 on %2? The chip&apos;s old contents will be lost.</translation>
    </message>
    <message>
        <source>Мост Tolvane не сообщает, отвечает ли микросхема: шину можно опросить только через адаптер I2C Linux (/dev/i2c-N)</source>
        <translation>The Tolvane bridge does not report whether a chip answers: the bus can be scanned only through a Linux I2C adapter (/dev/i2c-N)</translation>
    </message>
    <message>
        <source>Нет доступа к адаптеру %1: %2. Добавьте себя в группу i2c или отдайте адаптер своему пользователю правилом udev</source>
        <translation>No access to the adapter %1: %2. Join the i2c group, or give the adapter to your user with a udev rule</translation>
    </message>
    <message>
        <source>Адаптера I2C %1 нет: %2</source>
        <translation>No I2C adapter %1: %2</translation>
    </message>
    <message>
        <source>Адаптер %1 занят другой программой</source>
        <translation>The adapter %1 is in use by another program</translation>
    </message>
    <message>
        <source>%1 не адаптер I2C: %2</source>
        <translation>%1 is not an I2C adapter: %2</translation>
    </message>
    <message>
        <source>Не удалось открыть адаптер %1: %2</source>
        <translation>Cannot open the adapter %1: %2</translation>
    </message>
    <message>
        <source>Адаптер %1 не умеет читать один байт, поэтому не может сказать, какие адреса отвечают</source>
        <translation>The adapter %1 cannot read a single byte, so it cannot tell which addresses answer</translation>
    </message>
    <message>
        <source>Адаптер %1 отказал на адресе %2: %3</source>
        <translation>The adapter %1 failed at address %2: %3</translation>
    </message>
    <message>
        <source>На шине %1 отвечают адреса:</source>
        <translation>Addresses answering on %1:</translation>
    </message>
    <message>
        <source>На шине %1 не отвечает ни одно устройство</source>
        <translation>No device answers on %1</translation>
    </message>
    <message>
        <source>Адрес %1 занят драйвером ядра %2 (/sys/bus/i2c/devices/%3): отвяжите его или пользуйтесь его файлом eeprom</source>
        <translation>Address %1 is held by the kernel driver %2 (/sys/bus/i2c/devices/%3): unbind it, or use its eeprom file</translation>
    </message>
    <message>
        <source>На шине %1 не отвечает ни одна микросхема (0x50-0x57)</source>
        <translation>No chip answers on %1 (0x50-0x57)</translation>
    </message>
    <message>
        <source>По адресу %1 найдена микросхема %2 (%3).
Выбрать этот тип?</source>
        <translation>Found a %2 at %1 (%3).
Choose this kind?</translation>
    </message>
    <message>
        <source>По адресу %1 микросхема может быть одной из: %2 (%3). Чтением их не различить: они отличаются лишь циклом записи и страницей</source>
        <translation>The chip at %1 may be any of: %2 (%3). Reads cannot tell them apart: they differ only in write cycle and page size</translation>
    </message>
    <message>
        <source>По адресу %1 все прочитанные байты одинаковы (чистая микросхема?), поэтому по содержимому тип не определить. Подходят: %2 (%3)</source>
        <translation>Every byte read at %1 is the same (a blank chip?), so the contents cannot tell the kind. These fit: %2 (%3)</translation>
    </message>
    <message>
        <source>Микросхема по адресу %1 не отвечает как ни один из типов: одни и те же чтения дали разные байты</source>
        <translation>The chip at %1 answers like none of the kinds: the same reads gave different bytes</translation>
    </message>
    <message>
        <source>адресов: %1, байтов адреса: %2, байтов в блоке: %3</source>
        <translation>addresses: %1, address bytes: %2, bytes a block: %3</translation>
    </message>
    <message>
        <source>?</source>
        <translation>?</translation>
    </message>
    <message>
        <source>отвечают все адреса от 0x50 до 0x5F</source>
        <translation>every address from 0x50 to 0x5F answers</translation>
    </message>
    <message>
        <source>адаптер %1</source>
        <translation>adapter %1</translation>
    </message>
    <message>
        <source>На шине %1 по адресу %2 не отвечает ни одна микросхема: ничего не прочитано и не записано, страница осталась прежней. Проверьте, что микросхема вставлена и подключена и что выбраны её тип и адрес (Chip, Bus address); отвечающие адреса покажет Chip, Scan bus</source>
        <translation>No chip answers at %2 on %1: nothing was read or written, the page is as it was. Check that the chip is in place and connected and that its kind and address are chosen (Chip, Bus address); Chip, Scan bus shows the addresses that answer</translation>
    </message>
    <message>
        <source>Микросхема на шине %1 по адресу %2 перестала отвечать при записи на байте %3; байты до него записаны. Вероятно, вывод защиты от записи (WP) подключён к питанию, или в панели микросхема другого типа. Подключите WP к земле или выберите её тип и запишите снова</source>
        <translation>The chip at %2 on %1 stopped acknowledging during the write at byte %3; the bytes before it are written. Likely its write-protect pin (WP) is tied high, or the socket holds another kind of chip. Tie WP to ground or choose its kind, and write again</translation>
    </message>
    <message>
        <source>Микросхема на шине %1 по адресу %2 перестала отвечать при чтении на байте %3. Проверьте контакты и выбранный тип микросхемы и повторите</source>
        <translation>The chip at %2 on %1 stopped acknowledging during the read at byte %3. Check its contacts and the kind chosen, and try again</translation>
    </message>
    <message>
        <source>Адрес %2 на шине %1 занят драйвером ядра %3: ничего не прочитано и не записано. Отвяжите драйвер:
echo %4 | sudo tee /sys/bus/i2c/drivers/%3/unbind
или читайте микросхему через его файл /sys/bus/i2c/devices/%4/eeprom</source>
        <translation>Address %2 on %1 is held by the kernel driver %3: nothing was read or written. Unbind the driver:
echo %4 | sudo tee /sys/bus/i2c/drivers/%3/unbind
or read the chip through its file /sys/bus/i2c/devices/%4/eeprom</translation>
    </message>
    <message>
        <source>Адрес %2 на шине %1 занят драйвером ядра (/sys/bus/i2c/devices/%3): ничего не прочитано и не записано. Отвяжите драйвер (файл unbind в его папке /sys/bus/i2c/drivers) или читайте микросхему через его файл eeprom</source>
        <translation>Address %2 on %1 is held by a kernel driver (/sys/bus/i2c/devices/%3): nothing was read or written. Unbind the driver (the unbind file in its folder under /sys/bus/i2c/drivers) or read the chip through its eeprom file</translation>
    </message>
    <message>
        <source>Адаптер %1 не может работать с микросхемой %2: %3. Подключите её через адаптер с обычными передачами I2C или через мост Tolvane</source>
        <translation>Adapter %1 cannot work with the %2: %3. Connect it through an adapter with plain I2C transfers or through the Tolvane bridge</translation>
    </message>
    <message>
        <source>ей нужны составные передачи I2C, а адаптер умеет только вызовы SMBus</source>
        <translation>it needs combined I2C transfers, and the adapter offers only SMBus calls</translation>
    </message>
    <message>
        <source>у неё два байта адреса, а адаптер умеет только побайтовые вызовы SMBus</source>
        <translation>it takes two address bytes, and the adapter offers only SMBus byte-data calls</translation>
    </message>
    <message>
        <source>она не принимает байт адреса, а вызовы SMBus адаптера посылают его</source>
        <translation>it takes no address byte, and the adapter's SMBus calls send one</translation>
    </message>
    <message>
        <source>передача длиннее, чем адаптер пропускает за раз</source>
        <translation>the transfer is longer than the adapter carries at once</translation>
    </message>
    <message>
        <source>адаптер не умеет обратиться к микросхеме, не передавая данных</source>
        <translation>the adapter cannot address a chip without transferring data</translation>
    </message>
    <message>
        <source>Адаптер %1 сообщил об ошибке на адресе %2, байт %3: %4. Адаптер отключён: проверьте, что он на месте, и подключитесь снова</source>
        <translation>Adapter %1 reported an error at %2, byte %3: %4. The adapter is disconnected: check that it is in place, and connect again</translation>
    </message>
</context>
</TS>
