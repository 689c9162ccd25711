/*
 * Carries chip transactions over a kernel I2C adapter, choosing for each word-address width a call
 * that the adapter's function bits allow. The plan is made once, when the bus is opened, and the
 * transfer limits are derived from it. Each read or write is then checked against those limits,
 * claims the device address and runs the planned call. The claim both finds addresses a kernel
 * driver holds and sets the address SMBus calls go to. The functions at the end search sysfs for
 * the driver behind a held address.
 */
#include "i2c/LinuxI2cBus.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "i2c/I2cPorts.h"

namespace kestrin {

namespace {

// Every bit of wanted must be set, so a mask of two functions asks for both at once.
bool Has(unsigned long funcs, unsigned long wanted) {
    return (funcs & wanted) == wanted;
}

// Errors with which drivers report an address or a byte that nobody acknowledged.
bool NoAcknowledge(int error) {
    // EIO is in this list, so code that means a real fault by it has to set the status itself, as
    // the short block read does.
    return error == ENXIO || error == EREMOTEIO || error == EIO || error == ENODEV;
}

BusResult Refusal(BusRefusal why) {
    BusResult r;
    r.Status = BusStatus::Refused;
    r.Why = why;
    return r;
}

// The reason an addressing that the plan cannot carry is refused.
BusRefusal WhyNot(std::size_t wordBytes, unsigned long funcs) {
    if (wordBytes == 2 && !Has(funcs, I2C_FUNC_I2C)) {
        return BusRefusal::TwoAddressBytes;
    }
    if (wordBytes == 0 && !Has(funcs, I2C_FUNC_I2C)) {
        return BusRefusal::NoWordAddress;
    }
    return BusRefusal::NoPlainI2c;
}

// N of /dev/i2c-N (after links), or nothing.
std::optional<unsigned> AdapterNumber(const std::string& adapterPath) {
    std::error_code error;
    // Links are resolved so that an alias of another name still leads to i2c-N; a path that cannot
    // be resolved is judged by its own text.
    std::filesystem::path path = std::filesystem::canonical(adapterPath, error);
    if (error) {
        path = adapterPath;
    }
    return AdapterNumberOf(path.filename().string());
}

} // namespace

I2cPlan PlanFor(unsigned long funcs) {
    I2cPlan plan;
    // Plain I2C carries every width, so the SMBus functions are not looked at once it is there.
    if (Has(funcs, I2C_FUNC_I2C)) {
        for (int w = 0; w < 3; ++w) {
            plan.Write[w] = I2cWay::Combined;
            plan.Read[w] = I2cWay::Combined;
        }
        plan.Probe = I2cWay::Combined;
        return plan;
    }
    // No word address: the chip's address is its word address, one byte a transaction.
    if (Has(funcs, I2C_FUNC_SMBUS_WRITE_BYTE)) {
        plan.Write[0] = I2cWay::CurrentBytes;
    }
    if (Has(funcs, I2C_FUNC_SMBUS_READ_BYTE)) {
        plan.Read[0] = I2cWay::CurrentBytes;
    }
    // One word-address byte: the SMBus command.
    if (Has(funcs, I2C_FUNC_SMBUS_WRITE_I2C_BLOCK)) {
        plan.Write[1] = I2cWay::I2cBlock;
    } else if (Has(funcs, I2C_FUNC_SMBUS_WRITE_BYTE_DATA)) {
        plan.Write[1] = I2cWay::ByteData;
    }
    if (Has(funcs, I2C_FUNC_SMBUS_READ_I2C_BLOCK)) {
        plan.Read[1] = I2cWay::I2cBlock;
    } else if (Has(funcs, I2C_FUNC_SMBUS_READ_BYTE_DATA)) {
        plan.Read[1] = I2cWay::ByteData;
    }
    // Two: the high byte as the command, the low one as the first data byte; reads set the
    // address with a byte-data write and go on with current-address reads.
    if (Has(funcs, I2C_FUNC_SMBUS_WRITE_I2C_BLOCK)) {
        plan.Write[2] = I2cWay::I2cBlock;
    } else if (Has(funcs, I2C_FUNC_SMBUS_WRITE_WORD_DATA)) {
        plan.Write[2] = I2cWay::WordData;
    }
    // Both functions are needed: without the write the address could not be set, and without the
    // read nothing could follow it. With one missing, Read[2] stays None.
    if (Has(funcs, I2C_FUNC_SMBUS_WRITE_BYTE_DATA | I2C_FUNC_SMBUS_READ_BYTE)) {
        plan.Read[2] = I2cWay::CurrentBytes;
    }
    // Read-byte is preferred for the probe because it sends no command byte; read-byte-data sends
    // one before it reads.
    if (Has(funcs, I2C_FUNC_SMBUS_READ_BYTE)) {
        plan.Probe = I2cWay::CurrentBytes;
    } else if (Has(funcs, I2C_FUNC_SMBUS_READ_BYTE_DATA)) {
        plan.Probe = I2cWay::ByteData;
    }
    return plan;
}

// On failure the result is nullptr, error is filled in and no descriptor stays open. On success
// error is left untouched.
std::unique_ptr<LinuxI2cBus> LinuxI2cBus::Open(I2cDev& dev, const std::string& path, Clock& clock,
                                               LinuxBusOptions options, LinuxBusOpenError& error) {
    using Kind = LinuxBusOpenError::Kind;
    const int fd = dev.Open(path.c_str());
    if (fd < 0) {
        error.Errno = -fd;
        switch (-fd) {
        case EACCES:
        case EPERM:
            error.What = Kind::NoAccess;
            break;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            error.What = Kind::Missing;
            break;
        // The exclusive lock taken while opening gives this error when another holder has the
        // adapter.
        case EWOULDBLOCK:
        case EBUSY:
            error.What = Kind::InUse;
            break;
        default:
            error.What = Kind::Failed;
            break;
        }
        return nullptr;
    }
    unsigned long funcs = 0;
    // A device that opens but fails the function query is reported as no I2C adapter. The
    // descriptor is closed here because there is no bus object yet to own it.
    if (const int r = dev.Funcs(fd, funcs); r < 0) {
        dev.Close(fd);
        error.Errno = -r;
        error.What = Kind::NotAnI2c;
        return nullptr;
    }
    return std::unique_ptr<LinuxI2cBus>(
        new LinuxI2cBus(dev, fd, path, clock, std::move(options), funcs));
}

// Takes over the descriptor, which the destructor closes. AbilitiesOfPlan reads options_, funcs_
// and plan_, so these must be initialised before abilities_; the declaration order in the class
// decides that, not the order written here.
LinuxI2cBus::LinuxI2cBus(I2cDev& dev, int fd, std::string path, Clock& clock,
                         LinuxBusOptions options, unsigned long funcs)
    : dev_(dev), fd_(fd), path_(std::move(path)), clock_(clock), options_(std::move(options)),
      funcs_(funcs), plan_(PlanFor(funcs)), abilities_(AbilitiesOfPlan()) {}

LinuxI2cBus::~LinuxI2cBus() {
    dev_.Close(fd_);
}

std::int32_t LinuxI2cBus::Limit(I2cWay way) const {
    std::int32_t limit = 0;
    switch (way) {
    case I2cWay::None:
        return 0;
    case I2cWay::Combined:
        limit = I2cDevMessageLimit;
        break;
    case I2cWay::I2cBlock:
        limit = SmbusBlockLimit;
        break;
    case I2cWay::ByteData:
    case I2cWay::WordData:
        return 1;
    case I2cWay::CurrentBytes:
        // Each byte is a call of its own here, so this bounds a run of calls and not one message.
        limit = SmbusBlockLimit;
        break;
    }
    // MessageLimit can only lower the limit, and 0 or less leaves it alone. The one-byte ways have
    // returned already.
    return options_.MessageLimit > 0 ? std::min(limit, options_.MessageLimit) : limit;
}

BusAbilities LinuxI2cBus::AbilitiesOfPlan() const {
    BusAbilities a;
    a.HearsAcknowledge = true;
    a.CanProbe = plan_.Probe != I2cWay::None;
    for (std::size_t w = 0; w < 3; ++w) {
        const auto bytes = static_cast<std::int32_t>(w);
        std::int32_t write = Limit(plan_.Write[w]);
        // A combined write carries the word address in its message; the SMBus I2C-block write
        // of a two-byte address carries the low byte among its data.
        if (plan_.Write[w] == I2cWay::Combined) {
            // From the full 8192-byte message, a two-byte word address leaves 8190 bytes for data.
            write -= bytes;
        } else if (plan_.Write[w] == I2cWay::I2cBlock && w == 2) {
            write -= 1;
        } else if (plan_.Write[w] == I2cWay::CurrentBytes) {
            write = 1;
        }
        std::int32_t read = Limit(plan_.Read[w]);
        // Only a chip without a word address is held to one byte a read. A two-byte address is set
        // once and a run of reads follows it.
        if (plan_.Read[w] == I2cWay::CurrentBytes && w == 0) {
            read = 1;
        }
        // Address bytes can use up a small MessageLimit: 1 less 2 gives -1, which is raised to 0,
        // and Admit refuses a limit of 0.
        a.MaxWrite[w] = std::max(write, 0);
        a.MaxRead[w] = read;
        a.WriteRefusal[w] = a.MaxWrite[w] == 0 ? WhyNot(w, funcs_) : BusRefusal::None;
        a.ReadRefusal[w] = a.MaxRead[w] == 0 ? WhyNot(w, funcs_) : BusRefusal::None;
    }
    return a;
}

// Makes device the target of the SMBus calls that follow. Returns nothing when the address is
// ready, otherwise the result the caller hands on.
std::optional<BusResult> LinuxI2cBus::Claim(std::uint8_t device) {
    if (claimed_ == device) {
        return std::nullopt;
    }
    // The kernel answers I2C_SLAVE with EBUSY when a driver is bound to the address. I2C_RDWR
    // makes no such check, so combined transfers claim too, although their messages carry the
    // address themselves.
    const int r = dev_.SetSlave(fd_, device);
    if (r == -EBUSY) {
        BusResult held;
        held.Status = BusStatus::Held;
        held.Errno = EBUSY;
        held.Holder = DriverHolding(options_.SysDir, path_, device).value_or(DriverHold{});
        return held;
    }
    if (r < 0) {
        return Outcome(r, 0);
    }
    // Remembered only after success, so an address that failed is asked for again the next time.
    claimed_ = device;
    return std::nullopt;
}

BusResult LinuxI2cBus::Whole(int r, std::int32_t count) const {
    // One message or call moves all of its bytes or, failed, none that can be trusted.
    return Outcome(r, r >= 0 ? count : 0);
}

// Done is kept on failure too: a run of single-byte reads that breaks off at the fourth byte
// reports 3.
BusResult LinuxI2cBus::Outcome(int r, std::int32_t done) const {
    BusResult result;
    result.Done = done;
    if (r >= 0) {
        result.Status = BusStatus::Acknowledged;
        return result;
    }
    result.Errno = -r;
    result.Status = NoAcknowledge(-r) ? BusStatus::NotAcknowledged : BusStatus::Failed;
    return result;
}

// The call data has no room for a device address. It goes to the device Claim set last, so a claim
// must come first.
int LinuxI2cBus::Smbus(std::uint8_t readWrite, std::uint8_t command, int size,
                       i2c_smbus_data* data) {
    i2c_smbus_ioctl_data call{readWrite, command, static_cast<__u32>(size), data};
    return dev_.Smbus(fd_, call);
}

// The stored abilities are checked before the claim, so a transfer the adapter cannot carry causes
// no kernel call. wordBytes indexes arrays of three and must be 0 to 2; both callers clamp it.
std::optional<BusResult> LinuxI2cBus::Admit(std::uint8_t device, std::size_t wordBytes,
                                            std::size_t bytes, bool writing) {
    const std::int32_t most =
        writing ? abilities_.MaxWrite[wordBytes] : abilities_.MaxRead[wordBytes];
    if (most == 0) {
        return Refusal(writing ? abilities_.WriteRefusal[wordBytes]
                               : abilities_.ReadRefusal[wordBytes]);
    }
    if (static_cast<std::int64_t>(bytes) > most) {
        return Refusal(BusRefusal::TooLong);
    }
    return Claim(device);
}

BusResult LinuxI2cBus::Write(std::uint8_t device, WordAddress word,
                             std::span<const std::uint8_t> data, const BusWatch& watch) {
    BusResult r = WriteMessage(device, word, data);
    if (Succeeded(r) && watch.Progress) {
        // The whole write is one call, so progress is told once, at its end, and StopRequested is
        // not asked.
        watch.Progress(r.Done);
    }
    return r;
}

BusResult LinuxI2cBus::WriteMessage(std::uint8_t device, WordAddress word,
                                    std::span<const std::uint8_t> data) {
    const std::size_t w = std::min<std::size_t>(word.Bytes, 2);
    // An address without data is a message of its own; an SMBus call would send a data byte.
    if (data.empty() && plan_.Write[w] != I2cWay::Combined) {
        // Past this point data[0] exists for every way but Combined, which does not index into the
        // data.
        return Refusal(BusRefusal::NoPlainI2c);
    }
    if (const std::optional<BusResult> refused = Admit(device, w, data.size(), true)) {
        return *refused;
    }
    const auto high = static_cast<std::uint8_t>(word.Value >> 8);
    const auto low = static_cast<std::uint8_t>(word.Value & 0xFF);
    const auto count = static_cast<std::int32_t>(data.size());
    switch (plan_.Write[w]) {
    case I2cWay::None:
        break;
    case I2cWay::Combined: {
        std::vector<std::uint8_t> bytes;
        if (w == 2) {
            bytes.push_back(high);
        }
        if (w >= 1) {
            bytes.push_back(low);
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
        // Word address and data share one message; a second message would put another start and
        // device address in the middle of the write.
        std::array<i2c_msg, 1> message{
            {{device, 0, static_cast<__u16>(bytes.size()), bytes.data()}}};
        return Whole(dev_.Transfer(fd_, message), count);
    }
    case I2cWay::I2cBlock: {
        i2c_smbus_data block{};
        // block[0] is the length, so the payload starts at 1. For word 0x0120 with four data
        // bytes, the command is 0x01, block[1] is 0x20, the data fills block[2] to block[5] and
        // the length is 5.
        std::size_t at = 1;
        if (w == 2) {
            block.block[at++] = low;
        }
        std::copy(data.begin(), data.end(), block.block + at);
        block.block[0] = static_cast<std::uint8_t>(at - 1 + data.size());
        return Whole(Smbus(I2C_SMBUS_WRITE, w == 2 ? high : low, I2C_SMBUS_I2C_BLOCK_DATA, &block),
                     count);
    }
    case I2cWay::ByteData: {
        i2c_smbus_data one{};
        one.byte = data[0];
        return Whole(Smbus(I2C_SMBUS_WRITE, low, I2C_SMBUS_BYTE_DATA, &one), count);
    }
    case I2cWay::WordData: {
        i2c_smbus_data two{};
        // SMBus sends a word low byte first, so the low address byte goes in the lower half. Word
        // 0x1234 with data 0xAB becomes command 0x12 and word 0xAB34, on the wire 0x12, 0x34,
        // 0xAB.
        two.word = static_cast<__u16>(low | data[0] << 8);
        return Whole(Smbus(I2C_SMBUS_WRITE, high, I2C_SMBUS_WORD_DATA, &two), count);
    }
    case I2cWay::CurrentBytes:
        // The X24C01: the data byte itself follows its address.
        return Whole(Smbus(I2C_SMBUS_WRITE, data[0], I2C_SMBUS_BYTE, nullptr), count);
    }
    return Refusal(abilities_.WriteRefusal[w]);
}

BusResult LinuxI2cBus::Read(std::uint8_t device, WordAddress word, std::span<std::uint8_t> into,
                            const BusWatch& watch) {
    const std::size_t w = std::min<std::size_t>(word.Bytes, 2);
    if (const std::optional<BusResult> refused = Admit(device, w, into.size(), false)) {
        return *refused;
    }
    const auto high = static_cast<std::uint8_t>(word.Value >> 8);
    const auto low = static_cast<std::uint8_t>(word.Value & 0xFF);
    const auto count = static_cast<std::int32_t>(into.size());
    const auto progress = [&watch](std::int32_t done) {
        if (watch.Progress) {
            watch.Progress(done);
        }
    };
    switch (plan_.Read[w]) {
    case I2cWay::None:
    case I2cWay::WordData:
        break;
    case I2cWay::Combined: {
        // At width 1 the message length sends only the first element, which must then be the low
        // byte; at width 2 both go out, high byte first.
        std::array<std::uint8_t, 2> address = {w == 2 ? high : low, low};
        std::array<i2c_msg, 2> messages{{
            {device, 0, static_cast<__u16>(w), address.data()},
            {device, I2C_M_RD, static_cast<__u16>(into.size()), into.data()},
        }};
        // Without a word address the first message is left out, so the transfer is a bare read
        // with no write addressing before it.
        const std::span<i2c_msg> used =
            w == 0 ? std::span<i2c_msg>(messages).subspan(1) : std::span<i2c_msg>(messages);
        BusResult r = Whole(dev_.Transfer(fd_, used), count);
        if (Succeeded(r)) {
            progress(count);
        }
        return r;
    }
    case I2cWay::I2cBlock: {
        i2c_smbus_data block{};
        // Goes in as the count wanted and comes back as the count read.
        block.block[0] = static_cast<std::uint8_t>(into.size());
        const int r = Smbus(I2C_SMBUS_READ, low, I2C_SMBUS_I2C_BLOCK_DATA, &block);
        if (r < 0) {
            return Outcome(r, 0);
        }
        if (block.block[0] != into.size()) {
            // The call itself succeeded but brought the wrong count. Outcome would turn EIO into
            // NotAcknowledged, so the status is set to Failed afterwards, and none of the bytes
            // are copied out.
            BusResult shortRead = Outcome(-EIO, 0);
            shortRead.Status = BusStatus::Failed;
            return shortRead;
        }
        std::copy(block.block + 1, block.block + 1 + into.size(), into.begin());
        progress(count);
        return Outcome(0, count);
    }
    case I2cWay::ByteData: {
        i2c_smbus_data one{};
        const int r = Smbus(I2C_SMBUS_READ, low, I2C_SMBUS_BYTE_DATA, &one);
        if (r < 0) {
            return Outcome(r, 0);
        }
        into[0] = one.byte;
        progress(count);
        return Outcome(0, count);
    }
    case I2cWay::CurrentBytes: {
        if (w == 2) {
            // A chip with two word-address bytes takes both as its address, so nothing is
            // programmed and its address counter is set for the reads below. Word 0x0120 goes out
            // as command 0x01 and byte 0x20.
            i2c_smbus_data set{};
            set.byte = low;
            if (const int r = Smbus(I2C_SMBUS_WRITE, high, I2C_SMBUS_BYTE_DATA, &set); r < 0) {
                return Outcome(r, 0);
            }
        }
        for (std::int32_t i = 0; i < count; ++i) {
            // Asked before each byte, the first included, so a cancelled read can end with Done at
            // 0. Bytes already read stay in into.
            if (watch.StopRequested && watch.StopRequested()) {
                BusResult stopped = Outcome(0, i);
                stopped.Status = BusStatus::Cancelled;
                return stopped;
            }
            i2c_smbus_data one{};
            // The call names no word address: each read takes the byte at the chip's own counter,
            // which then moves on by one.
            if (const int r = Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &one); r < 0) {
                return Outcome(r, i);
            }
            into[static_cast<std::size_t>(i)] = one.byte;
            progress(i + 1);
        }
        return Outcome(0, count);
    }
    }
    return Refusal(abilities_.ReadRefusal[w]);
}

// The byte read is thrown away and Done stays 0; only the status tells anything. A held address
// ends at the claim, before any transfer.
BusResult LinuxI2cBus::Probe(std::uint8_t device) {
    if (plan_.Probe == I2cWay::None) {
        return Refusal(BusRefusal::CannotProbe);
    }
    if (const std::optional<BusResult> failed = Claim(device)) {
        return *failed;
    }
    std::uint8_t byte = 0;
    i2c_smbus_data one{};
    switch (plan_.Probe) {
    case I2cWay::Combined: {
        std::array<i2c_msg, 1> message{{{device, I2C_M_RD, 1, &byte}}};
        return Outcome(dev_.Transfer(fd_, message), 0);
    }
    case I2cWay::CurrentBytes:
        return Outcome(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &one), 0);
    case I2cWay::ByteData:
        return Outcome(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, &one), 0);
    case I2cWay::None:
    case I2cWay::I2cBlock:
    case I2cWay::WordData:
        break;
    }
    return Refusal(BusRefusal::CannotProbe);
}

