#include "PtySimulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace kestrin::sim {

namespace {

SimTime Now() {
    return std::chrono::steady_clock::now().time_since_epoch();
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
constexpr SimTime SpinBefore = std::chrono::microseconds(150);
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
      line_(settings.LineTiming) {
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

bool PtySimulator::WaitUntil(SimTime t) {
    // Sleep until shortly before t, then spin: a modelled reply is due a tenth of a millisecond
    // after its command, finer than a sleeping thread wakes on a busy machine.
    while (t - Now() > SpinBefore) {
        const SimTime left = t - Now() - SpinBefore;
        pollfd p{.fd = wake_, .events = POLLIN, .revents = 0};
        const timespec ts{.tv_sec = static_cast<time_t>(left.count() / 1000000000),
                          .tv_nsec = static_cast<long>(left.count() % 1000000000)};
        if (::ppoll(&p, 1, &ts, nullptr) > 0) {
            return false;
        }
    }
    while (Now() < t) {
    }
    return true;
}

bool PtySimulator::SendReply(const Response& response, SimTime commandTime) {
    SimTime due = line_.Reply(commandTime, response.Reply.size());
    if (response.Late) {
        due += LateReplyDelay;
    }
    if ((line_.Modelled() || response.Late) && !WaitUntil(due)) {
        return false;
    }
    std::size_t done = 0;
    while (done < response.Reply.size()) {
        const ssize_t n =
            ::write(master_, response.Reply.data() + done, response.Reply.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break; // the host's side is gone; the reply is lost as on a pulled cable
        } else if (!WaitUntil(Now() + std::chrono::milliseconds(1))) {
            return false;
        }
    }
    line_.ReplyWritten(Now());
    return true;
}

void PtySimulator::Run() {
    // Reply times are a tenth of a millisecond apart: ask the kernel not to round sleeps up.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::array<std::uint8_t, ReadChunk> buffer{};
    while (true) {
        // Ahead of the wire: leave the input in the terminal until the line has caught up.
        const bool paced = line_.Modelled() && !draining_;
        const SimTime ahead = line_.InputDone() - Now() - ModelledLead;
        const bool wait = paced && ahead > SimTime::zero();
        std::array<pollfd, 3> fds{
            pollfd{.fd = master_, .events = static_cast<short>(wait ? 0 : POLLIN), .revents = 0},
            pollfd{.fd = wake_, .events = POLLIN, .revents = 0},
            pollfd{.fd = closes_, .events = POLLIN, .revents = 0}};
        const timespec aheadTime{.tv_sec = static_cast<time_t>(ahead.count() / 1000000000),
                                 .tv_nsec = static_cast<long>(ahead.count() % 1000000000)};
        const auto quiet = std::chrono::nanoseconds(LeftoverQuiet);
        const timespec quietTime{.tv_sec = 0, .tv_nsec = static_cast<long>(quiet.count())};
        const int ready = ::ppoll(fds.data(), fds.size(),
                                  wait ? &aheadTime : (draining_ ? &quietTime : nullptr), nullptr);
        if (ready == 0) {
            draining_ = false; // caught up with the line, or the leftovers are all taken
            continue;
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
            line_.ChunkArrived(Now(), backlogged_);
        }
        const bool drained = draining_;
        int waiting = 0;
        backlogged_ = ::ioctl(master_, FIONREAD, &waiting) == 0 && waiting > 0;
        bool hangUp = false;
        bool stopped = false;
        for (ssize_t k = 0; k < n && !hangUp && !stopped; ++k) {
            const SimTime t = drained ? Now() : line_.NextByte();
            Response response;
            {
                const std::lock_guard lock(mutex_);
                response = protocol_.Feed(buffer[static_cast<std::size_t>(k)], t);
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
            finished_ = true; // first: whoever sees the line drop may ask at once
            CloseTerminal();
            break;
        }
    }
}

} // namespace kestrin::sim
