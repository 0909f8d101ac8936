/*
 * A tool window that previews anti-aliased text over a fitted copy of the picture and then draws
 * it into the full picture. The constructor builds a picture panel on the left and a settings
 * panel on the right, and Place sizes the two panels. FormShow resets every control and pushes
 * each value into AALabel1 by calling the handlers directly. Each handler edits the label's font
 * or effect and then calls UpdateLabel, which rebuilds the label's background from EffectBmp at
 * the label's position. OK copies every setting first, then renders the text again at full
 * resolution with sizes and positions scaled from the preview.
 */
#include "app/tools/UnitText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/ImagePanels.h"
#include "app/Unit1.h"
#include "controls/AACtrls.h"
#include "controls/ColorSwatch.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/TFlatSpeedButtonUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/tovTracker.h"
#include "imaging/AAFont.h"
#include "imaging/PictureFit.h"
#include "platform/Services.h"

// The single instance. Open creates it on first use and reuses it afterwards.
TFormText* FormText = nullptr;

namespace {

// The width of the settings panel. Place gives the rest of the window's width to the picture
// panel.
constexpr int kSettingsWidth = 250;

// The parent owns the label. adjustSize sizes it to its text, so callers only give its top-left
// corner.
QLabel* Caption(QWidget* parent, const char* text, int left, int top) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->move(left, top);
  l->adjustSize();
  return l;
}

// The constructor connects onChange only after this returns, so the initial SetValue runs no
// handler.
TFlatSpinEditInteger* SpinEdit(QWidget* parent, const char* name, int left, int top, int min,
                               int max, int value) {
  auto* e = new TFlatSpinEditInteger(parent);
  e->setObjectName(name);
  e->setGeometry(left, top, 60, 20);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->SetValue(value);
  return e;
}

// As with SpinEdit, the colour is set before any Clicked handler is connected.
TColorSwatch* Swatch(QWidget* parent, const char* name, int left, int top, TColor color) {
  auto* s = new TColorSwatch(parent);
  s->setObjectName(name);
  s->setGeometry(left, top, 20, 20);
  s->SetColor(color);
  return s;
}

// A style toggle: a small flat button with its letter drawn in the style it switches on.
TFlatSpeedButton* StyleToggle(QWidget* parent, const char* name, const char* letter, int group,
                              int left, int top) {
  auto* b = new TFlatSpeedButton(parent);
  b->setObjectName(name);
  b->setGeometry(left, top, 22, 22);
  b->SetGroupIndex(group);
  b->SetAllowAllUp(true);
  b->SetCaption(QString::fromUtf8(letter));
  QFont f("Times New Roman");
  f.setPixelSize(14);
  // The letter's first character picks the style its own caption is drawn in, for example 'I'
  // draws an italic I.
  f.setBold(letter[0] == 'B');
  f.setItalic(letter[0] == 'I');
  f.setUnderline(letter[0] == 'U');
  b->setFont(f);
  return b;
}

}  // namespace

