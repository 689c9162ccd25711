#include "QtPrompts.h"

#include <QApplication>

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace kestrin {

namespace {

// Gives the activation back to the owner's window once the dialog over it has gone: the window
// manager may leave it nowhere, and then the window's menu shortcuts are dead while its focused
// control still takes keys. Activation returns the focus to where it was in the window.
class ActivationReturn {
public:
    explicit ActivationReturn(QWidget* owner) : window_(owner ? owner->window() : nullptr) {}
    ~ActivationReturn() {
        // A dialog still open over the window (Production run) takes the activation instead: the
        // window itself takes no input while it is up.
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* target = modal != nullptr ? modal : window_.data();
        if (target != nullptr && target->isVisible()) {
            target->activateWindow();
        }
    }
    ActivationReturn(const ActivationReturn&) = delete;
    ActivationReturn& operator=(const ActivationReturn&) = delete;

private:
    QPointer<QWidget> window_;
};

// The entries of a filter of "label|pattern" pairs joined by "|": the dialog's texts and the
// patterns.
struct FilterEntries {
    QStringList Texts;
    QStringList Patterns;
};

FilterEntries EntriesOf(const QString& filter) {
    const QStringList parts = filter.split('|');
    FilterEntries entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries.Texts << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
        entries.Patterns << parts[i + 1];
    }
    return entries;
}

// Runs a file dialog on the entries; filterIndex counts them from 1.
std::optional<QString> RunFileDialog(QFileDialog& dialog, const FilterEntries& entries,
                                     int& filterIndex) {
    dialog.setNameFilters(entries.Texts);
    if (filterIndex >= 1 && filterIndex <= entries.Texts.size()) {
        dialog.selectNameFilter(entries.Texts[filterIndex - 1]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    filterIndex = static_cast<int>(entries.Texts.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().front();
}

} // namespace

int WidthForCaption(const QString& caption, const QFont& font) {
    // The title bar's icon and its three buttons take about four of its heights; window
    // managers draw the caption bold, some a little larger.
    QFont title = font;
    title.setBold(true);
    const QFontMetrics metrics(title);
    constexpr int ButtonsAndIcon = 4;
    constexpr int Padding = 24;
    return metrics.horizontalAdvance(caption) * 5 / 4 + ButtonsAndIcon * 2 * metrics.height() +
           Padding;
}

void WidenForCaption(QInputDialog& dialog) {
    // The dialog's layout keeps its minimum at what its contents need; it may be wider.
    const QSize hint = dialog.sizeHint();
    dialog.resize(std::max(hint.width(), WidthForCaption(dialog.windowTitle(), dialog.font())),
                  hint.height());
}

void WidenForCaption(QMessageBox& box) {
    // A message box sizes itself to its text; a spacer across its grid holds it wider.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    const int width = WidthForCaption(box.windowTitle(), QApplication::font());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QString DefaultSuffixForPattern(const QString& pattern, const QString& fallback) {
    const QString first = pattern.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString extension = first.mid(2);
    const bool plain = first.startsWith(QLatin1String("*.")) && !extension.isEmpty() &&
                       !extension.contains(QRegularExpression(QStringLiteral("[*?\\[]")));
    return plain ? extension : fallback;
}

void QtPrompts::Message(QWidget* owner, const QString& text, const QString& caption) {
    const ActivationReturn back(owner);
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::WindowModal);
    WidenForCaption(box);
    box.exec();
}

bool QtPrompts::Confirm(QWidget* owner, const QString& text, const QString& caption) {
    const ActivationReturn back(owner);
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner);
    box.setWindowModality(Qt::WindowModal);
    WidenForCaption(box);
    return box.exec() == QMessageBox::Ok;
}

bool QtPrompts::ConfirmCancelFirst(QWidget* owner, const QString& text, const QString& caption) {
    const ActivationReturn back(owner);
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::WindowModal);
    WidenForCaption(box);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtPrompts::OpenFileName(QWidget* owner, const QString& filter,
                                               int& filterIndex) {
    const ActivationReturn back(owner);
    QFileDialog dialog(owner, QString(), Remembered.OpenFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    const std::optional<QString> chosen = RunFileDialog(dialog, EntriesOf(filter), filterIndex);
    if (chosen) {
        Remembered.SetOpenFolder(QFileInfo(*chosen).absolutePath());
    }
    return chosen;
}

std::optional<QString> QtPrompts::SaveFileName(QWidget* owner, const QString& filter,
                                               const QString& defaultSuffix, int& filterIndex) {
    const ActivationReturn back(owner);
    const FilterEntries entries = EntriesOf(filter);
    QFileDialog dialog(owner, QString(), Remembered.SaveFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension receives that of the entry selected when it is chosen.
    const auto follow = [&](const QString& text) {
        const qsizetype entry = entries.Texts.indexOf(text);
        dialog.setDefaultSuffix(
            entry < 0 ? defaultSuffix
                      : DefaultSuffixForPattern(entries.Patterns[entry], defaultSuffix));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    follow(filterIndex >= 1 && filterIndex <= entries.Texts.size() ? entries.Texts[filterIndex - 1]
                                                                   : QString());
    const std::optional<QString> chosen = RunFileDialog(dialog, entries, filterIndex);
    if (chosen) {
        Remembered.SetSaveFolder(QFileInfo(*chosen).absolutePath());
    }
    return chosen;
}

std::optional<QString> QtPrompts::InputText(QWidget* owner, const QString& caption,
                                            const QString& label) {
    const ActivationReturn back(owner);
    QInputDialog dialog(owner);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    WidenForCaption(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

std::optional<int> QtPrompts::ChooseItem(QWidget* owner, const QString& caption,
                                         const QString& label, const QStringList& items) {
    const ActivationReturn back(owner);
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    WidenForCaption(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return static_cast<int>(items.indexOf(dialog.textValue()));
}

} // namespace kestrin
