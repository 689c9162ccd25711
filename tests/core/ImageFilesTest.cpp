// The image files by name on special files and under limits: FIFOs with and without the other
// end, symbolic links, files far too large, a file-size limit and a signal during a save.
#include "files/ImageFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PageImages.h"
#include "TestFiles.h"
#include "files/FileIo.h"
#include "files/ImageExport.h"
#include "files/IntelHex.h"

namespace kestrin {
namespace {

using namespace kestrin::testing;

// Pauses of the slow ends of a pipe: long enough that the other end finds it empty (or full).
constexpr std::chrono::milliseconds Pause{20};
// The writer below sends its contents in at most this many writes.
constexpr std::size_t Pieces = 4;

// The window's Intel HEX text of bytes on a chip of their size.
std::string HexTextOf(const std::string& bytes) {
    // The chip is exactly as large as the bytes, so the text has records for them and no FF
    // padding behind.
    const auto size = static_cast<std::int32_t>(bytes.size());
    DumpPages pages = BlankPages(size);
    for (std::int32_t i = 0; i < size; ++i) {
        WritePageByte(pages.ActivePage(), i, static_cast<std::uint8_t>(bytes[i]));
    }
    return HexImageText(pages.ActivePage(), size, {});
}

TEST(ImageFiles, FifoInputIsReadWholeFromASlowWriter) {
    struct Case {
        const char* name;
        std::size_t fileSize;
    };
    // For a chip of 256 bytes the binary inputs are shorter, equal and longer. The Intel HEX input
    // holds the full chip.
    const Case cases[] = {{"in.bin", 100}, {"in.bin", 256}, {"in.bin", 300}, {"in.hex", 256}};
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string bytes = RandomBytes(c.fileSize, 3);
        const bool hex = std::string_view(c.name).ends_with(".hex");
        const std::string contents = hex ? HexTextOf(bytes) : bytes;
        const std::string fifo = MakeFifo(folder, c.name);
        // A writer that is there before the file is opened, and writes in pieces with pauses.
        const int writer = ::open(fifo.c_str(), O_RDWR);
        // Opening a FIFO for reading and writing does not wait for the other end on Linux. With
        // this writer present, an empty pipe means "wait" to the reader and not "end of file".
        ASSERT_GE(writer, 0);
        std::thread slow([&] {
            // Adding one keeps the piece above zero and the number of pieces within the limit: 100
            // bytes go as 26, 26, 26 and 22.
            const std::size_t piece = contents.size() / Pieces + 1;
            for (std::size_t at = 0; at < contents.size(); at += piece) {
                std::this_thread::sleep_for(Pause);
                // The last piece is cut to what is left, as a full one would read past the end of
                // the contents.
                const std::size_t n = std::min(piece, contents.size() - at);
                EXPECT_EQ(::write(writer, contents.data() + at, n), static_cast<ssize_t>(n));
            }
            ::close(writer);
        });
        DumpPages pages = BlankPages(256);
        const ImageFileStatus opened = OpenImageFile(pages.ActivePage(), 256, fifo, {});
        // The thread is joined before the first ASSERT that follows, since leaving the test with a
        // running std::thread would end the program. The thread closes the writing end, which
        // gives the reader its end of file.
        slow.join();
        ASSERT_TRUE(opened.Ok()) << c.name << c.fileSize << ": " << opened.Reason;
        // FileSize is filled in for a binary file only; an Intel HEX file leaves it at 0.
        EXPECT_EQ(opened.FileSize, hex ? 0u : c.fileSize) << c.name << c.fileSize;
        // Padding with FF and cutting at 256 covers all lengths: 100 bytes are followed by 156 of
        // FF, and of 300 bytes the last 44 are dropped.
        const std::string expected = (bytes + std::string(256, '\xFF')).substr(0, 256);
        EXPECT_EQ(PageImage(pages.Page(0), 256), AsBytes(expected)) << c.name << c.fileSize;
        // The next case may use the same name, and MakeFifo needs it free.
        std::filesystem::remove(fifo);
    }
}

TEST(ImageFiles, FifoWithoutAWriterReadsAsEmptyAtOnce) {
    TempFolder folder;
    DumpPages pages = BlankPages(128);
    const std::string blank = pages.Page(0).Text();
    const ImageFileStatus bin =
        OpenImageFile(pages.ActivePage(), 128, MakeFifo(folder, "none.bin"), {});
    // An empty binary input counts as a file of no bytes, so it opens and the page stays blank.
    EXPECT_TRUE(bin.Ok());
    EXPECT_EQ(bin.FileSize, 0u);
    const ImageFileStatus hex =
        OpenImageFile(pages.ActivePage(), 128, MakeFifo(folder, "none.hex"), {});
    // Empty Intel HEX input fails, because an end record is required.
    EXPECT_EQ(hex.Failure, ImageFailure::NoEndRecord);
    EXPECT_EQ(pages.Page(0).Text(), blank);
}

TEST(ImageFiles, FifoOutputIsWrittenDirectlyAndFully) {
    TempFolder folder;
    DumpPages pages = BlankPages(65536);
    // Every seventh byte gets a value, so the text varies along its length and lost or swapped
    // pieces would show.
    for (std::int32_t i = 0; i < 65536; i += 7) {
        WritePageByte(pages.ActivePage(), i, static_cast<std::uint8_t>(i));
    }
    const std::string expected = HexImageText(pages.ActivePage(), 65536, {});
    // The text has 45 * 4096 + 11 = 184331 characters, above 131072. A Linux pipe holds 65536 by
    // default, so the writer must wait for the reader.
    ASSERT_GT(expected.size(), std::size_t{1} << 17); // more than a pipe holds
    const std::string fifo = MakeFifo(folder, "out.hex");

    // A slow reader, there before the save (it holds both ends, so it reads what it expects
    // and no end of file): the writer finds the pipe full again and again.
    const int fd = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::string received;
    std::thread reader([&] {
        char buffer[16384];
        pollfd ready{fd, POLLIN, 0};
        constexpr int GiveUpMs = 10000; // only against a hang when the save wrote too little
        // The loop ends by the expected length, as this descriptor also holds the writing end and
        // no end of file will come. A timeout of poll returns 0 and ends it too.
        while (received.size() < expected.size() && ::poll(&ready, 1, GiveUpMs) == 1) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(n));
            // Only the first 64 KiB are read slowly, which is enough to find the pipe full several
            // times without making the test long.
            if (received.size() < 4 * sizeof buffer) {
                std::this_thread::sleep_for(Pause);
            }
        }
    });
    const ImageFileStatus saved =
        SaveImageFile(pages.ActivePage(), 65536, fifo, FileKind::IntelHex, {});
    // The reader must be done before its descriptor is closed and before the received text is
    // looked at.
    reader.join();
    ::close(fd);
    EXPECT_TRUE(saved.Ok()) << saved.Reason;
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    // No second entry: the FIFO is written itself and not through a temporary file beside it.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.hex"});

    // Nobody reading: refused at once, the FIFO stays.
    const ImageFileStatus unread =
        SaveImageFile(pages.ActivePage(), 65536, fifo, FileKind::Binary, {});
    EXPECT_EQ(unread.Failure, ImageFailure::CannotCreate);
    // This is the system's text for opening a FIFO for writing without waiting while nobody reads.
    // An open that waits would hang here instead.
    EXPECT_EQ(unread.Reason, "No such device or address");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ImageFiles, SymbolicLinksAreWrittenThrough) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, target
        const char* saved;                                      // the name saved to
        const char* target;                                     // the file that receives it
    };
    // An @ at the start of a target stands for the temporary folder, whose path is not known when
    // the table is built.
    const Case cases[] = {
        {"dangling", {{"link.bin", "real.bin"}}, "link.bin", "real.bin"},
        {"chain", {{"a.bin", "b.bin"}, {"b.bin", "real.bin"}}, "a.bin", "real.bin"},
        {"into a folder", {{"link.bin", "sub/real.bin"}}, "link.bin", "sub/real.bin"},
        {"absolute dangling", {{"link.bin", "@/sub/abs.bin"}}, "link.bin", "sub/abs.bin"},
    };
    DumpPages pages = BlankPages(128);
    // One byte differs from FF, so the file must hold this page and not just any blank image.
    WritePageByte(pages.ActivePage(), 0, 0x42);
    for (const Case& c : cases) {
        // Each case gets a new folder, so links and files of an earlier one cannot help it.
        TempFolder folder;
        std::filesystem::create_directory(folder.Path() / "sub");
        for (const auto& [name, target] : c.links) {
            // Dropping the @ keeps the slash: "@/sub/abs.bin" becomes the folder's path followed
            // by "/sub/abs.bin".
            const std::string to =
                target.starts_with('@') ? folder.Path().string() + target.substr(1) : target;
            std::filesystem::create_symlink(to, folder.Path() / name);
        }
        const ImageFileStatus saved =
            SaveImageFile(pages.ActivePage(), 128, folder.File(c.saved), std::nullopt, {});
        ASSERT_TRUE(saved.Ok()) << c.what << ": " << saved.Reason;
        for (const auto& link : c.links) {
            // Each link of a chain must still be a link; a save that replaced the first one would
            // cut off the real file.
            EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / link.first)) << c.what;
        }
        EXPECT_EQ(AsBytes(ReadFileBytes(folder.File(c.target))), PageImage(pages.Page(0), 128))
            << c.what;
    }

    TempFolder folder;
    // A link to itself never reaches a file. The save must give up with the system's error rather
    // than follow it forever.
    std::filesystem::create_symlink("loop.bin", folder.Path() / "loop.bin");
    const ImageFileStatus loop =
        SaveImageFile(pages.ActivePage(), 128, folder.File("loop.bin"), std::nullopt, {});
    EXPECT_EQ(loop.Failure, ImageFailure::CannotCreate);
    EXPECT_EQ(loop.Reason, "Too many levels of symbolic links");
}

