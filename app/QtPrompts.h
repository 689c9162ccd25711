// The message boxes and file dialogs of the real program.
#pragma once

#include "Prompts.h"

namespace kestrin {

class QtPrompts final : public Prompts {
public:
    void Message(QWidget* owner, const QString& text, const QString& caption) override;
    bool Confirm(QWidget* owner, const QString& text, const QString& caption) override;
    std::optional<QString> OpenFileName(QWidget* owner, const QString& filter,
                                        int& filterIndex) override;
    std::optional<QString> SaveFileName(QWidget* owner, const QString& filter,
                                        const QString& defaultSuffix, int& filterIndex) override;
    std::optional<QString> InputText(QWidget* owner, const QString& caption,
                                     const QString& label) override;
    std::optional<int> ChooseItem(QWidget* owner, const QString& caption, const QString& label,
                                  const QStringList& items) override;
};

} // namespace kestrin
