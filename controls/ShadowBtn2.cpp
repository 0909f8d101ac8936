/*
 * A push button drawn from a picture with a soft shadow behind it. Every setter that changes how
 * the button looks goes through ShadowChanged. That calls BuildShadow, which finds the picture's
 * opaque pixels, blurs them into the shadow_ bitmap blended from the face colour to ShadowColor
 * and, for the image shape, sets the widget mask. paintEvent draws the shadow and the picture at
 * the rest position, or only the picture at the pressed position. state_ is the drawn look, down_
 * is the latched state of a grouped button, and mouseHeld_ and spaceHeld_ remember which press is
 * still to finish in a click. Buttons among the same parent's children that share a non-zero
 * GroupIndex latch exclusively through UpdateExclusive and ButtonPressed.
 */
#include "controls/ShadowBtn2.h"

#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <algorithm>
#include <vector>

#include "controls/FlatUtilitys.h"
#include "platform/BitmapFile.h"

namespace {

// Draws the graphic with its transparent pixels left out. A plain bitmap has no transparency of
// its own: the colour of its bottom-left pixel is taken as transparent.
void DrawTransparent(TBitmap& dst, TGraphic& g, int x, int y) {
  // Any other kind of graphic is drawn by its own Draw, without the colour-key filter.
  const auto* image = dynamic_cast<const TBitmapImage*>(&g);
  if (!image) {
    g.Draw(dst.Canvas(), x, y);
    return;
  }
  const TBitmap& src = image->Bitmap();
  if (src.Empty()) return;
  // The key is the first three bytes of the bottom row, as stored for a 3-byte-per-pixel bitmap.
  const uint8_t* key = src.ScanLine(src.Height() - 1);
  // Source columns whose target falls outside dst are skipped. Example: x = -2, source width 10,
  // dst width 5 gives x0 = 2 and x1 = 7, so columns 2..6 land at 0..4.
  const int x0 = std::max(0, -x), x1 = std::min(src.Width(), dst.Width() - x);
  const int y0 = std::max(0, -y), y1 = std::min(src.Height(), dst.Height() - y);
  for (int sy = y0; sy < y1; ++sy) {
    const uint8_t* s = src.ScanLine(sy);
    uint8_t* d = dst.ScanLine(sy + y);
    for (int sx = x0; sx < x1; ++sx) {
      const uint8_t* sp = s + sx * 3;
      if (sp[0] == key[0] && sp[1] == key[1] && sp[2] == key[2]) continue;
      uint8_t* dp = d + (sx + x) * 3;
      dp[0] = sp[0];
      dp[1] = sp[1];
      dp[2] = sp[2];
    }
  }
}

void FillBitmap(TBitmap& b, TColor c) {
  b.Canvas().Brush.Color = c;
  b.Canvas().Brush.Style = TBrushStyle::bsSolid;
  b.Canvas().FillRect(Rect(0, 0, b.Width(), b.Height()));
}

bool PixelIs(const TBitmap& b, int x, int y, TColor c) {
  const uint8_t* p = b.ScanLine(y) + x * 3;
  // Pixel bytes are stored blue, green, red, so p[2] is red.
  return p[2] == GetRValue(c) && p[1] == GetGValue(c) && p[0] == GetBValue(c);
}

// The picture's graphic when there is one to draw.
TGraphic* Usable(const TPicture& p) {
  // An empty graphic counts as absent, so CurrentGraphic falls back to another picture.
  return p.Graphic() && !p.Graphic()->Empty() ? p.Graphic() : nullptr;
}

// A region of the set cells of a mask, as one rectangle per run of each row.
QRegion RegionOf(const std::vector<uint8_t>& mask, int w, int h) {
  std::vector<QRect> runs;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = mask.data() + static_cast<size_t>(y) * w;
    // Example: the row 0 1 1 0 1 yields the rectangles (1, y, 2, 1) and (4, y, 1, 1).
    for (int x = 0; x < w;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && row[x]) ++x;
      runs.emplace_back(start, y, x - start, 1);
    }
  }
  QRegion region;
  region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

}  // namespace

