// One dump page as a document: its text, the undo history of the user's edits with the point
// where the page last matched its home, the home itself (the file it was last opened from or
// saved to, or the chip it was read from whole), and the page's last search and comparison.
//
// Whether the page is modified is read from the history, never kept beside it: undoing back to
// the saved point makes the page unmodified again. What moves the saved point: a file opened
// into the page or the page saved whole into a file (DocumentFiles.h), a complete read of the
// whole chip into it (which makes the page the chip's: it has no file then), a write of a page
// without a file into the whole chip that a verify confirmed, and a fresh blank page. A page
// with a file is kept only in that file: a write into the chip, verified or not, leaves its
// edits at stake. A read that brought chip bytes into the page without making it the chip's (a
// cancelled or failed read, a read of some bytes) puts edits at stake, and the page remembers
// which bytes came from the chip. A page the chip kept whose bytes an erase or a write of another
// page then changed in the chip is kept nowhere: its edits are at stake (MarkUnkept). Nothing that failed or was cancelled moves the saved point.
#pragma once

#include <cstdint>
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

// The chip a page was read from whole: its kind and the port of the bridge it sits behind.
struct ChipHome {
    std::string ChipName;
    std::string Port;
    friend bool operator==(const ChipHome&, const ChipHome&) = default;
};

// Bytes First to Last of the page, which a read brought from the chip without making the page
// the chip's.
struct ChipBytes {
    std::int32_t First = 0;
    std::int32_t Last = 0;
    friend bool operator==(const ChipBytes&, const ChipBytes&) = default;
};

struct PageDocument {
    PageText Text;
    UndoJournal Journal;
    std::string FileName;                // UTF-8 path of the file last opened or saved whole
    std::optional<ChipHome> ReadFrom;    // the chip the page was read from whole (no file then)
    std::optional<ChipBytes> FromChip;   // what a read brought without making the page the chip's
    std::optional<FindRequest> LastFind; // what Find next looks for
    std::optional<int> CompareWith;      // the page this one was last compared with

    // The page holds edits made since it last matched its home.
    bool Modified() const { return Journal.Modified(); }
    // Whether the chip can keep the page's edits: a write of the whole page that a verify
    // confirmed moves the saved point only of a page without a file.
    bool KeptByChip() const { return FileName.empty(); }
    // A blank page of the chip chosen that was never read, opened, pasted into or edited since.
    bool Untouched() const { return blankRevision_ && *blankRevision_ == Text.Revision(); }

    // The page as it stands now matches the chip.
    void MarkSaved() { Journal.MarkSaved(Text); }
    // A fresh blank image of a chip just chosen: no home, nothing at stake.
    void MarkBlank() {
        SetHome({}, std::nullopt);
        MarkSaved();
        blankRevision_ = Text.Revision();
    }
    // The page as it stands now is the file fileName.
    void MarkSavedAs(std::string fileName) {
        SetHome(std::move(fileName), std::nullopt);
        MarkSaved();
    }
    // The page as it stands now was read whole from the chip: it has no file any more.
    void MarkReadFrom(ChipHome chip) {
        SetHome({}, std::move(chip));
        MarkSaved();
    }
    // The chip that kept the page was changed: the page as it stands is kept nowhere.
    void MarkUnkept() { Journal.MarkUnsaved(Text); }
    // A read brought bytes from the chip into the page without making it the chip's: the page is
    // a mixture that neither its home nor the chip holds.
    void MarkChipBytes(ChipBytes bytes) {
        FromChip = bytes;
        Journal.MarkUnsaved(Text);
    }

private:
    void SetHome(std::string fileName, std::optional<ChipHome> chip) {
        FileName = std::move(fileName);
        ReadFrom = std::move(chip);
        FromChip.reset();
    }

    std::optional<std::uint64_t> blankRevision_; // the text's revision when it was made blank
};

} // namespace kestrin
