/*
 * Every box goes through one replaceable function, which starts as a real Qt box titled with the
 * application name: critical for errors, information otherwise.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace app {

namespace {

void showRealBox(QWidget* parent, const QString& text, BoxKind kind) {
  const QString title = QApplication::applicationName();
  if (kind == BoxKind::Error) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
  } else {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
  }
}

MessageBoxFunction& currentBox() {
  static MessageBoxFunction box = showRealBox;
  return box;
}

}  // namespace

void showMessage(QWidget* parent, const QString& text, BoxKind kind) {
  currentBox()(parent, text, kind);
}

MessageBoxFunction replaceMessageBox(MessageBoxFunction replacement) {
  // An empty replacement restores the real box; the previous function comes back so the caller can
  // reinstate it.
  if (!replacement) replacement = showRealBox;
  return std::exchange(currentBox(), std::move(replacement));
}

}  // namespace app
