#include "engine/speed_change.h"

#include "Unit1.h"
#include "line_notices.h"
#include "message_box.h"
#include "register_entry.h"
#include "text_edge.h"
#include "ui_Unit1.h"

void TForm1::Button4Click(QObject*) {
  // A register that answered incorrectly has no record, and then there is nothing to reprogram.
  auto* entry = ui->ListBox2->selectedItems().value(0);
  FPList* record = app::RegisterEntry::recordOf(entry);
  if (record == nullptr) return;
  CurrentRegister = record;
  const app::LineNoticesShown notices(this);

  // The port is the one in Edit1, whatever the user typed there; the speed is the record's.
  const engine::SpeedChangeRequest request{app::toCp1251(ui->Edit1->text()), record->Speed,
                                           app::toCp1251(ui->ComboBox1->currentText())};
  const engine::SpeedChangeReport report = engine::changeSpeed(link_, request);

  const engine::StepReport* failure = report.failure();
  if (!report.ok) {
    // A speed that is no number is the conversion error the application shows for a handler.
    app::showMessage(this, app::fromCp1251(failure->message),
                     failure->conversionError ? app::BoxKind::Error : app::BoxKind::Information);
    // A 27h went out and went wrong: where the register answers now, as the check found it.
    const engine::StepReport& last = report.steps.back();
    if (last.step == engine::SpeedChangeStep::Verify) {
      app::showMessage(
          this, app::fromCp1251(last.ok ? engine::windowAnswersAtText(report.to) : last.message));
    }
    // The entry follows the register to where the check found it: the next change opens there.
    if (report.answersAt && *report.answersAt != record->Speed) {
      record->Speed = *report.answersAt;
      static_cast<app::RegisterEntry*>(entry)->refreshText();
    }
    return;
  }
  record->Speed = report.to;
  static_cast<app::RegisterEntry*>(entry)->refreshText();
  // The register took its new speed; only when it does not answer there is there anything to say.
  if (failure != nullptr) app::showMessage(this, app::fromCp1251(failure->message));
}
