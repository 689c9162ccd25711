/*
 * Passes each call of the seam straight to the kernel and turns the C convention of -1 plus errno
 * into a single negative return value.
 */
#include "i2c/I2cDev.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace kestrin {

namespace {

// Any non-negative ioctl result becomes 0, so the message count that I2C_RDWR returns on success
// does not reach the caller.
int Checked(int r) {
    return r < 0 ? -errno : 0;
}

} // namespace

int SystemI2cDev::Open(const char* path) {
    const int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -errno;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before the close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

int SystemI2cDev::Funcs(int fd, unsigned long& funcs) {
    return Checked(::ioctl(fd, I2C_FUNCS, &funcs));
}

int SystemI2cDev::SetSlave(int fd, std::uint16_t address) {
    return Checked(::ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(address)));
}

int SystemI2cDev::Transfer(int fd, std::span<i2c_msg> messages) {
    i2c_rdwr_ioctl_data data{messages.data(), static_cast<__u32>(messages.size())};
    return Checked(::ioctl(fd, I2C_RDWR, &data));
}

int SystemI2cDev::Smbus(int fd, i2c_smbus_ioctl_data& call) {
    return Checked(::ioctl(fd, I2C_SMBUS, &call));
}

void SystemI2cDev::Close(int fd) {
    ::close(fd);
}

} // namespace kestrin
