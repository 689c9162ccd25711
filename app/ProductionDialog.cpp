#include "ProductionDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

#include "Messages.h"
#include "Prompts.h"
#include "dump/PageEdit.h"

namespace kestrin {

namespace {

constexpr char Caption[] = "Production run";
constexpr char CounterFilter[] = "Counter files|*.txt|All files|*";
constexpr char LogFilter[] = "CSV files|*.csv|All files|*";
constexpr char StartTip[] =
    "The first chip's number; each chip takes the next, also a chip that fails, so no number "
    "comes twice. A start at or below a number the log records is refused.";
constexpr char CounterTip[] =
    "A file with the next number on one line, advanced before each chip is written; a chip "
    "that fails keeps its number.";

// The order here is the order of the items in the format box. ReadChoices uses the box's index to
// look up this array, and Values stores that index, so moving an entry changes what a remembered
// setting means.
constexpr std::array SerialFormats = {SerialFormat::LittleEndian, SerialFormat::BigEndian,
                                      SerialFormat::Ascii, SerialFormat::Bcd};
// Tied to the checksum box by index in the same way, including the remembered value.
constexpr std::array ChecksumKinds = {ChecksumKind::Crc32, ChecksumKind::Crc16, ChecksumKind::Sum8,
                                      ChecksumKind::Twos8};

// The result: large enough to read from an arm's length.
constexpr int ResultPointSize = 20;
constexpr int WriteNextPointSize = 16;
constexpr int WriteNextHeight = 56;
constexpr QColor OkColour{0, 128, 0};
constexpr QColor FailColour{192, 0, 0};

// The names bad fields are given in the messages: the group, then the label.
constexpr char SerialAddressField[] = "Serial number: Address";
constexpr char SerialStartField[] = "Serial number: Numbers from";
constexpr char SerialStepField[] = "Serial number: Step";
constexpr char ChecksumAddressField[] = "Checksum: Address";
constexpr char ChecksumStartField[] = "Checksum: Over";
constexpr char ChecksumEndField[] = "Checksum: to";

// The length is passed along because a string_view need not end in a zero.
QString Name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The field is made without a parent; the layout it is added to gives it one, which then owns it.
// Eight characters hold a 32-bit address in hexadecimal.
QLineEdit* AddressField(const char* objectName, const QString& text) {
    auto* field = new QLineEdit(text);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setMaxLength(8);
    return field;
}

QPushButton* PlainButton(const char* text, const char* objectName) {
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(QString::fromLatin1(objectName));
    // Enter presses "Write next" wherever the focus is.
    button->setAutoDefault(false);
    return button;
}

} // namespace

std::optional<std::uint64_t> ParseSerialNumber(const QString& text) {
    return NumberOf<std::uint64_t>(text.trimmed().toStdString());
}

ProductionDialog::ProductionDialog(Prompts& prompts, QWidget* parent)
    : QDialog(parent), ui_(prompts) {
    setObjectName(QStringLiteral("ProductionDialog"));
    setWindowTitle(QString::fromLatin1(Caption));
    // Modal to the main window: its chip, page and write settings stay as the run took them.
    setWindowModality(Qt::WindowModal);

    auto* settings = new QWidget;
    settings->setObjectName(QStringLiteral("Settings"));
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);

    SerialBox = new QGroupBox(QStringLiteral("Serial number"));
    SerialBox->setObjectName(QStringLiteral("SerialBox"));
    SerialBox->setCheckable(true);
    SerialBox->setChecked(false);
    auto* serial = new QGridLayout(SerialBox);
    SerialAddress = AddressField("SerialAddress", QStringLiteral("0"));
    SerialLength = new QSpinBox;
    SerialLength->setObjectName(QStringLiteral("SerialLength"));
    SerialLength->setRange(1, MaxSerialLength(SerialFormat::Ascii));
    SerialLength->setValue(4);
    SerialFormatBox = new QComboBox;
    SerialFormatBox->setObjectName(QStringLiteral("SerialFormat"));
    for (const SerialFormat format : SerialFormats) {
        SerialFormatBox->addItem(Name(SerialFormatName(format)));
    }
    FromStart = new QRadioButton(QStringLiteral("Numbers from:"));
    FromStart->setObjectName(QStringLiteral("FromStart"));
    FromStart->setChecked(true);
    SerialStart = new QLineEdit(QStringLiteral("1"));
    SerialStart->setObjectName(QStringLiteral("SerialStart"));
    FromStart->setToolTip(QString::fromLatin1(StartTip));
    SerialStart->setToolTip(QString::fromLatin1(StartTip));
    SerialStep = new QLineEdit(QStringLiteral("1"));
    SerialStep->setObjectName(QStringLiteral("SerialStep"));
    FromCounterFile = new QRadioButton(QStringLiteral("Counter file:"));
    FromCounterFile->setObjectName(QStringLiteral("FromCounterFile"));
    CounterFile = new QLineEdit;
    CounterFile->setObjectName(QStringLiteral("CounterFile"));
    FromCounterFile->setToolTip(QString::fromLatin1(CounterTip));
    CounterFile->setToolTip(QString::fromLatin1(CounterTip));
    CounterBrowse = PlainButton("Browse...", "CounterBrowse");
    serial->addWidget(new QLabel(QStringLiteral("Address (hex):")), 0, 0);
    serial->addWidget(SerialAddress, 0, 1);
    serial->addWidget(new QLabel(QStringLiteral("Length:")), 0, 2);
    serial->addWidget(SerialLength, 0, 3);
    serial->addWidget(new QLabel(QStringLiteral("Format:")), 0, 4);
    serial->addWidget(SerialFormatBox, 0, 5);
    serial->addWidget(FromStart, 1, 0);
    serial->addWidget(SerialStart, 1, 1);
    serial->addWidget(new QLabel(QStringLiteral("Step:")), 1, 2);
    serial->addWidget(SerialStep, 1, 3);
    serial->addWidget(FromCounterFile, 2, 0);
    serial->addWidget(CounterFile, 2, 1, 1, 4);
    serial->addWidget(CounterBrowse, 2, 5);
    settingsLayout->addWidget(SerialBox);

