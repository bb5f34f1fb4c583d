/*
 * Turns a trace record into one JSON object per line and back again. Both directions share
 * kEventNames, so the name written for an event is the one the reader looks up. The reader checks
 * each key that an event needs, turns hex text back into bytes and accepts only whole numbers in
 * range. Whenever a line is not such a record, it answers nothing instead of throwing.
 */
#include "trace/json_lines.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "trace/trace_table.h"

namespace trace {

namespace {

using nlohmann::json;

constexpr std::array<std::pair<TraceEvent, std::string_view>, 5> kEventNames = {{
    {TraceEvent::Open, "open"},
    {TraceEvent::Sent, "sent"},
    {TraceEvent::Received, "received"},
    {TraceEvent::Exchange, "exchange"},
    {TraceEvent::Notice, "notice"},
}};

// An unknown name gives nothing, which makes fromJsonLine reject the line.
std::optional<TraceEvent> eventNamed(std::string_view name) {
  for (const auto& [event, eventName] : kEventNames) {
    if (eventName == name) return event;
  }
  return std::nullopt;
}

std::string_view eventName(TraceEvent event) {
  for (const auto& [known, name] : kEventNames) {
    if (known == event) return name;
  }
  return {};
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// "01 2B FF" back to its bytes; empty when the text is not such pairs.
std::optional<std::string> bytesFromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 3) {
    // Each pair is two digits followed by a space unless the pair ends the text: "01 2B" passes,
    // "012" fails because index 2 is no space, and "0" fails because it has one digit. An empty
    // text gives no bytes rather than nothing.
    if (i + 2 > hex.size() || (i + 2 < hex.size() && hex[i + 2] != ' ')) return std::nullopt;
    const auto high = hexDigit(hex[i]);
    const auto low = hexDigit(hex[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<char>(*high << 4 | *low));
  }
  return bytes;
}

// A whole number that fits T, or nothing: nlohmann's get<T> converts any number, and a float
// outside T's range (a "speed" of 1e100 in a file handed to `trace show`) with undefined
// behaviour.
template <typename T>
std::optional<T> wholeNumber(const json& value) {
  // A float matches neither branch and so gives nothing.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // in_range rejects what T cannot hold: a speed of 3000000000 gives nothing, and so does a syn
    // count of -1.
    if (std::in_range<T>(number)) return static_cast<T>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (std::in_range<T>(number)) return static_cast<T>(number);
  }
  return std::nullopt;
}

}  // namespace

std::string toJsonLine(const TraceRecord& record) {
  // Keys in the order a reader looks for them: when, where, what.
  nlohmann::ordered_json line{{"time", record.time},
                              {"port", record.port},
                              {"speed", record.speed},
                              {"event", eventName(record.event)}};
  switch (record.event) {
    case TraceEvent::Open:
      break;
    case TraceEvent::Sent:
    case TraceEvent::Received:
      line["hex"] = hexBytes(record.bytes);
      break;
    case TraceEvent::Exchange:
      line["command"] = record.command;
      line["name"] = record.name;
      line["outcome"] = record.outcome;
      line["end"] = record.end;
      line["code"] = record.code;
      line["fields"] = record.fields;
      line["syn"] = record.synCount;
      break;
    case TraceEvent::Notice:
      line["text"] = record.text;
      break;
  }
  if (record.masked) line["masked"] = true;
  // The replace handler writes invalid UTF-8 in any text as the replacement character instead of
  // throwing, so odd bytes in a name or field still give a line. The line carries no line break of
  // its own.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<TraceRecord> fromJsonLine(std::string_view text) {
  // With exceptions off, text that is not JSON parses to a discarded value, which is no object and
  // so is rejected here.
  const json line = json::parse(text, nullptr, false);
  if (!line.is_object()) return std::nullopt;
  try {
    TraceRecord record;
    const auto event = eventNamed(line.at("event").get<std::string>());
    if (!event) return std::nullopt;
    record.event = *event;
    record.time = line.at("time").get<std::string>();
    record.port = line.at("port").get<std::string>();
    const auto speed = wholeNumber<int>(line.at("speed"));
    if (!speed) return std::nullopt;
    record.speed = *speed;
    if (record.event == TraceEvent::Sent || record.event == TraceEvent::Received) {
      auto bytes = bytesFromHex(line.at("hex").get<std::string>());
      if (!bytes) return std::nullopt;
      record.bytes = std::move(*bytes);
    } else if (record.event == TraceEvent::Exchange) {
      const auto command = wholeNumber<int>(line.at("command"));
      const auto synCount = wholeNumber<std::uint32_t>(line.at("syn"));
      if (!command || !synCount) return std::nullopt;
      record.command = *command;
      record.synCount = *synCount;
      record.name = line.at("name").get<std::string>();
      record.outcome = line.at("outcome").get<std::string>();
      record.end = line.at("end").get<std::string>();
      record.code = line.at("code").get<std::string>();
      record.fields = line.at("fields").get<std::vector<std::string>>();
    } else if (record.event == TraceEvent::Notice) {
      record.text = line.at("text").get<std::string>();
    }
    // An absent key means false; a "masked" that is not a boolean throws and rejects the line.
    record.masked = line.value("masked", false);
    return record;
  } catch (const json::exception&) {  // a key missing or of another type
    return std::nullopt;
  }
}

}  // namespace trace