TQorvShadowButton::TQorvShadowButton(QWidget* parent) : QWidget(parent) {
  resize(50, 50);
  setFocusPolicy(Qt::StrongFocus);
  // Built at once so that a button without a picture starts with no mask.
  BuildShadow();
}

TQorvShadowButton::~TQorvShadowButton() = default;

QString TQorvShadowButton::About() const {
  return QStringLiteral("Shadow button: a push button drawn from a picture with a soft shadow");
}

void TQorvShadowButton::SetPicture(std::unique_ptr<TGraphic> value) {
  picture_.SetGraphic(std::move(value));
  ShadowChanged();
}

void TQorvShadowButton::SetPictureDisabled(std::unique_ptr<TGraphic> value) {
  pictureDisabled_.SetGraphic(std::move(value));
  ShadowChanged();
}

void TQorvShadowButton::SetPictureFocused(std::unique_ptr<TGraphic> value) {
  pictureFocused_.SetGraphic(std::move(value));
  ShadowChanged();
}

void TQorvShadowButton::SetShadowColor(TColor value) {
  shadowColor_ = value;
  ShadowChanged();
}

void TQorvShadowButton::SetAlpha(uint8_t value) {
  alpha_ = value;
  ShadowChanged();
}

void TQorvShadowButton::SetShadowDistance(uint8_t value) {
  shadowDistance_ = value;
  // Reapplying the position recomputes the offsets from the new distance. In custom mode
  // SetShadowPosition returns early, so the offsets and the shadow stay as they are.
  SetShadowPosition(shadowPosition_);
}

void TQorvShadowButton::SetShadowPosition(TShadowPos value) {
  shadowPosition_ = value;
  // Custom offsets are left as the X and Y setters stored them.
  if (value == TShadowPos::spCustom) return;
  // Example: spBottomRight with distance 3 gives offsets (3, 3).
  const int d = shadowDistance_;
  int x = 0, y = 0;
  switch (value) {
    case TShadowPos::spLeft:
      x = -d;
      break;
    case TShadowPos::spRight:
      x = d;
      break;
    case TShadowPos::spTop:
      y = -d;
      break;
    case TShadowPos::spBottom:
      y = d;
      break;
    case TShadowPos::spTopLeft:
      x = -d, y = -d;
      break;
    case TShadowPos::spTopRight:
      x = d, y = -d;
      break;
    case TShadowPos::spBottomLeft:
      x = -d, y = d;
      break;
    case TShadowPos::spBottomRight:
      x = d, y = d;
      break;
    default:
      break;
  }
  shadowX_ = x;
  shadowY_ = y;
  ShadowChanged();
}

void TQorvShadowButton::SetShadowCustomPositionX(int value) {
  SetCustomOffset(shadowX_, value);
}

void TQorvShadowButton::SetShadowCustomPositionY(int value) {
  SetCustomOffset(shadowY_, value);
}

void TQorvShadowButton::SetCustomOffset(int& offset, int value) {
  if (value == offset) return;
  offset = value;
  // Any change to a single axis turns the position into spCustom.
  shadowPosition_ = TShadowPos::spCustom;
  ShadowChanged();
}

void TQorvShadowButton::SetButtonShape(TButtonShape value) {
  buttonShape_ = value;
  ShadowChanged();
}

TColor TQorvShadowButton::Color() const {
  return parentColor_ ? FlatUtilitys::ParentColorOf(this, color_) : color_;
}

void TQorvShadowButton::SetColor(TColor value) {
  color_ = value;
  // An explicit colour stops following the parent.
  parentColor_ = false;
  ShadowChanged();
}

void TQorvShadowButton::SetDown(bool value) {
  // Only grouped buttons latch. Raising one is refused unless AllowAllUp is set.
  if (groupIndex_ == 0 || value == down_) return;
  if (!value && !allowAllUp_) return;
  down_ = value;
  state_ = value ? kPressed : kUp;
  // Pressing one raises the other buttons of its group.
  if (value) UpdateExclusive();
  update();
}

