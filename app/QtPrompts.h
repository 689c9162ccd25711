// The message boxes and file dialogs of the real program. The open and save dialogs start in
// the folder where each was last used, remembered between runs.
#pragma once

#include "Prompts.h"
#include "Settings.h"

namespace kestrin {

class QtPrompts final : public Prompts {
public:
    void Message(QWidget* owner, const QString& text, const QString& caption) override;
    bool Confirm(QWidget* owner, const QString& text, const QString& caption) override;
    std::optional<QString> OpenFileName(QWidget* owner, const QString& filter,
                                        int& filterIndex) override;
    std::optional<QString> SaveFileName(QWidget* owner, const QString& filter,
                                        const QString& defaultSuffix, int& filterIndex) override;

private:
    Settings Remembered;
};

} // namespace kestrin
