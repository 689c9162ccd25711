#include "PtySimulator.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrin::sim {

namespace {

SimTime Now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

timespec Timespec(SimTime t) {
    t = std::max(t, SimTime::zero());
    return {.tv_sec = static_cast<time_t>(t.count() / 1000000000),
            .tv_nsec = static_cast<long>(t.count() % 1000000000)};
}

constexpr std::size_t ReadChunk = 4096;
// With the line modelled, the simulator reads the host's bytes no faster than the wire carries
// them: at most this far ahead of the clock. The rest waits in the terminal, which then holds up
// the host's writes once it is full.
constexpr SimTime ModelledLead = ByteTime * 16;
constexpr std::size_t ModelledChunk = 16;
// Input a closing host left behind is taken until the terminal has been quiet this long (the
// kernel hands it over in pieces).
constexpr std::chrono::milliseconds LeftoverQuiet{5};
// When the terminal reports an error instead of input, look again this often.
constexpr std::chrono::milliseconds IdleRetry{10};

ChipModel MakeChip(ChipModelParams params, const SimSettings& settings) {
    if (settings.WriteCycle) {
        params.WriteCycle = *settings.WriteCycle;
    }
    params.StrictWriteCycle = settings.StrictWriteCycle;
    return ChipModel(params);
}

} // namespace

PtySimulator::PtySimulator(const ChipModelParams& chip, SimSettings settings)
    : chip_(MakeChip(chip, settings)), protocol_(chip_, settings.FaultInjection),
      line_(settings.LineTiming, settings.HostDrains), frameLog_(settings.FrameLog),
      notices_(settings.Notices) {
    if (settings.UsbLatency > SimTime::zero()) {
        usb_.emplace(settings.UsbLatency);
    }
    if (settings.InputBufferSize) {
        input_.emplace(*settings.InputBufferSize);
    }
    protocol_.SetFrameLog(std::move(settings.FrameLog));
    protocol_.SetNotices(std::move(settings.Notices));
}

PtySimulator::PtySimulator(const ChipParams& hostChip, SimSettings settings)
    : PtySimulator(DataSheetOf(hostChip), std::move(settings)) {}

PtySimulator::~PtySimulator() {
    Stop();
}

void PtySimulator::Load(std::span<const std::uint8_t> image) {
    const std::lock_guard lock(mutex_);
    chip_.Load(image);
}

