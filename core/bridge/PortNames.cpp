#include "bridge/PortNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "i2c/I2cPorts.h"

namespace kestrin {

namespace {

constexpr std::string_view DevDir = "/dev/";
constexpr std::string_view SerialPortStem = "/dev/ttyS";
constexpr std::string_view ComPrefix = "COM";

// Name stems of serial devices worth offering; the on-board ttyS ports are the COM items.
constexpr std::array<std::string_view, 4> SerialDeviceStems = {"ttyUSB", "ttyACM", "ttyAMA",
                                                               "rfcomm"};

// Characters of a UTF-8 text: bytes that do not continue a character.
std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// n of "COMn" (any case, n from 1, decimal digits only), or nothing.
std::optional<unsigned> ComNumber(std::string_view name) {
    if (name.size() <= ComPrefix.size() ||
        !EqualsIgnoringCase(name.substr(0, ComPrefix.size()), ComPrefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(ComPrefix.size());
    unsigned n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc{} || end != digits.data() + digits.size() || n == 0) {
        return std::nullopt;
    }
    return n;
}

// Orders ttyUSB2 before ttyUSB10: the stem, then the number after it.
bool NaturalLess(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& s) {
        const std::size_t digits = s.find_first_of("0123456789");
        const std::string_view stem = std::string_view(s).substr(0, digits);
        unsigned long number = 0;
        if (digits != std::string::npos) {
            std::from_chars(s.data() + digits, s.data() + s.size(), number);
        }
        return std::pair{stem, number};
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB) {
        return stemA < stemB;
    }
    if (numberA != numberB) {
        return numberA < numberB;
    }
    return a < b;
}

} // namespace

std::optional<std::string> PortPathFor(std::string_view portName) {
    portName = WithoutAdapterName(portName);
    if (portName.empty() || CharacterCount(portName) > MaxPortNameLength) {
        return std::nullopt;
    }
    if (portName.find('/') != std::string_view::npos) {
        return std::string(portName);
    }
    if (const std::optional<unsigned> n = ComNumber(portName)) {
        return std::string(SerialPortStem) + std::to_string(*n - 1);
    }
    return std::string(DevDir) + std::string(portName);
}

std::vector<std::string> PortList(const std::filesystem::path& devDir,
                                  const std::filesystem::path& sysDir) {
    std::vector<std::string> ports;
    for (int n = 1; n <= FixedComPortCount; ++n) {
        ports.push_back(std::string(ComPrefix) + std::to_string(n));
    }
    std::error_code error;
    // A link whose device is gone (an adapter unplugged a moment ago) is left out, and so is
    // a name too long for the port box; the device stays listed by its bare name.
    std::vector<std::string> byId;
    const std::filesystem::path byIdDir = devDir / SerialByIdDir;
    for (const auto& entry : std::filesystem::directory_iterator(byIdDir, error)) {
        std::string path = entry.path().string();
        if (entry.is_character_file(error) && PortPathFor(path)) {
            byId.push_back(std::move(path));
        }
    }
    std::sort(byId.begin(), byId.end());
    ports.insert(ports.end(), byId.begin(), byId.end());

    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(devDir, error)) {
        const std::string name = entry.path().filename().string();
        const bool serial =
            std::any_of(SerialDeviceStems.begin(), SerialDeviceStems.end(),
                        [&](std::string_view stem) { return name.starts_with(stem); });
        if (serial && entry.is_character_file(error)) {
            found.push_back(name);
        }
    }
    // Kinds in the order of SerialDeviceStems, each in natural order.
    const auto stemIndex = [](const std::string& name) {
        return std::find_if(SerialDeviceStems.begin(), SerialDeviceStems.end(),
                            [&](std::string_view stem) { return name.starts_with(stem); }) -
               SerialDeviceStems.begin();
    };
    std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
        const auto ka = stemIndex(a);
        const auto kb = stemIndex(b);
        return ka != kb ? ka < kb : NaturalLess(a, b);
    });
    ports.insert(ports.end(), found.begin(), found.end());
    const std::vector<std::string> adapters = I2cPortList(devDir, sysDir);
    ports.insert(ports.end(), adapters.begin(), adapters.end());
    return ports;
}

} // namespace kestrin