void TQorvShadowButton::SetAllowAllUp(bool value) {
  if (value == allowAllUp_) return;
  allowAllUp_ = value;
  // ButtonPressed copies this value to every sibling in the group, so AllowAllUp is shared
  // group-wide.
  UpdateExclusive();
}

void TQorvShadowButton::SetGroupIndex(int value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  UpdateExclusive();
}

void TQorvShadowButton::SetDefault(bool value) {
  default_ = value;
  UpdateShortcuts();
}

void TQorvShadowButton::SetCancel(bool value) {
  cancel_ = value;
  UpdateShortcuts();
}

void TQorvShadowButton::UpdateShortcuts() {
  // Enter and Escape reach the window's Default and Cancel buttons unless the focused button
  // takes Enter itself (see event()).
  if (default_ && !defaultShortcut_[0]) {
    const Qt::Key keys[2] = {Qt::Key_Return, Qt::Key_Enter};
    for (int i = 0; i < 2; ++i) {
      defaultShortcut_[i] = new QShortcut(QKeySequence(keys[i]), this);
      defaultShortcut_[i]->setContext(Qt::WindowShortcut);
      connect(defaultShortcut_[i], &QShortcut::activated, this, [this] {
        // A hidden or disabled button ignores the key.
        if (default_ && CanFocus()) Click();
      });
    }
  }
  for (QShortcut* s : defaultShortcut_)
    if (s) s->setEnabled(default_);
  if (cancel_ && !cancelShortcut_) {
    cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut_->setContext(Qt::WindowShortcut);
    connect(cancelShortcut_, &QShortcut::activated, this, [this] {
      if (cancel_ && CanFocus()) Click();
    });
  }
  if (cancelShortcut_) cancelShortcut_->setEnabled(cancel_);
}

bool TQorvShadowButton::CanFocus() const {
  return isEnabled() && isVisible();
}

void TQorvShadowButton::UpdateExclusive() {
  if (groupIndex_ == 0 || !parentWidget()) return;
  // The loop reaches this button too; ButtonPressed skips the sender.
  for (QObject* child : parentWidget()->children())
    if (auto* b = qobject_cast<TQorvShadowButton*>(child)) b->ButtonPressed(groupIndex_, this);
}

void TQorvShadowButton::ButtonPressed(int group, TQorvShadowButton* sender) {
  if (group != groupIndex_ || sender == this) return;
  // A sibling is raised only when the sender is down. Otherwise only AllowAllUp is synchronised.
  if (sender->down_ && down_) {
    down_ = false;
    state_ = kUp;
    update();
  }
  allowAllUp_ = sender->allowAllUp_;
}

void TQorvShadowButton::Click() {
  // Inside a dialog a non-zero modal result finishes it; onClick is still emitted afterwards.
  if (modalResult_ != 0)
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(modalResult_);
  // Grouped buttons toggle when AllowAllUp is set, otherwise they always go down.
  if (groupIndex_ != 0) SetDown(allowAllUp_ ? !down_ : true);
  state_ = down_ ? kPressed : kUp;
  if (CanFocus()) setFocus(Qt::OtherFocusReason);
  update();
  if (isEnabled()) emit onClick();
}

TPoint TQorvShadowButton::RestPos() const {
  // With shadow offsets (3, 3), the rest position is (0, 0) and the pressed position is (3, 3).
  // The shadow bitmap is placed at (2, 2), so inside its one-pixel border the shadow begins at (3,
  // 3), under the pressed picture.
  return Point(std::max(0, 1 - shadowX_), std::max(0, 1 - shadowY_));
}

TPoint TQorvShadowButton::PressedPos() const {
  return Point(std::max(0, shadowX_), std::max(0, shadowY_));
}

TPoint TQorvShadowButton::ShadowPos() const {
  return Point(std::max(0, shadowX_ - 1), std::max(0, shadowY_ - 1));
}

