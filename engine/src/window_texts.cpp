#include "engine/window_texts.h"

#include "platform/cp1251.h"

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

std::string windowReasonOf(const PortReport& report) {
  std::string text(windowReasonText(report.reason));
  if (report.reason == Reason::ErrorCode) {
    text += " " + report.errorCode;
    if (!report.message.empty()) text += ": " + report.message;
  }
  return text;
}

}  // namespace engine