bool PtySimulator::Start() {
    terminal_ = std::make_unique<PseudoTerminal>();
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!terminal_->Ok() || wake_ < 0) {
        error_ = terminal_->Ok() ? std::string("no event descriptor: ") + std::strerror(errno)
                                 : terminal_->Error();
        terminal_.reset();
        return false;
    }
    portPath_ = terminal_->Path();
    master_ = terminal_->Master();
    // Our own side is open already: every close seen from now on is a host's.
    closes_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (closes_ >= 0 &&
        ::inotify_add_watch(closes_, portPath_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(closes_);
        closes_ = -1; // without the watch a dead host's exclusive mode stays, as before
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtySimulator::Stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    CloseTerminal();
    if (wake_ >= 0) {
        ::close(wake_);
        wake_ = -1;
    }
    if (closes_ >= 0) {
        ::close(closes_);
        closes_ = -1;
    }
}

void PtySimulator::HostClosed() {
    std::array<char, 4096> events{};
    while (::read(closes_, events.data(), events.size()) > 0) {
    }
    terminal_->ClearExclusive();
    // A real port's close waits until the output has left; here the bytes are taken at once,
    // before the next host's connect flushes the terminal.
    draining_ = true;
    ++hostCloses_;
}

void PtySimulator::CloseTerminal() {
    if (terminal_) {
        terminal_->Close();
    }
    master_ = -1;
}

std::vector<std::uint8_t> PtySimulator::Memory() const {
    const std::lock_guard lock(mutex_);
    return chip_.Memory();
}

bool PtySimulator::SetupSeen() const {
    const std::lock_guard lock(mutex_);
    return protocol_.SetupSeen();
}

std::uint64_t PtySimulator::EarlyAccesses() const {
    const std::lock_guard lock(mutex_);
    return chip_.EarlyAccesses();
}

std::uint64_t PtySimulator::IgnoredAccesses() const {
    const std::lock_guard lock(mutex_);
    return chip_.IgnoredAccesses();
}

std::uint64_t PtySimulator::Overruns() const {
    const std::lock_guard lock(mutex_);
    return input_ ? input_->Overruns() : 0;
}

PtySimulator::InputCrossing PtySimulator::InputCrossed() const {
    const std::lock_guard lock(mutex_);
    return crossed_;
}

bool PtySimulator::Sleep(SimTime t) {
    // Sleeps (the thread runs without timer slack) rather than spins: on a machine with two
    // processors a spinning simulator takes the time of the program it serves.
    for (SimTime left = t - Now(); left > SimTime::zero(); left = t - Now()) {
        pollfd p{.fd = wake_, .events = POLLIN, .revents = 0};
        const timespec ts = Timespec(left);
        if (::ppoll(&p, 1, &ts, nullptr) > 0) {
            return false;
        }
    }
    return true;
}

bool PtySimulator::WaitUntil(SimTime t) {
    while (ReleaseDue()) {
        const std::optional<SimTime> release = NextDue();
        if (!release || *release >= t) {
            return Sleep(t);
        }
        if (!Sleep(*release)) {
            return false;
        }
    }
    return false;
}

std::optional<SimTime> PtySimulator::NextDue() const {
    std::optional<SimTime> due = usb_ ? usb_->NextRelease() : std::nullopt;
    if (!replies_.empty() && (!due || replies_.front().Due < *due)) {
        due = replies_.front().Due;
    }
    return due;
}

bool PtySimulator::WriteToHost(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break; // the host's side is gone; the bytes are lost as on a pulled cable
        } else if (!Sleep(Now() + std::chrono::milliseconds(1))) {
            return false;
        }
    }
    line_.ReplyWritten(Now());
    return true;
}

bool PtySimulator::ReleaseDue() {
    if (!ReleaseReplies()) {
        return false;
    }
    if (!usb_) {
        return true;
    }
    for (std::vector<std::uint8_t> due = usb_->TakeDue(Now()); !due.empty();
         due = usb_->TakeDue(Now())) {
        if (!WriteToHost(due)) {
            return false;
        }
    }
    return true;
}

bool PtySimulator::ReleaseReplies() {
    const SimTime now = Now();
    while (!replies_.empty() && replies_.front().Due <= now) {
        const QueuedReply reply = std::move(replies_.front());
        replies_.pop_front();
        if (!usb_) {
            if (!WriteToHost(reply.Bytes)) {
                return false;
            }
            continue;
        }
        // The bytes reach the adapter one after the other, the last at its due time.
        const SimTime spacing = line_.Modelled() ? ByteTime : SimTime::zero();
        SimTime arrival = reply.Due - spacing * static_cast<long>(reply.Bytes.size() - 1);
        for (const std::uint8_t byte : reply.Bytes) {
            usb_->Add(byte, arrival);
            arrival += spacing;
        }
    }
    return true;
}

bool PtySimulator::SendReply(const Response& response, SimTime commandTime) {
    SimTime due = line_.Reply(commandTime, response.Reply.size());
    if (response.Late) {
        due += protocol_.LateDelay();
    }
    // In order behind the replies already waiting, as on the bridge's one transmitter.
    replies_.push_back({due, response.Reply});
    return ReleaseDue();
}

bool PtySimulator::Arrives(std::uint8_t byte, SimTime t) {
    if (!input_ || input_->Arrive(t)) {
        return true;
    }
    if (frameLog_ || notices_) {
        char text[64];
        std::snprintf(text, sizeof text, "input buffer overrun: byte %02X lost", byte);
        if (frameLog_) {
            frameLog_(text);
        }
        if (notices_) {
            notices_(text);
        }
    }
    return false;
}

