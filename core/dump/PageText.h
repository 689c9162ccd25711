// The text of one dump page: the only store of its image.
//
// A byte string in Windows-1251 with CR LF line breaks, a selection (start and length) and a
// visible flag: exactly the text-control operations the page logic relies on. A position counts
// characters, a line break counting two.
//
// Beside the text, what the user sees on top of it: the selected byte range (mouse drag,
// Shift+arrows, Select all) and the marked bytes (differences found by Verify or Compare pages).
// Marks describe the text as it was compared, so every change of the text clears them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// A range of bytes chosen by the user: from the byte where the selection began (Anchor) to the
// byte at the caret (Active), both included, in either order.
struct ByteSelection {
    std::int32_t Anchor = 0;
    std::int32_t Active = 0;
    std::int32_t First() const { return Anchor < Active ? Anchor : Active; }
    std::int32_t Last() const { return Anchor < Active ? Active : Anchor; }
    std::int32_t Count() const { return Last() - First() + 1; }
    bool operator==(const ByteSelection&) const = default;
};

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

    // Counts the changes of the text (not of the selection): a store that remembers the count
    // sees whether anyone else wrote the page since.
    std::uint64_t Revision() const { return revision_; }

    // The user's byte selection; none after Clear.
    const std::optional<ByteSelection>& SelectedBytes() const { return selectedBytes_; }
    void SelectBytes(ByteSelection selection);
    void ClearByteSelection();

    // Marked bytes: shown with a coloured background on the pair and the character cell. Any
    // change of the text clears them.
    void MarkBytes(const std::vector<std::int32_t>& indexes);
    void ClearMarks();
    bool IsMarked(std::int32_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < marks_.size() &&
               marks_[static_cast<std::size_t>(i)] != 0;
    }
    std::int32_t MarkedCount() const { return markedCount_; }

private:
    void Changed() const {
        if (changed_) {
            changed_();
        }
    }
    // Called by every change of the text: counts it, clears the marks and tells the handler.
    void TextChanged();

    std::string text_;
    std::int32_t selStart_ = 0;
    std::int32_t selLength_ = 0;
    bool visible_ = true;
    ChangeHandler changed_;
    std::uint64_t revision_ = 0;
    std::optional<ByteSelection> selectedBytes_;
    std::vector<std::uint8_t> marks_; // one flag per byte; empty when nothing is marked
    std::int32_t markedCount_ = 0;
};

} // namespace kestrin
