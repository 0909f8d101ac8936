// A panel filled with a two-colour linear gradient, an optional one-pixel border and its caption;
// the main window's toolbar strip and effect-family tabs.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/Colors.h"
#include "platform/Types.h"

enum class TGradientPosition { gpLeftToRight, gpTopToBottom, gpRightToLeft, gpBottomToTop };

class TGradientPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TGradientPanel(QWidget* parent = nullptr);
  ~TGradientPanel() override;

  // Every setter stores the value and repaints.
  bool Gradient() const { return gradient_; }
  void SetGradient(bool value);
  // The start colour lies at the right (left to right) or bottom (top to bottom) edge, the end
  // colour at the opposite one; the reversed directions exchange them.
  TColor GradientStartColor() const { return gradientStartColor_; }
  void SetGradientStartColor(TColor value);
  TColor GradientEndColor() const { return gradientEndColor_; }
  void SetGradientEndColor(TColor value);
  TGradientPosition GradientPosition() const { return gradientPosition_; }
  void SetGradientPosition(TGradientPosition value);
  bool HasBorder() const { return hasBorder_; }
  void SetHasBorder(bool value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor value);
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);

  // Whether the mouse is over the panel.
  bool MouseInside() const { return mouseInside_; }

 signals:
  void OnMouseEnter(TGradientPanel* sender);
  void OnMouseLeave(TGradientPanel* sender);
  // The left button went down and came up on the panel.
  void OnClick(TGradientPanel* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool gradient_ = true;
  TColor gradientStartColor_ = 0xFFFFFF;
  TColor gradientEndColor_ = 0xF0CAA6;
  TColor borderColor_ = clBlack;
  TGradientPosition gradientPosition_ = TGradientPosition::gpTopToBottom;
  bool hasBorder_ = true;
  bool mouseInside_ = false;
  bool pressed_ = false;
  QString caption_;
  TAlignment alignment_ = taCenter;
};
