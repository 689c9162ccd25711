/*
 * Checks port naming in both directions: PortPathFor turns a typed name into a device path or
 * refuses it, and PortList gathers the names on offer from a device folder. The list test builds
 * its own folder of links under the temporary directory, so the machine's real hardware has no say
 * in the result. It then feeds each listed name back to PortPathFor, which ties the two functions
 * together.
 */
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
    // The slash counts towards the limit, so this is exactly MaxPortNameLength characters and one
    // more letter tips it over.
    const std::string longest = "/" + std::string(MaxPortNameLength - 1, 'a');
    EXPECT_EQ(PortPathFor(longest), longest);
    EXPECT_EQ(PortPathFor(longest + "a"), std::nullopt);
    // Characters are counted, not bytes: 95 Cyrillic letters are 190 bytes of UTF-8.
    std::string cyrillic;
    for (std::size_t k = 0; k < MaxPortNameLength; ++k) {
        cyrillic += "\xD0\xAF";
    }
    // The limit applies to the name as given: with "/dev/" in front, this result is five
    // characters over it and still accepted.
    EXPECT_EQ(PortPathFor(cyrillic), "/dev/" + cyrillic);
    EXPECT_EQ(PortPathFor(cyrillic + "\xD0\xAF"), std::nullopt);
}

TEST(PortNames, ListStartsWithTenComPortsThenAdaptersByIdThenDevicesByKind) {
    const std::filesystem::path dev =
        std::filesystem::temp_directory_path() / ("kestrin-dev-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dev / SerialByIdDir);
    for (const char* name :
         {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyAMA0", "sda", "ttyS0", "rfcomm1"}) {
        std::filesystem::create_symlink("/dev/null", dev / name); // character devices
    }
    std::ofstream(dev / "ttyUSB3") << "a plain file is no device";
    // udev's links name the adapter; one is left behind by an adapter just unplugged.
    const std::filesystem::path byId = dev / SerialByIdDir;
    // Relative targets resolve from the by-id folder, so two levels up has to be dev itself.
    std::filesystem::create_symlink("../../ttyUSB2",
                                    byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    std::filesystem::create_symlink("../../ttyACM0", byId / "usb-Arduino_Uno_8573-if00");
    std::filesystem::create_symlink("../../ttyUSB9", byId / "usb-gone-if00-port0");
    // This name alone is 94 characters, so with its folder in front it exceeds the 95 allowed and
    // ttyUSB10 is expected under its bare name only.
    std::filesystem::create_symlink("../../ttyUSB10", byId / ("usb-" + std::string(90, 'x')));

    const std::vector<std::string> ports = PortList(dev);
    std::filesystem::remove_all(dev);

    std::vector<std::string> expected = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                         "COM6", "COM7", "COM8", "COM9", "COM10"};
    expected.push_back((byId / "usb-Arduino_Uno_8573-if00").string());
    expected.push_back((byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string());
    // Numbers sort by value, 2 before 10. Absent are sda, the plain file ttyUSB3, and ttyS0, which
    // COM1 already stands for.
    for (const char* name : {"ttyUSB2", "ttyUSB10", "ttyACM0", "ttyAMA0", "rfcomm1"}) {
        expected.emplace_back(name);
    }
    EXPECT_EQ(ports, expected);
    // Every name listed is one the port box takes.
    for (const std::string& port : ports) {
        EXPECT_TRUE(PortPathFor(port).has_value()) << port;
    }
}

TEST(PortNames, MissingDeviceFolderGivesTheComPortsOnly) {
    EXPECT_EQ(PortList("/nonexistent-kestrin-dev").size(),
              static_cast<std::size_t>(FixedComPortCount));
}

} // namespace
} // namespace kestrin
