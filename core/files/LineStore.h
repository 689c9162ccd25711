// The lines of a text file, held for the time of one Intel HEX import.
//
// The text is split at CR LF, a lone CR or a lone LF; a final empty line (the text ends with a
// line break, or is empty) is not counted. Lines are never wrapped.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileStatus.h"

namespace kestrin {

class LineStore {
public:
    LineStore() = default;
    // The lines point into the store's own text, so a store is neither copied nor moved.
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Replaces the lines by those of text.
    void SetText(std::string text);
    // Replaces the lines by those of the file; on failure the store is left empty.
    FileStatus LoadFromFile(const std::string& fileName);
    void Clear();

    std::size_t Count() const { return lines_.size(); }
    std::string_view Line(std::size_t n) const { return lines_.at(n); }
    std::span<const std::string_view> Lines() const { return lines_; }

private:
    void Split();

    std::string text_;
    std::vector<std::string_view> lines_;
};

} // namespace kestrin
