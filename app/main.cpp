#include <QCommandLineParser>
#include <QCoreApplication>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Unit1.h"
#include "application.h"
#include "demo_mode.h"
#include "display_check.h"
#include "line_notices.h"
#include "link/register_link.h"
#include "link/run_sequence.h"
#include "message_box.h"
#include "speedconf/version.h"
#ifdef SPEEDCONF_WITH_TRACE
#include "trace/trace_output.h"
#endif

namespace {

// The window's own options; Qt's (-platform, -style, ...) are taken by the application object.
struct WindowOptions {
  QCommandLineParser parser;
  QCommandLineOption help = parser.addHelpOption();
  QCommandLineOption version = parser.addVersionOption();
  QCommandLineOption demo{QStringLiteral("demo"),
                          QStringLiteral("Use only built-in simulated registers, no real port")};

  WindowOptions() {
    QCoreApplication::setApplicationVersion(QString::fromLatin1(speedconf::kVersion));
    parser.setApplicationDescription(
        QStringLiteral("Finds fiscal registers on serial ports, shows what they are and changes "
                       "their line speed."));
    parser.addOption(demo);
  }

  void process(QCoreApplication& application) {
    parser.process(application);  // --help, --version and unknown options end here
  }

  // --help and --version among arguments that are all the window's own: they are answered
  // before any display is touched. Anything else (Qt's -style, a slip) goes the usual way.
  bool onlyHelpOrVersion(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return parser.parse(arguments) && (parser.isSet(help) || parser.isSet(version) ||
                                       parser.isSet(QStringLiteral("help-all")));
  }

  // The window takes no port or file: a word like "ttyUSB0" was most likely meant for the
  // command line, and silently opening the window instead would hide the slip.
  bool refuseStrayArguments() const {
    const QStringList stray = parser.positionalArguments();
    if (stray.isEmpty()) return false;
    const QString text = QStringLiteral(
                             "speedconf: unexpected argument \"%1\": the window takes "
                             "only options (see --help); speedconf-cli takes ports")
                             .arg(stray.first());
    std::cerr << text.toLocal8Bit().constData() << '\n';
#ifdef Q_OS_WIN
    app::showMessage(nullptr, text, app::BoxKind::Error);  // a window program has no console
#endif
    return true;
  }
};

#ifdef SPEEDCONF_WITH_TRACE
// A trace file that does not open or stops taking records: said on standard error, and in a
// message once the message loop runs (never from inside the link that wrote).
void showTraceFailure(const std::string& message) {
  std::cerr << "speedconf: " << message << '\n';
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [text = QString::fromLocal8Bit(message.c_str())] {
        app::showMessage(Form1, text, app::BoxKind::Error);
      },
      Qt::QueuedConnection);
}
#endif

}  // namespace

// speedconf [--demo]: the window; with --demo it lists only the built-in simulated registers.
// As speedconf-cli's: the program itself failed, whatever the window showed.
constexpr int kExitInternalError = 3;

int main(int argc, char** argv) {
  std::optional<std::string> noDisplay;
  if (WindowOptions().onlyHelpOrVersion(argc, argv) ||
      (noDisplay = app::displayProblem(argc, argv))) {
    QCoreApplication console(argc, argv);
    WindowOptions options;
    options.process(console);  // --help and --version end here
    if (options.refuseStrayArguments()) return 1;
    std::cerr << "speedconf: no display to open the window on (" << *noDisplay
              << "); speedconf-cli does the same jobs in a terminal\n";
    return 1;
  }

  reglink::startRun();  // before the link is made: no late answer of an earlier run passes as ours
  TApplication application(argc, argv);
  WindowOptions options;
  options.process(application);
  if (options.refuseStrayArguments()) return 1;

  try {
    std::unique_ptr<app::DemoMode> demo;
    if (options.parser.isSet(options.demo)) demo = std::make_unique<app::DemoMode>();
#ifdef SPEEDCONF_WITH_TRACE
    // SPEEDCONF_TRACE=FILE: every byte on the line and each exchange, for a support engineer;
    // SPEEDCONF_TRACE_PASSWORD=1 keeps the register's password in it.
    const auto lineTrace = trace::traceFromEnvironment(
        "SPEEDCONF_TRACE",
        qEnvironmentVariable("SPEEDCONF_TRACE_PASSWORD") == QLatin1String("1")
            ? trace::PasswordInTrace::Kept
            : trace::PasswordInTrace::Masked,
        showTraceFailure);
    if (lineTrace) reglink::defaultLink().setLineObserver(&lineTrace->observer());
    app::gatherLineNotices(lineTrace
                               ? app::LineNoticeListener([&lineTrace](const std::string& port,
                                                                      const std::string& text) {
                                   lineTrace->notice(port, text);
                                 })
                               : app::LineNoticeListener());
#else
    app::gatherLineNotices({});
#endif
    const auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    TApplication::exec();
    Form1 = nullptr;
    app::stopGatheringLineNotices();
    reglink::defaultLink().setLineObserver(nullptr);  // the link outlives the trace
  } catch (const std::exception& error) {
    TApplication::ShowException(error);
    return kExitInternalError;
  }
  return 0;
}
