// One dump page as a document: its text, the undo history of the user's edits with the point
// where the page last matched a file or the chip, the file it was last opened from or saved to,
// and the page's last search and comparison.
//
// Whether the page is modified is read from the history, never kept beside it: undoing back to
// the saved point makes the page unmodified again. What moves the saved point: a file opened
// into the page or the page saved whole into a file (DocumentFiles.h), a complete chip read into
// it, a write of it into the chip that a verify confirmed, and a fresh blank page. Nothing that
// failed or was cancelled moves it.
#pragma once

#include <optional>
#include <string>

#include "dump/PageText.h"
#include "dump/UndoJournal.h"

namespace kestrin {

// A search of Edit, Find: its bytes and whether they are matched against the character cells.
struct FindRequest {
    std::string Bytes;
    bool InCells = false;
};

struct PageDocument {
    PageText Text;
    UndoJournal Journal;
    std::string FileName;                // UTF-8 path of the file last opened or saved whole
    std::optional<FindRequest> LastFind; // what Find next looks for
    std::optional<int> CompareWith;      // the page this one was last compared with

    // The page holds edits made since it last matched a file or the chip.
    bool Modified() const { return Journal.Modified(); }
    // The page as it stands now matches the chip (or is a fresh blank image).
    void MarkSaved() { Journal.MarkSaved(Text); }
    // The page as it stands now is the file fileName.
    void MarkSavedAs(std::string fileName) {
        FileName = std::move(fileName);
        MarkSaved();
    }
};

} // namespace kestrin
