/*
 * Turns the link's record of a failed open into the reason, system error, holders and one-line
 * text that a report carries. It also builds the same for a port name that no longer exists, where
 * the adapter's cable is the thing to check.
 */
#include "open_failure.h"

namespace engine {

OpenFailure openFailureOf(const reglink::RegisterLink& link, int baud) {
  OpenFailure failure;
  failure.error = link.openError();
  // A refusal of the speed or of the line settings means the device itself opened. Its text is
  // complete here, and no holders are looked up. A refusal of the port, or none at all, is
  // classified by the system error below.
  switch (link.openRefusal()) {
    case reglink::OpenRefusal::Speed:
      failure.reason = Reason::SpeedRefused;
      failure.text = "the port does not take " + std::to_string(baud) +
                     " baud: " + platform::systemErrorText(failure.error);
      return failure;
    case reglink::OpenRefusal::LineSettings:
      failure.reason = Reason::LineSetupFailed;
      failure.text =
          "the port refused its line settings: " + platform::systemErrorText(failure.error);
      return failure;
    case reglink::OpenRefusal::None:
    case reglink::OpenRefusal::Port:
      break;
  }
  // The reason stays OpenFailed unless a case above changed it.
  const platform::PortOpenReason reason = platform::portOpenReason(failure.error);
  // A terminal names the sessions that use it, and so does the console for the scripts.
  if (reason == platform::PortOpenReason::Busy ||
      reason == platform::PortOpenReason::NotSerialPort ||
      reason == platform::PortOpenReason::SystemConsole) {
    failure.holders = link.openHolders();
  }
  // The platform builds the text, naming the holders where any were gathered.
  failure.text = platform::portOpenFailureText(failure.error, failure.holders);
  return failure;
}

// The reason keeps its OpenFailed default, and the error is "not found", so the text gives the
// platform's absent-port wording plus the cable hint.
OpenFailure unpluggedAdapter() {
  OpenFailure failure;
  failure.error = platform::kErrorNotFound;
  failure.text = platform::portOpenFailureText(failure.error) + ": check the adapter's cable";
  return failure;
}

}  // namespace engine
