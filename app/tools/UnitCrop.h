// The crop window: the whole picture fitted into a preview of its own, on which a rubber band
// drawn with the mouse becomes a frame that can be moved and resized by its edges; two fields give
// the frame's size in picture pixels. OK cuts that rectangle out of the working picture.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/tools/ToolForm.h"

class QLabel;
class QTimer;
class TFlatEdit;
class TFlatPanel;
class TImageView;
class TQorvShadowButton;

// A see-through layer over the preview: what it shows is painted by its owner, and the left
// button's presses, moves and releases (and, with mouse tracking, plain moves) go to its owner in
// the layer's coordinates.
class TCropLayer : public QWidget {
 public:
  explicit TCropLayer(QWidget* parent);

  std::function<void(QPainter&)> onPaint;
  std::function<void(int X, int Y)> onMouseDown, onMouseMove, onMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TFormCrop : public TToolForm {
  Q_OBJECT

 public:
  TFormCrop();

  // The opener (menu and toolbar popup): the picture fitted, no rectangle chosen. Nothing without
  // a picture.
  static void Open();

  TFlatPanel* PanelBig = nullptr;
  TFlatPanel* PanelMain = nullptr;
  TImageView* imgCrop = nullptr;
  TCropLayer* imgTouming = nullptr;  // takes the mouse for the rubber band and draws it
  TCropLayer* ImgKuang = nullptr;    // the crop frame
  TFlatEdit* EditW = nullptr;
  TFlatEdit* EditH = nullptr;
  QLabel* LabelMaxW = nullptr;
  QLabel* LabelMaxH = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // Fits Bmp into PanelBig and shows it in imgCrop; the overlay takes the preview's size.
  void ImgCropResize(const TBitmap& Bmp);

  // The rubber band, in preview coordinates.
  void imgToumingMouseDown(int X, int Y);
  void imgToumingMouseMove(int X, int Y);
  void imgToumingMouseUp(int X, int Y);
  // The frame, in its own coordinates.
  void ImgKuangMouseDown(int X, int Y);
  void ImgKuangMouseMove(int X, int Y);
  void ImgKuangMouseUp(int X, int Y);

  void EditWChange();
  void EditHChange();
  void EditWKeyPress(QChar& Key);
  void EditHKeyPress(QChar& Key);
  void Timer1Timer();
  void Timer2Timer();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

  // The rectangle OK cuts out, in picture pixels: the edits' size at the frame's place, clipped
  // to the picture, every side at least 1. Throws with a message when an edit holds no number.
  // OK cuts only while the frame is shown: a band drawn or a size typed since the opening.
  TRect CropRect() const;

  bool BandActive() const { return bandActive_; }
  TPoint BandStart() const { return bandStart_; }
  TPoint BandEnd() const { return bandEnd_; }
  const std::string& DragZone() const { return dragZone_; }

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  // Both edits' reaction to a typed size; Timer blinks the edit's maximum label.
  void EditChange(TFlatEdit* Edit, QTimer* Timer, bool Horizontal);
  // The frame at (Left, Top) with the given size (each at least 1), shown.
  void PlaceFrame(int Left, int Top, int Width, int Height);
  // The edits' texts from the frame's size in picture pixels.
  void FrameToEdits();
  // Preview length to picture length and back, across or down.
  int ToPicture(int p, bool Horizontal) const;
  int ToPreview(int64_t n, bool Horizontal) const;

  bool settingUp_ = false;  // the opening sets the edits: no frame follows them
  bool bandActive_ = false;
  bool frameDragging_ = false;
  TPoint bandStart_, bandEnd_;
  TPoint dragStart_, dragCurrent_;
  std::string dragZone_ = "center";
  int startWidth_ = 0, startHeight_ = 0, startLeft_ = 0, startTop_ = 0;
  int blinkCount_ = 0;
};

extern TFormCrop* FormCrop;