TGraphic* TQorvShadowButton::CurrentGraphic() const {
  TGraphic* g = Usable(picture_);
  if (hasFocus() && Usable(pictureFocused_)) g = Usable(pictureFocused_);
  // Disabled outranks focused, and focused outranks the plain picture. Each falls back when its
  // own picture is empty.
  if (!isEnabled() && Usable(pictureDisabled_)) g = Usable(pictureDisabled_);
  return g;
}

void TQorvShadowButton::ShadowChanged() {
  BuildShadow();
  update();
}

void TQorvShadowButton::BuildShadow() {
  TGraphic* g = CurrentGraphic();
  if (!g) {
    shadow_.SetSize(0, 0);
    clearMask();
    return;
  }
  const int w = g->Width(), h = g->Height();
  const bool imageShape = buttonShape_ == TButtonShape::bsImage;

  // Opaque pixels: those that do not let both a red and a blue background through.
  TBitmap onRed(w, h), onBlue(w, h);
  // A pixel through which red shows on the red fill and blue on the blue fill is transparent. Two
  // fills keep a pixel that merely equals one fill colour opaque.
  FillBitmap(onRed, clRed);
  FillBitmap(onBlue, clBlue);
  DrawTransparent(onRed, *g, 0, 0);
  DrawTransparent(onBlue, *g, 0, 0);

  const TPoint p = RestPos(), q = PressedPos(), s = ShadowPos();
  // The region's cells, over everything the button can show.
  const int mw = std::max({p.X + w, q.X + w, s.X + w + 2});
  const int mh = std::max({p.Y + h, q.Y + h, s.Y + h + 2});
  std::vector<uint8_t> mask(imageShape ? static_cast<size_t>(mw) * mh : 0, 0);
  bool anyOpaque = false;

  // The alpha map has a one-pixel border of zeros, so the 3x3 blur can read past the picture's
  // edge.
  const int aw = w + 2, ah = h + 2;
  std::vector<uint8_t> alpha(static_cast<size_t>(aw) * ah, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (PixelIs(onRed, x, y, clRed) && PixelIs(onBlue, x, y, clBlue)) continue;
      anyOpaque = true;
      alpha[static_cast<size_t>(y + 1) * aw + x + 1] = alpha_;
      if (imageShape) {
        mask[static_cast<size_t>(p.Y + y) * mw + p.X + x] = 1;
        mask[static_cast<size_t>(q.Y + y) * mw + q.X + x] = 1;
      }
    }

  std::vector<uint8_t> blurred(alpha.size(), 0);
  // Only interior cells are blurred, so the outer ring of shadow_ keeps alpha 0, the face colour.
  for (int y = 1; y < ah - 1; ++y)
    for (int x = 1; x < aw - 1; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const uint8_t* row = alpha.data() + static_cast<size_t>(y + dy) * aw + x;
        sum += row[-1] + row[0] + row[1];
      }
      // Example: an edge cell with 6 of its 9 neighbours opaque at alpha 90 becomes 60.
      blurred[static_cast<size_t>(y) * aw + x] = static_cast<uint8_t>(sum / 9);
    }

  const TColor face = ColorToRGB(Color()), dark = ColorToRGB(shadowColor_);
  const int fr = GetRValue(face), fg = GetGValue(face), fb = GetBValue(face);
  // Alpha 0 gives the face colour and 255 the shadow colour. Example: face 200, shadow 0, alpha
  // 128 gives 200 + (-200 * 128 / 255) = 100.
  const int dr = GetRValue(dark) - fr, dg = GetGValue(dark) - fg, db = GetBValue(dark) - fb;
  shadow_.SetSize(aw, ah);
  for (int y = 0; y < ah; ++y) {
    uint8_t* row = shadow_.ScanLine(y);
    for (int x = 0; x < aw; ++x) {
      const int a = blurred[static_cast<size_t>(y) * aw + x];
      row[x * 3 + 0] = static_cast<uint8_t>(fb + db * a / 255);
      row[x * 3 + 1] = static_cast<uint8_t>(fg + dg * a / 255);
      row[x * 3 + 2] = static_cast<uint8_t>(fr + dr * a / 255);
      // The mask also takes in every shadow pixel that shows.
      if (imageShape && a != 0) mask[static_cast<size_t>(s.Y + y) * mw + s.X + x] = 1;
    }
  }

  // A picture without a single opaque pixel would leave no button to see or click: then the
  // button is its whole rectangle.
  if (!imageShape || !anyOpaque)
    clearMask();
  else
    setMask(RegionOf(mask, mw, mh));
}

