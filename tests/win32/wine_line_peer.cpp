#include "wine_line_peer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace wine_test {
namespace {

using std::chrono::milliseconds;

class WineLinePeer : public contract::LinePeer {
 public:
  ~WineLinePeer() override {
    device_.reset();
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
  }

  // Connects to line-peer, which makes a fresh line for this client, then opens its COM name.
  bool start(const std::string& comName, unsigned short tcpPort) {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET) return false;
    const DWORD replyTimeout = 5000;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&replyTimeout),
                 sizeof replyTimeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(tcpPort);
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      return false;
    if (readLine() != "READY") return false;
    platform::SysError error = platform::kSuccess;
    device_ = platform::systemSerialPorts().open(
        std::string(platform::deviceNamePrefix()) + comName, error);
    return device_ != nullptr;
  }

  platform::SerialDevice& device() override { return *device_; }
  void send(const std::string& bytes, milliseconds after) override {
    EXPECT_EQ(ask("SEND " + std::to_string(after.count()) + " " + std::to_string(bytes.size()) +
                  "\n" + bytes),
              "OK");
  }
  // The bytes are in the pseudo-terminal when line-peer answers; Wine's server then needs a
  // moment before its queue counts them.
  void settle() override { std::this_thread::sleep_for(milliseconds(50)); }
  // A pseudo-terminal takes what fits in its buffer whether or not the far end reads.
  void stopReading() override {}
  std::string received() override {
    const std::string reply = ask("RECEIVED\n");
    if (reply.substr(0, 5) != "DATA ") {
      ADD_FAILURE() << reply;
      return {};
    }
    return readBytes(static_cast<std::size_t>(std::atol(reply.c_str() + 5)));
  }
  void hangUp() override { EXPECT_EQ(ask("HANGUP\n"), "OK"); }
  bool seesHangUp() const override { return false; }
  // Wine's server stands between every call and the line.
  milliseconds slack() const override { return milliseconds(500); }

 private:
  // Sends a command (its line and any bytes after it) and reads the answer's line.
  std::string ask(const std::string& command) {
    if (::send(socket_, command.data(), static_cast<int>(command.size()), 0) !=
        static_cast<int>(command.size())) {
      return "(line-peer gone)";
    }
    return readLine();
  }

  std::string readLine() {
    std::string line;
    char byte = 0;
    while (::recv(socket_, &byte, 1, 0) == 1) {
      if (byte == '\n') return line;
      line += byte;
    }
    return "(no answer from line-peer)";
  }

  std::string readBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
      const int got = ::recv(socket_, bytes.data() + done, static_cast<int>(count - done), 0);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

  SOCKET socket_ = INVALID_SOCKET;
  std::unique_ptr<platform::SerialDevice> device_;
};

}  // namespace

std::unique_ptr<contract::LinePeer> connectLinePeer() {
  const char* named = std::getenv("SPEEDCONF_WINE_LINE_PEER");
  if (named == nullptr) return nullptr;
  const std::string value = named;
  const auto colon = value.find(':');
  auto peer = std::make_unique<WineLinePeer>();
  if (colon == std::string::npos ||
      !peer->start(value.substr(0, colon),
                   static_cast<unsigned short>(std::atoi(value.c_str() + colon + 1)))) {
    ADD_FAILURE() << "no line from line-peer at " << value;
    return nullptr;
  }
  return peer;
}

}  // namespace wine_test