TEST(ImageFiles, FilesFarTooLargeAreRefusedUnread) {
    TempFolder folder;
    for (const char* name : {"big.hex", "big.bin"}) {
        const std::string path = folder.File(name);
        WriteFileBytes(path, "");
        // Sparse: no disk space, and nothing to read quickly.
        std::filesystem::resize_file(path, MaxImageFileSize + 1);
        DumpPages pages = BlankPages(256);
        const std::string blank = pages.Page(0).Text();
        const ImageFileStatus opened = OpenImageFile(pages.ActivePage(), 256, path, {});
        // One byte over the limit is already refused, and the check below shows that the page was
        // not touched before that.
        EXPECT_EQ(opened.Failure, ImageFailure::TooLarge) << name;
        EXPECT_EQ(pages.Page(0).Text(), blank) << name;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro when the address sanitizer is on.
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

TEST(ImageFiles, BlankLinesCostNoMemoryOfTheirOwn) {
    // The sanitizer reserves a huge range of addresses for its own use, far above the 512 MiB
    // allowed below, so the child would fail for the wrong reason.
    if (AddressSanitizer) {
        GTEST_SKIP() << "an address-space limit does not go with the address sanitizer";
    }
    TempFolder folder;
    const std::string path = folder.File("blank.hex");
    // 48 * 1048576 lines of one byte each: the file itself takes 48 MiB.
    const std::size_t lines = std::size_t{48} << 20;
    WriteFileBytes(path, std::string(lines, '\n'));
    // With one entry per line the lines alone would take 768 MiB.
    const int code = InChild([&] {
        // The limit leaves room for the file and the page but not for 768 MiB of entries. It is
        // set in the child because a lowered hard limit cannot normally be raised again.
        constexpr rlim_t limit = rlim_t{512} << 20;
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_AS, &small);
        DumpPages pages = BlankPages(65536);
        const ImageFileStatus opened = OpenImageFile(pages.ActivePage(), 65536, path, {});
        // Line must equal the number of blank lines, so they are still counted although they are
        // not stored.
        return opened.Failure == ImageFailure::NoEndRecord && opened.Line == lines ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(ImageFiles, FileSizeLimitIsAWriteErrorWithNothingLeft) {
    TempFolder folder;
    const int code = InChild([&] {
        // Without this the signal for an oversized file would end the child before the save could
        // report its error.
        IgnoreFileSizeSignal();
        // The Intel HEX text of this page takes 184331 bytes, so the limit is hit in the middle of
        // the save.
        LimitFileSize(20000);
        DumpPages pages = BlankPages(65536);
        const ImageFileStatus saved =
            SaveImageFile(pages.ActivePage(), 65536, folder.File("x.hex"), std::nullopt, {});
        return saved.Failure == ImageFailure::WriteError && saved.Reason == "File too large" ? 0
                                                                                             : 1;
    });
    EXPECT_EQ(code, 0);
    // There was no old file here, so neither a partial target nor a temporary file may exist
    // afterwards.
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(ImageFiles, SignalDuringASaveLeavesNoTemporaryFile) {
    constexpr int Rounds = 10;
    TempFolder folder;
    const std::string target = folder.File("x.hex");
    for (const int signal : {SIGTERM, SIGINT}) {
        for (int round = 0; round < Rounds; ++round) {
            // The file of the round before must go first, or the wait below would end before the
            // new child had saved anything.
            std::filesystem::remove(target);
            const pid_t pid = ::fork();
            if (pid == 0) {
                DumpPages pages = BlankPages(65536);
                // The child has no way out of this loop except the signal, so it never returns
                // into the test framework.
                for (;;) {
                    [[maybe_unused]] const ImageFileStatus saved =
                        SaveImageFile(pages.ActivePage(), 65536, target, std::nullopt, {});
                }
            }
            // Once the first save is in place the child spends its time saving.
            while (!std::filesystem::exists(target)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The delay grows from 0 to 9 ms with the round, so that the signals arrive at
            // different points of a save.
            std::this_thread::sleep_for(std::chrono::milliseconds(round));
            ::kill(pid, signal);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // The child must die by the signal itself: if the temporary file is removed on a
            // signal, the signal still has to take its normal effect afterwards.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
            // The finished file of an earlier save stays, and nothing else. A leftover would also
            // disturb the following rounds, so the test stops here.
            ASSERT_EQ(folder.Entries(), std::vector<std::string>{"x.hex"})
                << "signal " << signal << ", round " << round;
        }
    }
}

} // namespace
} // namespace kestrin
