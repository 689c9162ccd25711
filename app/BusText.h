// The words of a Linux I2C adapter's answers, shared by Connect, the chip jobs and Chip, Scan bus
// and Detect: a 7-bit address as "0x51", why an adapter does not open, and a driver holding an
// address.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "i2c/LinuxI2cBus.h"

namespace kestrin {

// "0x51".
QString BusAddressText(std::uint8_t address);
// The system's words for an errno.
QString SystemReason(int error);
// Why the adapter at path did not open, with what to do about it (the i2c group, another
// program).
QString AdapterOpenFailure(const QString& path, const LinuxBusOpenError& error);

} // namespace kestrin
