#include "QtPrompts.h"

#include <QFileDialog>
#include <QFileInfo>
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
    QFileDialog dialog(owner, QString(), Remembered.OpenFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    const std::optional<QString> chosen = RunFileDialog(dialog, filter, filterIndex);
    if (chosen) {
        Remembered.SetOpenFolder(QFileInfo(*chosen).absolutePath());
    }
    return chosen;
}

std::optional<QString> QtPrompts::SaveFileName(QWidget* owner, const QString& filter,
                                               const QString& defaultSuffix, int& filterIndex) {
    QFileDialog dialog(owner, QString(), Remembered.SaveFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    const std::optional<QString> chosen = RunFileDialog(dialog, filter, filterIndex);
    if (chosen) {
        Remembered.SetSaveFolder(QFileInfo(*chosen).absolutePath());
    }
    return chosen;
}

} // namespace kestrin
