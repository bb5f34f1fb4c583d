// Reprogramming a found register's speed: 28h read, 27h written back, every way out.
#include <QComboBox>
#include <QPushButton>

#include "application.h"
#include "window_fixture.h"

using apptest::answerFrame;
using apptest::ScriptedRegister;
using apptest::Window;

namespace {

std::string withBadChecksum(std::string frame) {
  frame[frame.size() - 2] ^= 1;
  return frame;
}

// A window whose search has found the register on "reg" at 4800.
struct FoundRegister {
  FoundRegister() {
    apptest::giveDefaultAnswers(reg, "MODEL");
    w.listPorts({"reg"});
    w.click("Button2");
    w.messages.boxes.clear();
  }
  std::vector<int> commands() const {
    std::vector<int> out;
    for (const auto& request : reg.requests()) out.push_back(request.command);
    return out;
  }
  std::string sent27() const {
    for (const auto& request : reg.requests()) {
      if (request.command == reglink::kSetRegisterParams) return request.data;
    }
    return {};
  }
  Window w;
  ScriptedRegister& reg = w.ports.add("reg", 4800);
};

}  // namespace

class SpeedChangeTest : public QObject {
  Q_OBJECT

 private slots:
  void writesTheParametersBackWithTheNewSpeed() {
    FoundRegister f;
    f.w.typeInto("ComboBox1", QStringLiteral("1200"));  // any whole number goes
    f.w.click("Button4");

    // Then the register is asked at its new speed, where it answers.
    QCOMPARE(f.commands(),
             (std::vector<int>{reglink::kDiagnosticInfo, reglink::kGetRegisterParams,
                               reglink::kSetRegisterParams, reglink::kDiagnosticInfo}));
    QCOMPARE(f.reg.requests().back().baud, 1200u);
    QCOMPARE(f.sent27(), std::string("538164;1200;1;001A;02;00;10;05;"));
    QCOMPARE(f.w.entries("ListBox2"), QStringList({"reg;1200;MODEL;"}));
    QCOMPARE(f.w.form.CurrentRegister->Speed, 1200);
    QVERIFY(f.w.messages.texts().isEmpty());
    QVERIFY(!f.reg.isOpen());

    // The next change opens the link at the new speed; a release shows it.
    f.w.click("Button4");
    QCOMPARE(f.reg.requests().back().baud, 1200u);
    f.w.typeInto("ComboBox1", QStringLiteral("9600"));
    f.w.clickRegister(0);
    QCOMPARE(f.w.child<QComboBox>("ComboBox1")->currentText(), QStringLiteral("1200"));
  }

  void sendsEveryFieldBackUnchangedInValue() {
    FoundRegister f;
    f.reg.answerNext(
        reglink::kGetRegisterParams,
        answerFrame(reglink::kGetRegisterParams, "0000", "4800;-3;1a;ff;80000000;FFFFFFFF;7;"));
    f.w.typeInto("ComboBox1", QStringLiteral("9600"));
    f.w.click("Button4");
    QCOMPARE(f.sent27(), std::string("538164;9600;-3;001A;FF;80000000;FFFFFFFF;07;"));
  }

