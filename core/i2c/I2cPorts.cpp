/*
 * Recognises adapter device names and builds the port names a user is offered. One parse, "i2c-"
 * followed by digits alone, decides both which entries of the device directory are listed and
 * which port names count as adapters later. The list puts the sysfs name in parentheses after the
 * device, and the stripping function looks for that same form, so the two have to change together.
 */
#include "i2c/I2cPorts.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace kestrin {

namespace {

constexpr std::string_view NameOpen = " (";

// What follows a path's last '/': the device's own name.
std::string_view LeafOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
        line.pop_back();
    }
    // A name of blanks alone counts as none, so I2cAdapterName goes on to its second place.
    if (line.empty()) {
        return std::nullopt;
    }
    return line;
}

} // namespace

std::optional<unsigned> AdapterNumberOf(std::string_view name) {
    if (!name.starts_with(I2cDeviceStem)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(I2cDeviceStem.size());
    unsigned n = 0;
    const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars stops at the first non-digit without a fault, so the end check is what rejects
    // "i2c-1x"; a number too large for unsigned comes back as a fault.
    if (digits.empty() || fault != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return n;
}

std::string_view WithoutAdapterName(std::string_view portName) {
    const std::size_t open = portName.find(NameOpen);
    if (open == std::string_view::npos || !portName.ends_with(')')) {
        return portName;
    }
    const std::string_view device = portName.substr(0, open);
    // The parentheses go only when an adapter stands before them: "/dev/i2c-1 (x)" gives
    // "/dev/i2c-1", but "ttyUSB0 (x)" stays whole.
    return AdapterNumberOf(LeafOf(device)) ? device : portName;
}

bool IsI2cDevice(std::string_view portName) {
    return AdapterNumberOf(LeafOf(WithoutAdapterName(portName))).has_value();
}

std::optional<std::string> I2cAdapterName(const std::filesystem::path& sysDir,
                                          std::string_view adapter) {
    const std::string leaf(adapter);
    if (auto name = FirstLine(sysDir / "class" / "i2c-dev" / leaf / "name")) {
        return name;
    }
    return FirstLine(sysDir / "bus" / "i2c" / "devices" / leaf / "name");
}

std::vector<std::string> I2cPortList(const std::filesystem::path& devDir,
                                     const std::filesystem::path& sysDir) {
    std::vector<std::pair<unsigned, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(devDir, error)) {
        const std::string name = entry.path().filename().string();
        if (const std::optional<unsigned> n = AdapterNumberOf(name);
            n && entry.is_character_file(error)) {
            found.emplace_back(*n, name);
        }
    }
    // Pairs compare by number first, so i2c-2 comes before i2c-10, which sorting by text would
    // reverse.
    std::sort(found.begin(), found.end());
    std::vector<std::string> ports;
    for (const auto& [n, name] : found) {
        const std::optional<std::string> adapter = I2cAdapterName(sysDir, name);
        ports.push_back(adapter ? name + std::string(NameOpen) + *adapter + ")" : name);
    }
    return ports;
}

} // namespace kestrin
