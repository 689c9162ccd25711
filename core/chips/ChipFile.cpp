#include "chips/ChipFile.h"

#include <ini.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "files/FileIo.h"

namespace kestrin {

namespace {

constexpr std::size_t MaxNameLength = 24;
constexpr std::int32_t SmallestSize = 128;
constexpr std::int32_t LargestSize = 262144;
constexpr int LargestPage = 256;
constexpr int LongestWriteCycle = 1000; // ms
// What a word address can select inside one block: 2^8 bytes with one address byte, 2^16 with two.
constexpr std::int32_t OneByteReach = 256;
constexpr std::int32_t TwoByteReach = 65536;
// Bits 2 and 3. Bit 1 of an SDA device address is fixed at 1 and cannot carry a block number.
constexpr std::uint8_t SdaBlockBits = 0x0C;
constexpr std::string_view Blank = " \t\r\n";

// One name and value as inih delivered them, with the line number kept for the fault messages.
struct Key {
    std::string Name;
    std::string Value;
    int Line = 0;
};

struct Entry {
    std::string Name;
    int Line = 0;
    std::vector<Key> Keys;
    std::optional<ChipFileProblem> Problem; // what is wrong with it on its earliest line
};

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(Blank);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(Blank) - first + 1);
}

// The text of a file cut into lines for inih, one line per call, and what the lines hold: the
// reader sees each line before inih parses it and knows whether inih made anything of the one
// before.
class LineReader {
public:
    // The text is only viewed and must outlive the reader; the file name is owned, as it goes into
    // each problem.
    LineReader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

    // inih takes plain function pointers, so the object travels as the stream here and as the user
    // pointer in Take. AddText passes the same reader for both.
    static char* Read(char* str, int num, void* stream) {
        return static_cast<LineReader*>(stream)->Next(str, num);
    }
    // The section name is not needed: Next has already opened the entry when it handed out the
    // header line. Returning 1 tells inih that the pair was accepted.
    static int Take(void* user, const char* /*section*/, const char* name, const char* value) {
        static_cast<LineReader*>(user)->Pair(name, value);
        return 1;
    }

    std::vector<Entry> Entries;
    std::vector<ChipFileProblem> Stray; // faults outside any entry

private:
    char* Next(char* str, int num) {
        // Judges the line before this one, whose parsing is over by now. It must run before the
        // end test and before line_, taken_ and tooLong_ are overwritten, or the last line of the
        // text would go unjudged.
        Finish();
        if (pos_ >= text_.size()) {
            return nullptr;
        }
        std::size_t end = text_.find('\n', pos_);
        // The line keeps its newline; a last line without one runs to the end of the text.
        end = end == std::string_view::npos ? text_.size() : end + 1;
        line_ = text_.substr(pos_, end - pos_);
        // Moves past the whole line even when only part of it fits the buffer, so the rest never
        // comes back as a line of its own.
        pos_ = end;
        ++lineNo_;
        taken_ = false;
        const std::string_view trimmed = Trim(line_);
        if (trimmed.starts_with('[')) {
            // A header without its bracket still opens an entry: the one refused for it.
            const std::size_t close = trimmed.find(']');
            Entries.push_back(
                {std::string(close == std::string_view::npos ? std::string_view()
                                                             : Trim(trimmed.substr(1, close - 1))),
                 lineNo_,
                 {},
                 std::nullopt});
            if (close == std::string_view::npos) {
                Entries.back().Problem = {file_, lineNo_, ChipFileFault::NotALine, {}};
            }
        }
        // A line longer than inih's buffer is cut; what is left of it is refused as a line.
        const std::size_t room = static_cast<std::size_t>(num) - 1;
        const std::size_t n = std::min(line_.size(), room);
        std::copy_n(line_.data(), n, str);
        str[n] = '\0';
        tooLong_ = line_.size() > room;
        return str;
    }