  void everyFailureHasItsMessageAndClosesTheLink_data() {
    QTest::addColumn<std::string>("answer28");  // empty: the default answer
    QTest::addColumn<std::string>("answer27");
    QTest::addColumn<bool>("sends27");
    QTest::addColumn<QString>("message");
    const QString readTimeout =
        QStringLiteral("Таймаут устройства! Ошибка чтения параметров регистратора!");
    const QString readError = QStringLiteral("Ошибка чтения параметров регистратора!");
    const QString writeTimeout =
        QStringLiteral("Таймаут устройства! Ошибка установки параментров регистратора!");
    const QString writeError = QStringLiteral("Ошибка установки параментров регистратора");
    const std::string good28 =
        answerFrame(reglink::kGetRegisterParams, "0000", apptest::kParamsAnswer);
    const std::string good27 = answerFrame(reglink::kSetRegisterParams, "0000", "");
    QTest::newRow("28h silent") << std::string("silent") << good27 << false << readTimeout;
    QTest::newRow("28h error code")
        << answerFrame(reglink::kGetRegisterParams, "0006", "") << good27 << false << readError;
    QTest::newRow("28h rejected") << apptest::kNak << good27 << false << readError;
    QTest::newRow("28h bad checksum") << withBadChecksum(good28) << good27 << false << readError;
    // A field that does not read completely as its number never goes back as a guess.
    for (const char* fields : {"4800;1;ZZZZ;02;00;10;05;", "4800;1;001A;FFFFFFFFFF;00;10;05;",
                               "4800;1;001A;02;;10;05;", "4800; 1;001A;02;00;10;05;"}) {
      QTest::addRow("28h field unreadable: %s", fields)
          << answerFrame(reglink::kGetRegisterParams, "0000", fields) << good27 << false
          << readError;
    }
    QTest::newRow("27h silent") << good28 << std::string("silent") << true << writeTimeout;
    QTest::newRow("27h error code")
        << good28 << answerFrame(reglink::kSetRegisterParams, "0206", "") << true << writeError;
    QTest::newRow("27h rejected") << good28 << apptest::kNak << true << writeError;
    QTest::newRow("27h bad checksum") << good28 << withBadChecksum(good27) << true << writeError;
  }
  void everyFailureHasItsMessageAndClosesTheLink() {
    QFETCH(std::string, answer28);
    QFETCH(std::string, answer27);
    QFETCH(bool, sends27);
    QFETCH(QString, message);
    FoundRegister f;
    f.reg.answerNext(reglink::kGetRegisterParams, answer28 == "silent" ? std::string() : answer28);
    f.reg.answerNext(reglink::kSetRegisterParams, answer27 == "silent" ? std::string() : answer27);
    f.w.typeInto("ComboBox1", QStringLiteral("9600"));
    f.w.click("Button4");

    // After a 27h, whatever its answer, the window also says where the register answers now: a
    // register whose answer alone was spoiled took its new speed; the others kept their old one.
    const bool tookIt =
        answer27 == withBadChecksum(answerFrame(reglink::kSetRegisterParams, "0000", ""));
    const QString answersAt =
        QStringLiteral("Регистратор отвечает на скорости %1!").arg(tookIt ? 9600 : 4800);
    QCOMPARE(f.w.messages.texts(),
             sends27 ? QStringList({message, answersAt}) : QStringList({message}));
    std::vector<int> asked = {reglink::kDiagnosticInfo, reglink::kGetRegisterParams};
    if (sends27) asked.insert(asked.end(), {reglink::kSetRegisterParams, reglink::kDiagnosticInfo});
    if (sends27 && !tookIt)
      asked.push_back(reglink::kDiagnosticInfo);  // silent at the new speed, then the old
    QCOMPARE(f.commands(), asked);
    QVERIFY(!f.reg.isOpen());
    // The entry shows where the register answers now, so that the next change opens there.
    const int now = tookIt ? 9600 : 4800;
    QCOMPARE(f.w.entries("ListBox2"), QStringList({QStringLiteral("reg;%1;MODEL;").arg(now)}));
    QCOMPARE(f.w.form.CurrentRegister->Speed, now);
  }

  // Its settings took, so the entry shows the new speed; one more message says it is not there.
  void aRegisterThatDoesNotAnswerAtItsNewSpeed() {
    FoundRegister f;
    for (int i = 0; i < 8; ++i)
      f.reg.silenceNext(reglink::kDiagnosticInfo);  // the whole wait of the check
    f.w.typeInto("ComboBox1", QStringLiteral("9600"));
    f.w.click("Button4");

    QCOMPARE(f.w.messages.texts(),
             QStringList({QStringLiteral("Регистратор не отвечает на новой скорости!")}));
    QCOMPARE(f.w.messages.boxes[0].kind, app::BoxKind::Information);
    const std::vector<int> commands = f.commands();
    QVERIFY(commands.size() >= 5);
    QCOMPARE(std::vector<int>(commands.begin(), commands.begin() + 3),
             (std::vector<int>{reglink::kDiagnosticInfo, reglink::kGetRegisterParams,
                               reglink::kSetRegisterParams}));
    QCOMPARE(f.w.entries("ListBox2"), QStringList({"reg;9600;MODEL;"}));
    QCOMPARE(f.w.form.CurrentRegister->Speed, 9600);
    QVERIFY(!f.reg.isOpen());
  }

  void aPortThatDoesNotOpen() {
    FoundRegister f;
    f.w.ports.hold("other");
    f.w.typeInto("Edit1", QStringLiteral("other"));  // the user's port is the one used
    f.w.click("Button4");
    QCOMPARE(f.w.messages.texts(), QStringList({"Ошибка программы"}));
    QCOMPARE(f.commands(), std::vector<int>{reglink::kDiagnosticInfo});
  }

  void anEmptySpeedIsAConversionErrorAndThePortIsFreed() {
    FoundRegister f;
    f.w.typeInto("ComboBox1", QString());
    f.w.click("Button4");
    QCOMPARE(f.w.messages.boxes.size(), std::size_t{1});
    QCOMPARE(f.w.messages.boxes[0].kind, app::BoxKind::Error);
    QCOMPARE(f.w.messages.boxes[0].text, QStringLiteral("'' is not a valid integer value"));
    QCOMPARE(f.commands(),
             (std::vector<int>{reglink::kDiagnosticInfo, reglink::kGetRegisterParams}));
    QVERIFY(!f.reg.isOpen());

    f.w.click("Button2");  // the port opens again
    QCOMPARE(f.w.entries("ListBox2"), QStringList({"reg;4800;MODEL;"}));
  }

  void withoutASelectedEntryNothingHappens() {
    FoundRegister f;
    f.w.list("ListBox2")->clearSelection();
    f.w.click("Button4");
    QCOMPARE(f.commands(), std::vector<int>{reglink::kDiagnosticInfo});
    QVERIFY(f.w.messages.texts().isEmpty());
  }
};

APPTEST_MAIN(SpeedChangeTest)
#include "link/protocol.h"
#include "speed_change_test.moc"
