#include "engine/window_texts.h"

#include "platform/cp1251.h"
#include "platform/port_open_failure.h"

namespace engine {

using namespace platform::cp1251::literals;

std::string_view windowReasonText(Reason reason) {
  switch (reason) {
    case Reason::None:
      return "";
    case Reason::Silent:
      return "Нет ответа!"_cp1251;
    case Reason::LateAnswer:
      return "Пришёл только ответ на прежний запрос!"_cp1251;
    case Reason::ErrorCode:
      return "Регистратор сообщает об ошибке"_cp1251;
    case Reason::Rejected:
      return "Запрос отклонён (NAK)!"_cp1251;
    case Reason::BadChecksum:
      return "Ошибка контрольной суммы ответа!"_cp1251;
    case Reason::OtherCommand:
      return "Ответ на другую команду!"_cp1251;
    case Reason::IncompleteFrame:
      return "Кадр ответа не завершён!"_cp1251;
    case Reason::NoFrame:
      return "Получены байты, но не кадр ответа!"_cp1251;
    case Reason::SynOnly:
      return "Только SYN, ответа нет!"_cp1251;
    case Reason::Echo:
      return "Вернулся собственный запрос (эхо)!"_cp1251;
    case Reason::NeverQuiet:
      return "Линия не затихает!"_cp1251;
    case Reason::WriteTimeout:
      return "Порт не передаёт!"_cp1251;
    case Reason::PortFailed:
      return "Сбой порта!"_cp1251;
    case Reason::NotSent:
      return "Запрос не сформирован!"_cp1251;
    case Reason::OpenFailed:
      return "Порт не открывается!"_cp1251;
    case Reason::UnreadableNumber:
      return "Число не читается!"_cp1251;
  }
  return "";
}

namespace {

// Why a port did not open, in the window's words, and who holds it where the system tells.
std::string windowOpenFailureText(platform::SysError error,
                                  const std::vector<platform::PortHolder>& holders) {
  using platform::PortOpenReason;
  switch (platform::portOpenReason(error)) {
    case PortOpenReason::Absent:
      return "Порт не найден (отключён или неверное имя)!"_cp1251;
    case PortOpenReason::PermissionDenied:
      return "Нет прав на порт: добавьте пользователя в группу dialout (sudo usermod -aG dialout "
             "$USER) и войдите в систему заново!"_cp1251;
    case PortOpenReason::Busy:
      if (holders.empty()) return "Порт занят другим процессом!"_cp1251;
      return std::string(holders.size() == 1 ? "Порт занят процессом "_cp1251
                                             : "Порт занят процессами "_cp1251) +
             platform::portHoldersText(holders) + "!";
    case PortOpenReason::NotSerialPort:
      if (holders.empty()) return "Это не последовательный порт!"_cp1251;
      return "Порт используется как терминал процессом "_cp1251 +
             platform::portHoldersText(holders) + "!";
    case PortOpenReason::OutOfResources:
      return "Не хватает ресурсов: слишком много открытых файлов или мало памяти!"_cp1251;
    case PortOpenReason::Other:
      break;
  }
  return std::string(windowReasonText(Reason::OpenFailed)) + " " + platform::systemErrorText(error);
}

}  // namespace

std::string windowReasonOf(const PortReport& report) {
  if (report.reason == Reason::OpenFailed) {
    return windowOpenFailureText(report.sysError, report.holders);
  }
  std::string text(windowReasonText(report.reason));
  if (report.reason == Reason::ErrorCode) {
    text += " " + report.errorCode;
    if (!report.message.empty()) text += ": " + report.message;
  }
  return text;
}

}  // namespace engine
