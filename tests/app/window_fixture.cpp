/*
 * Drives the main form in widget tests: it queues the scripted register's standard answers, then
 * reads, clicks and types into the form's named child widgets through QTest. Window's members are
 * built in declaration order, so the form is created on a link whose ports are already scripted,
 * and it is shown at once. listPorts swaps in an in-memory port listing before pressing Button1.
 */
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "link/protocol.h"
#include "text_edge.h"

namespace apptest {

void giveDefaultAnswers(ScriptedRegister& reg, const std::string& model) {
  reg.answerAlways(reglink::kDiagnosticInfo,
                   answerFrame(reglink::kDiagnosticInfo, "0000",
                               model + ";V1.2;RU;15.03.2004;1000;20000;4096;200;32;8;4;"));
  reg.answerAlways(reglink::kGetRegisterParams,
                   answerFrame(reglink::kGetRegisterParams, "0000", kParamsAnswer));
  reg.answerAlways(reglink::kSetRegisterParams,
                   answerFrame(reglink::kSetRegisterParams, "0000", ""));
}

Window::Window(int platform) : platformId(platform) { form.show(); }

QString Window::text(const char* editName) const { return child<QLineEdit>(editName)->text(); }

QStringList Window::entries(const char* listName) const {
  QStringList out;
  for (int i = 0; i < list(listName)->count(); ++i) out << list(listName)->item(i)->text();
  return out;
}

QStringList Window::marked() const {
  QStringList out;
  for (const auto* item : list("ListBox1")->selectedItems()) out << item->text();
  return out;
}

void Window::click(const char* buttonName) {
  QTest::mouseClick(child<QPushButton>(buttonName), Qt::LeftButton);
}

void Window::listPorts(const std::vector<std::string>& names) {
  // The old listing holds a reference to *portClass, so it is dropped before portClass is replaced
  // and never outlives the object it refers to.
  listing.reset();
  portClass = std::make_unique<platform::MemoryPortDeviceClass>(names);
  listing = std::make_unique<platform::ScopedPortDeviceClass>(*portClass);
  click("Button1");
}

void Window::ctrlClickPort(int row) {
  QListWidget* portList = list("ListBox1");
  // The Control modifier adds the row to the selection instead of replacing it.
  QTest::mouseClick(portList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    portList->visualItemRect(portList->item(row)).center());
}

void Window::clickRegister(int row, Qt::MouseButton button) {
  QListWidget* registers = list("ListBox2");
  QTest::mouseClick(registers->viewport(), button, {},
                    registers->visualItemRect(registers->item(row)).center());
}

void Window::typeInto(const char* widgetName, const QString& text) {
  QLineEdit* edit = child<QLineEdit>(widgetName);
  // A name with no QLineEdit falls back to the combo box's own edit.
  if (edit == nullptr) edit = child<QComboBox>(widgetName)->lineEdit();
  // Selecting everything and deleting it makes the typed text replace the old contents rather than
  // add to them.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

}  // namespace apptest