    // Whether inih made anything of the line just parsed.
    void Finish() {
        // No line has been handed out yet on the first call.
        if (lineNo_ == 0) {
            return;
        }
        const std::string_view trimmed = Trim(line_);
        const bool plain = trimmed.empty() || trimmed.starts_with(';') || trimmed.starts_with('#');
        const bool header = trimmed.starts_with('[') && trimmed.find(']') != std::string_view::npos;
        // A line is in order when it is blank, a comment, a closed header or one that inih
        // reported as a pair. A line that was cut is refused even if its first part made a pair.
        if (tooLong_ || (!plain && !header && !taken_)) {
            Refuse({file_, lineNo_, ChipFileFault::NotALine, {}});
        }
    }

    void Pair(const char* name, const char* value) {
        taken_ = true;
        // A pair before the first header has no entry to belong to.
        if (Entries.empty()) {
            Stray.push_back({file_, lineNo_, ChipFileFault::OutsideAnEntry, {}});
            return;
        }
        Entries.back().Keys.push_back({name, value, lineNo_});
    }

    void Refuse(ChipFileProblem problem) {
        if (Entries.empty()) {
            Stray.push_back(std::move(problem));
        } else if (!Entries.back().Problem) {
            Entries.back().Problem = std::move(problem);
        }
    }

    std::string_view text_;
    std::string file_;
    std::size_t pos_ = 0;
    std::string_view line_;
    int lineNo_ = 0;
    bool taken_ = false;
    bool tooLong_ = false;
};

