#include "dump/UndoJournal.h"

#include <algorithm>

#include "dump/DumpPages.h"

namespace kestrin {

void UndoJournal::Clear() {
    open_ = false;
    undo_.clear();
    redo_.clear();
    writes_ = 0;
    dropped_ = 0;
}

void UndoJournal::Restart() {
    // Read before Clear, which resets the counts Modified depends on. An unmodified page gets
    // saved point 0, equal to the emptied history's Position.
    const bool modified = Modified();
    Clear();
    saved_ = modified ? std::nullopt : std::optional<std::size_t>(0);
}

void UndoJournal::Follow(const PageText& page) {
    if (!InStep(page)) {
        Restart();
        seen_ = page.Revision();
    }
}

void UndoJournal::MarkSaved(const PageText& page) {
    Follow(page);
    open_ = false;
    saved_ = Position();
}

void UndoJournal::MarkUnsaved(const PageText& page) {
    Follow(page);
    saved_.reset();
}

std::optional<EditKind> UndoJournal::NextUndo(const PageText& page) const {
    return CanUndo(page) ? std::optional<EditKind>(undo_.back().Kind) : std::nullopt;
}

std::optional<EditKind> UndoJournal::NextRedo(const PageText& page) const {
    return CanRedo(page) ? std::optional<EditKind>(redo_.back().Kind) : std::nullopt;
}

bool UndoJournal::JoinsOpenStep(std::uint64_t revisionBefore, const UndoStep& step,
                                EditKind kind) const {
    if (!open_ || revisionBefore != seen_ || undo_.empty() || !redo_.empty() || step.size() != 1) {
        return false;
    }
    const Step& last = undo_.back();
    // Joining keeps Position(), so a saved point just after the open step would then stand for
    // the page with both digits, which was never saved.
    const bool savedBetween = saved_ && *saved_ == Position();
    return !savedBetween && last.Kind == kind && last.Writes.size() == 1 &&
           last.Writes.front().Index == step.front().Index;
}

void UndoJournal::Record(const PageText& page, std::uint64_t revisionBefore, UndoStep step,
                         EditKind kind, StepJoin join) {
    std::erase_if(step, [](const CellWrite& write) { return !write.Changed(); });
    const bool joins =
        join == StepJoin::Closes && !step.empty() && JoinsOpenStep(revisionBefore, step, kind);
    open_ = false;
    if (revisionBefore != seen_) {
        Restart();
    }
    seen_ = page.Revision();
    if (step.empty()) {
        return;
    }
    if (joins) {
        undo_.back().Writes.front().After = step.front().After;
        return;
    }
    if (saved_ && *saved_ > Position()) {
        saved_.reset(); // it lay among the redo steps, dropped now
    }
    redo_.clear();
    writes_ += step.size();
    undo_.push_back({kind, std::move(step)});
    open_ = join == StepJoin::Opens;
    while (undo_.size() > 1 && (undo_.size() > MaxSteps || writes_ > MaxWrites)) {
        writes_ -= undo_.front().Writes.size();
        undo_.pop_front();
        ++dropped_;
    }
}

std::optional<std::int32_t> UndoJournal::Undo(PageText& page) {
    Follow(page);
    open_ = false;
    if (undo_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(undo_.back());
    undo_.pop_back();
    writes_ -= step.Writes.size();
    for (auto write = step.Writes.rbegin(); write != step.Writes.rend(); ++write) {
        PutCells(page, write->Index, write->Before);
    }
    seen_ = page.Revision();
    const std::int32_t first = step.Writes.front().Index;
    redo_.push_back(std::move(step));
    return first;
}

std::optional<std::int32_t> UndoJournal::Redo(PageText& page) {
    Follow(page);
    open_ = false;
    if (redo_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(redo_.back());
    redo_.pop_back();
    for (const CellWrite& write : step.Writes) {
        PutCells(page, write.Index, write.After);
    }
    seen_ = page.Revision();
    const std::int32_t first = step.Writes.front().Index;
    writes_ += step.Writes.size();
    undo_.push_back(std::move(step));
    return first;
}

} // namespace kestrin
