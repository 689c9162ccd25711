// An I2C adapter behind the i2c-dev seam, with the simulator's chips on its bus.
//
// It carries I2C_RDWR messages and the SMBus calls its functionality mask offers, in virtual
// time: every bit takes BitTime on the clock, so a chip's write cycle ends as the host polls.
// Addresses can be held by a kernel driver (I2C_SLAVE answers EBUSY), messages can be limited in
// length (EOPNOTSUPP above), and the chips can stop answering after some writes.
#pragma once

#include <linux/i2c.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChipModel.h"
#include "VirtualClock.h"
#include "i2c/I2cDev.h"

namespace kestrin::testing {

// A plain I2C adapter's functionality, and i2c-stub's (SMBus only).
inline constexpr unsigned long PlainI2cFuncs = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;
inline constexpr unsigned long StubFuncs = I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE |
                                           I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_WORD_DATA |
                                           I2C_FUNC_SMBUS_I2C_BLOCK;
inline constexpr unsigned long ByteDataFuncs = I2C_FUNC_SMBUS_BYTE_DATA;

// One call that reached the bus: the messages it put there, as (address, read, length).
struct BusCall {
    struct Message {
        std::uint8_t Address;
        bool Read;
        std::size_t Length;
        friend bool operator==(const Message&, const Message&) = default;
    };
    bool Smbus = false;
    std::vector<Message> Messages;
};

class FakeI2cAdapter final : public I2cDev {
public:
    FakeI2cAdapter(VirtualClock& clock, unsigned long funcs, std::string path = "/dev/i2c-7");

    // A chip on the bus; it answers where its data sheet puts it.
    sim::ChipModel& AddChip(const sim::ChipModelParams& params);
    void SetMessageLimit(std::size_t limit) { messageLimit_ = limit; }
    void Hold(std::uint8_t address) { held_.push_back(address); }
    // After this many write messages that reached a chip, no chip answers any more.
    void StopAnsweringAfterWrites(std::size_t writes) { writesLeft_ = writes; }

    const std::vector<BusCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    bool IsOpen() const { return open_; }
    Clock::Duration BitTime = std::chrono::nanoseconds(2500); // 400 kHz

    int Open(const char* path) override;
    int Funcs(int fd, unsigned long& funcs) override;
    int SetSlave(int fd, std::uint16_t address) override;
    int Transfer(int fd, std::span<i2c_msg> messages) override;
    int Smbus(int fd, i2c_smbus_ioctl_data& call) override;
    void Close(int fd) override;

private:
    static constexpr int Descriptor = 42;
    void Start();
    void Stop();
    bool Transmit(std::uint8_t b);
    std::uint8_t Receive(bool ack);
    sim::SimTime Now() const { return clock_.Now(); }
    // Runs the messages on the bus as one transfer; 0 or -errno.
    int Run(std::span<i2c_msg> messages, bool smbus);

    VirtualClock& clock_;
    unsigned long funcs_;
    std::string path_;
    std::vector<std::unique_ptr<sim::ChipModel>> chips_;
    std::size_t messageLimit_ = 0;
    std::vector<std::uint8_t> held_;
    std::optional<std::size_t> writesLeft_;
    std::uint16_t slave_ = 0;
    bool open_ = false;
    std::vector<BusCall> calls_;
};

} // namespace kestrin::testing
