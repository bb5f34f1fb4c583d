// The window on COM ports under Wine, through the system's port listing and the Win32 backend:
// scripts/ci/windows-test.sh maps simulated registers to COM names.
#include <QCheckBox>
#include <algorithm>

#include "application.h"
#include "window_fixture.h"
#include "wine_ports.h"

using apptest::Window;

class ComPortTest : public QObject {
  Q_OBJECT

 private slots:
  void listsTheComPortsFindsRegistersAndChangesASpeed() {
    auto registers = wine_test::registerPorts();
    const auto search = wine_test::registerPort("search");
    const auto change = wine_test::registerPort("change");
    if (!search || !change) QSKIP("no simulated registers (run scripts/ci/windows-test.sh)");
    const auto number = [](const wine_test::RegisterPort& port) {
      return std::stoi(port.name.substr(3));
    };
    std::sort(registers.begin(), registers.end(),
              [&](const auto& a, const auto& b) { return number(a) < number(b); });
    QStringList names;
    for (const auto& port : registers) names << QString::fromStdString(port.name);
    const auto entry = [](const wine_test::RegisterPort& port, int speed) {
      return QStringLiteral("%1;%2;").arg(QString::fromStdString(port.name)).arg(speed);
    };

    Window w(platform::platformId());  // the system's own: COM names
    w.click("Button1");
    QCOMPARE(w.entries("ListBox1"), names);

    // Only the two registers that answer well: the third one vanishes when asked.
    w.child<QCheckBox>("CheckBox1")->setChecked(true);
    w.ctrlClickPort(static_cast<int>(names.indexOf(QString::fromStdString(search->name))));
    w.ctrlClickPort(static_cast<int>(names.indexOf(QString::fromStdString(change->name))));
    w.click("Button2");
    const QStringList found = w.entries("ListBox2");
    QCOMPARE(found.size(), 2);
    const int changeRow = number(*change) < number(*search) ? 0 : 1;
    QVERIFY2(found[1 - changeRow].startsWith(entry(*search, search->speed)),
             qPrintable(found.join(' ')));
    QVERIFY2(found[changeRow].startsWith(entry(*change, change->speed)),
             qPrintable(found.join(' ')));
    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));

    // To another speed and back, each change reaching the register at its current speed.
    for (const int speed : {57600, change->speed}) {
      w.clickRegister(changeRow);
      w.typeInto("ComboBox1", QString::number(speed));
      w.click("Button4");
      QVERIFY2(w.entries("ListBox2").value(changeRow).startsWith(entry(*change, speed)),
               qPrintable(w.entries("ListBox2").join(' ')));
    }
    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));
  }
};

APPTEST_MAIN(ComPortTest)
#include "com_port_test.moc"
