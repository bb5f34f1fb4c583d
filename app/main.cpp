#include <QCommandLineParser>
#include <QCoreApplication>
#include <iostream>
#include <memory>
#include <string_view>

#include "Unit1.h"
#include "application.h"
#include "demo_mode.h"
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
  QCommandLineOption demo{QStringLiteral("demo"),
                          QStringLiteral("Use only built-in simulated registers, no real port")};

  explicit WindowOptions(QCoreApplication& application) {
    QCoreApplication::setApplicationVersion(QString::fromLatin1(speedconf::kVersion));
    parser.setApplicationDescription(
        QStringLiteral("Finds fiscal registers on serial ports, shows what they are and changes "
                       "their line speed."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(demo);
    parser.process(application);  // --help, --version and unknown options end here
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

// Qt's default platform on Linux needs an X or Wayland display and, without one (an SSH session,
// a text console), aborts with a page of its own. A platform chosen on purpose is left to Qt.
bool displayMissing(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!qEnvironmentVariableIsEmpty(variable)) return false;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "-platform" || argument == "--platform") return false;
  }
  return true;
#else
  (void)argc;
  (void)argv;
  return false;
#endif
}

}  // namespace

// speedconf [--demo]: the window; with --demo it lists only the built-in simulated registers.
// As speedconf-cli's: the program itself failed, whatever the window showed.
constexpr int kExitInternalError = 3;

int main(int argc, char** argv) {
  if (displayMissing(argc, argv)) {
    QCoreApplication console(argc, argv);
    const WindowOptions options(console);  // --help and --version need no display
    if (options.refuseStrayArguments()) return 1;
    std::cerr << "speedconf: no display to open the window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set); speedconf-cli does the same jobs in a terminal\n";
    return 1;
  }

  reglink::startRun();  // before the link is made: no late answer of an earlier run passes as ours
  TApplication application(argc, argv);
  const WindowOptions options(application);
  if (options.refuseStrayArguments()) return 1;

  try {
    std::unique_ptr<app::DemoMode> demo;
    if (options.parser.isSet(options.demo)) demo = std::make_unique<app::DemoMode>();
#ifdef SPEEDCONF_WITH_TRACE
    // SPEEDCONF_TRACE=FILE: every byte on the line and each exchange, for a support engineer.
    const auto lineTrace = trace::traceFromEnvironment("SPEEDCONF_TRACE", std::cerr);
    if (lineTrace) reglink::defaultLink().setLineObserver(&lineTrace->observer());
#endif
    const auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    TApplication::exec();
    Form1 = nullptr;
    reglink::defaultLink().setLineObserver(nullptr);  // the link outlives the trace
  } catch (const std::exception& error) {
    TApplication::ShowException(error);
    return kExitInternalError;
  }
  return 0;
}
