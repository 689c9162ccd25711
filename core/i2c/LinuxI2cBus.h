// An adapter the kernel drives, through i2c-dev: /dev/i2c-N.
//
// The adapter is opened and locked for one job. What it offers (I2C_FUNCS) decides how each
// transaction goes: combined transfers (I2C_RDWR) where it offers plain I2C, else the SMBus
// I2C-block calls, else the byte-data calls; an addressing it cannot carry is refused with the
// reason. Every device address is claimed with I2C_SLAVE first, so an address a kernel driver
// holds (at24, ee1004) is reported with the driver's name instead of being used beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bridge/Clock.h"
#include "i2c/I2cBus.h"
#include "i2c/I2cDev.h"

namespace kestrin {

// How each kind of transaction goes on an adapter.
enum class I2cWay {
    None,         // the adapter cannot
    Combined,     // I2C_RDWR messages
    I2cBlock,     // SMBus I2C-block read or write (the word address as its command)
    ByteData,     // SMBus byte-data calls, one data byte each
    WordData,     // SMBus word-data write: the low word-address byte and one data byte
    CurrentBytes, // SMBus receive or send byte (after setting a two-byte address for reads)
};

// The way for each direction and word-address width (0 to 2 bytes), from the functionality
// mask of I2C_FUNCS.
struct I2cPlan {
    I2cWay Write[3] = {I2cWay::None, I2cWay::None, I2cWay::None};
    I2cWay Read[3] = {I2cWay::None, I2cWay::None, I2cWay::None};
    I2cWay Probe = I2cWay::None;
};
I2cPlan PlanFor(unsigned long funcs);

// The SMBus block calls carry at most this many data bytes.
inline constexpr std::int32_t SmbusBlockLimit = 32;
// Between two addressings of a chip still in its write cycle.
inline constexpr Clock::Duration AcknowledgePollInterval = std::chrono::microseconds(200);

struct LinuxBusOptions {
    // Most bytes of one message where the adapter's driver takes fewer than i2c-dev; 0: none.
    std::int32_t MessageLimit = 0;
    std::filesystem::path SysDir = "/sys"; // where the drivers holding addresses are looked up
};

// How opening an adapter failed.
struct LinuxBusOpenError {
    enum class Kind {
        NoAccess, // EACCES or EPERM: the device's permissions
        Missing,  // ENOENT or ENODEV: no such adapter
        InUse,    // another program holds it
        NotAnI2c, // the device answers no I2C_FUNCS: not an i2c-dev adapter
        Failed,   // another errno
    } What = Kind::Failed;
    int Errno = 0;
};

class LinuxI2cBus final : public I2cBus {
public:
    // The adapter at path, or why it cannot be used. dev and clock outlive the bus.
    static std::unique_ptr<LinuxI2cBus> Open(I2cDev& dev, const std::string& path, Clock& clock,
                                             LinuxBusOptions options, LinuxBusOpenError& error);
    ~LinuxI2cBus() override;
    LinuxI2cBus(const LinuxI2cBus&) = delete;
    LinuxI2cBus& operator=(const LinuxI2cBus&) = delete;

    unsigned long Funcs() const { return funcs_; }
    const I2cPlan& Plan() const { return plan_; }

    BusAbilities Abilities() const override { return abilities_; }
    [[nodiscard]] BusResult Write(std::uint8_t device, WordAddress word,
                                  std::span<const std::uint8_t> data,
                                  const BusWatch& watch = {}) override;
    [[nodiscard]] BusResult Read(std::uint8_t device, WordAddress word,
                                 std::span<std::uint8_t> into, const BusWatch& watch = {}) override;
    [[nodiscard]] BusResult Probe(std::uint8_t device) override;
    [[nodiscard]] BusResult AwaitWriteCycle(std::uint8_t device, Clock::Duration cycle) override;

private:
    LinuxI2cBus(I2cDev& dev, int fd, std::string path, Clock& clock, LinuxBusOptions options,
                unsigned long funcs);
    // Why a transaction of bytes after a word address of wordBytes cannot go (refused, or the
    // address not to be claimed), or nothing once the device is claimed.
    std::optional<BusResult> Admit(std::uint8_t device, std::size_t wordBytes, std::size_t bytes,
                                   bool writing);
    // I2C_SLAVE for the device unless it is the one claimed last.
    std::optional<BusResult> Claim(std::uint8_t device);
    // How a transaction ended: r is the ioctl's result, done the bytes moved before it ended.
    BusResult Outcome(int r, std::int32_t done) const;
    // The outcome of one message or call of count bytes.
    BusResult Whole(int r, std::int32_t count) const;
    BusResult WriteMessage(std::uint8_t device, WordAddress word,
                           std::span<const std::uint8_t> data);
    int Smbus(std::uint8_t readWrite, std::uint8_t command, int size, i2c_smbus_data* data);
    std::int32_t Limit(I2cWay way) const;
    BusAbilities AbilitiesOfPlan() const;

    I2cDev& dev_;
    int fd_;
    std::string path_;
    Clock& clock_;
    LinuxBusOptions options_;
    unsigned long funcs_;
    I2cPlan plan_;
    BusAbilities abilities_; // of the plan, worked out once
    std::optional<std::uint8_t> claimed_;
};

// The kernel driver bound to the device at the address on the adapter of /dev/i2c-N, from
// sysDir/bus/i2c/devices/N-00AA/driver, and that device. An address a driver took beside its own
// device's (bound to "dummy") is the device's below it in its group of eight addresses that a
// real driver is bound to; none found: the driver is not known. Nothing when no driver is bound
// or the path names no adapter.
std::optional<DriverHold> DriverHolding(const std::filesystem::path& sysDir,
                                        const std::string& adapterPath, std::uint8_t device);

// The sysfs device that holds the address on the adapter of /dev/i2c-N: the one hold names, else
// the address's own ("1-0050"); empty when the path names no adapter.
std::string HoldingDevice(const DriverHold& hold, const std::string& adapterPath,
                          std::uint8_t device);

// The sysfs name of the device at the address on that adapter ("1-0050").
std::optional<std::string> I2cClientName(const std::string& adapterPath, std::uint8_t device);

} // namespace kestrin
