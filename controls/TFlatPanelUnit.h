// The flat panel: a rectangle with a one-pixel two-colour frame and an optional caption, the
// container of the windows' toolbars, side areas and sections.
#pragma once

#include <QString>
#include <QWidget>

#include "controls/FlatUtilitys.h"

class TFlatPanel : public TFlatContainer {
  Q_OBJECT

 public:
  explicit TFlatPanel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& Value);
  // Transparent, the fill colour (Color, ParentColor) and Align come from TFlatContainer.
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor Value);
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor Value);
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
  TColor colorHighLight_ = 0x8396A0;
  TColor colorShadow_ = 0x8396A0;
  QString caption_;
};
