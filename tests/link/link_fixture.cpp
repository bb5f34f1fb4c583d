/*
 * Defines the fixture's helpers: conversion between spaced hex text and raw bytes, for building
 * expected frames and printing them readably, and reading a result's fields as strings. It also
 * defines exchange(), which schedules an answer on the fake device before sending the command, so
 * the link reads that answer during its wait.
 */
#include "link_fixture.h"

#include <cstdio>

namespace linktest {

std::string bytes(std::string_view hex) {
  std::string out;
  // Reads two digits every three characters, so "01 24 21" gives three bytes; a trailing lone
  // digit is ignored.
  for (std::size_t i = 0; i + 2 <= hex.size(); i += 3) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  char digits[4];
  for (unsigned char c : bytes) {
    // Four characters hold " %02X" plus its terminator, and only the first byte goes without a
    // leading space.
    std::snprintf(digits, sizeof digits, out.empty() ? "%02X" : " %02X", c);
    out += digits;
  }
  return out;
}

std::vector<std::string> fieldsOf(const reglink::TCommandResult& result) {
  std::vector<std::string> fields;
  for (int i = 0; i < result.FieldCount; ++i) fields.emplace_back(result.Fields[i]);
  return fields;
}

std::string LinkTest::deviceName(std::string_view port) {
  return std::string(platform::deviceNamePrefix()) + std::string(port);
}

reglink::TCommandResult& LinkTest::exchange(int command, std::string_view answer,
                                            const char* text) {
  // The answer is queued before SendCommand runs, so it arrives 1 ms after the request is sent.
  device.arrive(answer, std::chrono::milliseconds(1));
  return *link.SendCommand(command, text);
}

}  // namespace linktest
