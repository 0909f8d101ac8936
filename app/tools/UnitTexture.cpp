#include "app/tools/UnitTexture.h"

#include <QSignalBlocker>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/tovTracker.h"

TFormTexture* FormTexture = nullptr;

const char* const TFormTexture::kTextureNames[kTextures] = {
    "Canvas A", "Canvas B", "Sandstone A", "Sandstone B", "Burlap",
    "Brick A",  "Brick B",  "Brick C",     "Cracking",    "Grid A",
    "Grid B",   "Mosaic A", "Mosaic B",    "Tile A",      "Tile B"};

TFormTexture::TFormTexture() {
  setObjectName("FormTexture");
  setWindowTitle("Texture:  Canvas A");
  setFixedSize(317, 167);
  TrackBar1 = MakeToolSlider(this, "TrackBar1", 30, 62, 20, 260, 0, 100, 100);
  connect(TrackBar1, &TtovTracker::onChangedValue, this, &TFormTexture::TrackBar1ChangedValue);
  ComboBox1 = new TFlatComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->setGeometry(32, 16, 145, 21);
  ComboBox1->SetItemHeight(14);
  ComboBox1->SetDropDownCount(kTextures);
  for (const char* name : kTextureNames) ComboBox1->addItem(name);
  connect(ComboBox1, &TFlatComboBox::onChange, this, &TFormTexture::ComboBox1Change);
  QorvShadowButton1 = MakeFaceButton(this, "QorvShadowButton1", "Default", 30, 104);
  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 123, 104);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 216, 104);
  connect(QorvShadowButton1, &TQorvShadowButton::onClick, this,
          &TFormTexture::QorvShadowButton1Click);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormTexture::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormTexture::QorvShadowButton3Click);
}

void TFormTexture::Open() {
  if (!ImageLoaded) return;
  if (!FormTexture) FormTexture = new TFormTexture();
  TFormTexture* f = FormTexture;
  f->Opening([f] {
    BackupBmp.Assign(ViewBmp);
    DefaultLevel = EffectRecord(TEffect::Texture).DefaultLevel;
    // Every opening starts from the first texture, whatever was chosen last time.
    {
      const QSignalBlocker quiet(f->ComboBox1);
      f->ComboBox1->SetItemIndex(0);
    }
    return f->Choose(0);
  });
}

void TFormTexture::FormShow() {
  TToolForm::FormShow();
  TrackBar1->resize(260, 20);
}

TEffectSettings TFormTexture::Settings(int Index) {
  // The resource names live as long as the program: the settings only point at them.
  static const std::vector<std::string> resources = [] {
    std::vector<std::string> r;
    for (const char* name : kTextureNames)
      r.push_back(std::string("source/texture/") + name + ".ssl");
    return r;
  }();
  TEffectSettings s = EffectRecord(TEffect::Texture).Defaults;
  s.Resource = resources[Index].c_str();
  return s;
}

bool TFormTexture::Choose(int Index) {
  if (Index < 0 || Index >= kTextures) return false;
  const TEffectRecord& e = EffectRecord(TEffect::Texture);
  TBitmap result(BackupBmp);
  if (!e.Operation(result, Settings(Index))) return false;
  EffectBmp.Swap(result);
  shown_ = Index;
  setWindowTitle(QString("Texture:  ") + kTextureNames[Index]);
  TrackBar1->SetValue(DefaultLevel);
  PreviewAt(e, ViewBmp, EffectBmp, BackupBmp, DefaultLevel);
  ShowPreview(ViewBmp);
  return true;
}

void TFormTexture::ChooseFromList(int Index) {
  auto backToShown = [this] {
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->SetItemIndex(shown_);
  };
  // A failure keeps the window open on the texture shown: the user may pick another.
  FormMain->Guard([&] {
    FormMain->BusyOn();
    try {
      if (!Choose(Index)) backToShown();
    } catch (...) {
      backToShown();
      throw;
    }
    FormMain->BusyOff();
  });
}

void TFormTexture::ComboBox1Change() {
  ChooseFromList(ComboBox1->ItemIndex());
}

void TFormTexture::TrackBar1ChangedValue(TtovTracker* Sender, int Value) {
  (void)Sender;
  Guarded([&] {
    PreviewAt(EffectRecord(TEffect::Texture), ViewBmp, EffectBmp, BackupBmp, Value);
    ShowPreview(ViewBmp);
  });
}

void TFormTexture::QorvShadowButton1Click() {
  {
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->SetItemIndex(0);
  }
  ChooseFromList(0);
}

void TFormTexture::QorvShadowButton2Click() {
  // The texture is loaded again for the full picture, which receives it at its own size.
  ApplyToFullBmp(EffectRecord(TEffect::Texture), TrackBar1->Value(), Settings(shown_));
}

void TFormTexture::QorvShadowButton3Click() {
  Close();
}
