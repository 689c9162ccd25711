#include "dump/PageText.h"

#include <algorithm>

#include "dump/DumpPages.h"

namespace kestrin {

namespace {
constexpr std::string_view LineBreak = "\r\n";
}

void PageText::Clear() {
    text_.clear();
    marked_.clear();
    markCount_ = 0;
    selStart_ = 0;
    selLength_ = 0;
    Changed();
}

void PageText::LinesAdd(std::string_view line) {
    text_.append(line);
    text_.append(LineBreak);
    Changed();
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
    if (markCount_ > 0) {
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
    Changed();
}

void PageText::MarkByte(std::int32_t i) {
    if (i < 0) {
        return;
    }
    const auto k = static_cast<std::size_t>(i);
    if (k >= marked_.size()) {
        marked_.resize(k + 1, false);
    }
    if (!marked_[k]) {
        marked_[k] = true;
        ++markCount_;
        Changed();
    }
}

void PageText::ClearMarks() {
    if (markCount_ > 0) {
        marked_.clear();
        markCount_ = 0;
        Changed();
    }
}

void PageText::Unmark(std::int32_t i) {
    if (IsMarked(i)) {
        marked_[static_cast<std::size_t>(i)] = false;
        --markCount_;
    }
}

void PageText::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

} // namespace kestrin
