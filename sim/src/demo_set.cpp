/*
 * Builds a fixed demonstration set of three registers at 9600, 38400 and 19200 baud with code page
 * 1251 model names, plus one busy and one silent port. The third register has a different
 * password. portNames lists the registers in the order they were built, then the busy port and
 * then the silent one.
 */
#include "sim/demo_set.h"

#include "platform/text/cp1251.h"

namespace sim {

namespace {

using namespace platform::cp1251::literals;

// Fields other than speed, model and version keep the RegisterConfig defaults, including the
// default password.
RegisterConfig demoRegister(int speed, const char* model, const char* version) {
  RegisterConfig config;
  config.speed = speed;
  config.identity[0] = model;
  config.identity[1] = version;
  return config;
}

}  // namespace

DemoSet::DemoSet() {
  registers_.push_back(
      std::make_unique<SimulatedRegister>(demoRegister(9600, "ФП-Мини 02"_cp1251, "2.14")));
  registers_.push_back(
      std::make_unique<SimulatedRegister>(demoRegister(38400, "Экспресс-Ф 5"_cp1251, "4.02")));
  // Set up with another password, it answers "0006" to the tool's.
  RegisterConfig incorrect = demoRegister(19200, "Кассир-К 3"_cp1251, "1.07");
  incorrect.password = "000000";
  registers_.push_back(std::make_unique<SimulatedRegister>(incorrect));
}

// Names are listed in a fixed order, registers first, so a caller can tell each port's role by its
// place in the list.
std::vector<std::string> DemoSet::portNames() const {
  std::vector<std::string> names;
  for (const auto& r : registers_) names.push_back(r->portName());
  names.push_back(busy_.portName());
  names.push_back(silent_.portName());
  return names;
}

}  // namespace sim
