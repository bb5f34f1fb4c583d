#include "Unit1.h"
#include "message_box.h"
#include "platform/serial/port_device_class.h"
#include "portcontrol/port_control.h"
#include "text_edge.h"
#include "ui_Unit1.h"

namespace {

// What the system tells of a port (by-id name, driver, USB ids, maker, product, serial), a line
// each, so that ports of the same kind can be told apart; empty when it tells nothing.
QString identityToolTip(const std::string& portName) {
  QStringList lines;
  for (const platform::PortFact& fact :
       platform::portFacts(platform::portDeviceClass().identify(portName))) {
    lines << QString::fromUtf8(fact.label) + QStringLiteral(": ") +
                 QString::fromStdString(fact.value);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

void TForm1::Button1Click(QObject*) {
  ui->ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ui->ListBox1->clear();
  // The listing goes on whatever the start reports: a listing that cannot start yields nothing.
  TPortControl::BeginEnumeratePorts();
  for (;;) {
    const std::string name = TPortControl::EnumeratePorts();
    if (name.empty() || name == "0") break;  // "0": a device could not be read
    ui->ListBox1->addItem(app::fromCp1251(name));
    ui->ListBox1->item(ui->ListBox1->count() - 1)->setToolTip(identityToolTip(name));
  }
  TPortControl::EndEnumeratePorts();

  // The ports are listed once per run.
  ui->Button1->setEnabled(false);
  if (ui->ListBox1->count() > 0) {
    ui->Button2->setEnabled(true);
  } else {
    app::showMessage(this, QStringLiteral("Последовательные порты не найдены!"));
  }
}
