#include <QCoreApplication>
#include <algorithm>

#include "Unit1.h"
#include "engine/line_speed.h"
#include "engine/port_search.h"
#include "engine/window_texts.h"
#include "line_notices.h"
#include "message_box.h"
#include "register_entry.h"
#include "text_edge.h"
#include "ui_Unit1.h"

void TForm1::Button2Click(QObject*) {
  // The search processes pending events between attempts; a second click there would empty
  // ListBox2 under the running search, so it is ignored.
  if (searching_) return;
  searching_ = true;
  closedDuringSearch_ = false;
  struct SearchEnd {
    bool& searching;
    ~SearchEnd() { searching = false; }
  } searchEnd{searching_};
  app::LineNoticesShown notices(this);

  CurrentRegister = nullptr;  // its entry goes now
  ui->ListBox2->clear();
  ui->ListBox3->clear();
  ui->Button4->setEnabled(false);
  ui->ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  if (!ui->CheckBox1->isChecked()) ui->ListBox1->clearSelection();

  QListWidget& ports = *ui->ListBox1;
  for (int row = 0; row < ports.count(); ++row) {
    for (int before = 0; before < row; ++before) ports.item(before)->setSelected(false);
    ui->Label14->setText(ports.item(row)->text());
    repaint();
    // Read anew for every port: the user may change it while the search runs.
    if (ui->CheckBox1->isChecked()) {
      if (!ports.item(row)->isSelected()) continue;
      ports.item(row)->setSelected(false);
    }
    if (searchPort(row) == PortOutcome::WindowClosed) {
      notices.dismiss();
      return;
    }
  }

  if (ports.count() > 0) ports.item(ports.count() - 1)->setSelected(false);
  ui->ProgressBar3->setValue(0);
  ui->Label14->clear();
  if (ui->ListBox2->count() > 0) {
    app::showMessage(this, QStringLiteral("Успешно!"));
    ui->Button4->setEnabled(true);
  } else {
    app::showMessage(this, QStringLiteral("Регистраторы не обнаружены!"));
  }
}

TForm1::PortOutcome TForm1::searchPort(int row) {
  // The engine decides the port; the window follows its attempts as the user sees them.
  engine::SearchSettings settings;
  settings.beforeAttempt = [this](const std::string&, int attempt, int) {
    ui->ProgressBar3->setValue(attempt);
    ui->ProgressBar3->repaint();
    QCoreApplication::processEvents();  // no link is open here
    return !closedDuringSearch_;
  };
  settings.afterOpen = [this, row](const std::string&, int, int, bool) {
    highlightPort(row);
    repaint();
  };

  const QString portText = ui->ListBox1->item(row)->text();
  const std::optional<engine::PortReport> report =
      engine::searchPort(link_, app::toCp1251(portText), settings);
  if (!report) return PortOutcome::WindowClosed;
  switch (report->outcome) {
    case engine::Outcome::Found:
      addFoundRegister(*report);
      return PortOutcome::Decided;
    case engine::Outcome::Incorrect: {
      auto* entry =
          new QListWidgetItem(portText + QStringLiteral("; Устройство отвечаеn некорректно"));
      entry->setToolTip(app::fromCp1251(engine::windowReasonOf(*report)));  // why, on hover
      ui->ListBox2->addItem(entry);
      return PortOutcome::Decided;
    }
    case engine::Outcome::PortUnusable:
      ui->ListBox3->addItem(portText);
      // Why it did not open or failed, and who holds it where the system tells, on hover.
      ui->ListBox3->item(ui->ListBox3->count() - 1)
          ->setToolTip(app::fromCp1251(engine::windowReasonOf(*report)));
      repaint();
      return PortOutcome::Decided;
    case engine::Outcome::Silent:
      break;
  }
  return PortOutcome::Silent;
}

void TForm1::highlightPort(int row) {
  ui->ListBox1->item(row)->setSelected(true);
  if (row > 0) ui->ListBox1->item(row - 1)->setSelected(false);
}

void TForm1::addFoundRegister(const engine::PortReport& report) {
  auto record = std::make_unique<FPList>();
  record->Texts[0] = report.port;
  std::copy(report.fields.begin(), report.fields.end(), record->Texts.begin() + 1);
  // Where the line speed does not apply, the speed the register reports is the one that means
  // something; the entry says so on hover.
  record->Speed =
      report.lineSpeedApplies ? report.speed : report.registerSpeed.value_or(report.speed);
  CurrentRegister = record.get();

  auto* entry = new app::RegisterEntry(std::move(record));
  if (!report.lineSpeedApplies) {
    entry->setToolTip(app::fromCp1251(engine::windowLineSpeedNote(report.registerSpeed)));
  }
  ui->ListBox2->addItem(entry);  // the list owns the entry, the entry owns the record
  ui->ListBox2->setCurrentItem(entry);
  ui->ListBox2->repaint();
  showRegister(*CurrentRegister);
  repaint();
}