TFormText::TFormText() {
  setObjectName("FormText");
  setWindowTitle("FormText");
  // The window gets a fixed size from Place, so the minimise and maximise buttons are removed.
  setWindowFlags(windowFlags() & ~Qt::WindowMinMaxButtonsHint);
  PreviewsOnOpening = false;  // it shows the picture in its own panel

  PanelBig = new TFlatPanel(this);
  PanelBig->setObjectName("PanelBig");
  PanelBig->SetColor(clGray);
  panelMain = new QWidget(PanelBig);
  panelMain->setObjectName("panelMain");
  ImgMain = new TImageView(panelMain);
  ImgMain->setObjectName("ImgMain");
  AALabel1 = new TAALabel(panelMain);
  AALabel1->setObjectName("AALabel1");
  AALabel1->SetColor(clWhite);
  // Only the left button starts and ends a drag. Moves are always forwarded, and AALabel1MouseMove
  // ignores them while dragging_ is false.
  AALabel1->OnMouseDown = [this](TAAGraphicControl*, Qt::MouseButton b, Qt::KeyboardModifiers,
                                 int x, int y) {
    if (b == Qt::LeftButton) AALabel1MouseDown(x, y);
  };
  AALabel1->OnMouseMove = [this](TAAGraphicControl*, Qt::KeyboardModifiers, int x, int y) {
    AALabel1MouseMove(x, y);
  };
  AALabel1->OnMouseUp = [this](TAAGraphicControl*, Qt::MouseButton b, Qt::KeyboardModifiers, int,
                               int) {
    if (b == Qt::LeftButton) AALabel1MouseUp();
  };

  Panel2 = new TFlatPanel(this);
  Panel2->setObjectName("Panel2");
  QWidget* p = Panel2;
  Caption(p, "Input text here", 10, 8);
  Memo1 = new TFlatMemo(p);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(10, 24, 228, 70);
  connect(Memo1, &TFlatMemo::onChange, this, &TFormText::Memo1Change);

  Caption(p, "Font ", 10, 102);
  ComboBoxFont = new TFlatComboBox(p);
  ComboBoxFont->setObjectName("ComboBoxFont");
  ComboBoxFont->setGeometry(10, 118, 228, 22);
  ComboBoxFont->SetStyle(csDropDownList);
  connect(ComboBoxFont, &TFlatComboBox::onChange, this, &TFormText::ComboBoxFontChange);

  Caption(p, "Color", 10, 152);
  LabelColor = Swatch(p, "LabelColor", 48, 148, clRed);
  connect(LabelColor, &TColorSwatch::Clicked, this, &TFormText::LabelColorClick);
  Caption(p, "Style", 96, 152);
  imgB = StyleToggle(p, "imgB", "B", 1, 134, 147);
  ImgI = StyleToggle(p, "ImgI", "I", 2, 160, 147);
  imgU = StyleToggle(p, "imgU", "U", 3, 186, 147);
  connect(imgB, &TFlatSpeedButton::onClick, this, &TFormText::imgBClick);
  connect(ImgI, &TFlatSpeedButton::onClick, this, &TFormText::ImgIClick);
  connect(imgU, &TFlatSpeedButton::onClick, this, &TFormText::imgUClick);

  Caption(p, "Size %", 10, 180);
  TrackSize = MakeToolSlider(p, "TrackSize", 10, 196, 200, 20, 1, 100, 100);
  connect(TrackSize, &TtovTracker::onChangedValue, this, &TFormText::TrackSizeChangedValue);
  Caption(p, "Transparency", 10, 224);
  TrackTransparency = MakeToolSlider(p, "TrackTransparency", 10, 240, 200, 20, 0, 100, 100);
  connect(TrackTransparency, &TtovTracker::onChangedValue, this,
          &TFormText::TrackTransparencyChangedValue);

  Caption(p, "Rotate", 10, 274);
  // Angle runs from -360 to 360 and spray from 0 to 20, both starting at 0. SpinChange pulls typed
  // values back into these ranges.
  EditAngle = SpinEdit(p, "EditAngle", 60, 270, -360, 360, 0);
  connect(EditAngle, &TFlatSpinEditInteger::onChange, this, &TFormText::EditAngleChange);
  Caption(p, "Spray", 130, 274);
  EditSpray = SpinEdit(p, "EditSpray", 170, 270, 0, 20, 0);
  connect(EditSpray, &TFlatSpinEditInteger::onChange, this, &TFormText::EditSprayChange);

  CheckBoxGradient = new TFlatCheckBox(p);
  CheckBoxGradient->setObjectName("CheckBoxGradient");
  CheckBoxGradient->SetCaption("Gradient");
  CheckBoxGradient->setGeometry(10, 306, 90, 17);
  connect(CheckBoxGradient, &TFlatCheckBox::onClick, this, &TFormText::CheckBoxGradientClick);
  LabelColorA = Swatch(p, "LabelColorA", 110, 304, clRed);
  LabelColorB = Swatch(p, "LabelColorB", 136, 304, clLime);
  connect(LabelColorA, &TColorSwatch::Clicked, this, &TFormText::LabelColorAClick);
  connect(LabelColorB, &TColorSwatch::Clicked, this, &TFormText::LabelColorBClick);

  CheckBoxShadow = new TFlatCheckBox(p);
  CheckBoxShadow->setObjectName("CheckBoxShadow");
  CheckBoxShadow->SetCaption("Shadow");
  CheckBoxShadow->setGeometry(10, 338, 90, 17);
  connect(CheckBoxShadow, &TFlatCheckBox::onClick, this, &TFormText::CheckBoxShadowClick);
  Caption(p, "Color", 110, 340);
  LabelshadowColor = Swatch(p, "LabelshadowColor", 146, 336, clBlack);
  connect(LabelshadowColor, &TColorSwatch::Clicked, this, &TFormText::LabelshadowColorClick);
  Caption(p, "Offset X", 10, 372);
  // A shadow offset of 2 by 2 matches what FormShow restores.
  EditHshift = SpinEdit(p, "EditHshift", 60, 368, -20, 20, 2);
  connect(EditHshift, &TFlatSpinEditInteger::onChange, this, &TFormText::EditHshiftChange);
  Caption(p, "Offset Y", 130, 372);
  EditVshift = SpinEdit(p, "EditVshift", 178, 368, -20, 20, 2);
  connect(EditVshift, &TFlatSpinEditInteger::onChange, this, &TFormText::EditVshiftChange);

  QorvShadowButton2 = MakeFaceButton(p, "QorvShadowButton2", "OK", 30, 420);
  QorvShadowButton3 = MakeFaceButton(p, "QorvShadowButton3", "Cancel", 140, 420);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this, &TFormText::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this, &TFormText::QorvShadowButton3Click);

  // Gives the minimum layout up front. Open later places the window over the main picture area.
  Place(800, 600, 0, 0);
}

