/*
 * Keeps a page's text and the state laid over it: caret selection, byte selection and marks. Text
 * edits end in TextChanged, which counts a revision and drops the marks, while the other setters
 * go straight to Changed. Both call the handler last, so it sees finished state.
 */
#include "dump/PageText.h"

#include <algorithm>

namespace kestrin {

namespace {
constexpr std::string_view LineBreak = "\r\n";
}

void PageText::TextChanged() {
    ++revision_;
    if (markedCount_ != 0) {
        marks_.clear();
        markedCount_ = 0;
    }
    Changed();
}

void PageText::Clear() {
    text_.clear();
    selStart_ = 0;
    selLength_ = 0;
    selectedBytes_.reset();
    TextChanged();
}

void PageText::LinesAdd(std::string_view line) {
    text_.append(line);
    text_.append(LineBreak);
    TextChanged();
}

// Setting the start drops the length, which keeps start plus length within the text; a caller that
// wants a range sets the length afterwards.
void PageText::SetSelStart(std::int32_t p) {
    selStart_ = std::clamp(p, 0, Length());
    selLength_ = 0;
    Changed();
}

void PageText::SetSelLength(std::int32_t n) {
    selLength_ = std::clamp(n, 0, Length() - selStart_);
    Changed();
}

std::string_view PageText::SelText() const {
    return std::string_view(text_).substr(static_cast<std::size_t>(selStart_),
                                          static_cast<std::size_t>(selLength_));
}

void PageText::SetSelText(std::string_view s) {
    const auto start = static_cast<std::size_t>(selStart_);
    const auto length = static_cast<std::size_t>(selLength_);
    // Equal lengths overwrite in place, so nothing after the selection shifts. With start 10,
    // length 2 and "FF", the caret ends at 12.
    if (s.size() == length) {
        std::copy(s.begin(), s.end(), text_.begin() + static_cast<std::ptrdiff_t>(start));
    } else {
        text_.replace(start, length, s);
    }
    selStart_ += static_cast<std::int32_t>(s.size());
    selLength_ = 0;
    TextChanged();
}

void PageText::SelectBytes(ByteSelection selection) {
    selectedBytes_ = selection;
    Changed();
}

void PageText::ClearByteSelection() {
    if (selectedBytes_) {
        selectedBytes_.reset();
        Changed();
    }
}

void PageText::MarkBytes(const std::vector<std::int32_t>& indexes) {
    marks_.clear();
    markedCount_ = 0;
    // Negative indexes are skipped and duplicates count once: {3, 3, -1} gives four flags and a
    // count of 1.
    for (const std::int32_t i : indexes) {
        if (i < 0) {
            continue;
        }
        if (static_cast<std::size_t>(i) >= marks_.size()) {
            marks_.resize(static_cast<std::size_t>(i) + 1, 0);
        }
        if (marks_[static_cast<std::size_t>(i)] == 0) {
            marks_[static_cast<std::size_t>(i)] = 1;
            ++markedCount_;
        }
    }
    Changed();
}

void PageText::ClearMarks() {
    marks_.clear();
    markedCount_ = 0;
    Changed();
}

void PageText::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

} // namespace kestrin
