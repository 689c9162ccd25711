// Undo and redo of the user's edits of one page: typing, paste, fill.
//
// A step is the cell writes one command made, each with the cells before and after, so taking
// it back restores the page text exactly (lowercase pairs and typed control codes included).
// The journal remembers the page's revision after the last step it recorded or applied: when
// anything else wrote the page since (a chip read, an open, a chip choice), the journal no longer
// describes the page and forgets every step.
//
// The journal also holds the saved point: the place in the history where the page last matched
// a file or the chip. The page is modified exactly when the history stands elsewhere, so undoing
// back to the saved point makes it unmodified again and redoing past it modified again. A new
// step recorded while the saved point lies among the redo steps makes it unreachable. When the
// page is written behind the journal's back, its steps are forgotten but whether it was modified
// stays, until whoever wrote it marks it saved.
//
// As in hex editors, the two digits of one byte typed one after the other are one step: the
// second digit's write is taken into the first digit's step (the page's text after the step is
// the same; only the history is shorter). A step joins only the step just recorded, on a page
// nobody wrote since, and never across the saved point: when the page was saved between the two
// digits they stay two steps.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "dump/CellWrite.h"
#include "dump/PageText.h"

namespace kestrin {

using UndoStep = std::vector<CellWrite>;

// The command a step was made by; the window names the step after it ("Undo Fill").
enum class EditKind : std::uint8_t {
    Typing, // one keystroke in a cell
    Paste,  // Edit, Paste
    Fill,   // Edit, Fill
};

// How a step joins the step before it.
enum class StepJoin : std::uint8_t {
    None,   // a step of its own
    Opens,  // the high digit typed into a byte: the step stays open for its low digit
    Closes, // the low digit of that byte, typed straight after: joins the open step if it can
};

class UndoJournal {
public:
    // At least this many steps are kept; older ones are dropped.
    static constexpr std::size_t MaxSteps = 1000;
    // And no more cell writes than this over all steps (the newest step is always kept).
    static constexpr std::size_t MaxWrites = std::size_t{1} << 21;

    // Records a step that changed page, whose revision was revisionBefore when the step began.
    // Writes that changed nothing are left out; an empty step is not recorded. Clears the redo
    // steps. A step that closes (join) is taken into the open step before it when that step is
    // the last one recorded, of the same kind, on the same byte, the page has not been written
    // since, and the saved point does not lie between them.
    void Record(const PageText& page, std::uint64_t revisionBefore, UndoStep step, EditKind kind,
                StepJoin join = StepJoin::None);

    // Takes back the last step; gives the byte of its first write, or none when there is
    // nothing to take back.
    std::optional<std::int32_t> Undo(PageText& page);
    // Does again the step last taken back.
    std::optional<std::int32_t> Redo(PageText& page);

    bool CanUndo(const PageText& page) const { return InStep(page) && !undo_.empty(); }
    bool CanRedo(const PageText& page) const { return InStep(page) && !redo_.empty(); }
    // The command of the step Undo or Redo would take; none when there is none.
    std::optional<EditKind> NextUndo(const PageText& page) const;
    std::optional<EditKind> NextRedo(const PageText& page) const;
    std::size_t UndoSteps() const { return undo_.size(); }

    // The page as it stands now matches a file or the chip.
    void MarkSaved(const PageText& page);
    // The page as it stands now matches neither a file nor the chip: it holds edits at stake
    // that no undo or redo takes back to a saved point.
    void MarkUnsaved(const PageText& page);
    // Whether the page holds edits made since it last matched a file or the chip.
    bool Modified() const { return !saved_ || *saved_ != Position(); }

    void Clear();

private:
    struct Step {
        EditKind Kind = EditKind::Typing;
        UndoStep Writes;
    };

    bool InStep(const PageText& page) const { return page.Revision() == seen_; }
    // Forgets every step when the page was written behind the journal's back.
    void Follow(const PageText& page);
    // Forgets every step, keeping whether the page is modified.
    void Restart();
    // Steps recorded since the history began, less those taken back.
    std::size_t Position() const { return dropped_ + undo_.size(); }
    // Whether step can be taken into the last step recorded.
    bool JoinsOpenStep(std::uint64_t revisionBefore, const UndoStep& step, EditKind kind) const;

    std::deque<Step> undo_;
    std::vector<Step> redo_;
    std::size_t writes_ = 0;              // cell writes held in undo_
    std::size_t dropped_ = 0;             // oldest steps dropped to keep within the limits
    std::optional<std::size_t> saved_{0}; // Position() at the saved point; none: unreachable
    std::uint64_t seen_ = 0;
    bool open_ = false; // the last step of undo_ was recorded open and nothing came after it
};

} // namespace kestrin
