// The message boxes and file dialogs of the real program. The open and save dialogs start in
// the folder where each was last used, remembered between runs.
#pragma once

#include "Prompts.h"

#include <QFont>

class QInputDialog;
class QMessageBox;
#include "Settings.h"

namespace kestrin {

// The extension the save dialog gives a name typed without one while the filter entry of the
// pattern is selected: "hex" for "*.hex" (the first pattern of a list counts); fallback for an
// entry that names no plain extension ("*").
QString DefaultSuffixForPattern(const QString& pattern, const QString& fallback);

// The width a dialog needs for the window manager to show its caption whole beside its icon and
// buttons, with the title bar's font taken as the bold of font.
int WidthForCaption(const QString& caption, const QFont& font);

// Makes a message box or an input dialog at least as wide as its caption needs.
void WidenForCaption(QMessageBox& box);
void WidenForCaption(QInputDialog& dialog);

class QtPrompts final : public Prompts {
public:
    void Message(QWidget* owner, const QString& text, const QString& caption) override;
    bool Confirm(QWidget* owner, const QString& text, const QString& caption) override;
    bool ConfirmCancelFirst(QWidget* owner, const QString& text, const QString& caption) override;
    std::optional<QString> OpenFileName(QWidget* owner, const QString& filter,
                                        int& filterIndex) override;
    std::optional<QString> SaveFileName(QWidget* owner, const QString& filter,
                                        const QString& defaultSuffix, int& filterIndex) override;
    std::optional<QString> InputText(QWidget* owner, const QString& caption,
                                     const QString& label) override;
    std::optional<int> ChooseItem(QWidget* owner, const QString& caption, const QString& label,
                                  const QStringList& items) override;

private:
    Settings Remembered;
};

} // namespace kestrin
