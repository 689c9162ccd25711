/*
 * Plays the kernel's I2C device interface on top of modelled chips. Transfer takes ready messages
 * and Smbus builds the same kind from its call; both check the adapter's function mask and then go
 * through Run, which records the call and drives Start, Transmit, Receive and Stop. Those four
 * first move the virtual clock by the time the bits take and then tell the chips, so bus traffic
 * itself makes time pass. SetSlave must come before Smbus, which takes its address from there,
 * while Transfer's messages carry their own. Errors come back as negative errno values.
 */
#include "FakeI2cAdapter.h"

#include <algorithm>
#include <cerrno>

namespace kestrin::testing {

namespace {

constexpr int BitsPerByte = 9; // eight and the acknowledge

} // namespace

FakeI2cAdapter::FakeI2cAdapter(VirtualClock& clock, unsigned long funcs, std::string path)
    : clock_(clock), funcs_(funcs), path_(std::move(path)) {}

// The chips are held by pointer, so the returned reference stays valid when later chips make the
// vector grow.
sim::ChipModel& FakeI2cAdapter::AddChip(const sim::ChipModelParams& params) {
    chips_.push_back(std::make_unique<sim::ChipModel>(params));
    return *chips_.back();
}

int FakeI2cAdapter::Open(const char* path) {
    if (path != path_) {
        return -ENOENT;
    }
    // One opener at a time: a second Open fails until Close.
    if (open_) {
        return -EWOULDBLOCK;
    }
    open_ = true;
    return Descriptor;
}

int FakeI2cAdapter::Funcs(int, unsigned long& funcs) {
    funcs = funcs_;
    return 0;
}

int FakeI2cAdapter::SetSlave(int, std::uint16_t address) {
    if (address > 0x7F) {
        return -EINVAL;
    }
    // An address in held_ is refused as busy, and the slave address set before stays in force.
    if (std::find(held_.begin(), held_.end(), address) != held_.end()) {
        return -EBUSY;
    }
    slave_ = address;
    return 0;
}

void FakeI2cAdapter::Close(int) {
    open_ = false;
}

void FakeI2cAdapter::Start() {
    clock_.Advance(BitTime);
    for (auto& chip : chips_) {
        chip->Start(Now());
    }
}

void FakeI2cAdapter::Stop() {
    clock_.Advance(BitTime);
    for (auto& chip : chips_) {
        chip->Stop(Now());
    }
}

bool FakeI2cAdapter::Transmit(std::uint8_t b) {
    clock_.Advance(BitTime * BitsPerByte);
    bool acknowledged = false;
    for (auto& chip : chips_) {
        // The chip is called before the || so that each one sees the byte, even after another has
        // acknowledged.
        acknowledged = chip->Transmit(b, Now()) || acknowledged;
    }
    // An empty writesLeft_ means no limit. At 0 no byte is acknowledged, though the chips have
    // received it.
    return acknowledged && writesLeft_ != std::size_t{0};
}

std::uint8_t FakeI2cAdapter::Receive(bool ack) {
    clock_.Advance(BitTime * BitsPerByte);
    std::uint8_t bus = sim::IdleBusByte;
    for (auto& chip : chips_) {
        bus &= chip->Receive(ack, Now()); // open drain: a zero wins
    }
    return bus;
}

int FakeI2cAdapter::Run(std::span<i2c_msg> messages, bool smbus) {
    BusCall call{smbus, {}};
    for (const i2c_msg& m : messages) {
        call.Messages.push_back(
            {static_cast<std::uint8_t>(m.addr), (m.flags & I2C_M_RD) != 0, m.len});
        // A limit of 0 means none. A refused call is not added to calls_.
        if (messageLimit_ != 0 && m.len > messageLimit_) {
            return -EOPNOTSUPP; // refused before anything went on the bus
        }
    }
    calls_.push_back(call);
    int result = 0;
    for (const i2c_msg& m : messages) {
        Start();
        const bool read = (m.flags & I2C_M_RD) != 0;
        // The address goes above the read bit: a read from 0x50 sends 0x50 << 1 | 1 = 0xA1.
        if (!Transmit(static_cast<std::uint8_t>(m.addr << 1 | (read ? 1 : 0)))) {
            result = -ENXIO;
            break;
        }
        if (read) {
            for (std::size_t i = 0; i < m.len; ++i) {
                // The last byte is not acknowledged, which tells the chip to stop sending: of two
                // bytes, the first gets true and the second false.
                m.buf[i] = Receive(i + 1 < m.len);
            }
            continue;
        }
        bool sent = true;
        for (std::size_t i = 0; i < m.len && sent; ++i) {
            sent = Transmit(m.buf[i]);
        }
        if (!sent) {
            result = -EREMOTEIO;
            break;
        }
        // Counts whole write messages that carried data. With 1 left this message passes, and the
        // next address byte fails with -ENXIO, even within the same call.
        if (writesLeft_ && *writesLeft_ > 0 && m.len > 0) {
            --*writesLeft_;
        }
    }
    // One stop for the whole call, also after a failure. Messages in between are joined by
    // repeated starts.
    Stop();
    return result;
}

int FakeI2cAdapter::Transfer(int, std::span<i2c_msg> messages) {
    if ((funcs_ & I2C_FUNC_I2C) == 0) {
        return -EOPNOTSUPP;
    }
    for (const i2c_msg& m : messages) {
        if (m.len > I2cDevMessageLimit) {
            return -EINVAL;
        }
    }
    return Run(messages, false);
}

int FakeI2cAdapter::Smbus(int, i2c_smbus_ioctl_data& call) {
    const bool read = call.read_write == I2C_SMBUS_READ;
    const auto address = static_cast<__u16>(slave_);
    std::uint8_t command = call.command;
    std::array<std::uint8_t, I2C_SMBUS_BLOCK_MAX + 2> out{};
    std::array<std::uint8_t, I2C_SMBUS_BLOCK_MAX + 2> in{};
    std::vector<i2c_msg> messages;
    unsigned long needed = 0;
    switch (call.size) {
    case I2C_SMBUS_BYTE:
        needed = read ? I2C_FUNC_SMBUS_READ_BYTE : I2C_FUNC_SMBUS_WRITE_BYTE;
        if (read) {
            messages.push_back({address, I2C_M_RD, 1, in.data()});
        } else {
            // A plain byte write has no data field: the command is the byte sent.
            messages.push_back({address, 0, 1, &command});
        }
        break;
    case I2C_SMBUS_BYTE_DATA:
        needed = read ? I2C_FUNC_SMBUS_READ_BYTE_DATA : I2C_FUNC_SMBUS_WRITE_BYTE_DATA;
        out[0] = command;
        if (read) {
            messages.push_back({address, 0, 1, out.data()});
            messages.push_back({address, I2C_M_RD, 1, in.data()});
        } else {
            out[1] = call.data->byte;
            messages.push_back({address, 0, 2, out.data()});
        }
        break;
    case I2C_SMBUS_WORD_DATA:
        needed = read ? I2C_FUNC_SMBUS_READ_WORD_DATA : I2C_FUNC_SMBUS_WRITE_WORD_DATA;
        out[0] = command;
        if (read) {
            messages.push_back({address, 0, 1, out.data()});
            messages.push_back({address, I2C_M_RD, 2, in.data()});
        } else {
            // Words go low byte first: 0x1234 is sent as 0x34, 0x12, and the read below joins them
            // the same way.
            out[1] = static_cast<std::uint8_t>(call.data->word & 0xFF);
            out[2] = static_cast<std::uint8_t>(call.data->word >> 8);
            messages.push_back({address, 0, 3, out.data()});
        }
        break;
    case I2C_SMBUS_I2C_BLOCK_DATA: {
        needed = read ? I2C_FUNC_SMBUS_READ_I2C_BLOCK : I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
        // The first byte of the block is the length, which the caller sets for reads too.
        const std::size_t length = call.data->block[0];
        if (length == 0 || length > I2C_SMBUS_BLOCK_MAX) {
            return -EINVAL;
        }
        out[0] = command;
        if (read) {
            messages.push_back({address, 0, 1, out.data()});
            messages.push_back({address, I2C_M_RD, static_cast<__u16>(length), in.data()});
        } else {
            std::copy(call.data->block + 1, call.data->block + 1 + length, out.begin() + 1);
            messages.push_back({address, 0, static_cast<__u16>(length + 1), out.data()});
        }
        break;
    }
    default:
        return -EOPNOTSUPP;
    }
    // Checked before Run, so an unsupported call neither reaches the bus nor is recorded.
    if ((funcs_ & needed) != needed) {
        return -EOPNOTSUPP;
    }
    if (const int r = Run(messages, true); r < 0) {
        return r;
    }
    if (read) {
        switch (call.size) {
        case I2C_SMBUS_BYTE:
        case I2C_SMBUS_BYTE_DATA:
            call.data->byte = in[0];
            break;
        case I2C_SMBUS_WORD_DATA:
            call.data->word = static_cast<__u16>(in[0] | in[1] << 8);
            break;
        case I2C_SMBUS_I2C_BLOCK_DATA:
            std::copy(in.begin(), in.begin() + call.data->block[0], call.data->block + 1);
            break;
        default:
            break;
        }
    }
    return 0;
}

} // namespace kestrin::testing
