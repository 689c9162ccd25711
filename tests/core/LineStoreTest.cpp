/*
 * Checks how LineStore cuts text into lines, whether the text is set directly or loaded from a
 * file, and that a failed load reports its reason and leaves the store empty.
 */
#include "files/LineStore.h"

#include <gtest/gtest.h>

#include "PageImages.h"

namespace kestrin {
namespace {

// Lines() is called twice, so both calls must refer to the same sequence for the iterators to
// match.
std::vector<std::string> LinesOf(const LineStore& store) {
    return {store.Lines().begin(), store.Lines().end()};
}

TEST(LineStore, SplitsAtEveryKindOfLineBreak) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        Lines lines;
    };
    // A break at the end adds no empty line, but two breaks in a row do. CR LF is one break,
    // whereas LF CR is two, and CR CR LF is a lone CR followed by a pair. Trailing blanks and zero
    // bytes stay in the line.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"x  \t\r\n", {"x  \t"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    // One store serves all cases, so SetText must replace the earlier lines and not append.
    LineStore store;
    for (const Case& c : cases) {
        store.SetText(c.text);
        EXPECT_EQ(LinesOf(store), c.lines) << ::testing::PrintToString(c.text);
        EXPECT_EQ(store.Count(), c.lines.size());
    }
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
}

TEST(LineStore, LoadsFromFile) {
    kestrin::testing::TempFolder folder;
    const std::string name = folder.File("a.hex");
    kestrin::testing::WriteFileBytes(name, ":00000001FF\r\n:01\n");
    LineStore store;
    ASSERT_TRUE(store.LoadFromFile(name).Ok());
    EXPECT_EQ(LinesOf(store), (std::vector<std::string>{":00000001FF", ":01"}));
}

TEST(LineStore, ReportsWhyAFileCannotBeLoaded) {
    kestrin::testing::TempFolder folder;
    LineStore store;
    // Gives the first failing load something to discard.
    store.SetText("left over");

    const FileStatus missing = store.LoadFromFile(folder.File("none.hex"));
    EXPECT_EQ(missing.Result, FileResult::CannotOpen);
    EXPECT_EQ(missing.ErrorText, "No such file or directory");
    EXPECT_EQ(store.Count(), 0u);

    // A folder opens but cannot be read.
    const FileStatus folderRead = store.LoadFromFile(folder.Path().string());
    EXPECT_EQ(folderRead.Result, FileResult::ReadError);
    EXPECT_EQ(folderRead.ErrorText, "Is a directory");
    EXPECT_EQ(store.Count(), 0u);
}

} // namespace
} // namespace kestrin
