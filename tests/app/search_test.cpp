// The register search, its four outcomes, the marks and events during a search; then showing
// a found register again.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <thread>
#include <utility>

#include "application.h"
#include "line_notices.h"
#include "platform/serial/line_notice.h"
#include "platform/text/cp1251.h"
#include "window_fixture.h"

using namespace platform::cp1251::literals;
using apptest::answerFrame;
using apptest::ScriptedRegister;
using apptest::Window;

namespace {

std::vector<std::uint32_t> speedsTried(const ScriptedRegister& reg) {
  std::vector<std::uint32_t> speeds;
  for (const auto& request : reg.requests()) speeds.push_back(request.baud);
  return speeds;
}

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT

 private slots:
  void sortsEveryPortIntoItsOutcome() {
    Window w;
    ScriptedRegister& first = w.ports.add("regA", 9600);
    apptest::giveDefaultAnswers(first, "MODEL-A");
    w.ports.hold("busy");
    ScriptedRegister& silent = w.ports.add("quiet", 9600);  // nothing answers there
    ScriptedRegister& second = w.ports.add("regB", 19200);
    apptest::giveDefaultAnswers(second, "МОДЕЛЬ-Б"_cp1251);  // shown as the Russian it is
    QStringList opened;
    w.ports.onOpen = [&](const std::string& port) { opened << QString::fromStdString(port); };

    w.listPorts({"regA", "busy", "quiet", "regB"});
    w.click("Button2");

    QCOMPARE(w.entries("ListBox2"), QStringList({"regA;9600;MODEL-A;", "regB;19200;МОДЕЛЬ-Б;"}));
    QCOMPARE(w.list("ListBox2")->selectedItems().value(0), w.list("ListBox2")->item(1));
    QCOMPARE(w.entries("ListBox3"), QStringList({"busy"}));
    QCOMPARE(opened.count(u"busy"), 1);  // no further speed is tried on a busy port
    QCOMPARE(speedsTried(first), (std::vector<std::uint32_t>{4800, 9600}));
    QCOMPARE(speedsTried(silent),
             (std::vector<std::uint32_t>{4800, 9600, 19200, 38400, 57600, 115200}));
    QCOMPARE(speedsTried(second), (std::vector<std::uint32_t>{4800, 9600, 19200}));
    QVERIFY(!first.isOpen() && !silent.isOpen() && !second.isOpen());

    // The last register found is shown.
    QCOMPARE(w.text("Edit1"), QStringLiteral("regB"));
    QCOMPARE(w.text("Edit2"), QStringLiteral("МОДЕЛЬ-Б"));
    QCOMPARE(w.text("Edit12"), QStringLiteral("4"));
    QCOMPARE(w.child<QComboBox>("ComboBox1")->currentText(), QStringLiteral("19200"));
    QCOMPARE(w.form.CurrentRegister->Speed, 19200);

    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));
    QVERIFY(w.child<QPushButton>("Button4")->isEnabled());
    QVERIFY(w.marked().isEmpty());
    QCOMPARE(w.child<QProgressBar>("ProgressBar3")->value(), 0);
    QVERIFY(w.child<QLabel>("Label14")->text().isEmpty());

    for (int i = 1; i <= 12; ++i) {  // every value shows its beginning
      QCOMPARE(w.child<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(i)))->cursorPosition(),
               0);
    }

    // A click of any button over an entry shows it again; below the entries, nothing. Only the
    // left button selects, so the speed change still works on the second register.
    w.clickRegister(0, Qt::RightButton);
    QCOMPARE(w.text("Edit1"), QStringLiteral("regA"));
    QCOMPARE(w.child<QComboBox>("ComboBox1")->currentText(), QStringLiteral("9600"));
    QCOMPARE(w.list("ListBox2")->selectedItems().value(0), w.list("ListBox2")->item(1));
    w.typeInto("Edit2", QStringLiteral("typed"));
    QTest::mouseRelease(w.list("ListBox2")->viewport(), Qt::LeftButton, {}, QPoint(5, 120));
    QCOMPARE(w.text("Edit2"), QStringLiteral("typed"));
    w.clickRegister(1, Qt::MiddleButton);
    QCOMPARE(w.text("Edit2"), QStringLiteral("МОДЕЛЬ-Б"));
    w.clickRegister(0, Qt::MiddleButton);
    QCOMPARE(w.list("ListBox2")->selectedItems().value(0), w.list("ListBox2")->item(1));

    // A second search starts afresh.
    w.messages.boxes.clear();
    w.click("Button2");
    QCOMPARE(w.list("ListBox2")->count(), 2);
    QCOMPARE(w.entries("ListBox3"), QStringList({"busy"}));
  }

  // Every port that did not open stays in ListBox3 by its name; its tooltip says why.
  void aPortThatDoesNotOpenSaysWhyInItsToolTip() {
    Window w;
    w.ports.hold("held", platform::kErrorBusy, {{4242, "minicom"}});
    w.ports.hold("gone", platform::kErrorNotFound);
    w.ports.hold("file", platform::kErrorNotSerialPort);
    w.ports.hold("console", platform::kErrorSystemConsole, {{1, "systemd"}});
    w.listPorts({"held", "gone", "file", "console"});
    w.click("Button2");

    QCOMPARE(w.entries("ListBox3"), QStringList({"held", "gone", "file", "console"}));
    QStringList tips;
    for (int i = 0; i < 4; ++i) tips << w.list("ListBox3")->item(i)->toolTip();
    QCOMPARE(tips, QStringList({"Порт занят процессом 4242 (minicom)!",
                                "Порт не найден (отключён или неверное имя)!",
                                "Это не последовательный порт!", "Это системная консоль!"}));
  }

  // The entry keeps its text; its tooltip says why.
  void aRegisterThatAnswersIncorrectlyHasNoRecord_data() {
    QTest::addColumn<std::string>("answer");
    QTest::addColumn<QString>("why");
    QTest::newRow("error code") << answerFrame(reglink::kDiagnosticInfo, "0006", "")
                                << QStringLiteral(
                                       "Регистратор сообщает об ошибке 0006: Invalid password!");
    QTest::newRow("rejected") << apptest::kNak << QStringLiteral("Запрос отклонён (NAK)!");
    std::string corrupted =
        answerFrame(reglink::kDiagnosticInfo, "0000", "M;1;2;3;4;5;6;7;8;9;10;");
    corrupted[corrupted.size() - 2] ^= 1;  // a wrong checksum digit
    QTest::newRow("bad checksum") << corrupted
                                  << QStringLiteral("Ошибка контрольной суммы ответа!");
    QTest::newRow("no frame") << std::string("$GPGGA,123519,4807.038,N")
                              << QStringLiteral("Получены байты, но не кадр ответа!");
  }
  void aRegisterThatAnswersIncorrectlyHasNoRecord() {
    QFETCH(std::string, answer);
    QFETCH(QString, why);
    Window w;
    ScriptedRegister& reg = w.ports.add("odd", 4800);
    reg.answerAlways(reglink::kDiagnosticInfo, answer);
    w.listPorts({"odd"});
    w.click("Button2");

    QCOMPARE(w.entries("ListBox2"), QStringList({"odd; Устройство отвечаеn некорректно"}));
    QCOMPARE(w.list("ListBox2")->item(0)->toolTip(), why);
    QCOMPARE(w.form.CurrentRegister, nullptr);
    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));
    QVERIFY(w.text("Edit1").isEmpty());

    // Nothing to show and nothing to reprogram: no exchange takes place.
    const std::size_t asked = reg.requests().size();
    w.list("ListBox2")->setCurrentRow(0);
    w.clickRegister(0);
    w.click("Button4");
    QVERIFY(w.text("Edit1").isEmpty());
    QCOMPARE(reg.requests().size(), asked);
    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));
  }

  void onlyMarkedPortsWhenTheBoxIsChecked() {
    Window w;
    for (const char* port : {"p1", "p2", "p3"})
      apptest::giveDefaultAnswers(w.ports.add(port, 4800), port);
    w.listPorts({"p1", "p2", "p3"});
    w.child<QCheckBox>("CheckBox1")->setChecked(true);

    w.click("Button2");  // nothing marked: every port is skipped
    QCOMPARE(w.messages.texts(), QStringList({"Регистраторы не обнаружены!"}));
    QVERIFY(!w.child<QPushButton>("Button4")->isEnabled());

    w.ctrlClickPort(0);
    w.ctrlClickPort(2);
    w.click("Button2");
    QCOMPARE(w.entries("ListBox2"), QStringList({"p1;4800;p1;", "p3;4800;p3;"}));
    QVERIFY(w.marked().isEmpty());
  }

  void theBoxIsReadAnewForEveryPort() {
    Window w;
    // At 9600 a port takes two attempts, so the click lands while it is searched.
    for (const char* port : {"p1", "p2", "p3"})
      apptest::giveDefaultAnswers(w.ports.add(port, 9600), port);
    w.listPorts({"p1", "p2", "p3"});
    auto* onlyMarked = w.child<QCheckBox>("CheckBox1");
    // The user clicks the box once while p1 is searched.
    bool clicked = false;
    w.ports.onOpen = [&](const std::string& port) {
      if (port != "p1" || std::exchange(clicked, true)) return;
      QTimer::singleShot(0, onlyMarked, [&] { QTest::mouseClick(onlyMarked, Qt::LeftButton); });
    };
    // Ticked during a search that started unticked: the remaining ports are skipped.
    w.click("Button2");
    QCOMPARE(w.entries("ListBox2"), QStringList({"p1;9600;p1;"}));

    // Unticked during a search that started ticked with p1 marked: the rest are searched too.
    w.ctrlClickPort(0);
    clicked = false;
    w.click("Button2");
    QCOMPARE(w.entries("ListBox2"), QStringList({"p1;9600;p1;", "p2;9600;p2;", "p3;9600;p3;"}));
  }

  void clicksDuringASearchAreSafe() {
    Window w;
    for (const char* port : {"p1", "p2"})
      apptest::giveDefaultAnswers(w.ports.add(port, 9600), port);
    w.listPorts({"p1", "p2"});
    // While p2 is searched the user clicks the search again and shows p1's entry: the search
    // goes on undisturbed and p1's record stays alive.
    int searchClicks = 0;
    w.ports.onOpen = [&](const std::string& port) {
      if (port == "p2" && searchClicks++ == 0) {
        QTimer::singleShot(0, &w.form, [&] {
          w.click("Button2");
          w.clickRegister(0);
        });
      }
    };
    w.click("Button2");
    QCOMPARE(w.entries("ListBox2"), QStringList({"p1;9600;p1;", "p2;9600;p2;"}));
    QCOMPARE(w.messages.texts(), QStringList({"Успешно!"}));
    QCOMPARE(w.form.CurrentRegister->Texts[0], std::string("p2"));
  }

  void closingTheWindowEndsTheSearch() {
    Window w;
    ScriptedRegister& first = w.ports.add("p1", 9600);
    ScriptedRegister& second = w.ports.add("p2", 9600);
    apptest::giveDefaultAnswers(first, "p1");
    apptest::giveDefaultAnswers(second, "p2");
    w.listPorts({"p1", "p2"});
    w.ports.onOpen = [&](const std::string& port) {
      if (port == "p1") QTimer::singleShot(0, &w.form, [&] { w.click("Button3"); });
    };
    w.click("Button2");
    QVERIFY(!w.form.isVisible());
    QVERIFY(second.requests().empty());
    QVERIFY(!first.isOpen());
    QVERIFY(w.messages.texts().isEmpty());
  }

  // What the system says about ports outside any call's result (here at each open, from another
  // thread as a parallel scan's would) goes to the trace as it comes and to the user in one box
  // once the search is over, not one box a port in the middle of it.
  void noticesAboutPortsAreShownOnceTheSearchIsOver() {
    Window w;
    apptest::giveDefaultAnswers(w.ports.add("p1", 9600), "p1");
    w.ports.add("p2", 9600);
    w.listPorts({"p1", "p2"});
    QStringList traced;
    app::gatherLineNotices([&](const std::string& port, const std::string& text) {
      traced << QString::fromStdString(port + ": " + text);
    });
    w.ports.onOpen = [&](const std::string& port) {
      if (port == "p2") return;
      std::thread([&] {
        platform::sayLineNotice("/dev/" + port, "a leftover flag cleared");
      }).join();
    };
    w.click("Button2");
    app::stopGatheringLineNotices();

    QCOMPARE(traced, QStringList({"/dev/p1: a leftover flag cleared",
                                  "/dev/p1: a leftover flag cleared"}));  // 4800, 9600
    QCOMPARE(w.messages.texts(),
             QStringList({"Успешно!", "Сообщения системы о портах:\n" + traced.join(u'\n')}));
    QCOMPARE(w.messages.boxes[1].kind, app::BoxKind::Error);
  }
};

APPTEST_MAIN(SearchTest)
#include "link/protocol.h"
#include "search_test.moc"
