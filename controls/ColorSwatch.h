// A colour swatch: a small square of one colour, as the settings windows show them in rows. A
// click (a press and a release on the swatch with the left button) chooses it; Selected frames it,
// so a row shows which colour is in use. A swatch that only names a colour (beside a slider) is
// made not clickable: no hand cursor and no signal.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/Colors.h"

class TColorSwatch : public QWidget {
  Q_OBJECT

 public:
  explicit TColorSwatch(QWidget* parent = nullptr, TColor color = clBlack);

  // The setters store a value only when it differs, then repaint; they emit nothing.
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  bool Clickable() const { return clickable_; }
  void SetClickable(bool value);

  // Selects Chosen and deselects the other swatches of Row (Chosen may be outside the row, or
  // null: the row is left without a selection).
  static void SelectInRow(const std::vector<TColorSwatch*>& Row, TColorSwatch* Chosen);

 signals:
  void Clicked(TColorSwatch* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor color_;
  bool selected_ = false;
  bool clickable_ = true;
  bool pressed_ = false;
};
