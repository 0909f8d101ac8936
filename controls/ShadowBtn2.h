// The dialogs' push button, drawn entirely from a picture: a soft drop shadow is computed from the
// picture's opaque pixels, the window is cut to the picture and its shadow, and the pressed
// picture moves onto its shadow. The keyboard focus shows as the flat look's dotted frame inside
// the picture, or as PictureFocused where there is one. Buttons of one parent with the same
// GroupIndex stay down one at a time.
#pragma once

#include <QRegion>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/Colors.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/Types.h"

class QShortcut;

enum class TShadowPos {
  spLeft,
  spRight,
  spTop,
  spBottom,
  spTopLeft,
  spTopRight,
  spBottomLeft,
  spBottomRight,
  spCenter,
  spCustom
};
enum class TButtonShape { bsRectangle, bsImage };

class TQorvShadowButton : public QWidget {
  Q_OBJECT

 public:
  explicit TQorvShadowButton(QWidget* parent = nullptr);
  ~TQorvShadowButton() override;

  // The picture at rest, and the ones shown instead while focused or disabled (when not empty).
  // Setting one rebuilds the shadow and repaints; nullptr empties it.
  const TPicture& Picture() const { return picture_; }
  void SetPicture(std::unique_ptr<TGraphic> value);
  const TPicture& PictureDisabled() const { return pictureDisabled_; }
  void SetPictureDisabled(std::unique_ptr<TGraphic> value);
  const TPicture& PictureFocused() const { return pictureFocused_; }
  void SetPictureFocused(std::unique_ptr<TGraphic> value);

  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor value);
  // Opacity of the shadow's core, 0..255.
  uint8_t Alpha() const { return alpha_; }
  void SetAlpha(uint8_t value);
  // The offset along the directions of ShadowPosition.
  uint8_t ShadowDistance() const { return shadowDistance_; }
  void SetShadowDistance(uint8_t value);
  // Every position but spCustom sets the offsets from ShadowDistance; spCustom keeps them.
  TShadowPos ShadowPosition() const { return shadowPosition_; }
  void SetShadowPosition(TShadowPos value);
  // Setting a different offset switches ShadowPosition to spCustom.
  int ShadowCustomPositionX() const { return shadowX_; }
  void SetShadowCustomPositionX(int value);
  int ShadowCustomPositionY() const { return shadowY_; }
  void SetShadowCustomPositionY(int value);
  // bsImage: the window is the picture and its shadow; bsRectangle: the whole client rectangle.
  TButtonShape ButtonShape() const { return buttonShape_; }
  void SetButtonShape(TButtonShape value);
  // The face behind the picture. While ParentColor is set it is the parent's window colour;
  // setting it clears ParentColor.
  TColor Color() const;
  void SetColor(TColor value);

  // Only grouped buttons (GroupIndex != 0) stay down; going up needs AllowAllUp.
  bool Down() const { return down_; }
  void SetDown(bool value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  // Enter clicks the Default button and Escape the Cancel button of the active window.
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value);
  // Given to the dialog that holds the button when it is clicked (0 closes nothing).
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int value) { modalResult_ = value; }
  // A fixed text about the control.
  QString About() const;

  // Drawn pressed (mouse or Space held, or Down).
  bool Pressed() const { return state_ == kPressed; }
  // The shadow as last built, (picture width + 2) x (picture height + 2), empty without picture.
  const TBitmap& ShadowBitmap() const { return shadow_; }
  // Where the picture rests, where it lies while pressed and where the shadow bitmap lies.
  TPoint RestPos() const;
  TPoint PressedPos() const;
  TPoint ShadowPos() const;

  // What a click does: ModalResult to the dialog, the group's Down, focus, then onClick.
  void Click();

 signals:
  void onClick();
  void onDblClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  static constexpr uint8_t kUp = 0;
  static constexpr uint8_t kPressed = 2;

  // The picture painting uses now, or null.
  TGraphic* CurrentGraphic() const;
  void BuildShadow();
  void ShadowChanged();
  // One shadow offset set by itself: ShadowPosition becomes spCustom.
  void SetCustomOffset(int& offset, int value);
  // Tells the other buttons of the group (same parent) that this one changed.
  void UpdateExclusive();
  void ButtonPressed(int group, TQorvShadowButton* sender);
  bool CanFocus() const;
  void UpdateShortcuts();

  TBitmap shadow_;
  TPicture picture_;
  TPicture pictureDisabled_;
  TPicture pictureFocused_;
  TColor shadowColor_ = clBlack;
  uint8_t alpha_ = 100;
  uint8_t shadowDistance_ = 2;
  TShadowPos shadowPosition_ = TShadowPos::spBottomRight;
  TButtonShape buttonShape_ = TButtonShape::bsImage;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool default_ = false;
  bool cancel_ = false;
  int groupIndex_ = 0;
  int shadowX_ = 2;
  int shadowY_ = 2;
  uint8_t state_ = kUp;
  int modalResult_ = 0;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  // The left button went down on the button and has not come up yet.
  bool mouseHeld_ = false;
  // Space went down while the button had the focus and has not come up yet.
  bool spaceHeld_ = false;
  QShortcut* defaultShortcut_[2] = {nullptr, nullptr};
  QShortcut* cancelShortcut_ = nullptr;
};
