// Message boxes and file dialogs of the main window, behind one small interface so that every
// flow runs in tests without a person (see tests/app/FakePrompts.h).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kestrin {

class Prompts {
public:
    virtual ~Prompts() = default;

    // A box modal for owner with one OK button and no icon; returns when it is closed.
    virtual void Message(QWidget* owner, const QString& text, const QString& caption) = 0;

    // A box with OK and Cancel and the question-mark icon; true when OK was pressed.
    virtual bool Confirm(QWidget* owner, const QString& text, const QString& caption) = 0;

    // Confirm before something that cannot be undone: Cancel is the default button, so that
    // Enter does not go ahead.
    virtual bool ConfirmCancelFirst(QWidget* owner, const QString& text,
                                    const QString& caption) = 0;

    // The open dialog. filterIndex counts the filter's entries from 1: the entry preselected,
    // and afterwards the entry chosen. The chosen file need not exist.
    virtual std::optional<QString> OpenFileName(QWidget* owner, const QString& filter,
                                                int& filterIndex) = 0;

    // The save dialog: asks before an existing file is chosen; a name without an extension
    // receives defaultSuffix.
    virtual std::optional<QString> SaveFileName(QWidget* owner, const QString& filter,
                                                const QString& defaultSuffix, int& filterIndex) = 0;

    // A one-line input box with OK and Cancel; the text typed, none when cancelled.
    virtual std::optional<QString> InputText(QWidget* owner, const QString& caption,
                                             const QString& label) = 0;

    // A choice of one item from a list; its index, none when cancelled.
    virtual std::optional<int> ChooseItem(QWidget* owner, const QString& caption,
                                          const QString& label, const QStringList& items) = 0;
};

} // namespace kestrin
