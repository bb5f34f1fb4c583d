/*
 * Decides a sound register's answer. The request text is split into semicolon-ended fields, the
 * first field must match the password, and the command picks the reply. Result codes are four hex
 * digits built by code. A parameter change only checks and stores the parameters; the new speed is
 * handed back for the caller to apply.
 */
#include "register_logic.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sim {

namespace {

// Result codes: detail in the first two hexadecimal digits, class in the last two.
std::string code(int detail, int errorClass) {
  char text[8];
  // code(1, 4) gives "0104"; each part is masked to one byte.
  std::snprintf(text, sizeof text, "%02X%02X", detail & 0xFF, errorClass & 0xFF);
  return text;
}
const std::string kInvalidCommand = code(0, 2);
const std::string kInvalidPassword = code(0, 6);

std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  // Only fields ended by ';' are taken: "pw;9600" yields just "pw".
  for (std::size_t end; (end = text.find(';', from)) != std::string::npos; from = end + 1) {
    fields.push_back(text.substr(from, end - from));
  }
  return fields;
}

bool readNumber(const std::string& field, int base, int& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  const long number = std::strtol(field.c_str(), &end, base);
  // The whole field must parse, and negative values or values beyond int are refused.
  if (*end != '\0' || number < 0 || number > 0x7FFFFFFF) return false;
  value = static_cast<int>(number);
  return true;
}

std::string parameterFields(int speed, const std::array<int, 6>& p) {
  char text[128];
  std::snprintf(text, sizeof text, "%i;%i;%04X;%02X;%02X;%02X;%02i;", speed, p[0], p[1], p[2], p[3],
                p[4], p[5]);
  return text;
}

// 27h: speed and parameter 1 in decimal, 2..5 in hexadecimal, 6 in decimal.
Reply setParameters(const std::vector<std::string>& fields, RegisterConfig& config) {
  constexpr int kBase[7] = {10, 10, 16, 16, 16, 16, 10};
  int values[7] = {};
  for (int i = 0; i < 7; ++i) {
    const auto index = static_cast<std::size_t>(i + 1);  // after the password
    if (index >= fields.size() || !readNumber(fields[index], kBase[i], values[i]))
      return {code(i + 1, 3), {}, 0};
  }
  bool known = false;
  for (int speed : kLineSpeeds) known = known || speed == values[0];
  if (!known) return {code(1, 4), {}, 0};
  for (std::size_t i = 0; i < 6; ++i) config.params[i] = values[i + 1];
  return {code(0, 0), {}, values[0]};
}

}  // namespace

Reply answerRequest(const Request& request, RegisterConfig& config, int currentSpeed) {
  const auto fields = fieldsOf(request.text);
  // The password is checked before the command, so a wrong password hides an unknown command.
  if (fields.empty() || fields[0] != config.password) return {kInvalidPassword, {}, 0};
  switch (request.command) {
    case kDiagnosticInfo: {
      std::string data;
      for (const auto& field : config.identity) data += field + ';';
      return {code(0, 0), data, 0};
    }
    case kGetParams:
      return {code(0, 0), parameterFields(currentSpeed, config.params), 0};
    case kSetParams:
      return setParameters(fields, config);
    default:
      return {kInvalidCommand, {}, 0};
  }
}

}  // namespace sim
