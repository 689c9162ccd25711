// Records every message box and answers the dialogs from a script.
#pragma once

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "Prompts.h"

namespace kestrin::test {

// Questions and dialogs are answered at once from queues, front first, so a test fills each queue
// in the order its prompts will come up. An empty queue gives the cancelled answer instead of
// blocking the test.
class FakePrompts final : public Prompts {
public:
    struct Shown {
        QString Text;
        QString Caption;
        bool OwnerVisible = false;
        bool CancelFirst = false; // a question whose default button is Cancel
    };

    void Message(QWidget* owner, const QString& text, const QString& caption) override {
        // Visibility is sampled at the call, so the record stays the same when the owner is hidden
        // later.
        Messages.push_back({text, caption, owner != nullptr && owner->isVisible()});
        // Runs before Message returns, which lets a test look at the program while the box would
        // still be open. The reference points into Messages and holds only until the next message
        // is added.
        if (OnMessage) {
            OnMessage(Messages.back());
        }
    }

    bool Confirm(QWidget* owner, const QString& text, const QString& caption) override {
        return Ask(owner, text, caption, false);
    }

    bool ConfirmCancelFirst(QWidget* owner, const QString& text, const QString& caption) override {
        return Ask(owner, text, caption, true);
    }

    // Records a question and takes the next scripted answer (none left: Cancel).
    bool Ask(QWidget* owner, const QString& text, const QString& caption, bool cancelFirst) {
        Questions.push_back({text, caption, owner != nullptr && owner->isVisible(), cancelFirst});
        const bool answer = ConfirmAnswers.empty() ? false : ConfirmAnswers.front();
        if (!ConfirmAnswers.empty()) {
            ConfirmAnswers.pop_front();
        }
        return answer;
    }

    std::optional<QString> OpenFileName(QWidget*, const QString& filter,
                                        int& filterIndex) override {
        return Answer(OpenAnswers, filter, filterIndex);
    }

    std::optional<QString> SaveFileName(QWidget*, const QString& filter, const QString& suffix,
                                        int& filterIndex) override {
        // Recorded even when the scripted answer is a cancel.
        LastDefaultSuffix = suffix;
        return Answer(SaveAnswers, filter, filterIndex);
    }

    std::optional<QString> InputText(QWidget*, const QString& caption,
                                     const QString& label) override {
        // The owner is not looked at here, so OwnerVisible stays false for input and choice boxes.
        Inputs.push_back({label, caption, false});
        if (TextAnswers.empty()) {
            return std::nullopt;
        }
        const QString answer = TextAnswers.front();
        TextAnswers.pop_front();
        // Only a null QString cancels; an empty one that is not null is returned as the text
        // entered.
        if (answer.isNull()) {
            return std::nullopt;
        }
        return answer;
    }

    std::optional<int> ChooseItem(QWidget*, const QString& caption, const QString& label,
                                  const QStringList& items) override {
        Inputs.push_back({label, caption, false});
        ChoiceItems = items;
        if (ChoiceAnswers.empty()) {
            return std::nullopt;
        }
        const int answer = ChoiceAnswers.front();
        ChoiceAnswers.pop_front();
        // Any negative number cancels, while 0 is a valid choice.
        return answer < 0 ? std::nullopt : std::optional<int>(answer);
    }

    // A scripted dialog answer: the chosen path (none: cancelled) and the filter entry chosen
    // (0: keep the preselected one).
    struct DialogAnswer {
        std::optional<QString> Path;
        int FilterIndex = 0;
    };

    std::vector<Shown> Messages;
    std::vector<Shown> Questions;
    std::function<void(const Shown&)> OnMessage;
    std::deque<bool> ConfirmAnswers;
    std::deque<DialogAnswer> OpenAnswers;
    std::deque<DialogAnswer> SaveAnswers;
    std::vector<Shown> Inputs;       // input and choice boxes: label and caption
    std::deque<QString> TextAnswers; // a null QString, or none left: cancelled
    std::deque<int> ChoiceAnswers;   // -1, or none left: cancelled
    // Replaced at each ChooseItem call, so it holds the items of the latest box only.
    QStringList ChoiceItems;
    std::vector<QString> DialogFilters;
    std::vector<int> PreselectedFilters;
    QString LastDefaultSuffix;

private:
    std::optional<QString> Answer(std::deque<DialogAnswer>& answers, const QString& filter,
                                  int& filterIndex) {
        DialogFilters.push_back(filter);
        // Taken before filterIndex can be overwritten below, so it is the entry the caller had
        // preselected.
        PreselectedFilters.push_back(filterIndex);
        if (answers.empty()) {
            return std::nullopt;
        }
        const DialogAnswer answer = answers.front();
        answers.pop_front();
        // A cancelled dialog leaves the caller's index alone. With entry 2 preselected and a path
        // chosen, a FilterIndex of 0 keeps 2 and a FilterIndex of 3 gives 3.
        if (answer.Path && answer.FilterIndex != 0) {
            filterIndex = answer.FilterIndex;
        }
        return answer.Path;
    }
};

} // namespace kestrin::test
