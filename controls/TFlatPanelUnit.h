// The flat panel: a rectangle with a one-pixel two-colour frame and an optional caption, the
// container of the windows' toolbars, side areas and sections.
#pragma once

#include <QString>
#include <QWidget>

#include "controls/FlatUtilitys.h"

class TFlatPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TFlatPanel(QWidget* parent = nullptr);

  // Shows the parent's painting behind the frame and caption instead of filling with Color.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& Value);
  // The fill colour, also the colour the panel's children see as their parent's. While
  // ParentColor is set it is the parent's colour; setting it clears ParentColor.
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value);
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor Value);
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor Value);
  TAlign Align() const { return FlatUtilitys::GetAlign(this); }
  void SetAlign(TAlign Value) { FlatUtilitys::SetAlign(this, Value); }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);

 signals:
  void onClick();
  void onDblClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TAlignment alignment_ = taCenter;
  bool transparent_ = false;
  TColor colorHighLight_ = 0x8396A0;
  TColor colorShadow_ = 0x8396A0;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  QString caption_;
};