void PtySimulator::Run() {
    // Reply times are a tenth of a millisecond apart: ask the kernel not to round sleeps up.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // A byte is timed when it is read, so a busy machine that wakes this thread late closes up
    // the host's pauses. Where the system grants it, take the lowest real-time priority: the
    // thread sleeps between bytes and works briefly on each. Refused, it runs as before.
    const sched_param realTime{.sched_priority = 1};
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &realTime);
    std::array<std::uint8_t, ReadChunk> buffer{};
    while (ReleaseDue()) {
        // Ahead of the wire: leave the input in the terminal until the line has caught up.
        const bool paced = line_.Modelled() && !draining_;
        const SimTime now = Now();
        const SimTime ahead = line_.InputDone() - now - ModelledLead;
        const bool wait = paced && ahead > SimTime::zero();
        std::optional<SimTime> timeout;
        if (wait) {
            timeout = ahead;
        } else if (draining_) {
            timeout = LeftoverQuiet;
        }
        // A reply or a packet of the adapter that falls due meanwhile ends the wait early.
        bool quietTimeout = draining_ && !wait;
        if (const std::optional<SimTime> release = NextDue()) {
            if (!timeout || *release - now < *timeout) {
                timeout = *release - now;
                quietTimeout = false;
            }
        }
        // Input that is already waiting when the simulator starts listening came while it was
        // busy (pacing, or timing a reply): when it was written is not known, so it continues
        // what came before rather than ending an idle gap of the host. Counting the simulator's
        // own busy time as the host's would push the line later and later.
        int queued = 0;
        const bool waitingAlready =
            paced && !wait && ::ioctl(master_, FIONREAD, &queued) == 0 && queued > 0;
        std::array<pollfd, 3> fds{
            pollfd{.fd = master_, .events = static_cast<short>(wait ? 0 : POLLIN), .revents = 0},
            pollfd{.fd = wake_, .events = POLLIN, .revents = 0},
            pollfd{.fd = closes_, .events = POLLIN, .revents = 0}};
        const timespec timeoutTime = Timespec(timeout.value_or(SimTime::zero()));
        const int ready =
            ::ppoll(fds.data(), fds.size(), timeout ? &timeoutTime : nullptr, nullptr);
        if (ready == 0) {
            if (quietTimeout) {
                draining_ = false; // the leftovers are all taken
            }
            continue; // caught up with the line, or a packet is due
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[1].revents != 0) {
            break;
        }
        if (fds[2].revents != 0) {
            HostClosed();
            if ((fds[0].revents & POLLIN) == 0) {
                continue;
            }
        }
        if ((fds[0].revents & POLLIN) == 0) {
            if (!WaitUntil(Now() + IdleRetry)) {
                break;
            }
            continue;
        }
        const ssize_t n = ::read(master_, buffer.data(), paced ? ModelledChunk : buffer.size());
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (!WaitUntil(Now() + IdleRetry)) {
                break;
            }
            continue;
        }
        if (draining_) {
            line_.InputFlushedBy(Now());
        } else {
            line_.ChunkArrived(Now(), backlogged_ || waitingAlready);
        }
        const bool drained = draining_;
        int waiting = 0;
        backlogged_ = ::ioctl(master_, FIONREAD, &waiting) == 0 && waiting > 0;
        bool hangUp = false;
        bool stopped = false;
        for (ssize_t k = 0; k < n && !hangUp && !stopped; ++k) {
            const std::uint8_t byte = buffer[static_cast<std::size_t>(k)];
            const SimTime t = drained ? Now() : line_.NextByte();
            Response response;
            {
                const std::lock_guard lock(mutex_);
                crossed_ = {crossed_.Bytes + 1, t};
                // What a closing host left had crossed the wire at its pace; the bridge kept up.
                if (!drained && !Arrives(byte, t)) {
                    continue;
                }
                response = protocol_.Feed(byte, t);
                if (input_ && !response.Reply.empty()) {
                    input_->Ready(line_.TransmitterFree());
                }
            }
            if (!response.Reply.empty()) {
                stopped = !SendReply(response, t);
            }
            hangUp = response.HangUp;
        }
        if (stopped) {
            break;
        }
        if (hangUp) {
            // The replies sent before the line drops still reach the host.
            while (const std::optional<SimTime> release = NextDue()) {
                if (!WaitUntil(*release)) {
                    break;
                }
            }
            finished_ = true; // first: whoever sees the line drop may ask at once
            CloseTerminal();
            break;
        }
    }
}

} // namespace kestrin::sim