BusResult LinuxI2cBus::AwaitWriteCycle(std::uint8_t device, Clock::Duration cycle) {
    // An adapter that cannot address a device without data waits the cycle out, as the bridge.
    if (plan_.Probe == I2cWay::None) {
        clock_.Sleep(cycle);
        // A default result has the status Sent: the time has passed, but nothing was heard from
        // the chip.
        return BusResult{};
    }
    const Clock::Duration deadline = clock_.Now() + WriteCycleLimit(cycle);
    for (;;) {
        BusResult r = Probe(device);
        // A chip busy with its write cycle does not acknowledge, so only that status keeps the
        // loop going; Held or Failed ends it at once. A cycle of 5 ms gives a deadline of 15 ms.
        // The probe comes before the clock check, so the chip is asked at least once, and a
        // timeout returns the last NotAcknowledged.
        if (r.Status != BusStatus::NotAcknowledged || clock_.Now() >= deadline) {
            return r;
        }
        clock_.Sleep(AcknowledgePollInterval);
    }
}

std::optional<std::string> I2cClientName(const std::string& adapterPath, std::uint8_t device) {
    const std::optional<unsigned> n = AdapterNumber(adapterPath);
    if (!n) {
        return std::nullopt;
    }
    // Ten digits, a dash, four hex digits and the terminator make 16 characters at most, so
    // nothing is cut. Adapter 1 with device 0x50 gives "1-0050".
    std::array<char, 24> name{};
    std::snprintf(name.data(), name.size(), "%u-%04x", *n, static_cast<unsigned>(device));
    return std::string(name.data());
}

