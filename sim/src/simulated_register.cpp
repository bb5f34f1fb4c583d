#include "sim/simulated_register.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "device_end.h"
#include "line_clock.h"
#include "pty_end.h"
#include "register_logic.h"
#include "sim/frames.h"

namespace sim {

namespace {

// Stray bytes a noisy line might carry; none of them starts, ends or rejects a frame.
constexpr std::string_view kGarbage = "\x7F\x20\xFF\x02\x41\x10";

}  // namespace

SimulatedRegister::SimulatedRegister(RegisterConfig config)
    : SimulatedRegister(std::move(config), std::make_unique<PtyEnd>()) {}

SimulatedRegister::SimulatedRegister(RegisterConfig config, const std::string& device,
                                     int lineSpeed)
    : SimulatedRegister(std::move(config), std::make_unique<DeviceEnd>(device, lineSpeed)) {}

SimulatedRegister::SimulatedRegister(RegisterConfig config, std::unique_ptr<LineEnd> line)
    : config_(std::move(config)), speed_(config_.speed), line_(std::move(line)) {
  stopEvent_ = eventfd(0, EFD_CLOEXEC);
  if (stopEvent_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  thread_ = std::thread([this] { serve(); });
}

SimulatedRegister::~SimulatedRegister() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(stopEvent_, &one, sizeof one);
  thread_.join();
  ::close(stopEvent_);
}

const std::string& SimulatedRegister::portName() const { return line_->name(); }

void SimulatedRegister::serve() {
  // A line that hung up (a tool gone, a device unplugged, even mid-answer) is waited for: the
  // register ends only when it is stopped or vanishes.
  while (serveLine() && line_->awaitLine(stopEvent_)) {
  }
}

bool SimulatedRegister::serveLine() {
  const StopWait wait(stopEvent_);
  std::string pending;
  Clock::time_point frameStart{};
  for (;;) {
    // A device that hung up is opened anew: the descriptor may change between requests.
    const int master = line_->fd();
    pollfd entries[2] = {{master, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    if (poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (entries[1].revents != 0) return false;
    // Nobody has the port open, or the device was unplugged: the register waits for its line,
    // as on a real one.
    if ((entries[0].revents & POLLIN) == 0) return (entries[0].revents & (POLLHUP | POLLERR)) != 0;
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // A line that hung up reads as its end (a device, unplugged) or fails (a pseudo-terminal
    // nobody holds).
    if (n == 0 || (n < 0 && errno == EIO)) return true;
    if (n <= 0) continue;
    if (vanishOnNextRequest_) {
      line_->vanish();
      return false;
    }
    // At another speed the register hears only noise, and noise gets no answer; a line that is
    // USB end to end has no speed.
    const int heard = line_->lineSpeed();
    if (heard != 0 && heard != speed_.load()) {
      pending.clear();
      continue;
    }
    if (pending.empty()) frameStart = Clock::now();
    pending.append(buffer, static_cast<std::size_t>(n));

    for (;;) {
      Request request;
      const std::size_t before = pending.size();
      const FrameCheck check = takeRequest(pending, request);
      if (check == FrameCheck::Incomplete) break;
      const int speed = speed_.load();
      const int pace = config_.lineTiming && heard != 0 ? speed : 0;
      // The request has fully arrived only after its bytes' time on the line.
      Clock::time_point answerAt = frameStart + config_.answerDelay;
      if (pace > 0) answerAt += byteTime(speed) * static_cast<long>(before - pending.size());
      frameStart = Clock::now();
      if (!wait.until(answerAt)) return false;
      if (check == FrameCheck::Bad) {
        if (!sendPaced(master, std::string_view(&kNak, 1), pace, wait)) return !wait.stopped();
        continue;
      }

      if (config_.onRequest) config_.onRequest(request.command);
      const bool faulty = config_.faultCommand < 0 || config_.faultCommand == request.command;
      const Fault fault = faulty ? config_.fault : Fault::None;
      Reply reply = fault == Fault::ErrorCode ? Reply{config_.errorCode, {}, 0}
                                              : answerRequest(request, config_, speed);
      const std::string answer = buildAnswer(request.seq, request.command, reply.code, reply.data,
                                             config_.status, fault == Fault::BadChecksum);
      switch (fault) {
        case Fault::Silent:
          continue;
        case Fault::Nak:
          if (!sendPaced(master, std::string_view(&kNak, 1), pace, wait)) return !wait.stopped();
          continue;
        case Fault::SynBeforeAnswer:
          for (const auto end = Clock::now() + config_.synDuration; Clock::now() < end;) {
            if (!sendPaced(master, std::string_view(&kSyn, 1), pace, wait)) return !wait.stopped();
            if (!wait.until(std::min(end, Clock::now() + config_.synPeriod))) return false;
          }
          break;
        case Fault::GarbageBeforeFrame:
          if (!sendPaced(master, kGarbage, pace, wait)) return !wait.stopped();
          break;
        case Fault::SlowAnswer:
          if (!wait.until(Clock::now() + config_.slowDelay)) return false;
          break;
        case Fault::VanishMidAnswer:
          sendPaced(master, std::string_view(answer).substr(0, answer.size() / 2), pace, wait);
          line_->vanish();
          return false;
        default:
          break;
      }
      if (!sendPaced(master, answer, pace, wait)) return !wait.stopped();
      vanishOnNextRequest_ = fault == Fault::VanishAfterAnswer;
      // The new speed holds from after the answer, which went out at the old one.
      if (reply.newSpeed != 0 && fault != Fault::KeepsOldSpeed) speed_.store(reply.newSpeed);
    }
  }
}

}  // namespace sim