void TFormText::Place(int PanelWidth, int PanelHeight, int Left, int Top) {
  // For example, a 1000 x 700 area gives Panel2 at x = 750, 250 wide, and PanelBig 750 x 700. A
  // 640 x 480 area gives the 800 x 600 minimum with PanelBig 550 x 600.
  const int w = std::max(PanelWidth, 800), h = std::max(PanelHeight, 600);
  setFixedSize(w, h);
  move(Left, Top);
  Panel2->setGeometry(w - kSettingsWidth, 0, kSettingsWidth, h);
  PanelBig->setGeometry(0, 0, w - kSettingsWidth, h);
}

// ---- opening and closing ----

void TFormText::Open() {
  if (!ImageLoaded) return;
  // Created lazily on the first opening and kept for later ones.
  if (!FormText) FormText = new TFormText();
  TFormText* f = FormText;
  f->Opening([f] {
    // Over the picture area: as large as it, but never smaller than the window's own layout.
    const QWidget* area = FormMain->PanelBig();
    // The window sits 10 pixels right of the main window and 40 pixels below the height of its
    // FlatPanel1.
    f->Place(area->width(), area->height(), FormMain->x() + 10,
             FormMain->y() + FormMain->FlatPanel1()->height() + 40);
    return true;
  });
}