// Falls back to the address's own sysfs name when the hold names no device, and to an empty string
// when the adapter number cannot be told either.
std::string HoldingDevice(const DriverHold& hold, const std::string& adapterPath,
                          std::uint8_t device) {
    return hold.Device.empty() ? I2cClientName(adapterPath, device).value_or("") : hold.Device;
}

namespace {

// The name of the driver bound to the client (a sysfs device name), or nothing.
std::optional<std::string> DriverOf(const std::filesystem::path& sysDir,
                                    const std::string& client) {
    std::error_code error;
    // The entry is a link whose last part is the driver's name, so its target is read and not
    // opened. An unbound client has no such link and gives nothing.
    const std::filesystem::path driver = std::filesystem::read_symlink(
        sysDir / "bus" / "i2c" / "devices" / client / "driver", error);
    if (error || driver.filename().empty()) {
        return std::nullopt;
    }
    return driver.filename().string();
}

// The driver the kernel binds to the further addresses a driver takes for one device.
constexpr std::string_view DummyDriver = "dummy";

} // namespace

std::optional<DriverHold> DriverHolding(const std::filesystem::path& sysDir,
                                        const std::string& adapterPath, std::uint8_t device) {
    const std::optional<std::string> client = I2cClientName(adapterPath, device);
    if (!client) {
        return std::nullopt;
    }
    const std::optional<std::string> driver = DriverOf(sysDir, *client);
    if (!driver) {
        return std::nullopt;
    }
    // A real driver bound here holds the address in its own right, so no search for an owner is
    // needed.
    if (*driver != DummyDriver) {
        return DriverHold{*driver, *client};
    }
    // Searches downwards within the group of eight addresses: for 0x53 the lower end is 0x53 &
    // 0x78 = 0x50, so 0x52, 0x51 and 0x50 are tried. The nearest one with a real driver is taken
    // as the owner.
    for (int below = device - 1; below >= (device & 0x78); --below) {
        const std::string owner = *I2cClientName(adapterPath, static_cast<std::uint8_t>(below));
        if (const std::optional<std::string> real = DriverOf(sysDir, owner);
            real && *real != DummyDriver) {
            return DriverHold{*real, owner};
        }
    }
    // No owner was found below, but the address is still held, so a hold is returned with the
    // driver's name left empty.
    return DriverHold{{}, *client};
}

} // namespace kestrin
