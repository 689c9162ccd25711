#include "dump/PageText.h"

#include <algorithm>

#include "dump/DumpPages.h"

namespace kestrin {

namespace {
constexpr std::string_view LineBreak = "\r\n";
}

void PageText::TextChanged() {
    ++revision_;
    Changed();
}

void PageText::Clear() {
    text_.clear();
    marks_.clear();
    markedCount_ = 0;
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
    if (markedCount_ > 0) {
        const std::int32_t replaced = std::max<std::int32_t>(
            selLength_, static_cast<std::int32_t>(std::min(s.size(), text_.size() - start)));
        for (std::int32_t p = selStart_; p < selStart_ + replaced; ++p) {
            if (const std::optional<std::int32_t> i = ByteOfPosition(p)) {
                Unmark(*i);
            }
        }
    }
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
    for (const std::int32_t i : indexes) {
        MarkByte(i);
    }
    Changed();
}

void PageText::MarkByte(std::int32_t i) {
    if (i < 0 || IsMarked(i)) {
        return;
    }
    const auto k = static_cast<std::size_t>(i);
    if (k >= marks_.size()) {
        marks_.resize(k + 1, 0);
    }
    marks_[k] = 1;
    ++markedCount_;
    Changed();
}

void PageText::ClearMarks() {
    if (markedCount_ > 0) {
        marks_.clear();
        markedCount_ = 0;
        Changed();
    }
}

void PageText::Unmark(std::int32_t i) {
    if (IsMarked(i)) {
        marks_[static_cast<std::size_t>(i)] = 0;
        --markedCount_;
    }
}

void PageText::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

} // namespace kestrin
