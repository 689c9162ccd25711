#include "bridge/PosixSerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "bridge/PortFailure.h"

namespace kestrin {

namespace {

struct BaudCode {
    std::uint32_t Baud;
    speed_t Code;
};

constexpr BaudCode BaudCodes[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> SpeedCode(std::uint32_t baud) {
    for (const BaudCode& b : BaudCodes) {
        if (b.Baud == baud) {
            return b.Code;
        }
    }
    return std::nullopt;
}

std::uint32_t BaudOf(speed_t code) {
    for (const BaudCode& b : BaudCodes) {
        if (b.Code == code) {
            return b.Baud;
        }
    }
    return 0;
}

std::optional<tcflag_t> SizeFlag(std::uint8_t dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return std::nullopt;
    }
}

std::uint8_t DataBitsOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

constexpr tcflag_t RawInputOff = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC;
constexpr tcflag_t RawLocalOff = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
constexpr tcflag_t SoftwareFlowFlags = IXON | IXOFF | IXANY;

bool IsRaw(const termios& t) {
    return (t.c_iflag & RawInputOff) == 0 && (t.c_oflag & OPOST) == 0 &&
           (t.c_lflag & RawLocalOff) == 0;
}

LineSettings SettingsOf(const termios& t) {
    LineSettings s;
    s.BaudRate = BaudOf(cfgetospeed(&t));
    s.DataBits = DataBitsOf(t.c_cflag);
    s.ParityMode = (t.c_cflag & PARENB) == 0   ? Parity::None
                   : (t.c_cflag & PARODD) != 0 ? Parity::Odd
                                               : Parity::Even;
    s.StopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 1;
    s.HardwareFlowControl = (t.c_cflag & CRTSCTS) != 0;
    s.SoftwareFlowControl = (t.c_iflag & SoftwareFlowFlags) != 0;
    s.Raw = IsRaw(t);
    return s;
}

} // namespace

PosixSerialPort::~PosixSerialPort() {
    Close();
}

bool PosixSerialPort::Open(const std::string& path) {
    Close();
    LastErrno = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        LastErrno = errno;
        return false;
    }
    // A console or another program's terminal is refused before anything of it changes: its
    // settings and its typed input are that program's (the reason is found from the errno).
    struct stat device {};
    if (::isatty(fd) != 0 && ::fstat(fd, &device) == 0 && FindTerminalUse(device.st_rdev)) {
        LastErrno = EBUSY;
        ::close(fd);
        return false;
    }
    // The advisory lock keeps out every program that locks serial ports the same way; the
    // terminal's exclusive mode keeps out any other opener without administrator rights.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        LastErrno = errno;
        ::close(fd);
        return false;
    }
    HaveFoundTermios = ::tcgetattr(fd, &FoundTermios) == 0;
    if (::isatty(fd) != 0) {
        ::ioctl(fd, TIOCEXCL);
    }
    PortHandle = fd;
    HaveTermios = false;
    return true;
}

void PosixSerialPort::Close() {
    if (PortHandle == InvalidPortHandle) {
        return;
    }
    if (HaveFoundTermios) {
        // The line as it was found, once what was sent has gone out at the bridge's settings.
        while (::tcsetattr(PortHandle, TCSADRAIN, &FoundTermios) != 0 && errno == EINTR) {
        }
        HaveFoundTermios = false;
    }
    if (::isatty(PortHandle) != 0) {
        // The exclusive mode belongs to the terminal, not to this descriptor: lift it, or the
        // next connect to a terminal still held open elsewhere would be refused.
        ::ioctl(PortHandle, TIOCNXCL);
    }
    ::close(PortHandle);
    PortHandle = InvalidPortHandle;
    HaveTermios = false;
}

