// The window against simulated registers on pseudo-terminals, through the real serial backend.
#include <QComboBox>
#include <QPushButton>

#include "application.h"
#include "demo_mode.h"
#include "sim/sim.h"
#include "testsupport/simulated_registers.h"
#include "window_fixture.h"

using apptest::Window;
using testsupport::registerAt;

namespace {

// Turns a simulator port name into the QString form the list entries and edit fields show, so
// expected values can be built from the simulated ports.
QString name(const std::string& port) { return QString::fromStdString(port); }

}  // namespace

// Each slot builds its own window and simulators, so no port or register state carries from one
// test to the next.
class PtyTest : public QObject {
  Q_OBJECT

 private slots:
  void findsRegistersAtTwoSpeedsPastABusyAndASilentPort() {
    Window w;
    sim::SimulatedRegister slow(registerAt(4800, "SLOW"));
    sim::SimulatedRegister fast(registerAt(9600, "FAST"));
    sim::BusyPort busy;
    // This scripted port gets no answers, so it opens but stays silent.
    w.ports.add("quiet", 4800);  // silent on all six speeds, on virtual time
    w.listPorts({slow.portName(), busy.portName(), "quiet", fast.portName()});
    w.click("Button2");

    QCOMPARE(w.entries("ListBox2"), QStringList({name(slow.portName()) + ";4800;SLOW;",
                                                 name(fast.portName()) + ";9600;FAST;"}));
    // Only the busy port lands in ListBox3; the quiet port opened, so it appears in neither list.
    QCOMPARE(w.entries("ListBox3"), QStringList({name(busy.portName())}));
    // Edit1 shows the last register found, the one at 9600.
    QCOMPARE(w.text("Edit1"), name(fast.portName()));
    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));
  }

  void changesTheSpeedTwice() {
    Window w;
    sim::SimulatedRegister reg(registerAt(9600, "REG"));
    w.listPorts({reg.portName()});
    w.click("Button2");

    w.typeInto("ComboBox1", QStringLiteral("19200"));
    w.click("Button4");
    // The register takes the new speed only after it answers the 27h with success.
    QCOMPARE(reg.currentSpeed(), 19200);
    QCOMPARE(w.entries("ListBox2"), QStringList({name(reg.portName()) + ";19200;REG;"}));

    // The second change reaches the register at its new speed.
    w.typeInto("ComboBox1", QStringLiteral("4800"));
    w.click("Button4");
    QCOMPARE(reg.currentSpeed(), 4800);
    QCOMPARE(w.entries("ListBox2"), QStringList({name(reg.portName()) + ";4800;REG;"}));
    // The one message is the search's; each successful speed change adds none.
    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));
  }

  void demoModeListsOnlyItsOwnPorts() {
    apptest::MessageRecorder messages;
    const app::DemoMode demo;
    TForm1 form;
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QStringList listed;
    auto* ports = form.findChild<QListWidget*>("ListBox1");
    for (int i = 0; i < ports->count(); ++i) listed << ports->item(i)->text();
    QStringList expected;
    for (const auto& port : demo.portNames()) expected << name(port);
    // Guards against a pass where both lists are empty.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(listed, expected);
  }
};

APPTEST_MAIN(PtyTest)
#include "pty_test.moc"
