/*
 * Re-skins QComboBox into the flat combo, with paintEvent drawing everything itself: the text area
 * in Color, a flat arrow button, and a border in ColorBorder. SetStyle makes the combo editable
 * for csDropDown and csSimple, and PlaceEditor fits the line edit inside the frame after style,
 * colour, resize and show changes. showPopup and hidePopup keep droppedDown_ in step with the open
 * list; that flag sets the arrow's direction and the highlighting. PlacePopup moves the list to
 * fit on the screen. An activated item calls Click, which emits onClick and then onChange, while
 * typing into the editor emits onChange alone. UseAdvColors derives the border and arrow
 * background from the parent colour.
 */
#include "controls/TFlatComboBoxUnit.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

using namespace FlatUtilitys;

TItemHeightDelegate::TItemHeightDelegate(TFlatComboBox* combo)
    : QStyledItemDelegate(combo), combo_(combo) {}

// Every row of the list is given the combo's ItemHeight, whatever the style's own hint is.
QSize TItemHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  s.setHeight(combo_->ItemHeight());
  return s;
}

TFlatComboBox::TFlatComboBox(QWidget* parent) : QComboBox(parent) {
  resize(145, 21);
  setItemDelegate(new TItemHeightDelegate(this));
  SetStyle(csDropDown);
  setMaxVisibleItems(8);
  // A plain list with a scroll bar, DropDownCount rows high, for every style: the style's own
  // popup would stand over the box with scroll arrows instead.
  setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  // activated only fires for a user's choice, so setting the index from code does not run Click.
  connect(this, &QComboBox::activated, this, [this](int) { Click(); });
}

void TFlatComboBox::SetStyle(TComboBoxStyle Value) {
  style_ = Value;
  const bool editable = Value == csDropDown || Value == csSimple;
  // setEditable is called only on a real change, because switching it creates or removes the line
  // edit.
  if (isEditable() != editable) setEditable(editable);
  if (QLineEdit* edit = lineEdit()) {
    edit->setFrame(false);
    // UniqueConnection keeps repeated SetStyle calls from connecting twice. textEdited fires only
    // for typing, not for text set from code.
    connect(edit, &QLineEdit::textEdited, this, &TFlatComboBox::onChange, Qt::UniqueConnection);
  }
  PlaceEditor();
  update();
}

void TFlatComboBox::SetColor(TColor Value) {
  color_ = Value;
  // PlaceEditor also copies color_ into the editor's Base palette colour.
  PlaceEditor();
  update();
}

void TFlatComboBox::SetColorArrow(TColor Value) {
  colorArrow_ = Value;
  update();
}

void TFlatComboBox::SetColorArrowBackground(TColor Value) {
  colorArrowBackground_ = Value;
  update();
}

void TFlatComboBox::SetColorBorder(TColor Value) {
  colorBorder_ = Value;
  update();
}

void TFlatComboBox::SetUseAdvColors(bool Value) {
  useAdvColors_ = Value;
  CalcAdvancedColors();
  update();
}

void TFlatComboBox::SetAdvColorArrowBackground(int Value) {
  advColorArrowBackground_ = std::clamp(Value, 0, 100);
  CalcAdvancedColors();
  update();
}

void TFlatComboBox::SetAdvColorBorder(int Value) {
  advColorBorder_ = std::clamp(Value, 0, 100);
  CalcAdvancedColors();
  update();
}

void TFlatComboBox::CalcAdvancedColors() {
  if (!useAdvColors_) return;
  const TColor parent = ParentColorOf(this, color_);
  colorBorder_ = CalcAdvancedColor(parent, colorBorder_, advColorBorder_, true);
  colorArrowBackground_ =
      CalcAdvancedColor(parent, colorArrowBackground_, advColorArrowBackground_, true);
}

void TFlatComboBox::SetItemHeight(int Value) {
  // Zero or negative heights are ignored.
  if (Value <= 0) return;
  itemHeight_ = Value;
  update();
}