bool PosixSerialPort::RequestLowLatency() {
    if (!IsOpen()) {
        return false;
    }
    serial_struct serial{};
    if (::ioctl(PortHandle, TIOCGSERIAL, &serial) != 0) {
        return false;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(PortHandle, TIOCSSERIAL, &serial) == 0;
}

bool PosixSerialPort::HungUp() {
    if (!IsOpen()) {
        return false;
    }
    // Hang-up and error are reported whatever events are asked for.
    pollfd p{.fd = PortHandle, .events = 0, .revents = 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool PosixSerialPort::GetSettings(LineSettings& s) {
    if (!IsOpen() || ::tcgetattr(PortHandle, &PortTermios) != 0) {
        LastErrno = IsOpen() ? errno : EBADF;
        HaveTermios = false;
        return false;
    }
    HaveTermios = true;
    s = SettingsOf(PortTermios);
    return true;
}

bool PosixSerialPort::SetSettings(const LineSettings& s) {
    if (!IsOpen() || !HaveTermios) {
        return false;
    }
    const std::optional<speed_t> speed = SpeedCode(s.BaudRate);
    const std::optional<tcflag_t> size = SizeFlag(s.DataBits);
    if (!speed || !size || (s.StopBits != 1 && s.StopBits != 2)) {
        return false;
    }
    termios t = PortTermios;
    if (cfsetispeed(&t, *speed) != 0 || cfsetospeed(&t, *speed) != 0) {
        return false;
    }
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= *size | CREAD | CLOCAL;
    if (s.ParityMode != Parity::None) {
        t.c_cflag |= PARENB | (s.ParityMode == Parity::Odd ? PARODD : 0);
    }
    if (s.StopBits == 2) {
        t.c_cflag |= CSTOPB;
    }
    if (s.HardwareFlowControl) {
        t.c_cflag |= CRTSCTS;
    }
    t.c_iflag &= ~SoftwareFlowFlags;
    if (s.SoftwareFlowControl) {
        t.c_iflag |= IXON | IXOFF;
    }
    if (s.Raw) {
        t.c_iflag &= ~(RawInputOff | INPCK);
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~RawLocalOff;
    }
    // The descriptor is non-blocking, so a read takes what is waiting and never waits; with a
    // minimum of one byte, "nothing waiting" is EAGAIN and an empty read means hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(PortHandle, TCSANOW, &t) != 0) {
        LastErrno = errno;
        return false;
    }
    // tcsetattr succeeds when any of the changes took; check that all of them did.
    termios applied{};
    if (::tcgetattr(PortHandle, &applied) != 0) {
        return false;
    }
    PortTermios = applied;
    LineSettings wanted = s;
    if (!s.Raw) {
        wanted.Raw = IsRaw(applied);
    }
    return SettingsOf(applied) == wanted;
}

void PosixSerialPort::SetModemLines(bool dtr, bool rts) {
    if (!IsOpen()) {
        return;
    }
    // A pseudo-terminal has no modem lines and answers ENOTTY: nothing to lower there.
    int raise = 0;
    int lower = 0;
    (dtr ? raise : lower) |= TIOCM_DTR;
    (rts ? raise : lower) |= TIOCM_RTS;
    if (lower != 0) {
        ::ioctl(PortHandle, TIOCMBIC, &lower);
    }
    if (raise != 0) {
        ::ioctl(PortHandle, TIOCMBIS, &raise);
    }
}

void PosixSerialPort::SetQueueSizes(std::size_t, std::size_t) {
    // A terminal device's queues have the sizes its driver gives them.
}

void PosixSerialPort::Purge() {
    if (IsOpen()) {
        ::tcflush(PortHandle, TCIOFLUSH);
    }
}

bool PosixSerialPort::Write(std::span<const std::uint8_t> bytes) {
    if (!IsOpen()) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(PortHandle, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        // The output queue is full: wait until it takes more, but not for ever.
        pollfd p{.fd = PortHandle, .events = POLLOUT, .revents = 0};
        const int ready = ::poll(&p, 1, static_cast<int>(WriteStallLimit.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
    return true;
}

void PosixSerialPort::Drain() {
    if (IsOpen()) {
        while (::tcdrain(PortHandle) != 0 && errno == EINTR) {
        }
    }
}

bool PosixSerialPort::WaitForInput(std::chrono::microseconds timeout) {
    if (!IsOpen()) {
        return false;
    }
    // A signal ends ppoll early: wait on for what is left, so that a wait without input has
    // always lasted its whole time.
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                                   until - std::chrono::steady_clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec ts{
            .tv_sec = static_cast<time_t>(seconds.count()),
            .tv_nsec = static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
        pollfd p{.fd = PortHandle, .events = POLLIN, .revents = 0};
        const int ready = ::ppoll(&p, 1, &ts, nullptr);
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

std::optional<std::size_t> PosixSerialPort::Read(std::span<std::uint8_t> into) {
    if (!IsOpen()) {
        return std::nullopt;
    }
    ssize_t n = 0;
    do {
        n = ::read(PortHandle, into.data(), into.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return 0;
    }
    if (n <= 0) {
        return std::nullopt; // an error, or the end of input: the line was hung up
    }
    return static_cast<std::size_t>(n);
}

} // namespace kestrin