    ChecksumBox = new QGroupBox(QStringLiteral("Checksum"));
    ChecksumBox->setObjectName(QStringLiteral("ChecksumBox"));
    ChecksumBox->setCheckable(true);
    ChecksumBox->setChecked(false);
    auto* checksum = new QGridLayout(ChecksumBox);
    ChecksumAddress = AddressField("ChecksumAddress", QStringLiteral("0"));
    ChecksumKindBox = new QComboBox;
    ChecksumKindBox->setObjectName(QStringLiteral("ChecksumKind"));
    for (const ChecksumKind kind : ChecksumKinds) {
        ChecksumKindBox->addItem(Name(ChecksumKindName(kind)));
    }
    ChecksumStart = AddressField("ChecksumStart", QStringLiteral("0"));
    ChecksumEnd = AddressField("ChecksumEnd", QStringLiteral("0"));
    ChecksumBigEndian = new QCheckBox(QStringLiteral("Big endian"));
    ChecksumBigEndian->setObjectName(QStringLiteral("ChecksumBigEndian"));
    checksum->addWidget(new QLabel(QStringLiteral("Address (hex):")), 0, 0);
    checksum->addWidget(ChecksumAddress, 0, 1);
    checksum->addWidget(new QLabel(QStringLiteral("Kind:")), 0, 2);
    checksum->addWidget(ChecksumKindBox, 0, 3);
    checksum->addWidget(ChecksumBigEndian, 0, 4, 1, 2);
    checksum->addWidget(new QLabel(QStringLiteral("Over (hex):")), 1, 0);
    checksum->addWidget(ChecksumStart, 1, 1);
    checksum->addWidget(new QLabel(QStringLiteral("to")), 1, 2);
    checksum->addWidget(ChecksumEnd, 1, 3);
    settingsLayout->addWidget(ChecksumBox);

    auto* log = new QHBoxLayout;
    LogFile = new QLineEdit;
    LogFile->setObjectName(QStringLiteral("LogFile"));
    LogBrowse = PlainButton("Browse...", "LogBrowse");
    log->addWidget(new QLabel(QStringLiteral("Log file (CSV):")));
    log->addWidget(LogFile, 1);
    log->addWidget(LogBrowse);
    settingsLayout->addLayout(log);
    settings_ = settings;

    WriteNext = new QPushButton(QStringLiteral("Write next"));
    WriteNext->setObjectName(QStringLiteral("WriteNext"));
    WriteNext->setDefault(true);
    WriteNext->setMinimumHeight(WriteNextHeight);
    QFont big = WriteNext->font();
    big.setPointSize(WriteNextPointSize);
    big.setBold(true);
    WriteNext->setFont(big);

    ChipCount = new QLabel;
    ChipCount->setObjectName(QStringLiteral("ChipCount"));
    LastResult = new QLabel;
    LastResult->setObjectName(QStringLiteral("LastResult"));
    LastResult->setWordWrap(true);
    LastResult->setAlignment(Qt::AlignCenter);
    QFont result = LastResult->font();
    result.setPointSize(ResultPointSize);
    result.setBold(true);
    LastResult->setFont(result);
    LastResult->setMinimumHeight(QFontMetrics(result).height() * 2);

