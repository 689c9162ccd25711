// kestrin-cli ports lists what the window's port box offers.
#include <filesystem>

#include "CliTestSupport.h"
#include "bridge/PortNames.h"

namespace kestrin::cli::testing {
namespace {

TEST(CliPorts, ListsThePortBoxNamesOneALine) {
    const TempFolder folder;
    const std::filesystem::path& dev = folder.Path();
    std::filesystem::create_directories(dev / SerialByIdDir);
    std::filesystem::create_symlink("/dev/null", dev / "ttyACM0");
    // The target is resolved from the folder that holds the link, so the two steps up lead back to
    // dev and its ttyACM0.
    std::filesystem::create_symlink("../../ttyACM0", dev / SerialByIdDir / "usb-Board_42-if00");

    kestrin::testing::VirtualClock clock;
    std::ostringstream out;
    std::ostringstream err;
    CliEnvironment environment{clock, false};
    environment.DevDir = dev;
    const std::vector<std::string> args = {"ports"};
    const ExitStatus status = RunCli(args, out, err, environment);

    std::string expected;
    // Expecting PortList's own result ties the command to the window's list. The fixed excerpt
    // checked below also pins the order and would fail if both lists were empty; COM10 appears in
    // it without an entry in dev.
    for (const std::string& port : PortList(dev)) {
        expected += port + "\n";
    }
    EXPECT_EQ(status, ExitStatus::Done);
    EXPECT_EQ(out.str(), expected);
    EXPECT_NE(out.str().find("COM10\n" + (dev / SerialByIdDir / "usb-Board_42-if00").string() +
                             "\nttyACM0\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace kestrin::cli::testing
