#include "dump/UndoJournal.h"

#include <algorithm>

namespace kestrin {

void UndoJournal::Clear() {
    undo_.clear();
    redo_.clear();
    writes_ = 0;
}

void UndoJournal::Follow(const PageText& page) {
    if (!InStep(page)) {
        Clear();
        seen_ = page.Revision();
    }
}

void UndoJournal::Record(const PageText& page, std::uint64_t revisionBefore, UndoStep step) {
    if (revisionBefore != seen_) {
        Clear();
    }
    seen_ = page.Revision();
    std::erase_if(step, [](const CellWrite& write) { return !write.Changed(); });
    if (step.empty()) {
        return;
    }
    redo_.clear();
    writes_ += step.size();
    undo_.push_back(std::move(step));
    while (undo_.size() > 1 && (undo_.size() > MaxSteps || writes_ > MaxWrites)) {
        writes_ -= undo_.front().size();
        undo_.pop_front();
    }
}

std::optional<std::int32_t> UndoJournal::Undo(PageText& page) {
    Follow(page);
    if (undo_.empty()) {
        return std::nullopt;
    }
    UndoStep step = std::move(undo_.back());
    undo_.pop_back();
    writes_ -= step.size();
    for (auto write = step.rbegin(); write != step.rend(); ++write) {
        PutCells(page, write->Index, write->Before);
    }
    seen_ = page.Revision();
    const std::int32_t first = step.front().Index;
    redo_.push_back(std::move(step));
    return first;
}

std::optional<std::int32_t> UndoJournal::Redo(PageText& page) {
    Follow(page);
    if (redo_.empty()) {
        return std::nullopt;
    }
    UndoStep step = std::move(redo_.back());
    redo_.pop_back();
    for (const CellWrite& write : step) {
        PutCells(page, write.Index, write.After);
    }
    seen_ = page.Revision();
    const std::int32_t first = step.front().Index;
    writes_ += step.size();
    undo_.push_back(std::move(step));
    return first;
}

} // namespace kestrin
