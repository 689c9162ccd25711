// Undo and redo of the user's edits of one page: typing, paste, fill.
//
// A step is the cell writes one command made, each with the cells before and after, so taking
// it back restores the page text exactly (lowercase pairs and typed control codes included).
// The journal remembers the page's revision after the last step it recorded or applied: when
// anything else wrote the page since (a chip read, an open, a chip choice), the journal no longer
// describes the page and forgets every step.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "dump/DumpPages.h"

namespace kestrin {

using UndoStep = std::vector<CellWrite>;

class UndoJournal {
public:
    // At least this many steps are kept; older ones are dropped.
    static constexpr std::size_t MaxSteps = 1000;
    // And no more cell writes than this over all steps (the newest step is always kept).
    static constexpr std::size_t MaxWrites = std::size_t{1} << 21;

    // Records a step that changed page, whose revision was revisionBefore when the step began.
    // Writes that changed nothing are left out; an empty step is not recorded. Clears the redo
    // steps.
    void Record(const PageText& page, std::uint64_t revisionBefore, UndoStep step);

    // Takes back the last step; gives the byte of its first write, or none when there is
    // nothing to take back.
    std::optional<std::int32_t> Undo(PageText& page);
    // Does again the step last taken back.
    std::optional<std::int32_t> Redo(PageText& page);

    bool CanUndo(const PageText& page) const { return InStep(page) && !undo_.empty(); }
    bool CanRedo(const PageText& page) const { return InStep(page) && !redo_.empty(); }
    std::size_t UndoSteps() const { return undo_.size(); }

    void Clear();

private:
    bool InStep(const PageText& page) const { return page.Revision() == seen_; }
    // Forgets everything when the page was written behind the journal's back.
    void Follow(const PageText& page);

    std::deque<UndoStep> undo_;
    std::vector<UndoStep> redo_;
    std::size_t writes_ = 0; // cell writes held in undo_
    std::uint64_t seen_ = 0;
};

} // namespace kestrin
