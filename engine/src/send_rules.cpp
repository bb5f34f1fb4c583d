/*
 * Checks values against the link's protocol rules: whether a number is one of the search speeds,
 * the list of those speeds for messages, and whether a password can be sent.
 */
#include "engine/send_rules.h"

#include <algorithm>
#include <iterator>

#include "link/protocol.h"

namespace engine {

bool isLineSpeed(long long speed) {
  return std::find(std::begin(reglink::kSearchSpeeds), std::end(reglink::kSearchSpeeds), speed) !=
         std::end(reglink::kSearchSpeeds);
}

// The speeds are joined with ", " in the order of kSearchSpeeds, with no separator before the
// first.
std::string lineSpeedList() {
  std::string list;
  for (const int speed : reglink::kSearchSpeeds) {
    list += (list.empty() ? "" : ", ") + std::to_string(speed);
  }
  return list;
}

// A password is sound when it has 1 to 32 characters, each above space and below DEL, and none of
// them the field separator. An empty string means no problem.
std::string passwordProblem(std::string_view password) {
  const bool sound = !password.empty() && password.size() <= 32 &&
                     std::all_of(password.begin(), password.end(), [](char c) {
                       return c > ' ' && c < 0x7F && c != reglink::kFieldSeparator;
                     });
  return sound ? "" : "must be 1 to 32 printable characters without \";\"";
}

}  // namespace engine
