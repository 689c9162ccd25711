// The kernel's i2c-dev interface (/dev/i2c-N) behind a small seam: open, the four ioctls the
// Linux bus uses, close. `SystemI2cDev` is the kernel; tests put an adapter model behind it.
//
// Every call returns 0 (Open: a descriptor, 0 or more) or -errno.
#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstdint>
#include <span>

namespace kestrin {

class I2cDev {
public:
    virtual ~I2cDev() = default;
    // Opens the adapter for reading and writing and locks it for this process alone
    // (EWOULDBLOCK when another holds it).
    virtual int Open(const char* path) = 0;
    virtual int Funcs(int fd, unsigned long& funcs) = 0;           // I2C_FUNCS
    virtual int SetSlave(int fd, std::uint16_t address) = 0;       // I2C_SLAVE
    virtual int Transfer(int fd, std::span<i2c_msg> messages) = 0; // I2C_RDWR
    virtual int Smbus(int fd, i2c_smbus_ioctl_data& call) = 0;     // I2C_SMBUS
    virtual void Close(int fd) = 0;
};

class SystemI2cDev final : public I2cDev {
public:
    int Open(const char* path) override;
    int Funcs(int fd, unsigned long& funcs) override;
    int SetSlave(int fd, std::uint16_t address) override;
    int Transfer(int fd, std::span<i2c_msg> messages) override;
    int Smbus(int fd, i2c_smbus_ioctl_data& call) override;
    void Close(int fd) override;
};

// Largest message i2c-dev passes in one I2C_RDWR.
inline constexpr std::int32_t I2cDevMessageLimit = 8192;

} // namespace kestrin
