// A picture that reacts to the mouse: it shows Pic at rest, PicUp while hovered and PicDown while
// pressed with the mouse over it; the main window's effect-panel scroll bar is made of three.
#pragma once

#include <QWidget>

#include "platform/Graphics.h"

class TImgBtn : public QWidget {
  Q_OBJECT

 public:
  enum class TShown { Pic, PicUp, PicDown };

  explicit TImgBtn(QWidget* parent = nullptr);
  ~TImgBtn() override;

  // The setters copy the bitmap. Setting Pic also shows it.
  const TBitmap& Pic() const { return pic_; }
  void SetPic(const TBitmap& value);
  const TBitmap& PicDown() const { return picDown_; }
  void SetPicDown(const TBitmap& value);
  const TBitmap& PicUp() const { return picUp_; }
  void SetPicUp(const TBitmap& value);
  // Off: a plain picture, no swapping and none of the four signals.
  bool Supported() const { return supported_; }
  void SetSupported(bool value) { supported_ = value; }

  TShown Shown() const { return shown_; }
  bool MouseInside() const { return inside_; }
  bool Pressed() const { return pressed_; }

 signals:
  void OnMouseEnter(TImgBtn* sender);
  void OnMouseLeave(TImgBtn* sender);
  // The left button, at (X, Y) in the control.
  void OnMouseDown(TImgBtn* sender, int X, int Y);
  void OnMouseUp(TImgBtn* sender, int X, int Y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Show(TShown which);
  void MouseEnter();
  void MouseLeave();

  TBitmap pic_;
  TBitmap picDown_;
  TBitmap picUp_;
  TShown shown_ = TShown::Pic;
  bool supported_ = true;
  bool inside_ = false;
  bool pressed_ = false;
};
