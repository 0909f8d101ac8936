/*
 * Builds the batch rename window and keeps its five sample labels in step with the template, the
 * start number and the numbers check box, each of which calls SetSample when it changes. OK splits
 * the template the same way SetSample does, plans every file's new name with PlanRename, then
 * hands the plan to RunRename with KeepGoing and one progress step per item, and EndRun reports
 * the outcome.
 */
#include "app/batch/UnitBathchRename.h"

#include <QLabel>

#include "controls/GradProgress.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "platform/Services.h"

TFormbatchRename* FormbatchRename = nullptr;

TFormbatchRename::TFormbatchRename()
    : TBatchForm("FormbatchRename", "Batch Rename", 380, 290, false, 0, "") {
  GroupTemplate = MakeGroup(this, "GroupTemplate", "Template", 10, 8, 360, 214);
  EditTemplate = new TFlatEdit(GroupTemplate);
  EditTemplate->setObjectName("EditTemplate");
  EditTemplate->setGeometry(12, 20, 336, 19);
  EditTemplate->setText("yourfilename#");
  CheckNumber = new TFlatCheckBox(GroupTemplate);
  CheckNumber->setObjectName("CheckNumber");
  CheckNumber->SetCaption("use numbers to replace #'s");
  CheckNumber->setGeometry(12, 48, 200, 17);
  CheckNumber->SetChecked(true);
  LabelStart = MakeToolLabel(GroupTemplate, "LabelStart", "Start at", 230, 48, 50);
  EditNumber = new TFlatEdit(GroupTemplate);
  EditNumber->setObjectName("EditNumber");
  EditNumber->setGeometry(282, 47, 66, 19);
  EditNumber->setText("1");
  LabelSample = MakeToolLabel(GroupTemplate, "LabelSample", "New names like:", 12, 78, 200);
  // Pointers to the members, so the loop below fills Label1 .. Label5 under matching object names.
  QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
  for (int k = 0; k < 5; ++k) {
    const std::string name = "Label" + std::to_string(k + 1);
    *labels[k] =
        MakeToolLabel(GroupTemplate, name.c_str(), "New names like:", 30, 100 + 22 * k, 318);
  }
  connect(EditTemplate, &TCustomFlatEdit::onChange, this, &TFormbatchRename::EditTemplateChange);
  connect(EditNumber, &TCustomFlatEdit::onChange, this, &TFormbatchRename::EditNumberChange);
  connect(EditNumber, &TCustomFlatEdit::onKeyPress, this, &TFormbatchRename::EditNumberKeyPress);
  connect(CheckNumber, &TFlatCheckBox::onClick, this, &TFormbatchRename::SetSample);
}

void TFormbatchRename::FormShow() {
  TBatchForm::FormShow();
  SetSample();
}

void TFormbatchRename::SetSample() {
  // Made-up suffixes, one per sample label, appended to the first five names the template yields,
  // Name(0) .. Name(4).
  static const char* const kExtensions[5] = {".jpg", ".bmp", ".jpg", ".gif", ".bmp"};
  QLabel* labels[] = {Label1, Label2, Label3, Label4, Label5};
  std::string tmpl = EditTemplate->text().toStdString();
  try {
    const TRenameTemplate t =
        SplitRenameTemplate(tmpl, EditNumber->text().toStdString(), CheckNumber->Checked());
    for (int k = 0; k < 5; ++k)
      labels[k]->setText(QString::fromStdString(t.Name(k) + kExtensions[k]));
  } catch (const std::exception&) {
    for (QLabel* l : labels) l->clear();
  }
}

void TFormbatchRename::EditTemplateChange() {
  SetSample();
}

void TFormbatchRename::EditNumberChange() {
  SetSample();
}

void TFormbatchRename::EditNumberKeyPress(QChar& Key) {
  // Only digits, Backspace and Enter reach the start number; any other key becomes a null
  // character and so is dropped.
  if (!Key.isDigit() && Key != QChar('\b') && Key != QChar('\r')) Key = QChar();
}

void TFormbatchRename::BtnOKClick() {
  std::vector<TBatchItem> items;
  try {
    std::string tmpl = EditTemplate->text().toStdString();
    const TRenameTemplate t =
        SplitRenameTemplate(tmpl, EditNumber->text().toStdString(), CheckNumber->Checked());
    // Whatever the split left in tmpl goes back into the edit before the plan is made.
    EditTemplate->setText(QString::fromStdString(tmpl));
    items = PlanRename(Files, t);
  } catch (const std::exception& e) {
    // Nothing has been renamed when the split or the planning throws: the message shows and the
    // run never starts.
    Services().MessageBox(e.what(), "Failed", TMsgDlgType::mtError);
    return;
  }
  // The progress bar counts planned items, and RunRename steps it once per item.
  BeginRun(static_cast<int>(items.size()));
  RunRename(
      items, [this] { return KeepGoing(); }, [this] { Progress1->Stepit(); });
  EndRun(items, " images renamed!", "Renamed Over", FirstFolder());
}