void TFormText::FormShow() {
  DialogApplied = false;
  KeepOnScreen(this);
  TrackSize->resize(200, 20);
  TrackTransparency->resize(200, 20);
  // This must come first: TrackSizeChangedValue reads EffectBmp.Height() and UpdateLabel draws
  // from EffectBmp.
  ImgMainResize(FullBmp);
  // The label starts 20 pixels in from the left, halfway down the fitted picture.
  AALabel1->move(20, ImgMain->height() / 2);
  AALabel1->show();
  AALabel1->Loaded();
  TFont font;
  const QFont memoFont = Memo1->font();
  font.Name = memoFont.family().toStdString();
  // QFont::pixelSize is -1 for a font sized in points, and 11 is used then.
  font.Height = -(memoFont.pixelSize() > 0 ? memoFont.pixelSize() : 11);
  AALabel1->SetFont(font);

  {
    // Blocked so that clearing and refilling do not call ComboBoxFontChange once per step. It runs
    // once, explicitly, below.
    const QSignalBlocker block(ComboBoxFont);
    ComboBoxFont->clear();
    ComboBoxFont->addItems(QFontDatabase::families());
    int arial = ComboBoxFont->findText("Arial");
    // When Arial is not installed it is added at the top, so the box always has a current name.
    if (arial < 0) {
      ComboBoxFont->insertItem(0, "Arial");
      arial = 0;
    }
    ComboBoxFont->setCurrentIndex(arial);
  }
  ComboBoxFontChange();
  LabelColor->SetColor(clRed);
  font = AALabel1->Font();
  font.Color = LabelColor->Color();
  AALabel1->SetFont(font);
  // All three toggles are released and SetFontStyle is called directly, so the label ends up with
  // no style bits.
  for (TFlatSpeedButton* b : {imgB, ImgI, imgU}) b->SetDown(false);
  SetFontStyle();
  TrackSize->SetValue(15);
  // Setting the slider and calling the handler directly sizes the font from EffectBmp whether or
  // not SetValue signals.
  TrackSizeChangedValue(TrackSize, 15);
  TrackTransparency->SetValue(100);
  TAAEffect& effect = AALabel1->Effect().FontEffect();
  effect.SetAlpha(100);
  EditAngle->SetValue(0);
  effect.SetAngle(0);
  EditSpray->SetValue(0);
  effect.SetSpray(0);
  {
    // The signal is blocked so CheckBoxGradientClick runs once, after both gradient swatches hold
    // their defaults.
    const QSignalBlocker block(CheckBoxGradient);
    CheckBoxGradient->SetChecked(true);
  }
  LabelColorA->SetColor(clRed);
  LabelColorB->SetColor(clLime);
  CheckBoxGradientClick();
  effect.SetOutline(false);
  {
    const QSignalBlocker block(CheckBoxShadow);
    // Same pattern: the shadow handler runs once, after the colour and both offsets are set.
    CheckBoxShadow->SetChecked(true);
  }
  LabelshadowColor->SetColor(clBlack);
  EditHshift->SetValue(2);
  EditVshift->SetValue(2);
  CheckBoxShadowClick();
  {
    // Cleared silently, then Memo1Change runs once to set the empty caption and redraw the
    // background.
    const QSignalBlocker block(Memo1);
    Memo1->clear();
  }
  Memo1Change();
  // The main window stays disabled while this one is open. FormClose enables it again.
  if (FormMain) FormMain->setEnabled(false);
}

void TFormText::FormClose() {
  if (!DialogApplied) AALabel1->SetCaption("");
  ShrinkWorkBitmaps();
  // The fitted picture is dropped. dragging_ is reset so a close during a drag leaves nothing
  // pending for the next opening.
  panelMain->resize(2, 2);
  ImgMain->Clear();
  dragging_ = false;
  if (FormMain) FormMain->setEnabled(true);
}

// ---- the picture and the label ----

void TFormText::ImgMainResize(const TBitmap& Bmp) {
  const int pw = PanelBig->width(), ph = PanelBig->height();
  const TSize size = FitSize(Bmp.Width(), Bmp.Height(), pw, ph);
  // A non-positive fitted width, as from an empty bitmap, leaves the layout and EffectBmp
  // unchanged.
  if (size.cx <= 0) return;
  // Centred in PanelBig. For example, a 750 x 700 panel with a 750 x 500 fit puts panelMain at (0,
  // 100).
  panelMain->setGeometry((pw - size.cx) / 2, (ph - size.cy) / 2, size.cx, size.cy);
  ImgMain->setGeometry(0, 0, size.cx, size.cy);
  MakeDisplayCopy(Bmp, size, EffectBmp);
  ImgMain->SetPicture(EffectBmp);
  ProcessMessages();
}

