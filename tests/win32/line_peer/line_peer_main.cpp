// line-peer: a bare line for the serial device tests under Wine. A Windows program cannot make
// pseudo-terminals, so this plays the far end of one for it, driven over a loopback socket.
//
//   line-peer LINK   prints the TCP port it listens on, then serves one client at a time. Each
//                    client gets a fresh pseudo-terminal, its slave side linked at LINK (a COM
//                    name in Wine's device folder), and is told "READY". Commands, one a line:
//   SEND MS N        and N bytes after the line: they reach the line MS ms from now -> OK
//   RECEIVED         what the line wrote until it is quiet for 100 ms -> DATA N, and N bytes
//   HANGUP           the far end goes away                                       -> OK
// The client's leaving ends its line. Serves until SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/serial/posix/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

struct DueBytes {
  Clock::time_point due;
  std::string bytes;
};

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, 1000) <= 0) return false;
      continue;
    }
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// What the slave side wrote, until it is quiet for `quiet`.
std::string drainLine(int master, std::chrono::milliseconds quiet) {
  std::string bytes;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(quiet.count())) <= 0 || (ready.revents & POLLIN) == 0)
      return bytes;
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// One client's line, from its "READY" to its leaving.
class LineSession {
 public:
  LineSession(int client, const std::filesystem::path& link) : client_(client) {
    if (platform::posix::openPseudoTerminal(terminal_) != platform::kSuccess) return;
    // The slave's settings live with the pair: raw, so that no byte is echoed or changed before
    // the program under test sets the line up itself.
    termios settings{};
    ::tcgetattr(terminal_.master, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(terminal_.master, TCSANOW, &settings);
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    std::filesystem::create_symlink("/dev/" + terminal_.slaveName, link);
    ready_ = true;
  }
  ~LineSession() {
    if (terminal_.master >= 0) ::close(terminal_.master);
    ::close(client_);
  }
  LineSession(const LineSession&) = delete;
  LineSession& operator=(const LineSession&) = delete;

  void serve() {
    if (!ready_ || !reply("READY")) return;
    std::string input;
    for (;;) {
      pollfd ready{client_, POLLIN, 0};
      if (::poll(&ready, 1, untilNextDue()) < 0 && errno != EINTR) return;
      sendDueBytes();
      if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(client_, buffer, sizeof buffer);
      if (got <= 0) return;
      input.append(buffer, static_cast<std::size_t>(got));
      if (!obeyWhatCame(input)) return;
    }
  }

 private:
  bool reply(const std::string& line) { return writeAll(client_, line + "\n"); }

  // Carries out every whole command in `input` and takes it out; false once the client is gone.
  bool obeyWhatCame(std::string& input) {
    for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
      std::istringstream words(input.substr(0, end));
      std::string verb;
      words >> verb;
      if (verb == "SEND") {
        long milliseconds = 0;
        std::size_t count = 0;
        words >> milliseconds >> count;
        if (input.size() < end + 1 + count) return true;  // its bytes are still on their way
        due_.push_back(
            {Clock::now() + std::chrono::milliseconds(milliseconds), input.substr(end + 1, count)});
        input.erase(0, end + 1 + count);
        sendDueBytes();
        if (!reply("OK")) return false;
        continue;
      }
      input.erase(0, end + 1);
      if (!obey(verb)) return false;
    }
    return true;
  }

  bool obey(const std::string& verb) {
    if (verb == "RECEIVED") {
      const std::string bytes =
          terminal_.master >= 0 ? drainLine(terminal_.master, std::chrono::milliseconds(100)) : "";
      return writeAll(client_, "DATA " + std::to_string(bytes.size()) + "\n" + bytes);
    }
    if (verb == "HANGUP") {
      due_.clear();
      if (terminal_.master >= 0) ::close(terminal_.master);
      terminal_.master = -1;
      return reply("OK");
    }
    return reply("ERROR unknown command");
  }

  void sendDueBytes() {
    const auto now = Clock::now();
    while (!due_.empty()) {
      const auto first = std::min_element(due_.begin(), due_.end(),
                                          [](auto& a, auto& b) { return a.due < b.due; });
      if (first->due > now) return;
      if (terminal_.master >= 0) writeAll(terminal_.master, first->bytes);
      due_.erase(first);
    }
  }

  int untilNextDue() const {
    if (due_.empty()) return -1;
    auto next = due_.front().due;
    for (const DueBytes& bytes : due_) next = std::min(next, bytes.due);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    return static_cast<int>(std::max<long>(0, wait.count()));
  }

  int client_;
  platform::posix::PseudoTerminal terminal_;
  std::vector<DueBytes> due_;
  bool ready_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: line-peer LINK\n";
    return 2;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("line-peer");
    return 1;
  }
  std::cout << ntohs(address.sin_port) << std::endl;
  for (;;) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      std::perror("line-peer");
      return 1;
    }
    LineSession(client, argv[1]).serve();
  }
}