void TQorvShadowButton::paintEvent(QPaintEvent*) {
  if (!parentWidget() || width() <= 0 || height() <= 0) return;
  // The button is composed off-screen on the face colour, then copied in one draw.
  TBitmap buffer(width(), height());
  FillBitmap(buffer, ColorToRGB(Color()));
  TGraphic* g = CurrentGraphic();
  // A disabled button is drawn like a pressed one: at the pressed position and without a shadow.
  const bool resting = state_ != kPressed && isEnabled();
  const TPoint at = resting ? RestPos() : PressedPos();
  if (g) {
    if (resting) {
      const TPoint s = ShadowPos();
      buffer.Canvas().Draw(s.X, s.Y, shadow_);
    }
    DrawTransparent(buffer, *g, at.X, at.Y);
  }
  QPainter painter(this);
  painter.drawImage(0, 0,
                    QImage(buffer.ScanLine(0), buffer.Width(), buffer.Height(), buffer.Stride(),
                           QImage::Format_BGR888));
  // The keyboard focus, unless a focus picture of the button's own shows it: the flat look's
  // dotted frame three pixels inside the picture where it lies now (inside the button without
  // one).
  if (hasFocus() && !Usable(pictureFocused_)) {
    const TRect face =
        g ? Rect(at.X, at.Y, at.X + g->Width(), at.Y + g->Height()) : Rect(0, 0, width(), height());
    FlatUtilitys::DrawFocusMark(painter,
                                Rect(face.Left + 3, face.Top + 3, face.Right - 3, face.Bottom - 3));
  }
}

void TQorvShadowButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Remembers that the press began here, so that only such a press can click on release.
  mouseHeld_ = true;
  state_ = kPressed;
  update();
}

void TQorvShadowButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // The second press of a double click: drawn pressed, reported as a double click rather than
  // a second click.
  state_ = kPressed;
  update();
  emit onDblClick();
  if (down_) emit onDblClick();
}

void TQorvShadowButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The release must also fall inside the button. Dragging off and letting go cancels the click.
  const bool clicked = mouseHeld_ && rect().contains(event->position().toPoint());
  mouseHeld_ = false;
  // A latched grouped button keeps its pressed look.
  if (!down_) {
    state_ = kUp;
    update();
  }
  if (clicked) Click();
}

bool TQorvShadowButton::event(QEvent* event) {
  // The focused button takes Enter for itself before the window's Default button sees it.
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

void TQorvShadowButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      // Auto-repeat is ignored while Space is held.
      if (!event->isAutoRepeat()) {
        spaceHeld_ = true;
        state_ = kPressed;
        update();
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter clicks at once on key press, with no pressed look in between.
      Click();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TQorvShadowButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) return QWidget::keyReleaseEvent(event);
  if (event->isAutoRepeat()) return;
  // Only a Space that went down here clicks: one released after the focus arrived does not.
  if (!spaceHeld_) return;
  spaceHeld_ = false;
  state_ = kUp;
  Click();
}

void TQorvShadowButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TQorvShadowButton::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Losing focus while Space is down cancels the pending click.
  spaceHeld_ = false;
  if (state_ == kPressed && !down_ && !mouseHeld_) state_ = kUp;
  update();
}

void TQorvShadowButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::EnabledChange:
      update();
      break;
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
      // The face colour may follow the parent's.
      ShadowChanged();
      break;
    default:
      break;
  }
}

void TQorvShadowButton::contextMenuEvent(QContextMenuEvent* event) {
  // A disabled button shows no context menu.
  if (!isEnabled()) return;
  QWidget::contextMenuEvent(event);
}
