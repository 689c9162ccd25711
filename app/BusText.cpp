/*
 * Builds the texts shown for a bus address, a system error and an adapter that would not open;
 * AdapterOpenFailure picks a message by the kind of failure and fills in the path and the reason
 * from SystemReason.
 */
#include "BusText.h"

#include <cstring>

#include "Messages.h"
#include "Unit1.h"

namespace kestrin {

QString BusAddressText(std::uint8_t address) {
    constexpr int ByteDigits = 2;
    return QStringLiteral("0x") + TForm1::HexDigits(address, ByteDigits);
}

QString SystemReason(int error) {
    // strerror may reuse its buffer on the next call, so its text is copied into a QString at
    // once.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString AdapterOpenFailure(const QString& path, const LinuxBusOpenError& error) {
    switch (error.What) {
    case LinuxBusOpenError::Kind::NoAccess:
        return msg::Tr(msg::BusNoAccess).arg(path, SystemReason(error.Errno));
    case LinuxBusOpenError::Kind::Missing:
        return msg::Tr(msg::BusMissing).arg(path, SystemReason(error.Errno));
    case LinuxBusOpenError::Kind::InUse:
        // This text has no place for a reason, so the errno is not passed on.
        return msg::Tr(msg::BusInUse).arg(path);
    case LinuxBusOpenError::Kind::NotAnI2c:
        return msg::Tr(msg::BusNotAdapter).arg(path, SystemReason(error.Errno));
    case LinuxBusOpenError::Kind::Failed:
        break;
    }
    return msg::Tr(msg::BusOpenFailed).arg(path, SystemReason(error.Errno));
}

} // namespace kestrin
