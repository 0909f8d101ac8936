// The recovery wand: a soft round brush that paints the picture as it was opened back into the
// current one, which may carry one of eighteen effects on top. Each click adds a blurred disc to a
// grey mask; the preview is the current picture blended with the unedited one through the mask,
// and OK does the same at full size with one undo step.
#pragma once

#include <QPoint>
#include <QWidget>

#include "app/tools/ToolForm.h"

class QGroupBox;
class QLabel;
class TFlatRadioButton;
class TImagePanel;
class TImageView;
class TQorvShadowButton;
class TtovTracker;

// One stroke of the brush on a Width x Height preview: black, with a white disc in the square
// (X - Radius, Y - Radius) to (X + Radius, Y + Radius), softened by SoftenStroke. A radius of 0
// leaves it black.
void PaintStroke(TBitmap& Stroke, int Width, int Height, int X, int Y, int Radius);
// The engine's Gaussian blur of 10 (eleven split blurs of 3 pixels), except at the edges: where
// the engine feeds the last rows and columns from the first ones, this takes the nearest edge row
// or column, so a stroke at one edge never shows at the opposite one. A stroke that stays clear
// of the edges comes out as the engine's blur makes it, byte for byte.
void SoftenStroke(TBitmap& Stroke);
// Screens the stroke into the mask, byte by byte: 255 - (255 - s)(255 - m) div 255. Unlike
// the engine's screen byte, which divides by 256, black in the stroke leaves the mask exactly as
// it was, so places never painted stay untouched however many clicks go elsewhere.
void AccumulateStroke(TBitmap& Mask, const TBitmap& Stroke);

// OK's blend, made in Original's place: Current with Original showing through Mask stretched to
// Current's size, byte for byte MaskBlend(Current, Original, M) with M the engine's ResizeBitmap
// of Mask to that size, over the area the two pictures share. Mask must be grey, as every stroke
// and every screen of strokes is. Made in strips of rows on several threads, with no full-size
// mask or copy.
void PaintBack(TBitmap& Original, const TBitmap& Current, const TBitmap& Mask);

// ImgTouming: lies over the preview, takes the mouse and carries the brush outline.
class TWandOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit TWandOverlay(QWidget* parent);

  // The outline: a green circle of Radius around Centre, in preview pixels.
  void ShowOutline(QPoint Centre, int Radius);
  void HideOutline();
  bool OutlineShown() const { return shown_; }
  QPoint OutlineCentre() const { return centre_; }
  int OutlineRadius() const { return radius_; }

 signals:
  void MouseMoved(int X, int Y);
  void MouseDown(int X, int Y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPoint centre_;
  int radius_ = 0;
  bool shown_ = false;
};

class TFormRecoverywand : public TToolForm {
  Q_OBJECT

 public:
  static constexpr int kEffects = 18;

  TFormRecoverywand();

  // The opener (menu and toolbar): see Prepare. Nothing without a picture, and nothing but a
  // message without the unedited picture.
  static void Open();

  TImagePanel* PanelBig = nullptr;  // 493 x 500: the area the preview is fitted into
  QWidget* panelMain = nullptr;     // sized and centred to the preview
  TImageView* ImgMain = nullptr;    // shows the preview
  TWandOverlay* ImgTouming = nullptr;
  TtovTracker* TrackBar1 = nullptr;  // brush size, percent of the preview's shorter side
  QLabel* Label1 = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  TFlatRadioButton* RRdbtn[kEffects] = {};         // effect codes 1 to 18
  TQorvShadowButton* QorvShadowButton1 = nullptr;  // Reset
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The work of opening, done before the window shows: "None" chosen, the preview of FullBmp
  // (ViewBmp, and AltBackupBmp as its unchanging base), the unedited picture at the preview's size
  // (BackupBmp), an empty mask (EffectBmp), the brush at 50 %. False, with a message, when there
  // is no unedited picture to paint back.
  bool Prepare();
  // The picture as it was opened, with the geometry commands since replayed on it; false when
  // there is none.
  static bool LoadOriginal(TBitmap& Bmp);

  // Fits Bmp into PanelBig by the main window's rule, rebuilds ViewBmp at that size and shows it.
  void ImgMainResize(const TBitmap& Bmp);
  // The effect of button Code (1 to 18) applied to Bmp in place. False, with Bmp as it was, when
  // the effect could not run (the user has been told why: a resource picture missing); may throw
  // as well.
  static bool ApplyEffect(TBitmap& Bmp, int Code);
  static const char* EffectCaption(int Code);

  void RadioBtnClick(int Code);
  // The effect buttons: each calls RadioBtnClick with its own code.
  void RRdbtn1Click();
  void RRdbtn2Click();
  void RRdbtn3Click();
  void RRdbtn4Click();
  void RRdbtn5Click();
  void RRdbtn6Click();
  void RRdbtn7Click();
  void RRdbtn8Click();
  void RRdbtn9Click();
  void RRdbtn10Click();
  void RRdbtn11Click();
  void RRdbtn12Click();
  void RRdbtn13Click();
  void RRdbtn14Click();
  void RRdbtn15Click();
  void RRdbtn16Click();
  void RRdbtn17Click();
  void RRdbtn18Click();
  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void ImgToumingMouseMove(int X, int Y);
  void ImgToumingMouseDown(int X, int Y);
  void QorvShadowButton1Click();  // Reset: the strokes dropped
  void QorvShadowButton2Click();  // OK
  void QorvShadowButton3Click();  // Cancel

  int BrushRadius() const { return radius_; }
  // The button chosen, 1 to 18.
  int EffectChoice() const { return code_; }

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  int code_ = 1;
  int shorterSide_ = 0;
  int diameter_ = 0;
  int radius_ = 0;
  QPoint lastCentre_;
  // The current picture with the chosen effect at the preview's size: it changes only with the
  // effect, so a click only blends.
  TBitmap effectPreview_;
};

extern TFormRecoverywand* FormRecoverywand;
