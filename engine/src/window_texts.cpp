/*
 * Builds the text the window shows for a port report. Reports of a port that did not open get
 * their text from the system error and, where known, the processes holding the port. Every other
 * reason uses its fixed window text, and ErrorCode also adds the register's code and message.
 */
#include "engine/window_texts.h"

#include "platform/serial/port_open_failure.h"
#include "platform/text/cp1251.h"

namespace engine {

using namespace platform::cp1251::literals;

std::string_view windowReasonText(Reason reason) { return reasonEntry(reason).windowText; }

namespace {

// Why a port did not open, in the window's words, and who holds it where the system tells.
std::string windowOpenFailureWithHolders(platform::SysError error,
                                         const std::vector<platform::PortHolder>& holders) {
  using platform::PortOpenReason;
  const PortOpenReason reason = platform::portOpenReason(error);
  // The busy and not-a-serial-port wordings are used only when the holders are known. The busy
  // wording is singular for one holder and plural for several.
  if (reason == PortOpenReason::Busy && !holders.empty()) {
    return std::string(holders.size() == 1 ? "Порт занят процессом "_cp1251
                                           : "Порт занят процессами "_cp1251) +
           platform::portHoldersText(holders) + "!";
  }
  if (reason == PortOpenReason::NotSerialPort && !holders.empty()) {
    return "Порт используется как терминал процессом "_cp1251 + platform::portHoldersText(holders) +
           "!";
  }
  // Only Other appends the system's own error text, after a space.
  std::string text(windowOpenFailureText(reason));
  if (reason == PortOpenReason::Other) text += " " + platform::systemErrorText(error);
  return text;
}

}  // namespace

std::string windowReasonOf(const PortReport& report) {
  if (report.reason == Reason::OpenFailed) {
    return windowOpenFailureWithHolders(report.sysError, report.holders);
  }
  std::string text(windowReasonText(report.reason));
  // With code "0101" and an empty message, the result is the reason text followed by " 0101".
  if (report.reason == Reason::ErrorCode) {
    text += " " + report.errorCode;
    if (!report.message.empty()) text += ": " + report.message;
  }
  return text;
}

}  // namespace engine