int TFlatComboBox::ListHeight() const {
  // Example with 20 items and 8 visible: a drop-down style with font height 16 gives 8 * 14 + 4 =
  // 116; other styles with ItemHeight 16 give 132. An empty list gives 4, which is raised to 10.
  const int n = std::min(maxVisibleItems(), count());
  int h;
  if (style_ == csDropDown || style_ == csDropDownList)
    h = n * (GetFontHeight(font()) - 2) + 4;
  else
    h = itemHeight_ * n + 4;
  return h < 5 ? 10 : h;
}

void TFlatComboBox::showPopup() {
  // The flag is set and onDropDown emitted before the base class shows the list.
  droppedDown_ = true;
  emit onDropDown();
  QComboBox::showPopup();
  // The list is placed only after Qt has positioned it, so Qt's placement is replaced.
  PlacePopup();
  update();
}

void TFlatComboBox::PlacePopup() {
  QAbstractItemView* list = view();
  QWidget* container = list ? list->window() : nullptr;
  // When the list has no separate top-level container, the geometry is left as Qt set it.
  if (!container || container == window()) return;
  // Under the box at the list's own height, or above the box when the screen has no room below
  // it; with room enough on neither side, on the roomier side, as high as that side allows.
  const QRect box(mapToGlobal(QPoint(0, 0)), size());
  int w = std::max(container->width(), width()), h = ListHeight();
  int x = box.left(), y = box.bottom() + 1;
  if (const QScreen* where = screen()) {
    const QRect area = where->availableGeometry();
    const int below = area.bottom() - box.bottom(), above = box.top() - area.top();
    // Example: list 116 high, 80 pixels free below and 300 above, so it opens above at the full
    // 116. With 80 below and 50 above, it stays below, cut to 80.
    if (h > below && (h <= above || above > below)) {
      h = std::min(h, above);
      y = box.top() - h;
    } else {
      h = std::min(h, below);
    }
    w = std::min(w, area.width());
    // x is clamped so the list stays on the screen horizontally.
    x = std::clamp(x, area.left(), area.right() + 1 - w);
  }
  container->setGeometry(x, y, w, std::max(h, 1));
  // The chosen item, which the list shows selected, scrolled into view.
  if (currentIndex() >= 0)
    list->scrollTo(model()->index(currentIndex(), modelColumn(), rootModelIndex()),
                   QAbstractItemView::EnsureVisible);
}

void TFlatComboBox::hidePopup() {
  QComboBox::hidePopup();
  // The flag is cleared only after the base class has hidden the list.
  droppedDown_ = false;
  update();
}

void TFlatComboBox::Click() {
  emit onClick();
  emit onChange();
}

bool TFlatComboBox::Active() const {
  return hasFocus() || droppedDown_ || (lineEdit() && lineEdit()->hasFocus());
}

TRect TFlatComboBox::ButtonRect() const {
  // The button covers the right buttonWidth_ + 1 pixels at the full height.
  return Rect(width() - buttonWidth_ - 1, 0, width(), height());
}

void TFlatComboBox::PlaceEditor() {
  QLineEdit* edit = lineEdit();
  if (!edit) return;
  // The editor sits 3 pixels inside the frame and stops 5 pixels short of the button.
  edit->setGeometry(3, 3, std::max(0, width() - buttonWidth_ - 8), std::max(0, height() - 6));
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, ToQColor(color_));
  edit->setPalette(pal);
}

void TFlatComboBox::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  PlaceEditor();
}

void TFlatComboBox::showEvent(QShowEvent* event) {
  QComboBox::showEvent(event);
  PlaceEditor();
}

void TFlatComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  update();
}

void TFlatComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  update();
}

void TFlatComboBox::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && useAdvColors_) {
    CalcAdvancedColors();
    update();
  } else if (event->type() == QEvent::EnabledChange) {
    update();
  }
}

void TFlatComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    const QPoint p = event->position().toPoint();
    const TRect b = ButtonRect();
    // Only x is tested, because the button spans the whole height.
    const bool onButton = p.x() >= b.Left && p.x() < b.Right;
    // A non-editable combo opens from a press anywhere, while an editable one opens only from the
    // button.
    if (onButton || !isEditable()) {
      if (droppedDown_) {
        // A press while the list is open closes it.
        hidePopup();
      } else {
        // Qt's own press opens the list, so the release that ends this click is not taken for a
        // choice that closes it at once; it gets the press on the style's arrow, for which the
        // flat button stands.
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QPoint arrow =
            style()
                ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this)
                .center();
        QMouseEvent press(event->type(), arrow, mapToGlobal(arrow), event->button(),
                          event->buttons(), event->modifiers());
        QComboBox::mousePressEvent(&press);
        if (!droppedDown_) showPopup();  // a style without an arrow to press
      }
      event->accept();
      return;
    }
  }
  QComboBox::mousePressEvent(event);
}

void TFlatComboBox::PaintFrame(QPainter& canvas) {
  TRect r = Rect(0, 0, width() - (buttonWidth_ + 1), height());
  FrameRect(canvas, r, colorBorder_);
  // A border line in ColorBorder, then two lines in color_ inside it, covering whatever edge the
  // style drew there.
  for (int i = 0; i < 2; ++i) {
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    FrameRect(canvas, r, color_);
  }
}

void TFlatComboBox::PaintButton(QPainter& canvas) {
  const TRect b = ButtonRect();
  FillRect(canvas, b, colorArrowBackground_);
  FrameRect(canvas, b, colorBorder_);
  const int cx = b.Left + b.Width() / 2;
  const int base = b.Top + b.Height() / 2 - 1;
  // Five pixels at the base row, three, then one: downwards while closed, upwards while open.
  const int dir = droppedDown_ ? -1 : 1;
  auto triangle = [&](int dx, int dy, TColor color) {
    for (int i = 0; i < 3; ++i)
      FillRect(canvas,
               Rect(cx - 2 + i + dx, base + dir * i + dy, cx + 3 - i + dx, base + dir * i + dy + 1),
               color);
  };
  if (isEnabled()) {
    triangle(0, 0, colorArrow_);
  } else {
    // The disabled arrow is drawn embossed: a white copy offset by one pixel, then a grey one over
    // it.
    triangle(1, 1, clWhite);
    triangle(0, 0, 0x808080);
  }
}

void TFlatComboBox::DrawSelectedItem(QPainter& canvas, const QRect& area) {
  const bool selected = hasFocus() && !droppedDown_;
  canvas.setFont(font());
  canvas.setPen(selected ? ToQColor(clHighlightText) : palette().color(QPalette::Text));
  canvas.drawText(area.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                  currentText());
}

void TFlatComboBox::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  const int W = width(), H = height();
  // The text area, then the flat button; the frame goes over both edges last.
  const TRect text = Rect(0, 0, W - buttonWidth_ - 4, H);
  FillRect(canvas, text, color_);
  FillRect(canvas, Rect(text.Right, 0, W - buttonWidth_ - 1, H), color_);
  if (style_ != csSimple) PaintButton(canvas);
  if (style_ == csDropDown && droppedDown_)
    FrameRect(canvas, Rect(2, 2, W - buttonWidth_ - 3, H - 2), clWindow);
  if (style_ != csDropDown && style_ != csSimple) {
    const bool focusedClosed = hasFocus() && !droppedDown_;
    // The strip is measured from the client rectangle inset by 2 across and 3 down.
    FillRect(canvas, Rect(W - 2 - (buttonWidth_ + 8), 3, W - 2 - (buttonWidth_ + 3), H - 3),
             focusedClosed ? clHighlight : color_);
    const TRect area = Rect(3, 3, W - 3 - (buttonWidth_ + 2), H - 3);
    // The area is filled before the item and framed after it in the same highlight, so the text
    // lies on an even highlight fill.
    if (focusedClosed) FillRect(canvas, area, clHighlight);
    DrawSelectedItem(canvas, ToQRect(area));
    if (focusedClosed) FrameRect(canvas, area, clHighlight);
  }
  PaintFrame(canvas);
}
