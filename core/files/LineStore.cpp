#include "files/LineStore.h"

#include "files/FileIo.h"

namespace kestrin {

void LineStore::SetText(std::string text) {
    text_ = std::move(text);
    Split();
}

FileStatus LineStore::LoadFromFile(const std::string& fileName) {
    Clear();
    FileStatus status = ReadWholeFile(fileName, text_);
    if (!status.Ok()) {
        Clear();
        return status;
    }
    Split();
    return status;
}

void LineStore::Clear() {
    lines_.clear();
    text_.clear();
    text_.shrink_to_fit();
}

void LineStore::Split() {
    lines_.clear();
    const std::string_view text(text_);
    std::size_t start = 0;
    for (std::size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        if (c != '\r' && c != '\n') {
            continue;
        }
        lines_.push_back(text.substr(start, p - start));
        if (c == '\r' && p + 1 < text.size() && text[p + 1] == '\n') {
            ++p;
        }
        start = p + 1;
    }
    if (start < text.size()) {
        lines_.push_back(text.substr(start));
    }
}

} // namespace kestrin
