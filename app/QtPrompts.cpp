#include "QtPrompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kestrin {

namespace {

// Runs a file dialog whose filter entries are "label|pattern" pairs joined by "|".
std::optional<QString> RunFileDialog(QFileDialog& dialog, const QString& filter, int& filterIndex) {
    const QStringList parts = filter.split('|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    }
    dialog.setNameFilters(entries);
    if (filterIndex >= 1 && filterIndex <= entries.size()) {
        dialog.selectNameFilter(entries[filterIndex - 1]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    filterIndex = static_cast<int>(entries.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().front();
}

} // namespace

void QtPrompts::Message(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

bool QtPrompts::Confirm(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner);
    box.setWindowModality(Qt::WindowModal);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtPrompts::OpenFileName(QWidget* owner, const QString& filter,
                                               int& filterIndex) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    return RunFileDialog(dialog, filter, filterIndex);
}

std::optional<QString> QtPrompts::SaveFileName(QWidget* owner, const QString& filter,
                                               const QString& defaultSuffix, int& filterIndex) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    return RunFileDialog(dialog, filter, filterIndex);
}

std::optional<QString> QtPrompts::InputText(QWidget* owner, const QString& caption,
                                            const QString& label) {
    bool ok = false;
    const QString text = QInputDialog::getText(owner, caption, label, QLineEdit::Normal, {}, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

std::optional<int> QtPrompts::ChooseItem(QWidget* owner, const QString& caption,
                                         const QString& label, const QStringList& items) {
    bool ok = false;
    const QString item = QInputDialog::getItem(owner, caption, label, items, 0, false, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<int>(items.indexOf(item));
}

} // namespace kestrin