std::optional<int> Number(std::string_view text) {
    int n = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a decimal number that fits an int: "64k", "0x40" and "+64" give
    // nothing, as does a value that overflows.
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

// "none", or bit numbers 1 to 3 separated by blanks or commas.
std::optional<std::uint8_t> BlockBitsOf(std::string_view text) {
    if (text == "none" || text.empty()) {
        return 0;
    }
    std::uint8_t bits = 0;
    for (const char c : text) {
        if (c >= '1' && c <= '3') {
            // The digit is the bit's number, so "1 2" gives 0x02 | 0x04 = 0x06. Separators are
            // skipped, not required: "12" means the same. A bit named twice is refused.
            const auto bit = static_cast<std::uint8_t>(1u << (c - '0'));
            if ((bits & bit) != 0) {
                return std::nullopt;
            }
            bits |= bit;
        } else if (c != ' ' && c != ',' && c != '\t') {
            return std::nullopt;
        }
    }
    return bits;
}

bool PrintableName(std::string_view name) {
    // The limit counts bytes. Blanks, control characters and bytes from 0x7F up are refused,
    // whether char is signed or not.
    return !name.empty() && name.size() <= MaxNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

} // namespace

// Exact matches are tried before those that ignore case, and built-in chips before user chips at
// both stages. AddText uses the same search to see whether a name is taken, so an entry called
// "at24c02" is refused. Case is folded for ASCII letters only, whatever the locale.
const CatalogueLine* UserChips::Find(std::string_view name) const {
    if (const CatalogueLine* line = FindChip(name)) {
        return line;
    }
    const auto exact = std::find_if(lines_.begin(), lines_.end(), [&](const CatalogueLine& l) {
        return l.Chip.ChipName == name;
    });
    if (exact != lines_.end()) {
        return &*exact;
    }
    const auto same = [&](std::string_view a) {
        return std::ranges::equal(a, name, [](char x, char y) {
            const auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
            return up(x) == up(y);
        });
    };
    for (const CatalogueLine* line : CatalogueChips()) {
        if (same(line->Chip.ChipName)) {
            return line;
        }
    }
    for (const CatalogueLine& line : lines_) {
        if (same(line.Chip.ChipName)) {
            return &line;
        }
    }
    return nullptr;
}

void UserChips::AddText(std::string_view text, const std::string& fileName) {
    LineReader reader(text, fileName);
    ini_parse_stream(&LineReader::Read, &reader, &LineReader::Take, &reader);
    const std::size_t firstOfThisFile = problems_.size();
    problems_.insert(problems_.end(), reader.Stray.begin(), reader.Stray.end());

    for (Entry& entry : reader.Entries) {
        // The fault on the earliest line is told: the one a person reading down the entry
        // meets first, whatever order the checks run in. A fault of the entry as a whole (a
        // key missing, blocks that do not fit) may follow from a line's fault and gives way to
        // it.
        bool wholeEntry = false;
        const auto refuse = [&](int line, ChipFileFault fault, std::string detail = {}) {
            if (!entry.Problem || wholeEntry || line < entry.Problem->Line) {
                entry.Problem = ChipFileProblem{fileName, line, fault, std::move(detail)};
                wholeEntry = false;
            }
        };
        const auto refuseEntry = [&](ChipFileFault fault, std::string detail = {}) {
            if (!entry.Problem) {
                entry.Problem = ChipFileProblem{fileName, entry.Line, fault, std::move(detail)};
                wholeEntry = true;
            }
        };
        if (!PrintableName(entry.Name)) {
            refuse(entry.Line, ChipFileFault::BadName, entry.Name);
        } else if (Find(entry.Name) != nullptr) {
            refuse(entry.Line, ChipFileFault::NameTaken, entry.Name);
        }
        const auto key = [&](std::string_view name) -> const Key* {
            const auto it = std::find_if(entry.Keys.begin(), entry.Keys.end(),
                                         [&](const Key& k) { return k.Name == name; });
            return it == entry.Keys.end() ? nullptr : &*it;
        };
        for (std::size_t k = 0; k < entry.Keys.size(); ++k) {
            const Key& one = entry.Keys[k];
            static constexpr std::string_view Known[] = {
                "like", "size", "page", "block-bits", "write-cycle", "address-bytes"};
            if (std::find(std::begin(Known), std::end(Known), one.Name) == std::end(Known)) {
                refuse(one.Line, ChipFileFault::UnknownKey, one.Name);
            } else if (key(one.Name) != &one) {
                refuse(one.Line, ChipFileFault::KeyTwice, one.Name);
            }
        }

        CatalogueLine line;
        ChipParams& c = line.Chip;
        if (const Key* like = key("like")) {
            const CatalogueLine* base = Find(Trim(like->Value));
            if (base == nullptr) {
                refuse(like->Line, ChipFileFault::UnknownLike, like->Value);
            } else {
                line = *base;
            }
        } else {
            for (const char* needed : {"size", "address-bytes"}) {
                if (key(needed) == nullptr) {
                    refuseEntry(ChipFileFault::MissingKey, needed);
                }
            }
            c.PageSize = 1;
            c.PageWriteAllowed = 0;
            c.BlockBits = 0;
        }
        if (const Key* k = key("address-bytes")) {
            const std::optional<int> n = Number(k->Value);
            const bool sameAsBase = key("like") == nullptr || (n && *n == AddrBytes(c));
            if (!n || (*n != 1 && *n != 2) || !sameAsBase) {
                refuse(k->Line, ChipFileFault::BadAddressBytes, k->Value);
            } else if (key("like") == nullptr) {
                c.Group = *n == 2 ? KindGroup::TwoByte : KindGroup::OneByte24C;
            }
        }
        if (const Key* k = key("size")) {
            const std::optional<int> n = Number(k->Value);
            if (!n || *n < SmallestSize || *n > LargestSize || !std::has_single_bit(unsigned(*n))) {
                refuse(k->Line, ChipFileFault::BadSize, k->Value);
            } else {
                c.ChipSize = *n;
            }
        }
        if (const Key* k = key("block-bits")) {
            const std::optional<std::uint8_t> bits = BlockBitsOf(Trim(k->Value));
            const std::uint8_t allowed = c.Group == KindGroup::X24C01 ? 0
                                         : c.Group == KindGroup::Sda  ? SdaBlockBits
                                                                      : DeviceAddressBits;
            if (!bits || (*bits & ~allowed) != 0) {
                refuse(k->Line, ChipFileFault::BadBlockBits, k->Value);
            } else {
                c.BlockBits = *bits;
            }
        }
        // The X24C01's word address has seven bits.
        const std::int32_t reach = AddrBytes(c) == 2              ? TwoByteReach
                                   : c.Group == KindGroup::X24C01 ? SmallestSize
                                                                  : OneByteReach;
        if (c.ChipSize > 0 && BlockLength(c) > reach) {
            refuseEntry(ChipFileFault::BlocksDoNotFit);
        }
        // A page taken over from like must fit the blocks of the size given.
        if (key("page") == nullptr && c.ChipSize > 0 && c.PageSize > BlockLength(c)) {
            refuseEntry(ChipFileFault::BadPage, std::to_string(c.PageSize));
        }
        if (const Key* k = key("page")) {
            const std::optional<int> n = Number(k->Value);
            const bool none = n && (*n == 0 || *n == 1);
            if (!n || *n < 0 || *n > LargestPage || !(none || std::has_single_bit(unsigned(*n))) ||
                (c.ChipSize > 0 && *n > BlockLength(c)) || (c.Group == KindGroup::Sda && !none)) {
                refuse(k->Line, ChipFileFault::BadPage, k->Value);
            } else {
                c.PageSize = static_cast<std::uint16_t>(none ? 1 : *n);
                c.PageWriteAllowed = none ? 0 : 1;
            }
        }
        if (const Key* k = key("write-cycle")) {
            const std::optional<int> n = Number(k->Value);
            if (!n || *n < 1 || *n > LongestWriteCycle) {
                refuse(k->Line, ChipFileFault::BadWriteCycle, k->Value);
            } else {
                c.PageCycle = c.ByteCycle = std::chrono::milliseconds(*n);
            }
        }
        if (entry.Problem) {
            problems_.push_back(*entry.Problem);
            continue;
        }
        c.ChipName = names_.emplace_back(entry.Name);
        c.ChipKind = UserKindBase + static_cast<std::int32_t>(lines_.size());
        c.BusPins = 0;
        line.Kind = LineKind::Chip;
        lines_.push_back(line);
    }
    // This file's problems in the order of their lines; earlier files' stay before them.
    std::stable_sort(
        problems_.begin() + static_cast<std::ptrdiff_t>(firstOfThisFile), problems_.end(),
        [](const ChipFileProblem& a, const ChipFileProblem& b) { return a.Line < b.Line; });
}

void UserChips::AddFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) {
        return;
    }
    std::string text;
    if (const FileStatus read = ReadWholeFile(path, text, true); !read.Ok()) {
        const bool regular = read.Result != FileResult::NotRegular;
        problems_.push_back({path, 0,
                             regular ? ChipFileFault::CannotRead : ChipFileFault::NotRegular,
                             read.ErrorText, read.Type});
        return;
    }
    AddText(text, path);
}

std::vector<std::string> ChipFilePaths(const std::string& programDir) {
    std::vector<std::string> paths;
    if (!programDir.empty()) {
        paths.push_back(programDir + "/../share/kestrin/" + std::string(ChipFileName));
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset, and HOME is used only when XDG_CONFIG_HOME gives nothing.
    if (config != nullptr && *config != '\0') {
        paths.push_back(std::string(config) + "/Kestrin/" + std::string(ChipFileName));
    } else if (home != nullptr && *home != '\0') {
        paths.push_back(std::string(home) + "/.config/Kestrin/" + std::string(ChipFileName));
    }
    return paths;
}

UserChips LoadUserChips(const std::string& programDir) {
    UserChips chips;
    // The program's own file comes first, so a user's entry with the same name is the one refused.
    for (const std::string& path : ChipFilePaths(programDir)) {
        chips.AddFile(path);
    }
    return chips;
}

} // namespace kestrin
