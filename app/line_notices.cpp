/*
 * Passes each port notice from the platform to the optional listener, then appends it as "port:
 * text" to a mutex-guarded list. LineNoticesShown takes that list when it goes and shows it in one
 * box. Stopping removes the sink and drops what was gathered.
 */
#include "line_notices.h"

#include <QString>
#include <QStringList>
#include <mutex>
#include <utility>

#include "message_box.h"
#include "platform/serial/line_notice.h"

namespace app {

namespace {

std::mutex gatheredMutex;
QStringList gathered;

QStringList takeGathered() {
  const std::lock_guard lock(gatheredMutex);
  // Swapping in an empty list under the lock means each notice is taken exactly once.
  return std::exchange(gathered, {});
}

}  // namespace

void gatherLineNotices(LineNoticeListener alsoTell) {
  platform::setLineNoticeSink(
      [alsoTell = std::move(alsoTell)](const std::string& port, const std::string& text) {
        if (alsoTell) alsoTell(port, text);
        const std::lock_guard lock(gatheredMutex);
        gathered << QString::fromLocal8Bit(port + ": " + text);
      });
}

void stopGatheringLineNotices() {
  platform::setLineNoticeSink({});
  takeGathered();
}

LineNoticesShown::~LineNoticesShown() {
  const QStringList notices = takeGathered();
  if (parent_ == nullptr || notices.isEmpty()) return;
  showMessage(parent_, QStringLiteral("Сообщения системы о портах:\n") + notices.join(u'\n'),
              BoxKind::Error);
}

}  // namespace app
