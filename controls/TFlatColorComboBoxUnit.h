// The flat colour combo: sixteen named colours and a "Custom" entry that asks the colour dialog,
// each item shown as a colour box with its name.
#pragma once

#include "controls/TFlatComboBoxUnit.h"

class TFlatColorComboBox : public TFlatComboBox {
  Q_OBJECT

 public:
  // The list is filled here, so a Value set right after construction is found.
  explicit TFlatColorComboBox(QWidget* parent = nullptr);

  // The fill of the selected item.
  TColor ColorHighlight() const { return colorHighlight_; }
  void SetColorHighlight(TColor Value);
  int AdvColorHighlight() const { return advColorHighlight_; }
  void SetAdvColorHighlight(int Value);
  bool ShowNames() const { return showNames_; }
  void SetShowNames(bool Value);
  int BoxWidth() const { return boxWidth_; }
  void SetBoxWidth(int Value);
  // The chosen colour. Setting a colour that is not in the list changes nothing; otherwise its
  // first item is selected and onChange is reported.
  TColor Value() const { return value_; }
  void SetValue(TColor Value);
  // The colour of an item (Custom holds what the dialog last gave).
  TColor ItemColor(int index) const;
  // Paints one item: the colour box and, with ShowNames, the name.
  void DrawItem(QPainter& canvas, int index, const QRect& rect, bool selected) const;

 protected:
  void Click() override;
  void CalcAdvancedColors() override;
  void DrawSelectedItem(QPainter& canvas, const QRect& area) override;

 private:
  void FillColorList();

  TColor colorHighlight_ = clHighlight;
  int advColorHighlight_ = 30;
  bool showNames_ = true;
  TColor value_ = clBlack;
  int boxWidth_ = 12;
};
