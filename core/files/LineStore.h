// The lines of a text file, held for the time of one Intel HEX import.
//
// The text is split at CR LF, a lone CR or a lone LF; a final empty line (the text ends with a
// line break, or is empty) is not counted. Lines are never wrapped. The lines are found one
// after another as they are walked, so holding a file costs its text and nothing per line.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "files/FileStatus.h"

namespace kestrin {

// The lines of a text, walked from the first to the last; the text must outlive the range.
class LineRange {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(std::string_view text, std::size_t start);

        std::string_view operator*() const { return line_; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return start_ == other.start_; }

    private:
        std::string_view text_;
        std::size_t start_ = std::string_view::npos; // npos: past the last line
        std::size_t next_ = 0;
        std::string_view line_;
    };

    LineRange() = default;
    explicit LineRange(std::string_view text);

    Iterator begin() const { return Iterator(text_, 0); }
    Iterator end() const { return Iterator(); }
    std::size_t Count() const { return count_; }

private:
    std::string_view text_;
    std::size_t count_ = 0;
};

class LineStore {
public:
    LineStore() = default;
    // The lines point into the store's own text, so a store is neither copied nor moved.
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Replaces the lines by those of text.
    void SetText(std::string text);
    // Replaces the lines by those of the file (with regularOnly, of a regular file only); on
    // failure the store is left empty.
    FileStatus LoadFromFile(const std::string& fileName, bool regularOnly = false);
    void Clear();

    std::size_t Count() const { return lines_.Count(); }
    const LineRange& Lines() const { return lines_; }

private:
    std::string text_;
    LineRange lines_;
};

} // namespace kestrin
