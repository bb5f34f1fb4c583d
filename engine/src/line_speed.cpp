/*
 * Decides from the driver the platform names for a port whether its line speed matters, reads the
 * speed a 28h answer reports, and words the note shown where the speed does not apply, once in
 * English and once for the window.
 */
#include "engine/line_speed.h"

#include "engine/answer_judgement.h"
#include "engine/number_reading.h"
#include "engine/register_params.h"
#include "engine/send_rules.h"
#include "platform/serial/port_device_class.h"
#include "platform/text/cp1251.h"

namespace engine {

using namespace platform::cp1251::literals;

// No driver identified (a pseudo-terminal, for one) gives nullopt, "unknown"; otherwise the
// platform judges that driver.
std::optional<bool> lineSpeedAppliesOn(const std::string& port) {
  const std::string driver = platform::portDeviceClass().identify(port).driver;
  if (driver.empty()) return std::nullopt;
  return platform::lineSpeedApplies(driver);
}

// Only a sound answer counts, and then only if its field 0 reads as a decimal among the search
// speeds. For example, "+9600" reads as 9600 and is kept only if 9600 is in that list.
std::optional<int> reportedSpeed(const reglink::TCommandResult& answer28) {
  if (!judgeAnswer(answer28).sound()) return std::nullopt;
  const std::optional<std::int32_t> speed = readDecimal(answerField(answer28, 0));
  if (!speed || !isLineSpeed(*speed)) return std::nullopt;
  return *speed;
}

// The register's speed is appended only when it is known.
std::string lineSpeedNote(std::optional<int> registerSpeed) {
  std::string text = "the line speed does not apply on this virtual port";
  if (registerSpeed) text += "; the register is set to " + std::to_string(*registerSpeed) + " baud";
  return text;
}

std::string windowLineSpeedNote(std::optional<int> registerSpeed) {
  std::string text = "Скорость линии на этом виртуальном порту не действует"_cp1251;
  if (registerSpeed) {
    text += "; скорость регистратора "_cp1251 + std::to_string(*registerSpeed);
  }
  return text;
}

}  // namespace engine
