#include <QCommandLineParser>
#include <iostream>
#include <memory>

#include "Unit1.h"
#include "application.h"
#include "demo_mode.h"
#include "link/register_link.h"
#include "speedconf/version.h"
#ifdef SPEEDCONF_WITH_TRACE
#include "trace/trace_output.h"
#endif

// speedconf [--demo]: the window; with --demo it lists only the built-in simulated registers.
int main(int argc, char** argv) {
  TApplication application(argc, argv);
  TApplication::setApplicationVersion(QString::fromLatin1(speedconf::kVersion));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral(
      "Finds fiscal registers on serial ports, shows what they are and changes their line speed."));
  options.addHelpOption();
  options.addVersionOption();
  const QCommandLineOption demoOption(
      QStringLiteral("demo"),
      QStringLiteral("Use only built-in simulated registers, no real port"));
  options.addOption(demoOption);
  options.process(application);  // --help and --version print and end here

  try {
    std::unique_ptr<app::DemoMode> demo;
    if (options.isSet(demoOption)) demo = std::make_unique<app::DemoMode>();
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
  }
  return 0;
}