void TFormText::UpdateLabel() {
  // At least 1 x 1, so a label of zero size still gets a bitmap.
  const int w = std::max(AALabel1->width(), 1), h = std::max(AALabel1->height(), 1);
  BackupBmp.SetSize(w, h);
  BackupBmp.Canvas().Brush.Color = clWhite;
  BackupBmp.Canvas().FillRect(Rect(0, 0, w, h));
  // The negative offset copies exactly the part under the label: with the label at (40, 30),
  // EffectBmp's pixel (40, 30) lands at (0, 0). The white fill shows wherever the label reaches
  // past the picture.
  BackupBmp.Canvas().Draw(-AALabel1->x(), -AALabel1->y(), EffectBmp);
  TAAPicture back;
  back.SetBitmap(BackupBmp);
  AALabel1->Effect().SetBackGround(back);
}

void TFormText::KeepLabelReachable() {
  // At least 10 pixels of the label stay over the picture on every side.
  const int pw = panelMain->width(), ph = panelMain->height();
  const int w = AALabel1->width(), h = AALabel1->height();
  // For example, w = 100 and pw = 500 allow x from -90 to 490. A label narrower than 10 pixels
  // cannot go left of 0.
  const int x = std::clamp(AALabel1->x(), std::min(0, 10 - w), std::max(0, pw - 10));
  const int y = std::clamp(AALabel1->y(), std::min(0, 10 - h), std::max(0, ph - 10));
  if (x != AALabel1->x() || y != AALabel1->y()) AALabel1->move(x, y);
}

