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
    // Grows with every change of the text (not of the selection or the visibility).
    std::uint64_t Revision() const { return revision_; }
    std::int32_t Length() const { return static_cast<std::int32_t>(text_.size()); }
    void Reserve(std::size_t capacity) { text_.reserve(capacity); }

    void SetChangeHandler(ChangeHandler handler) { changed_ = std::move(handler); }

private:
    void TextChanged() {
        ++revision_;
        Changed();
    }
    void Changed() const {
        if (changed_) {
            changed_();
        }
    }

    std::string text_;
    std::int32_t selStart_ = 0;
    std::int32_t selLength_ = 0;
    bool visible_ = true;
    std::uint64_t revision_ = 0;
    ChangeHandler changed_;
};

} // namespace kestrin