    CloseButton = PlainButton("Close", "CloseButton");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ChipCount, 1);
    bottom->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addWidget(WriteNext);
    layout->addWidget(LastResult);
    layout->addLayout(bottom);

    connect(WriteNext, &QPushButton::clicked, this, &ProductionDialog::WriteNextClicked);
    connect(CloseButton, &QPushButton::clicked, this, &ProductionDialog::reject);
    connect(CounterBrowse, &QPushButton::clicked, this, &ProductionDialog::BrowseCounterFile);
    connect(LogBrowse, &QPushButton::clicked, this, &ProductionDialog::BrowseLogFile);
    ShowCount();
}

ProductionDialog::~ProductionDialog() = default;

namespace {

// The settings' own fields: named, and not the parts Qt builds inside them ("qt_...").
bool IsSetting(const QWidget* field) {
    const QString name = field->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

} // namespace

// Walks all the widgets below settings_ and stores each by its type: text, number, item index or
// checked state. Disabled fields are included, so the settings of an unchecked group and those
// fixed by a run are saved too.
QVariantMap ProductionDialog::Values() const {
    QVariantMap values;
    for (const QWidget* field : settings_->findChildren<QWidget*>()) {
        if (!IsSetting(field)) {
            continue;
        }
        const QString name = field->objectName();
        if (const auto* edit = qobject_cast<const QLineEdit*>(field)) {
            values.insert(name, edit->text());
        } else if (const auto* spin = qobject_cast<const QSpinBox*>(field)) {
            values.insert(name, spin->value());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(field)) {
            values.insert(name, combo->currentIndex());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(field)) {
            values.insert(name, group->isChecked());
        } else if (const auto* check = qobject_cast<const QAbstractButton*>(field);
                   check != nullptr && check->isCheckable()) {
            values.insert(name, check->isChecked());
        }
    }
    return values;
}

// Works field by field from the widgets, not from the map, so an entry without a field is never
// looked at and a field without an entry keeps its present value.
void ProductionDialog::SetValues(const QVariantMap& values) {
    for (QWidget* field : settings_->findChildren<QWidget*>()) {
        const auto value = values.find(field->objectName());
        if (!IsSetting(field) || value == values.end()) {
            continue;
        }
        // The flag tells a real number from text that merely converts to 0: "abc" leaves a spin
        // box or a combo box as it was. A spin box clamps a number outside its range, while a
        // combo box needs the explicit check below: with four items, 3 is taken and 4 or -1 is
        // skipped.
        bool number = false;
        const int index = value->toInt(&number);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            edit->setText(value->toString());
        } else if (auto* spin = qobject_cast<QSpinBox*>(field); spin != nullptr && number) {
            spin->setValue(index);
        } else if (auto* combo = qobject_cast<QComboBox*>(field);
                   combo != nullptr && number && index >= 0 && index < combo->count()) {
            combo->setCurrentIndex(index);
        } else if (auto* group = qobject_cast<QGroupBox*>(field)) {
            group->setChecked(value->toBool());
        } else if (auto* check = qobject_cast<QAbstractButton*>(field);
                   check != nullptr && check->isCheckable()) {
            // Unchecking the checked radio button of a pair has no effect in Qt; the change comes
            // when the other one is set to true. Restoring FromStart false and FromCounterFile
            // true therefore works in either order.
            check->setChecked(value->toBool());
        }
    }
}

ChoicesRead ProductionDialog::ReadChoices() const {
    ChoicesRead read;
    const auto refuse = [&read](const char* text, const char* field, QLineEdit* edit) {
        read.Problem = msg::Tr(text).arg(QString::fromLatin1(field), edit->text());
        read.Field = edit;
        return read;
    };
    const auto address = [](const QLineEdit* edit) {
        return ParseAddress(edit->text().toStdString());
    };
    ProductionChoices choices;
    if (SerialBox->isChecked()) {
        const std::optional<std::int32_t> at = address(SerialAddress);
        if (!at) {
            return refuse(msg::ProductionBadAddress, SerialAddressField, SerialAddress);
        }
        const auto format =
            SerialFormats.at(static_cast<std::size_t>(SerialFormatBox->currentIndex()));
        choices.Stamp.Serial = SerialStamp{*at, SerialLength->value(), format};
        const std::optional<std::uint64_t> step = ParseSerialNumber(SerialStep->text());
        if (!step) {
            return refuse(msg::ProductionBadNumber, SerialStepField, SerialStep);
        }
        if (*step == 0) {
            read.Problem = msg::Tr(msg::ProductionBadStep);
            read.Field = SerialStep;
            return read;
        }
        choices.Serials.Step = *step;
        if (FromCounterFile->isChecked()) {
            if (CounterFile->text().trimmed().isEmpty()) {
                read.Problem = msg::Tr(msg::ProductionNoCounterFile);
                read.Field = CounterFile;
                return read;
            }
            choices.Serials.CounterFile = CounterFile->text().trimmed().toStdString();
        } else {
            const std::optional<std::uint64_t> start = ParseSerialNumber(SerialStart->text());
            if (!start) {
                return refuse(msg::ProductionBadNumber, SerialStartField, SerialStart);
            }
            choices.Serials.Start = *start;
        }
    }
    if (ChecksumBox->isChecked()) {
        const std::optional<std::int32_t> at = address(ChecksumAddress);
        if (!at) {
            return refuse(msg::ProductionBadAddress, ChecksumAddressField, ChecksumAddress);
        }
        const std::optional<std::int32_t> first = address(ChecksumStart);
        if (!first) {
            return refuse(msg::ProductionBadAddress, ChecksumStartField, ChecksumStart);
        }
        const std::optional<std::int32_t> last = address(ChecksumEnd);
        if (!last) {
            return refuse(msg::ProductionBadAddress, ChecksumEndField, ChecksumEnd);
        }
        const auto kind =
            ChecksumKinds.at(static_cast<std::size_t>(ChecksumKindBox->currentIndex()));
        choices.Stamp.Checksum =
            ChecksumStamp{*at, kind, ByteRange{*first, *last}, ChecksumBigEndian->isChecked()};
    }
    choices.LogFile = LogFile->text().trimmed().toStdString();
    read.Choices = std::move(choices);
    return read;
}