std::string TFormText::Text() const {
  std::string s = Memo1->Text().toStdString();
  // Each character is replaced on its own, so "a\r\nb" becomes "a  b" with two spaces.
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

int TFormText::FontSizeFor(int PictureHeight, int Value) {
  // The integer division truncates before scaling. Height 500 at value 15 gives 7500 / 200 = 37,
  // times 0.6 is 22.2, so 22. The 64-bit product cannot overflow.
  const long double size = (static_cast<int64_t>(PictureHeight) * Value / 200) * 0.6L;
  // At height 100 and value 1 the division gives 0, so the floor of 1 applies.
  return std::max(1, static_cast<int>(std::nearbyint(size)));
}

// ---- handlers ----

void TFormText::Memo1Change() {
  Guarded([&] {
    AALabel1->SetCaption(Text());
    // Comes after the caption so the background matches the label as it now is.
    UpdateLabel();
  });
}

void TFormText::ComboBoxFontChange() {
  Guarded([&] {
    TFont f = AALabel1->Font();
    f.Name = ComboBoxFont->currentText().toStdString();
    AALabel1->SetFont(f);
    UpdateLabel();
  });
}

bool TFormText::PickColor(TColorSwatch* Swatch) {
  TColor c = Swatch->Color();
  if (!Services().ChooseColor(c)) return false;
  Swatch->SetColor(c);
  return true;
}

void TFormText::LabelColorClick() {
  Guarded([&] {
    // A cancelled dialog leaves the font as it was, but the background is still redrawn.
    if (PickColor(LabelColor)) {
      TFont f = AALabel1->Font();
      f.Color = LabelColor->Color();
      AALabel1->SetFont(f);
    }
    UpdateLabel();
  });
}

void TFormText::imgBClick() {
  SetFontStyle();
}
void TFormText::ImgIClick() {
  SetFontStyle();
}
void TFormText::imgUClick() {
  SetFontStyle();
}

void TFormText::SetFontStyle() {
  Guarded([&] {
    TFont f = AALabel1->Font();
    // With all three toggles up the style is 0, plain text.
    f.Style = (imgB->Down() ? fsBold : 0u) | (ImgI->Down() ? fsItalic : 0u) |
              (imgU->Down() ? fsUnderline : 0u);
    AALabel1->SetFont(f);
    UpdateLabel();
  });
}

void TFormText::TrackSizeChangedValue(TtovTracker*, int Value) {
  Guarded([&] {
    TFont f = AALabel1->Font();
    // Sized from the preview's height. OK applies the same rule to FullBmp's height, so the text
    // keeps its share of the picture.
    f.SetSize(FontSizeFor(EffectBmp.Height(), Value));
    AALabel1->SetFont(f);
    // Larger text can push the label past the picture, so it is pulled back before its background
    // is taken.
    KeepLabelReachable();
    UpdateLabel();
  });
}

void TFormText::TrackTransparencyChangedValue(TtovTracker*, int Value) {
  Guarded([&] {
    AALabel1->Effect().FontEffect().SetAlpha(Value);
    UpdateLabel();
  });
}

void TFormText::SpinChange(TFlatSpinEditInteger* Edit, void (*Apply)(TFormText&, int)) {
  if (Edit->text().isEmpty()) return;
  Guarded([&] {
    const int v = Edit->Value();
    const int clamped = std::clamp(v, Edit->MinValue(), Edit->MaxValue());
    // Typing 35 into Spray gives 20, and the text is rewritten to "20" with signals blocked, so
    // this does not run again. "05" is rewritten to "5" as well.
    if (clamped != v || Edit->text() != QString::number(clamped)) {
      // "-" alone is still being typed: leave it.
      if (Edit->text() == "-") return;
      const QSignalBlocker block(Edit);
      Edit->SetValue(clamped);
    }
    // Apply is a plain function pointer, so callers pass captureless lambdas that set one effect
    // property.
    Apply(*this, clamped);
    UpdateLabel();
  });
}

void TFormText::EditAngleChange() {
  SpinChange(EditAngle, [](TFormText& f, int v) { f.AALabel1->Effect().FontEffect().SetAngle(v); });
}

void TFormText::EditSprayChange() {
  SpinChange(EditSpray, [](TFormText& f, int v) { f.AALabel1->Effect().FontEffect().SetSpray(v); });
}

void TFormText::EditHshiftChange() {
  SpinChange(EditHshift,
             [](TFormText& f, int v) { f.AALabel1->Effect().FontEffect().Shadow().SetOffsetX(v); });
}

void TFormText::EditVshiftChange() {
  SpinChange(EditVshift,
             [](TFormText& f, int v) { f.AALabel1->Effect().FontEffect().Shadow().SetOffsetY(v); });
}

void TFormText::CheckBoxGradientClick() {
  Guarded([&] {
    TAAGradual& g = AALabel1->Effect().FontEffect().Gradual();
    // The colours are read from the swatches only when the gradient is switched on. Switching it
    // off leaves them in the effect.
    if (CheckBoxGradient->Checked()) {
      g.SetEnabled(true);
      g.SetStartColor(LabelColorA->Color());
      g.SetEndColor(LabelColorB->Color());
    } else {
      g.SetEnabled(false);
    }
    UpdateLabel();
  });
}

void TFormText::LabelColorAClick() {
  Guarded([&] {
    // A cancelled dialog returns without a redraw.
    if (!PickColor(LabelColorA)) return;
    AALabel1->Effect().FontEffect().Gradual().SetStartColor(LabelColorA->Color());
    UpdateLabel();
  });
}

void TFormText::LabelColorBClick() {
  Guarded([&] {
    if (!PickColor(LabelColorB)) return;
    AALabel1->Effect().FontEffect().Gradual().SetEndColor(LabelColorB->Color());
    UpdateLabel();
  });
}

void TFormText::CheckBoxShadowClick() {
  Guarded([&] {
    TAAShadow& s = AALabel1->Effect().FontEffect().Shadow();
    // Switching the shadow on reads the colour and both offsets from the controls again, so the
    // effect matches them.
    if (CheckBoxShadow->Checked()) {
      s.SetEnabled(true);
      s.SetColor(LabelshadowColor->Color());
      s.SetOffsetX(EditHshift->Value());
      s.SetOffsetY(EditVshift->Value());
    } else {
      s.SetEnabled(false);
    }
    UpdateLabel();
  });
}

void TFormText::LabelshadowColorClick() {
  Guarded([&] {
    if (!PickColor(LabelshadowColor)) return;
    AALabel1->Effect().FontEffect().Shadow().SetColor(LabelshadowColor->Color());
    UpdateLabel();
  });
}

void TFormText::AALabel1MouseDown(int X, int Y) {
  Guarded([&] {
    // While it moves, the label shows plain white behind its text: cheap to redraw.
    TBitmap white(10, 10);
    white.Canvas().Brush.Color = clWhite;
    white.Canvas().FillRect(Rect(0, 0, 10, 10));
    TAAPicture back;
    back.SetBitmap(white);
    AALabel1->Effect().SetBackGround(back);
    dragging_ = true;
    // The press point in label coordinates, which AALabel1MouseMove uses as the grab point.
    x0_ = X;
    y0_ = Y;
  });
}

void TFormText::AALabel1MouseMove(int X, int Y) {
  if (!dragging_) return;
  // X and Y are relative to the label, so the label moves by their change from the press point.
  // Pressed at (5, 5) and moved to (8, 6), it shifts by (3, 1).
  AALabel1->move(AALabel1->x() + X - x0_, AALabel1->y() + Y - y0_);
  KeepLabelReachable();
}

void TFormText::AALabel1MouseUp() {
  if (!dragging_) return;
  dragging_ = false;
  // Restores the real picture behind the label at its new place.
  Guarded([&] { UpdateLabel(); });
}

void TFormText::QorvShadowButton2Click() {
  // Everything the drawing needs is read before the window goes away.
  const TFont labelFont = AALabel1->Font();
  const std::string text = Text();
  const int sizeValue = TrackSize->Value(), alpha = TrackTransparency->Value();
  const int angle = EditAngle->Value(), spray = EditSpray->Value();
  const bool gradient = CheckBoxGradient->Checked(), shadow = CheckBoxShadow->Checked();
  const TColor colorA = LabelColorA->Color(), colorB = LabelColorB->Color();
  const TColor shadowColor = LabelshadowColor->Color();
  const int offsetX = EditHshift->Value(), offsetY = EditVshift->Value();
  // At least 1, so the scaling divisions below never divide by zero.
  const int previewW = std::max(EffectBmp.Width(), 1), previewH = std::max(EffectBmp.Height(), 1);
  const int left = AALabel1->x(), top = AALabel1->y();
  // The label's own effect settings that no control shows (quality, blur, texture) carry over.
  TAAEffect effect;
  effect.Assign(AALabel1->Effect().FontEffect());
  const TAAQuality quality = AALabel1->Effect().Quality();

  ApplyToFullBmp([&] {
    // Drawn on a copy and swapped in only after TextOut, so FullBmp is not changed while the text
    // is being drawn.
    TBitmap result(FullBmp);
    // 64-bit, so the products used for scaling cannot overflow.
    const int64_t fw = result.Width(), fh = result.Height();
    TAAFontEx renderer(&result.Canvas());
    renderer.SetQuality(quality);
    renderer.Effect().Assign(effect);
    TFont font = labelFont;
    font.SetSize(FontSizeFor(result.Height(), sizeValue));
    result.Canvas().Font = font;
    result.Canvas().Brush.Style = TBrushStyle::bsClear;
    TAAEffect& e = renderer.Effect();
    e.SetAlpha(alpha);
    e.SetAngle(angle);
    // The spray scatters as far on the picture as it did on the preview.
    e.SetSpray(static_cast<int>(fh * spray / previewH));
    e.Gradual().SetEnabled(gradient);
    e.Gradual().SetStartColor(colorA);
    e.Gradual().SetEndColor(colorB);
    e.Shadow().SetEnabled(shadow);
    e.Shadow().SetColor(shadowColor);
    e.Shadow().SetOffsetX(offsetX);
    e.Shadow().SetOffsetY(offsetY);
    // For example, left 100 on a 750-wide preview over a 3000-wide picture gives x = 400.
    const int x = static_cast<int>(fw * left / previewW);
    const int y = static_cast<int>(fh * top / previewH);
    renderer.TextOut(x, y, text);
    FullBmp.Swap(result);
  });
  // Emptied after applying, so the label holds no text.
  AALabel1->SetCaption("");
}

void TFormText::QorvShadowButton3Click() {
  Close();
}
