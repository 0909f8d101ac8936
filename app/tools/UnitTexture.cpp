#include "app/tools/UnitTexture.h"

#include <QSignalBlocker>
#include <string>

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/tovTracker.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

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
  ComboBox1->setGeometry(32, 16, 145, 21);
  ComboBox1->SetItemHeight(14);
  ComboBox1->SetDropDownCount(kTextures);
  // A typed name is only ever read, never added to the list.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  for (const char* name : kTextureNames) ComboBox1->addItem(name);
  SetText("Canvas A");
  // Queued: typing reports the keys typed before the box completes them to a name; the change is
  // taken once the box holds the completed text.
  connect(ComboBox1, &TFlatComboBox::onChange, this, &TFormTexture::ComboBox1Change,
          Qt::QueuedConnection);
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
    // Every opening starts from the first texture, whatever was chosen or typed last time.
    f->SetText("Canvas A");
    f->shown_.clear();
    return f->Choose();
  });
}

void TFormTexture::FormShow() {
  TToolForm::FormShow();
  TrackBar1->resize(260, 20);
}

void TFormTexture::SetText(const char* Text) {
  const QSignalBlocker quiet(ComboBox1);
  ComboBox1->SetItemIndex(-1);
  ComboBox1->setEditText(QString::fromUtf8(Text));
}

bool TFormTexture::NamesTexture(const std::string& Name) {
  // Resource files are found whatever the case of their names, and so are the textures.
  const std::string wanted = LowerCase(Name);
  for (const char* name : kTextureNames)
    if (LowerCase(name) == wanted) return true;
  return false;
}

TEffectSettings TFormTexture::Settings(const std::string& Name) {
  if (!NamesTexture(Name)) throw Exception("There is no texture named \"" + Name + "\".");
  resource_ = "source/texture/" + Name + ".ssl";
  TEffectSettings s = EffectRecord(TEffect::Texture).Defaults;
  s.Resource = resource_.c_str();
  return s;
}

bool TFormTexture::Choose() {
  const std::string name = ComboBox1->currentText().toStdString();
  const TEffectRecord& e = EffectRecord(TEffect::Texture);
  setWindowTitle(QString::fromStdString("Texture:  " + name));
  TrackBar1->SetValue(DefaultLevel);
  // On failure the preview stays on the texture last loaded, at the slider's value.
  const auto keepLast = [&] {
    if (shown_.empty()) return;
    PreviewAt(e, ViewBmp, EffectBmp, BackupBmp, DefaultLevel);
    ShowPreview(ViewBmp);
  };
  bool loaded = false;
  try {
    loaded = PreviewOnCopy(BackupBmp, EffectBmp,
                           [&](TBitmap& b) { return e.Operation(b, Settings(name)); });
  } catch (...) {
    keepLast();
    throw;
  }
  if (!loaded) {
    keepLast();
    return false;
  }
  shown_ = name;
  PreviewAt(e, ViewBmp, EffectBmp, BackupBmp, DefaultLevel);
  ShowPreview(ViewBmp);
  return true;
}

void TFormTexture::ComboBox1Change() {
  // Queued, so the window may have closed in between.
  if (!isVisible()) return;
  // Changes that arrive while a texture loads are taken once it is shown, as one load of
  // whatever the box holds then.
  if (choosing_) {
    chooseAgain_ = true;
    return;
  }
  // A name being typed that names no texture yet changes nothing: the preview stays on the
  // texture last shown, and nothing is said until OK.
  if (!NamesTexture(ComboBox1->currentText().toStdString())) return;
  choosing_ = true;
  // A texture whose file is gone keeps the window open: the user may type or pick another.
  FormMain->Guard([&] {
    FormMain->BusyOn();
    do {
      chooseAgain_ = false;
      if (NamesTexture(ComboBox1->currentText().toStdString())) Choose();
    } while (chooseAgain_ && isVisible());
    FormMain->BusyOff();
  });
  choosing_ = false;
  chooseAgain_ = false;
}

void TFormTexture::TrackBar1ChangedValue(TtovTracker* Sender, int Value) {
  (void)Sender;
  Guarded([&] {
    PreviewAt(EffectRecord(TEffect::Texture), ViewBmp, EffectBmp, BackupBmp, Value);
    ShowPreview(ViewBmp);
  });
}

void TFormTexture::QorvShadowButton1Click() {
  SetText("Canvas A");
  ComboBox1Change();
}

void TFormTexture::QorvShadowButton2Click() {
  // A name typed that names no texture is told, and the window stays open for another.
  TEffectSettings settings;
  try {
    settings = Settings(ComboBox1->currentText().toStdString());
  } catch (const Exception& e) {
    ShowError(e.what());
    return;
  }
  // The texture the box names is loaded again for the full picture, which receives it at its own
  // size. A texture whose file is gone is reported and the window closes as if cancelled.
  Guarded([&] { ApplyToFullBmp(EffectRecord(TEffect::Texture), TrackBar1->Value(), settings); });
}

void TFormTexture::QorvShadowButton3Click() {
  Close();
}
