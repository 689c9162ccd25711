#include "PtySimulator.h"

#include <poll.h>
#include <sys/eventfd.h>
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
constexpr SimTime SpinBefore = std::chrono::microseconds(150);
// When the terminal reports an error instead of input, look again this often.
constexpr std::chrono::milliseconds IdleRetry{10};

ChipModel MakeChip(ChipModelParams params, const SimSettings& settings) {
    if (settings.WriteCycle) {
        params.WriteCycle = *settings.WriteCycle;
    }
    return ChipModel(params);
}

} // namespace

PtySimulator::PtySimulator(const ChipModelParams& chip, SimSettings settings)
    : chip_(MakeChip(chip, settings)), protocol_(chip_, settings.FaultInjection),
      line_(settings.LineTiming) {
    protocol_.SetFrameLog(std::move(settings.FrameLog));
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
        std::array<pollfd, 2> fds{pollfd{.fd = master_, .events = POLLIN, .revents = 0},
                                  pollfd{.fd = wake_, .events = POLLIN, .revents = 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[1].revents != 0) {
            break;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            if (!WaitUntil(Now() + IdleRetry)) {
                break;
            }
            continue;
        }
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (!WaitUntil(Now() + IdleRetry)) {
                break;
            }
            continue;
        }
        line_.ChunkArrived(Now());
        bool hangUp = false;
        bool stopped = false;
        for (ssize_t k = 0; k < n && !hangUp && !stopped; ++k) {
            const SimTime t = line_.NextByte();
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
