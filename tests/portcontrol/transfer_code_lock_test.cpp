/*
 * Checks that starting a transfer session locks a 2000-byte span of code that begins at the entry
 * of TPortControl::WriteData or TPortControl::ReadData, and that the device calls made by writes
 * and reads come from inside that span. The fake device records the return address of each of its
 * four transfer calls into a vector owned by the ports factory. dladdr and demangling then map
 * each address, and the locked start, back to a function name and entry. The vector is cleared
 * after the session starts, so only the calls made by the writes and reads below are checked.
 */
#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fake_process_control.h"
#include "platform/serial/fake/fake_serial_device.h"
#include "platform/system/platform_id.h"
#include "portcontrol/port_control.h"

namespace {

using platform::SysError;

// A fake device that notes, for every transfer call, the address in the caller's code that the
// call returns to: the code that the transfer operations really run.
class CallSiteDevice : public platform::SerialDevice {
 public:
  explicit CallSiteDevice(std::vector<std::uintptr_t>& sites) : sites_(sites) {}

  // noinline gives each method its own call, so __builtin_return_address(0) is the address in the
  // calling code and not in an inlined copy.
  [[gnu::noinline]] SysError read(void* buffer, std::uint32_t count,
                                  std::uint32_t& received) override {
    note(__builtin_return_address(0));
    return fake.read(buffer, count, received);
  }
  [[gnu::noinline]] SysError write(const void* buffer, std::uint32_t count,
                                   std::uint32_t& written) override {
    note(__builtin_return_address(0));
    return fake.write(buffer, count, written);
  }
  [[gnu::noinline]] SysError transmitChar(char byte) override {
    note(__builtin_return_address(0));
    return fake.transmitChar(byte);
  }
  [[gnu::noinline]] SysError flush() override {
    note(__builtin_return_address(0));
    return fake.flush();
  }

  // Setup, state and close calls are not recorded: only read, write, transmitChar and flush count
  // as transfers here.
  SysError setupComm(std::uint32_t in, std::uint32_t out) override {
    return fake.setupComm(in, out);
  }
  SysError getCommState(platform::LineSettings& s) override { return fake.getCommState(s); }
  SysError setCommState(const platform::LineSettings& s) override { return fake.setCommState(s); }
  SysError setCommTimeouts(const platform::CommTimeouts& t) override {
    return fake.setCommTimeouts(t);
  }
  SysError drain(std::chrono::milliseconds limit) override { return fake.drain(limit); }
  SysError purge(std::uint32_t mask) override { return fake.purge(mask); }
  SysError clearCommError(std::uint32_t& errors, platform::CommStatus& status) override {
    return fake.clearCommError(errors, status);
  }
  SysError escape(std::uint32_t function) override { return fake.escape(function); }
  SysError close() override { return fake.close(); }
  std::chrono::steady_clock::time_point clockNow() const override { return fake.clockNow(); }

  // Public so the test can queue incoming bytes with arrive().
  platform::fake::FakeSerialDevice fake;

 private:
  void note(const void* site) { sites_.push_back(reinterpret_cast<std::uintptr_t>(site)); }
  // Refers to CallSitePorts::sites, which must outlive the device.
  std::vector<std::uintptr_t>& sites_;
};

class CallSitePorts : public platform::SerialPorts {
 public:
  std::unique_ptr<platform::SerialDevice> open(std::string_view, SysError& error) override {
    error = platform::kSuccess;
    auto made = std::make_unique<CallSiteDevice>(sites);
    // The port takes ownership; this pointer only lets the test reach the fake while the port
    // holds the device.
    device = made.get();
    return made;
  }
  std::vector<std::uintptr_t> sites;
  CallSiteDevice* device = nullptr;
};

// Sanitizers instrument every memory access: the operations' code then outgrows 2000 bytes, and
// only where the calls come from can be checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kInstrumented = true;
#elif defined(__has_feature)
constexpr bool kInstrumented = __has_feature(address_sanitizer);
#else
constexpr bool kInstrumented = false;
#endif

// The function whose code holds `address`, by the program's exported symbols: its qualified
// name and its entry.
struct Function {
  std::string name;
  std::uintptr_t entry = 0;
};

// dladdr reports the nearest exported symbol at or below the address. If there is none, an empty
// Function is returned, which no check accepts.
Function functionAt(std::uintptr_t address) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_sname == nullptr) return {};
  int status = 0;
  char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
  // When demangling fails, the mangled name is used and the buffer is null, which free accepts.
  std::string name = status == 0 ? demangled : info.dli_sname;
  std::free(demangled);
  // Cutting at '(' drops the parameter list, so a name such as "TPortControl::WriteData(...)"
  // becomes "TPortControl::WriteData".
  return {name.substr(0, name.find('(')), reinterpret_cast<std::uintptr_t>(info.dli_saddr)};
}

bool isTransferOperation(const Function& function) {
  return function.name == "TPortControl::WriteData" || function.name == "TPortControl::ReadData";
}

TEST(TransferSession, LocksTheCodeThatWriteDataAndReadDataRun) {
  platform::ScopedPlatformId other(platform::kPlatformOther);
  CallSitePorts ports;
  FakeProcessControl process;
  TPortControl port(nullptr, ports, process);
  port.SetNumPort("pts/1");
  ASSERT_EQ(port.OpenPort(), 0);
  ASSERT_EQ(port.StartSession(false), 0);
  // Drops the calls made while opening the port and starting the session.
  ports.sites.clear();

  std::uint32_t count = 0;
  char buffer[4] = {};
  // Buffered and unbuffered writes go through different device calls, so both paths are exercised.
  port.SetBuffering(true);
  EXPECT_EQ(port.WriteData("ab", 2, &count), 0);
  port.SetBuffering(false);
  EXPECT_EQ(port.WriteData("ab", 2, &count), 0);
  ports.device->fake.arrive("x\n");
  EXPECT_EQ(port.ReadData(buffer, 1, &count), 0);
  // With the end character set, ReadData reads byte by byte until '\n'.
  port.SetWaitEndChar(true);
  port.SetEndChar('\n');
  EXPECT_EQ(port.ReadData(buffer, 4, &count), 0);

  const auto start = reinterpret_cast<std::uintptr_t>(process.locked);
  ASSERT_EQ(process.lockedSize, 2000u);
  const Function locked = functionAt(start);
  EXPECT_TRUE(isTransferOperation(locked)) << locked.name;
  // The span must start exactly at a function entry, not somewhere inside one.
  EXPECT_EQ(locked.entry, start);
  // write, flush; two single bytes, flush; one read; a read for each byte up to the end one.
  ASSERT_EQ(ports.sites.size(), 7u);
  for (const std::uintptr_t site : ports.sites) {
    EXPECT_TRUE(isTransferOperation(functionAt(site))) << functionAt(site).name;
    // Instrumented code is longer than the span, so only the owning function is checked.
    if (kInstrumented) continue;
    EXPECT_GE(site, start);
    EXPECT_LT(site, start + 2000) << "a call " << site - start << " bytes past the locked start";
  }
}

}  // namespace
