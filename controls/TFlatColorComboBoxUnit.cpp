/*
 * Turns the flat combo into a colour picker holding sixteen named colours and a final "Custom"
 * entry, with each colour stored as the item's data. A delegate sends every list row to DrawItem,
 * and DrawSelectedItem uses the same routine for the closed box, so both show a framed colour box
 * and, optionally, the name. value_ follows the chosen colour through SetValue. Click runs when
 * the user activates an item; for "Custom" it first asks the platform colour dialog and stores the
 * result in that item.
 */
#include "controls/TFlatColorComboBoxUnit.h"

#include <QAbstractItemView>
#include <QPainter>
#include <algorithm>

#include "platform/Services.h"

using namespace FlatUtilitys;

namespace {

constexpr int kColorRole = Qt::UserRole + 1;

struct NamedColor {
  const char* name;
  TColor color;
};

constexpr NamedColor kColors[] = {
    {"Black", clBlack},   {"Maroon", clMaroon},   {"Green", clGreen}, {"Olive", clOlive},
    {"Navy", clNavy},     {"Purple", clPurple},   {"Teal", clTeal},   {"Gray", clGray},
    {"Silver", clSilver}, {"Red", clRed},         {"Lime", clLime},   {"Yellow", clYellow},
    {"Blue", clBlue},     {"Fuchsia", clFuchsia}, {"Aqua", clAqua},   {"White", clWhite},
};

// The item height of the combo, each item painted by the combo.
class TColorItemDelegate : public TItemHeightDelegate {
 public:
  explicit TColorItemDelegate(TFlatColorComboBox* combo)
      : TItemHeightDelegate(combo), colorCombo_(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Both selected rows and rows under the mouse are drawn with the highlight fill.
    colorCombo_->DrawItem(*painter, index.row(), option.rect,
                          option.state & (QStyle::State_Selected | QStyle::State_MouseOver));
  }

 private:
  const TFlatColorComboBox* colorCombo_;
};

}  // namespace

TFlatColorComboBox::TFlatColorComboBox(QWidget* parent) : TFlatComboBox(parent) {
  SetStyle(csOwnerDrawFixed);
  setItemDelegate(new TColorItemDelegate(this));
  // The item height is raised to at least the font height so that names are not clipped.
  itemHeight_ = std::max(itemHeight_, fontMetrics().height());
  FillColorList();
}

void TFlatColorComboBox::FillColorList() {
  clear();
  for (const NamedColor& c : kColors) addItem(QString::fromLatin1(c.name), QVariant(c.color));
  addItem(QStringLiteral("Custom"), QVariant(TColor(0)));
  setCurrentIndex(0);
  // value_ is brought in line with item 0 before onChange is reported.
  value_ = ItemColor(0);
  emit onChange();
}

TColor TFlatColorComboBox::ItemColor(int index) const {
  const QVariant v = itemData(index);
  // An index with no data, such as one out of range, gives clBlack.
  return v.isValid() ? static_cast<TColor>(v.toUInt()) : clBlack;
}

void TFlatColorComboBox::SetColorHighlight(TColor Value) {
  colorHighlight_ = Value;
  update();
}

void TFlatColorComboBox::SetAdvColorHighlight(int Value) {
  // The value is clamped to 0..100, so 150 becomes 100.
  advColorHighlight_ = std::clamp(Value, 0, 100);
  CalcAdvancedColors();
  update();
}

void TFlatColorComboBox::SetShowNames(bool Value) {
  showNames_ = Value;
  update();
}

void TFlatColorComboBox::SetBoxWidth(int Value) {
  boxWidth_ = Value;
  update();
}

void TFlatColorComboBox::CalcAdvancedColors() {
  TFlatComboBox::CalcAdvancedColors();
  // The base class first derives the border and arrow background colours; the highlight is then
  // derived in the same way from the parent colour.
  if (useAdvColors_)
    colorHighlight_ =
        CalcAdvancedColor(ParentColorOf(this, color_), colorHighlight_, advColorHighlight_, true);
}

void TFlatColorComboBox::SetValue(TColor Value) {
  // The shortcut applies only while an item is selected; with no selection, the same value still
  // goes on to select its item.
  if (currentIndex() >= 0 && Value == value_) return;
  int found = -1;
  // The first match wins. If Custom holds a colour equal to a named entry, the named entry is
  // selected instead.
  for (int i = 0; i < count(); ++i) {
    if (ItemColor(i) == Value) {
      found = i;
      break;
    }
  }
  // A colour found nowhere in the list leaves both the value and the selection unchanged and
  // reports nothing.
  if (found < 0) return;
  value_ = Value;
  if (currentIndex() != found) setCurrentIndex(found);
  emit onChange();
}

void TFlatColorComboBox::Click() {
  const int index = currentIndex();
  // The Custom entry is recognised by its text, not by its position.
  if (index >= 0 && itemText(index) == QStringLiteral("Custom")) {
    TColor chosen = ItemColor(index);
    if (!Services().ChooseColor(chosen)) {
      // Cancelled: the list shows again the colour still in effect.
      for (int i = 0; i < count(); ++i) {
        if (ItemColor(i) == value_) {
          setCurrentIndex(i);
          break;
        }
      }
      update();
      return;
    }
    // The dialog's result is stored as ColorToRGB of the chosen colour, so the item's colour is
    // what SetValue searches for next.
    setItemData(index, QVariant(ColorToRGB(chosen)));
  }
  // SetValue may move the selection to an earlier item with the same colour.
  if (index >= 0) SetValue(ItemColor(index));
  emit onClick();
}

void TFlatColorComboBox::DrawItem(QPainter& canvas, int index, const QRect& rect,
                                  bool selected) const {
  // QRect's right and bottom edges are inclusive while Rect's are exclusive, hence the +1. For
  // example, a QRect spanning x 0..99 becomes Right 100.
  const TRect item = Rect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
  FillRect(canvas, item, selected ? colorHighlight_ : color_);
  TRect box = Rect(item.Left + 2, item.Top + 2, item.Right - 2, item.Bottom - 2);
  // With names shown, the box is BoxWidth wide. Without names, it fills the item less 5 pixels on
  // the right. For a 0..100 item: Right 14 with names, 95 without.
  if (showNames_)
    box.Right = box.Left + boxWidth_;
  else
    box.Right -= 3;
  FrameRect(canvas, box, clBlack);
  FillRect(canvas, Rect(box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1),
           ItemColor(index));
  if (!showNames_) return;
  canvas.setFont(font());
  canvas.setPen(ToQColor(selected ? clHighlightText : clWindowText));
  // The name starts 5 pixels after the box, and its width is clamped to 0 when the box already
  // fills the item.
  const QRect textRect(box.Right + 5, item.Top, std::max(0, item.Right - box.Right - 5),
                       item.Height());
  canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

void TFlatColorComboBox::DrawSelectedItem(QPainter& canvas, const QRect& area) {
  if (currentIndex() < 0) return;
  // The closed box is shown highlighted only while it has the focus and the list is closed.
  DrawItem(canvas, currentIndex(), area, hasFocus() && !DroppedDown());
}
