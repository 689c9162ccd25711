/*
 * Splits a text into lines on demand: one pass counts them, and each iterator step then looks for
 * the next break. Ranges, iterators and lines are all views into the text. LineStore owns that
 * text, so it builds its range anew after filling it.
 */
#include "files/LineStore.h"

#include <algorithm>

#include "files/FileIo.h"

namespace kestrin {

namespace {

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

// The position after the line break at p (CR LF counts as one break).
std::size_t AfterBreak(std::string_view text, std::size_t p) {
    return text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n' ? p + 2 : p + 1;
}

} // namespace

LineRange::Iterator::Iterator(std::string_view text, std::size_t start) : text_(text) {
    if (start >= text.size()) {
        return; // an empty text has no lines
    }
    start_ = start;
    const auto end =
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), IsBreak);
    const auto p = static_cast<std::size_t>(end - text.begin());
    line_ = text.substr(start, p - start);
    // At the text's end next_ equals its size, which makes the following step equal to end(); a
    // final break therefore yields no extra empty line.
    next_ = p == text.size() ? p : AfterBreak(text, p);
}

LineRange::Iterator& LineRange::Iterator::operator++() {
    *this = Iterator(text_, next_);
    return *this;
}

LineRange::LineRange(std::string_view text) : text_(text) {
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (IsBreak(text[p])) {
            ++count_;
            // One less, because the loop adds it back: with CR LF at 1 and 2, AfterBreak gives 3,
            // p becomes 2 and the scan resumes at 3.
            p = AfterBreak(text, p) - 1;
        }
    }
    if (!text.empty() && !IsBreak(text.back())) {
        ++count_;
    }
}

void LineStore::SetText(std::string text) {
    text_ = std::move(text);
    lines_ = LineRange(text_);
}

FileStatus LineStore::LoadFromFile(const std::string& fileName, bool regularOnly) {
    Clear();
    FileStatus status = ReadWholeFile(fileName, text_, regularOnly);
    if (!status.Ok()) {
        Clear();
        return status;
    }
    lines_ = LineRange(text_);
    return status;
}

void LineStore::Clear() {
    lines_ = LineRange();
    text_.clear();
    text_.shrink_to_fit();
}

} // namespace kestrin
