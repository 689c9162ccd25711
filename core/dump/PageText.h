// The text of one dump page: the only store of its image.
//
// A byte string in Windows-1251 with CR LF line breaks, a selection (start and length) and a
// visible flag: exactly the text-control operations the page logic relies on. A position counts
// characters, a line break counting two.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class PageText {
public:
    // Called after the text, the selection or the visibility changed.
    using ChangeHandler = std::function<void()>;

    void Clear();
    // Appends the line followed by a line break.
    void LinesAdd(std::string_view line);

    // Collapses the selection to a caret at p (clamped to the text).
    void SetSelStart(std::int32_t p);
    std::int32_t SelStart() const { return selStart_; }
    // The selection becomes the n positions from its start (clamped to the text).
    void SetSelLength(std::int32_t n);
    std::int32_t SelLength() const { return selLength_; }
    std::string_view SelText() const;
    // Replaces the selection by s; the caret ends just after s.
    void SetSelText(std::string_view s);

    void SetVisible(bool visible);
    bool Visible() const { return visible_; }

    const std::string& Text() const { return text_; }
    std::int32_t Length() const { return static_cast<std::int32_t>(text_.size()); }
    void Reserve(std::size_t capacity) { text_.reserve(capacity); }

    void SetChangeHandler(ChangeHandler handler) { changed_ = std::move(handler); }

    // Marked bytes: byte indexes whose hex pair and character cell are shown highlighted, such
    // as the differences a verify found. Replacing either cell of a byte clears its mark, and
    // Clear clears them all.
    void MarkByte(std::int32_t i);
    void ClearMarks();
    bool IsMarked(std::int32_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < marked_.size() &&
               marked_[static_cast<std::size_t>(i)];
    }
    std::int32_t MarkCount() const { return markCount_; }

private:
    void Unmark(std::int32_t i);
    void Changed() const {
        if (changed_) {
            changed_();
        }
    }

    std::string text_;
    std::int32_t selStart_ = 0;
    std::int32_t selLength_ = 0;
    bool visible_ = true;
    ChangeHandler changed_;
    std::vector<bool> marked_;
    std::int32_t markCount_ = 0;
};

} // namespace kestrin
