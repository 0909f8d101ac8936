// The text window: the user types a text, picks font, colour, style, size, opacity, rotation,
// spray, a two-colour gradient and a drop shadow, sees the anti-aliased result as a label over a
// fitted copy of the picture, drags the label to where the text should go, and OK draws the text
// into the working picture at full resolution with one undo step. Unlike the other tool windows it
// has its own picture area and lies over the main window's image area; the main window's display
// is never touched, so Cancel has nothing to restore.
#pragma once

#include <string>

#include "app/tools/ToolForm.h"

class TAALabel;
class TColorSwatch;
class TFlatCheckBox;
class TFlatComboBox;
class TFlatMemo;
class TFlatPanel;
class TFlatSpeedButton;
class TFlatSpinEditInteger;
class TImageView;
class TQorvShadowButton;
class TtovTracker;

class TFormText : public TToolForm {
  Q_OBJECT

 public:
  TFormText();

  // The opener (menu and toolbar): the window laid over the main window's picture area. Nothing
  // without a picture.
  static void Open();

  TFlatPanel* PanelBig = nullptr;
  QWidget* panelMain = nullptr;
  TImageView* ImgMain = nullptr;
  TAALabel* AALabel1 = nullptr;
  TFlatPanel* Panel2 = nullptr;
  TFlatMemo* Memo1 = nullptr;
  TFlatComboBox* ComboBoxFont = nullptr;
  TColorSwatch* LabelColor = nullptr;
  TFlatSpeedButton* imgB = nullptr;
  TFlatSpeedButton* ImgI = nullptr;
  TFlatSpeedButton* imgU = nullptr;
  TtovTracker* TrackSize = nullptr;
  TtovTracker* TrackTransparency = nullptr;
  TFlatSpinEditInteger* EditAngle = nullptr;
  TFlatSpinEditInteger* EditSpray = nullptr;
  TFlatCheckBox* CheckBoxGradient = nullptr;
  TColorSwatch* LabelColorA = nullptr;
  TColorSwatch* LabelColorB = nullptr;
  TFlatCheckBox* CheckBoxShadow = nullptr;
  TColorSwatch* LabelshadowColor = nullptr;
  TFlatSpinEditInteger* EditHshift = nullptr;
  TFlatSpinEditInteger* EditVshift = nullptr;
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // Lays the window over the main window's picture area: the picture panel's size, at least
  // 800 x 600, the settings panel 250 wide on the right.
  void Place(int PanelWidth, int PanelHeight, int Left, int Top);

  void Memo1Change();
  void ComboBoxFontChange();
  void LabelColorClick();
  void imgBClick();
  void ImgIClick();
  void imgUClick();
  void SetFontStyle();
  void TrackSizeChangedValue(TtovTracker* Sender, int Value);
  void TrackTransparencyChangedValue(TtovTracker* Sender, int Value);
  void EditAngleChange();
  void EditSprayChange();
  void EditHshiftChange();
  void EditVshiftChange();
  void CheckBoxGradientClick();
  void LabelColorAClick();
  void LabelColorBClick();
  void CheckBoxShadowClick();
  void LabelshadowColorClick();
  void AALabel1MouseDown(int X, int Y);
  void AALabel1MouseMove(int X, int Y);
  void AALabel1MouseUp();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

  // Fits Bmp into PanelBig by the main window's rule and makes EffectBmp the fitted copy shown.
  void ImgMainResize(const TBitmap& Bmp);
  // The label's background: the piece of EffectBmp under it.
  void UpdateLabel();

  // The font size, in points, of text at TrackSize Value over a picture PictureHeight high: the
  // same share of the height in the preview and at full size, and never below 1.
  static int FontSizeFor(int PictureHeight, int Value);
  // The memo's text as the label and the result draw it: the renderer draws one line, so line
  // breaks become spaces.
  std::string Text() const;

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  // Writes a spin edit's value back into its range when typed outside, then hands it to Apply;
  // an empty edit changes nothing.
  void SpinChange(TFlatSpinEditInteger* Edit, void (*Apply)(TFormText&, int));
  // Asks the colour dialog for a swatch; true when the user confirmed a colour.
  bool PickColor(TColorSwatch* Swatch);
  // Keeps at least a corner of the label inside the picture, so it can always be caught again.
  void KeepLabelReachable();

  bool dragging_ = false;
  int x0_ = 0;
  int y0_ = 0;
};

extern TFormText* FormText;
