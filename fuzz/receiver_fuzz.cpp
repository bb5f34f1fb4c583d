// Any bytes a register might send, through the receiver and the finishing step: no overrun, no
// undefined behaviour, and a result whose invariants hold. The first input byte picks the
// command, so the per-command corrections of the data text run too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_line.h"
#include "link/reglink.h"

namespace {

using fuzz::check;

void checkResult(const reglink::TCommandResult& result) {
  const std::uint32_t linkFlags =
      result.Flags & (reglink::CR_NO_ANSWER | reglink::CR_REJECTED | reglink::CR_BAD_CHECKSUM);
  check(linkFlags == 0 || linkFlags == result.Flags);
  check((linkFlags & (linkFlags - 1)) == 0);
  check(result.FieldCount >= 0 && result.FieldCount <= 20);
  for (int i = 0; i < 20; ++i) {
    check((i < result.FieldCount) == (result.Fields[i] != nullptr));
    if (result.Fields[i] != nullptr) check(std::strlen(result.Fields[i]) < 300);
  }
  check(std::strlen(result.ErrorCode) < sizeof result.ErrorCode);
  check(std::strlen(result.AnswerText) <= 128);
  check(result.RawAnswerLength < sizeof result.RawAnswer &&
        result.RawAnswer[result.RawAnswerLength] == '\0');
  std::string text;
  reglink::ComposeErrorText(text, result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int command = fuzz::kCommands[data[0] % std::size(fuzz::kCommands)];
  const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

  fuzz::FuzzLine line;
  // Twice, so the second exchange starts from whatever state the first one left.
  for (int exchange = 0; exchange < 2; ++exchange) {
    line.device.arrive(answer, std::chrono::milliseconds(1));
    checkResult(*line.link.SendCommand(command, "538164;"));
  }
  return 0;
}
