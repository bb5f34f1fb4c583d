// The window at start, the port listing, closing.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include "application.h"
#include "engine/identity_labels.h"
#include "link/protocol.h"
#include "platform/serial/memory_port_device_class.h"
#include "portcontrol/port_control.h"
#include "portcontrol/streaming.h"
#include "text_edge.h"
#include "window_fixture.h"

using apptest::Window;

// Each private slot is one test run by QTest, and each slot builds its own Window, so no state
// passes between tests.
class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void startsAsTheFormDescribes() {
    Window w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Конфигуратор скорости"));
    // Qt appends a display name to every window title once one is set; none is.
    const QString applicationName = QCoreApplication::applicationName();
    // applicationDisplayName falls back to applicationName only while no display name is set, so
    // seeing "probe" proves none is set. The name is restored for the later tests.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(applicationName);
    QCOMPARE(w.form.size(), w.form.minimumSize());         // shown at its fixed size
    QCOMPARE(w.form.minimumSize(), w.form.maximumSize());  // cannot be resized
    QVERIFY(!(w.form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(w.form.testAttribute(Qt::WA_QuitOnClose));  // closing it ends the program

    // At start only Button1 and Button3 are enabled; Button2 is enabled by a listing that finds
    // ports.
    QVERIFY(w.child<QPushButton>("Button1")->isEnabled());
    QVERIFY(!w.child<QPushButton>("Button2")->isEnabled());
    QVERIFY(!w.child<QPushButton>("Button4")->isEnabled());
    QVERIFY(w.child<QPushButton>("Button3")->isEnabled());
    QCOMPARE(w.child<QPushButton>("Button4")->text(), QStringLiteral("Установить скорость"));
    QCOMPARE(w.child<QGroupBox>("GroupBox3")->title(),
             QStringLiteral("Порты, занятые другими процессами"));
    // The form's labels are the ones the command line's `info` shows.
    for (std::size_t i = 0; i < engine::kIdentityLabelCount; ++i) {
      // Label1 onward match the identity labels in order, decoded from CP1251 as the form shows
      // them.
      QCOMPARE(w.child<QLabel>(qPrintable(QStringLiteral("Label%1").arg(i + 1)))->text(),
               app::fromCp1251(engine::kIdentityLabels[i]));
    }
    QCOMPARE(w.child<QLabel>("Label13")->text(), app::fromCp1251(engine::kSpeedLabel));
    // Every control of the form lies wholly inside its container: none is cut off or hidden.
    const QRegularExpression control(
        QStringLiteral("^(Button|Edit|Label|ListBox|GroupBox|CheckBox|"
                       "ComboBox|ProgressBar)[0-9]+$"));
    // The count guards against a pattern that matches nothing, which would let the loop pass
    // without checking anything.
    int controls = 0;
    for (const QWidget* child : w.form.findChildren<QWidget*>(control)) {
      // geometry is in the parent's coordinates, as is the parent's own rect, so containment means
      // the control lies wholly inside.
      QVERIFY2(child->parentWidget()->rect().contains(child->geometry()),
               qPrintable(child->objectName()));
      ++controls;
    }
    QVERIFY(controls > 0);
    QCOMPARE(w.list("ListBox2")->parentWidget(), w.child<QGroupBox>("GroupBox2"));
    QVERIFY(!w.child<QCheckBox>("CheckBox1")->isChecked());

    // All three lists start empty and in single-selection mode.
    for (const char* name : {"ListBox1", "ListBox2", "ListBox3"}) {
      QCOMPARE(w.list(name)->count(), 0);
      QCOMPARE(w.list(name)->selectionMode(), QAbstractItemView::SingleSelection);
    }
    for (int i = 1; i <= 12; ++i)
      QVERIFY(w.text(qPrintable(QStringLiteral("Edit%1").arg(i))).isEmpty());
    auto* speeds = w.child<QComboBox>("ComboBox1");
    QVERIFY(speeds->isEditable());
    QVERIFY(speeds->currentText().isEmpty());
    QStringList items;
    for (int i = 0; i < speeds->count(); ++i) items << speeds->itemText(i);
    QStringList searched;
    for (const int speed : reglink::kSearchSpeeds) searched << QString::number(speed);
    // The speed list offers exactly the search speeds, in the order reglink::kSearchSpeeds gives
    // them.
    QCOMPARE(items, searched);
    auto* progress = w.child<QProgressBar>("ProgressBar3");
    // The progress bar runs from 0 to 6 and starts at 0.
    QCOMPARE(std::tuple(progress->minimum(), progress->maximum(), progress->value()),
             std::tuple(0, 6, 0));

    // Text colours: ListBox2 green, ListBox3 red, Label14 blue.
    QCOMPARE(w.list("ListBox2")->palette().color(QPalette::Text), QColor(0, 128, 0));
    QCOMPARE(w.list("ListBox3")->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(w.child<QLabel>("Label14")->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    QStringList stored;
    // Collects PortControl1's stored properties in their stored order, each rendered as
    // name=value.
    for (const auto& property : storedProperties(*w.form.PortControl1)) {
      stored << property.name + u'=' + property.value.toString();
    }
    QCOMPARE(stored, QStringList({"Name=PortControl1", "Timeout.ReadTotalTimeoutConstant=1000",
                                  "DTR=DTR_HANDSHAKE", "RTS=RTS_HANDSHAKE", "DataBits=Bits8",
                                  "BaudRate=S009600"}));

    // Tab order: the focusable controls in the form's order.
    QStringList chain;
    QWidget* at = w.list("ListBox1");
    // Walks 21 focus stops from ListBox1, the length of the expected chain. The inner loop skips
    // widgets that take no focus, the parentless window, unnamed widgets and Qt's own qt_ helpers.
    for (int i = 0; i < 21; ++i, at = at->nextInFocusChain()) {
      while (at->focusPolicy() == Qt::NoFocus || at->parentWidget() == nullptr ||
             at->objectName().isEmpty() || at->objectName().startsWith(u"qt_")) {
        at = at->nextInFocusChain();
      }
      chain << at->objectName();
    }
    QCOMPARE(chain,
             QStringList({"ListBox1", "Button1",  "ListBox2", "Button2", "Button3", "ComboBox1",
                          "Button4",  "Edit1",    "Edit2",    "Edit3",   "Edit4",   "Edit5",
                          "Edit6",    "Edit7",    "Edit8",    "Edit9",   "Edit10",  "Edit11",
                          "Edit12",   "ListBox3", "CheckBox1"}));
  }

  void listsThePortsOnce_data() {
    // A row with this flag adds, after its ports, a device that cannot be opened, plus ttyS9
    // behind it.
    QTest::addColumn<bool>("unreadableDeviceAfter");  // the enumeration then yields "0"
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("none") << false << QStringList();
    QTest::newRow("one, then a device that cannot be read") << true << QStringList({"ttyUSB0"});
    QTest::newRow("two, in enumeration order") << false << QStringList({"ttyS3", "ttyS1"});
  }
  void listsThePortsOnce() {
    QFETCH(bool, unreadableDeviceAfter);
    QFETCH(QStringList, ports);
    Window w;
    platform::MemoryPortDeviceClass portClass;
    for (const auto& port : ports) portClass.addPort(port.toStdString());
    if (unreadableDeviceAfter) {
      portClass.addUnopenableDevice(5);
      portClass.addPort("ttyS9");  // never reached
    }
    // portClass is declared first, so it is filled before the listing is set up and it outlives
    // the listing.
    const platform::ScopedPortDeviceClass listing(portClass);
    w.click("Button1");

    // The listing shows the ports in enumeration order and stops at the unreadable device.
    QCOMPARE(w.entries("ListBox1"), ports);
    QVERIFY(!w.child<QPushButton>("Button1")->isEnabled());
    // Button2 becomes usable only when the listing found a port.
    QCOMPARE(w.child<QPushButton>("Button2")->isEnabled(), !ports.isEmpty());
    // The no-ports message appears only for the empty listing; otherwise no message is shown.
    QCOMPARE(w.messages.texts(),
             ports.isEmpty() ? QStringList({"Последовательные порты не найдены!"}) : QStringList());
    w.click("Button1");  // disabled: the listing is not repeated
    QCOMPARE(w.entries("ListBox1"), ports);
  }

  void returnPressesTheFocusedButton() {
    Window w;
    // Pressing Return on the focused listing button and Enter on the focused exit button both act
    // as clicks.
    platform::MemoryPortDeviceClass portClass({"ttyS1"});
    const platform::ScopedPortDeviceClass listing(portClass);
    auto* listButton = w.child<QPushButton>("Button1");
    listButton->setFocus();
    QTest::keyClick(listButton, Qt::Key_Return);
    QCOMPARE(w.entries("ListBox1"), QStringList({"ttyS1"}));
    auto* exitButton = w.child<QPushButton>("Button3");
    exitButton->setFocus();
    QTest::keyClick(exitButton, Qt::Key_Enter);
    QVERIFY(!w.form.isVisible());
  }

  // Ports of the same kind are told apart by what the system tells of them.
  void eachPortTellsWhatItIsInItsToolTip() {
    // Two ports, of which the system knows a driver, and everything a USB adapter tells.
    class IdentifiedPorts : public platform::MemoryPortDeviceClass {
     public:
      // Only identify is overridden; the port names come from the base class.
      IdentifiedPorts() : MemoryPortDeviceClass({"ttyS0", "ttyUSB0"}) {}
      platform::PortIdentity identify(const std::string& portName) override {
        // ttyS0 reports only a driver, so its tool tip holds that one line; empty fields add no
        // line.
        if (portName == "ttyS0") return {portName, "", "serial", "", "", "", "", "", "", "", ""};
        return {portName,
                "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                "ftdi_sio",
                "0403",
                "6001",
                "FTDI",
                "FT232R USB UART",
                "A50285BI",
                "",
                "",
                ""};
      }
    } ports;
    const platform::ScopedPortDeviceClass listing(ports);
    Window w;
    w.click("Button1");

    QCOMPARE(w.entries("ListBox1"), QStringList({"ttyS0", "ttyUSB0"}));
    QCOMPARE(w.list("ListBox1")->item(0)->toolTip(), QStringLiteral("driver: serial"));
    // The adapter's fields appear one per line in a fixed order, with vendor and product ids
    // joined as usb: vid:pid; the three trailing empty fields add nothing.
    QCOMPARE(
        w.list("ListBox1")->item(1)->toolTip(),
        QStringLiteral("by-id: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                       "driver: ftdi_sio\n"
                       "usb: 0403:6001\n"
                       "manufacturer: FTDI\n"
                       "product: FT232R USB UART\n"
                       "serial number: A50285BI"));
  }

  void ctrlClickMarksSeveralPorts() {
    Window w;
    w.listPorts({"ttyS0", "ttyS1", "ttyS2"});
    w.ctrlClickPort(0);
    w.ctrlClickPort(2);
    // Both ctrl-clicked ports stay marked, not just the last one clicked.
    QCOMPARE(w.marked(), QStringList({"ttyS0", "ttyS2"}));
  }

  void exitClosesTheWindow() {
    Window w;
    w.click("Button3");
    QVERIFY(!w.form.isVisible());
  }

  void anExceptionFromAHandlerIsShownAndTheLoopGoesOn() {
    apptest::MessageRecorder messages;
    // Run is given a handler that throws. The exception's text reaches the user as one message,
    // and Run returns instead of ending the program.
    TApplication::Run([] { throw std::runtime_error("boom"); });
    QCOMPARE(messages.texts(), QStringList({"boom"}));
    // The message is shown as an error box, not an information box.
    QCOMPARE(messages.boxes[0].kind, app::BoxKind::Error);
  }
};

APPTEST_MAIN(FormTest)
#include "form_test.moc"