// The dialog owns the run from here on. A pointer obtained from Run is valid only until the next
// StartRun or EndRun.
void ProductionDialog::StartRun(std::unique_ptr<ProductionRun> run) {
    run_ = std::move(run);
    SetSettingsEnabled(false);
    ShowCount();
}

// May be called with no run. It leaves the labels alone on purpose of the display: ShowCount would
// already show zeros here, because the run it counts from is gone.
void ProductionDialog::EndRun() {
    run_.reset();
    SetSettingsEnabled(true);
}

void ProductionDialog::ShowTaken() {
    // While counting, the start shows the number the next chip gets.
    if (run_ && run_->Serials() && run_->Serials()->FileName().empty()) {
        SerialStart->setText(QString::number(run_->Serials()->Recorded()));
    }
}

void ProductionDialog::ShowChip(const ChipReport& chip) {
    QPalette palette = LastResult->palette();
    palette.setColor(QPalette::WindowText, chip.Ok() ? OkColour : FailColour);
    LastResult->setPalette(palette);
    LastResult->setText(ResultText(chip));
    ShowTaken();
    ShowCount();
}

// A failed chip shows its number and the result word but no serial. An accepted one adds the
// serial if it has one, and an unverified chip 3 with serial 1002 reads "OK  chip 3  serial 1002"
// followed by the result word in brackets.
QString ProductionDialog::ResultText(const ChipReport& chip) {
    if (!chip.Ok()) {
        return QStringLiteral("FAIL  chip %1: %2")
            .arg(chip.ChipNumber)
            .arg(Name(ResultWord(chip.Result)));
    }
    QString text = QStringLiteral("OK  chip %1").arg(chip.ChipNumber);
    if (chip.Serial) {
        text += QStringLiteral("  serial %1").arg(*chip.Serial);
    }
    if (chip.Result == ChipResult::Unverified) {
        text += QStringLiteral("  (%1)").arg(Name(ResultWord(chip.Result)));
    }
    return text;
}

// EndRun comes first so that ShowCount finds no run and returns to zero, and so that a slot on the
// dialog's finished signal already meets an ended run. The start field is not reset and still
// holds the next number.
void ProductionDialog::done(int result) {
    EndRun();
    LastResult->clear();
    ShowCount();
    QDialog::done(result);
}

void ProductionDialog::BrowseCounterFile() {
    // Without a name, both the field and the chosen source stay as they were.
    if (const std::optional<QString> name =
            ui_.OpenFileName(this, QString::fromLatin1(CounterFilter), counterFilterIndex_)) {
        CounterFile->setText(*name);
        // Picking a file also selects it as the source, which unchecks FromStart.
        FromCounterFile->setChecked(true);
    }
}

void ProductionDialog::BrowseLogFile() {
    if (const std::optional<QString> name =
            ui_.OpenFileName(this, QString::fromLatin1(LogFilter), logFilterIndex_)) {
        LogFile->setText(*name);
    }
}

void ProductionDialog::SetSettingsEnabled(bool enabled) {
    // Disabling the parent disables every field in it. When it is enabled again, the fields of an
    // unchecked group stay disabled, as Qt's checkable group box sees to that itself.
    settings_->setEnabled(enabled);
}

// The counts are taken from the run each time and not kept here, so without a run the label reads
// "Written: 0   Failed: 0".
void ProductionDialog::ShowCount() {
    const std::int32_t ok = run_ ? run_->ChipsOk() : 0;
    const std::int32_t failed = run_ ? run_->ChipsFailed() : 0;
    ChipCount->setText(QStringLiteral("Written: %1   Failed: %2").arg(ok).arg(failed));
}

} // namespace kestrin
