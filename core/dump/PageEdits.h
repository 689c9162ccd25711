// Which pages hold keyboard edits made since they were last read from the chip, opened from a
// file, saved or written to the chip: the user's own work, which is not dropped unasked.
#pragma once

#include <bitset>

#include "dump/DumpPages.h"

namespace kestrin {

class PageEdits {
public:
    void MarkEdited(int page) { edited_.set(static_cast<std::size_t>(page)); }
    void MarkClean(int page) { edited_.reset(static_cast<std::size_t>(page)); }
    void MarkAllClean() { edited_.reset(); }

    bool Edited(int page) const { return edited_.test(static_cast<std::size_t>(page)); }
    bool AnyEdited() const { return edited_.any(); }

private:
    std::bitset<PageCount> edited_;
};

} // namespace kestrin
