#include "bridge/PortNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestrin {
namespace {

TEST(PortNames, PathForName) {
    struct Case {
        std::string_view name;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},  {"COM3", "/dev/ttyS2"},      {"COM10", "/dev/ttyS9"},
        {"com4", "/dev/ttyS3"},  {"COM0", "/dev/COM0"}, // no port 0: a bare name like any other
        {"COM1x", "/dev/COM1x"},                        // not a number
        {"COM", "/dev/COM"},     {"ttyUSB0", "/dev/ttyUSB0"}, {"/tmp/tolvane", "/tmp/tolvane"},
        {"./pts", "./pts"},      {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortPathFor(c.name), c.path) << c.name;
    }
}

TEST(PortNames, LongNamesAreRefusedNotCut) {
    const std::string longest = "/" + std::string(MaxPortNameLength - 1, 'a');
    EXPECT_EQ(PortPathFor(longest), longest);
    EXPECT_EQ(PortPathFor(longest + "a"), std::nullopt);
    // Characters are counted, not bytes: 95 Cyrillic letters are 190 bytes of UTF-8.
    std::string cyrillic;
    for (std::size_t k = 0; k < MaxPortNameLength; ++k) {
        cyrillic += "\xD0\xAF";
    }
    EXPECT_EQ(PortPathFor(cyrillic), "/dev/" + cyrillic);
    EXPECT_EQ(PortPathFor(cyrillic + "\xD0\xAF"), std::nullopt);
}

TEST(PortNames, ListStartsWithTenComPortsThenSerialDevicesInNaturalOrder) {
    const std::filesystem::path dev =
        std::filesystem::temp_directory_path() / ("kestrin-dev-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dev);
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "sda", "ttyS0", "rfcomm1"}) {
        std::filesystem::create_symlink("/dev/null", dev / name); // character devices
    }
    std::ofstream(dev / "ttyUSB3") << "a plain file is no device";

    const std::vector<std::string> ports = PortList(dev);
    std::filesystem::remove_all(dev);

    const std::vector<std::string> expected = {"COM1",    "COM2",    "COM3",    "COM4",    "COM5",
                                               "COM6",    "COM7",    "COM8",    "COM9",    "COM10",
                                               "rfcomm1", "ttyACM0", "ttyUSB2", "ttyUSB10"};
    EXPECT_EQ(ports, expected);
}

TEST(PortNames, MissingDeviceFolderGivesTheComPortsOnly) {
    EXPECT_EQ(PortList("/nonexistent-kestrin-dev").size(),
              static_cast<std::size_t>(FixedComPortCount));
}

} // namespace
} // namespace kestrin
