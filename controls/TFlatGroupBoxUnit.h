// The flat group box: a captioned one-pixel frame around a group of controls.
#pragma once

#include <QString>
#include <QWidget>

#include "controls/FlatUtilitys.h"

// The whole frame, or only the top line with the caption in its gap.
enum TGroupBoxBorder { brFull, brOnlyTopLine };

class TFlatGroupBox : public TFlatContainer {
  Q_OBJECT

 public:
  explicit TFlatGroupBox(QWidget* parent = nullptr);

  // "&x" marks the accelerator that focuses the group box.
  QString Caption() const { return caption_; }
  void SetCaption(const QString& Value);
  // Transparent, the fill colour (Color, ParentColor) and Align come from TFlatContainer.
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor Value);
  TGroupBoxBorder Border() const { return border_; }
  void SetBorder(TGroupBoxBorder Value);
  // 0..100: how much darker than Color the border is while UseAdvColors is set.
  int AdvColorBorder() const { return advColorBorder_; }
  void SetAdvColorBorder(int Value);
  // Derives ColorBorder from Color; also sets ParentColor alike.
  bool UseAdvColors() const { return useAdvColors_; }
  void SetUseAdvColors(bool Value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

  void CalcAdvancedColors() override;

 private:
  bool useAdvColors_ = false;
  int advColorBorder_ = 50;
  TColor colorBorder_ = 0x8396A0;
  TGroupBoxBorder border_ = brFull;
  QString caption_;
  int shortcutId_ = 0;
};
