/*
 * Fills a pattern in one pass from left to right, searching only the pattern, so a "{}" inside a
 * part is kept as text.
 */
#include "PatternFill.h"

namespace kestrin::texts {

namespace {
constexpr std::string_view Placeholder = "{}";
} // namespace

std::string FillParts(std::string_view pattern, std::span<const std::string> parts) {
    std::string text;
    std::size_t next = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = pattern.find(Placeholder, from);
        // Parts left over after the last "{}" are dropped.
        if (at == std::string_view::npos || next == parts.size()) {
            text += pattern.substr(from);
            return text;
        }
        text += pattern.substr(from, at - from);
        text += parts[next++];
        from = at + Placeholder.size();
    }
}

} // namespace kestrin::texts
