/*
 * Describes each Reason once: its script name, its English and window texts, the outcome it
 * reports, and whether it decides a port. When searchPort gets a reason whose row says it decides,
 * it stops at that speed. The other reasons (silence, a late answer, an incomplete frame or stray
 * bytes, a refused speed) let the next speed be tried. Of those, the first that is not silence is
 * reported if nothing decides. Open failures from the platform get their window texts from a
 * second table. Outcomes get the names that scripts read.
 */
#include "engine/outcome_catalogue.h"

#include <iterator>

#include "platform/text/cp1251.h"

namespace engine {

using namespace platform::cp1251::literals;

namespace {

// In the order of Reason, so that a reason is its own index (checked below).
constexpr ReasonEntry kReasons[] = {
    {Reason::None, "none", "", "", Outcome::Found, true},
    {Reason::Silent, "silent", "No answer!", "Нет ответа!"_cp1251, Outcome::Silent, false},
    {Reason::LateAnswer, "late_answer", "Only an answer to an earlier request!",
     "Пришёл только ответ на прежний запрос!"_cp1251, Outcome::Incorrect, false},
    {Reason::ErrorCode, "error_code", "The register reports an error!",
     "Регистратор сообщает об ошибке"_cp1251, Outcome::Incorrect, true},
    {Reason::Rejected, "rejected", "Request rejected (NAK)!", "Запрос отклонён (NAK)!"_cp1251,
     Outcome::Incorrect, true},
    {Reason::BadChecksum, "checksum", "Answer checksum error!",
     "Ошибка контрольной суммы ответа!"_cp1251, Outcome::Incorrect, true},
    {Reason::OtherCommand, "other_command", "The answer is for another command!",
     "Ответ на другую команду!"_cp1251, Outcome::Incorrect, true},
    // Noise at a wrong speed looks like these; a register at a later speed still wins.
    {Reason::IncompleteFrame, "incomplete_frame", "The answer frame never completed!",
     "Кадр ответа не завершён!"_cp1251, Outcome::Incorrect, false},
    {Reason::NoFrame, "no_frame", "Bytes that are no answer frame!",
     "Получены байты, но не кадр ответа!"_cp1251, Outcome::Incorrect, false},
    {Reason::SynOnly, "syn_only", "Only SYN keep-alive, never the answer!",
     "Только SYN, ответа нет!"_cp1251, Outcome::Incorrect, true},
    {Reason::Echo, "echo", "Our own request came back (echo)!",
     "Вернулся собственный запрос (эхо)!"_cp1251, Outcome::Incorrect, true},
    {Reason::NeverQuiet, "never_quiet", "The line never went quiet!", "Линия не затихает!"_cp1251,
     Outcome::Incorrect, true},
    {Reason::SlowAnswer, "slow_answer", "The answer came too slowly!",
     "Ответ приходит слишком медленно!"_cp1251, Outcome::Incorrect, true},
    {Reason::WriteTimeout, "write_timeout", "The port would not send!", "Порт не передаёт!"_cp1251,
     Outcome::PortUnusable, true},
    {Reason::PortFailed, "port_failed", "The port failed!", "Сбой порта!"_cp1251,
     Outcome::PortUnusable, true},
    {Reason::NotSent, "not_sent", "The request could not be framed!",
     "Запрос не сформирован!"_cp1251, Outcome::PortUnusable, true},
    {Reason::OpenFailed, "open_failed", "The port cannot be opened!", "Порт не открывается!"_cp1251,
     Outcome::PortUnusable, true},
    // A driver that takes only some speeds may still reach the register at another.
    {Reason::SpeedRefused, "speed_refused", "The port does not take this speed!",
     "Порт не принимает эту скорость!"_cp1251, Outcome::PortUnusable, false},
    {Reason::LineSetupFailed, "line_setup_failed", "The port refused its line settings!",
     "Порт не принимает настройки линии!"_cp1251, Outcome::PortUnusable, true},
    {Reason::UnreadableNumber, "unreadable_number", "A number does not read!",
     "Число не читается!"_cp1251, Outcome::Incorrect, true},
    {Reason::SpeedMismatch, "speed_mismatch", "The register reports another line speed!",
     "Регистратор сообщает другую скорость линии!"_cp1251, Outcome::Incorrect, true},
    {Reason::KeptOldSpeed, "kept_old_speed", "The register still answers at its old speed!",
     "Регистратор отвечает на прежней скорости!"_cp1251, Outcome::Incorrect, true},
    {Reason::TargetSpeedRefused, "target_speed_refused",
     "The port does not take the new speed: nothing was sent!",
     "Порт не принимает новую скорость: ничего не отправлено!"_cp1251, Outcome::PortUnusable, true},
};

// Each row's reason must equal its index, and the row count must be one more than
// TargetSpeedRefused. A Reason added after it therefore needs both its row and this bound moved to
// it.
constexpr bool inReasonOrder() {
  for (std::size_t i = 0; i < std::size(kReasons); ++i) {
    if (static_cast<std::size_t>(kReasons[i].reason) != i) return false;
  }
  return std::size(kReasons) == static_cast<std::size_t>(Reason::TargetSpeedRefused) + 1;
}
// A misplaced, missing or extra row stops the build, so reasonEntry can index the table directly.
static_assert(inReasonOrder(), "one row per reason, in the enumeration's order");

// Pairs a platform open-failure kind with the text the window shows for it.
struct OpenFailureEntry {
  platform::PortOpenReason reason;
  std::string_view windowText;
};
// The Other row must stay last, because windowOpenFailureText falls back to the last row.
constexpr OpenFailureEntry kOpenFailures[] = {
    {platform::PortOpenReason::Absent, "Порт не найден (отключён или неверное имя)!"_cp1251},
    {platform::PortOpenReason::PermissionDenied,
     "Нет прав на порт: добавьте пользователя в группу dialout (sudo usermod -aG dialout "
     "$USER) и войдите в систему заново!"_cp1251},
    {platform::PortOpenReason::Busy, "Порт занят другим процессом!"_cp1251},
    {platform::PortOpenReason::NotSerialPort, "Это не последовательный порт!"_cp1251},
    {platform::PortOpenReason::OutOfResources,
     "Не хватает ресурсов: слишком много открытых файлов или мало памяти!"_cp1251},
    {platform::PortOpenReason::Other, "Порт не открывается!"_cp1251},
};

}  // namespace

// The enumerator's value is the index. The static_assert above is what ties each index to its row.
const ReasonEntry& reasonEntry(Reason reason) { return kReasons[static_cast<std::size_t>(reason)]; }

// A linear scan over the table. A kind without a row, such as SystemConsole, gets the last row's
// text, the one for Other.
std::string_view windowOpenFailureText(platform::PortOpenReason reason) {
  for (const OpenFailureEntry& entry : kOpenFailures) {
    if (entry.reason == reason) return entry.windowText;
  }
  return kOpenFailures[std::size(kOpenFailures) - 1].windowText;
}

// kNames is indexed by the Outcome value, so its order must follow the enumeration: Found,
// Incorrect, PortUnusable, Silent.
std::string_view outcomeName(Outcome outcome) {
  // A port that could not be used stays "busy" for the scripts that read it.
  constexpr std::string_view kNames[] = {"found", "incorrect", "busy", "silent"};
  return kNames[static_cast<std::size_t>(outcome)];
}

}  // namespace engine
