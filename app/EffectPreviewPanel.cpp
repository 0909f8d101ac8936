/*
 * Builds the right-hand effect panel and keeps its tabs, its sheet of previews and its scroll
 * thumb in step. A fill marks the family's tab and sizes the thumb for the family's rows, which
 * sets ScrollRatio. It then draws each entry's caption and picture, either live from
 * ThumbSourceBmp through the record's PanelPreview or stock from a file, and hides the frames the
 * family does not use. Dragging the thumb and turning the wheel both go through MoveThumbTo, which
 * places the sheet from the thumb's top and ScrollRatio. filling_ keeps clicks and nested fills
 * out while ProcessMessages runs inside a fill.
 */
#include "app/EffectPreviewPanel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "app/EffectRecords.h"
#include "app/ToolWidgets.h"
#include "app/Unit1.h"
#include "controls/GradientPanel.h"
#include "controls/ImgBtn.h"
#include "imaging/UnitPhotoFunction.h"
#include "imaging/UnitSpecialEffect.h"
#include "imaging/tovFX.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"

namespace {

namespace SE = UnitSpecialEffect;
namespace PF = UnitPhotoFunction;

// Each preview frame is kFrame pixels square, and rows start kRowPitch apart on the sheet, so row
// r's top is r * 140.
constexpr int kFrame = 120;
constexpr int kRowPitch = 140;
constexpr int kStockW = 118, kStockH = 88;
constexpr TColor kTabActive = 0xF0CAA6, kTabIdle = 0xC0C0C0;

// The family of panel category 1, 2 or 3, and the folder of its stock pictures.
struct TFamily {
  TEffectFamily Family;
  const char* Folder;
};

// Indexed by panel category, so entry 0 is a placeholder. FamilyCount and Entry do no range check,
// and every caller here tests for 1 to 3 first.
const TFamily kFamilies[4] = {
    {TEffectFamily::None, nullptr},
    {TEffectFamily::Color, "source/thumbnail/color effects/"},
    {TEffectFamily::Art, "source/thumbnail/art effects/"},
    {TEffectFamily::Deform, "source/thumbnail/deform effects/"},
};

int FamilyCount(int Category) {
  return FamilySize(kFamilies[Category].Family);
}

const TEffectRecord& Entry(int Category, int Index) {
  return FamilyEntry(kFamilies[Category].Family, Index);
}

// The scroll bar's pictures, drawn here: the track, the arrow ends and the thumb in its three
// states (rest, hovered, pressed).
TBitmap TrackPicture() {
  return PaintBitmap(20, 60, [](QPainter& p) {
    p.fillRect(0, 0, 20, 60, QColor(0xEE, 0xEE, 0xEE));
    p.setPen(QColor(0xD0, 0xD0, 0xD0));
    p.drawLine(9, 0, 9, 59);
  });
}

TBitmap ArrowPicture(bool up) {
  return PaintBitmap(20, 19, [up](QPainter& p) {
    p.fillRect(0, 0, 20, 19, QColor(0xE1, 0xEA, 0xEB));
    p.setPen(QColor(0x83, 0x96, 0xA0));
    p.drawRect(0, 0, 19, 18);
    p.setBrush(QColor(0x60, 0x70, 0x80));
    p.setPen(Qt::NoPen);
    QPolygonF arrow;
    if (up)
      arrow << QPointF(10, 6) << QPointF(5, 12) << QPointF(15, 12);
    else
      arrow << QPointF(10, 13) << QPointF(5, 7) << QPointF(15, 7);
    p.drawPolygon(arrow);
  });
}

// state picks the face: 0 at rest, 1 hovered, 2 pressed, as the constructor hands them to SetPic,
// SetPicUp and SetPicDown. The rounded ends lie within the top and bottom 20 rows, which
// TileTrackImage keeps when it resizes the thumb.
TBitmap ThumbPicture(int state) {
  const QColor face[3] = {QColor(0xC5, 0xD6, 0xD9), QColor(0xD8, 0xE6, 0xE8),
                          QColor(0xA8, 0xBE, 0xC4)};
  return PaintBitmap(20, 100, [&](QPainter& p) {
    p.fillRect(0, 0, 20, 100, Qt::white);
    p.setBrush(face[state]);
    p.setPen(QColor(0x83, 0x96, 0xA0));
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 97), 5, 5);
  });
}

}  // namespace

void TPreviewImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void TPreviewImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The flag is cleared before Clicked is emitted, so whatever the click starts finds no press
  // left over. A release outside the picture also clears it, without a click.
  const bool pressed = pressed_;
  pressed_ = false;
  if (pressed && rect().contains(event->position().toPoint())) emit Clicked();
}

// Rows go into a separate bitmap that is swapped into Dst at the end, so Dst may be Src itself.
// With a 100-row Src and H 250 the band is rows 20 to 79. Every row y first gets Src row 20 + y %
// 60; then rows 0 to 19 get Src 0 to 19, and rows 230 to 249 get Src 80 to 99. With H 50, rows 0
// to 49 come straight from Src, and rows 30 to 49 are then overwritten by Src 80 to 99.
void TileTrackImage(const TBitmap& Src, TBitmap& Dst, int H) {
  const int w = Src.Width(), sh = Src.Height();
  H = std::max(H, 1);
  TBitmap out(w, H);
  // Each row copies three bytes per pixel. copyRow ignores any row index that falls outside Src or
  // out.
  const size_t bytes = 3 * static_cast<size_t>(w);
  auto copyRow = [&](int from, int to) {
    if (from >= 0 && from < sh && to >= 0 && to < H)
      std::copy_n(Src.ScanLine(from), bytes, out.ScanLine(to));
  };
  // An empty Src leaves Dst at w by H with nothing copied; H is at least 1 from the clamp above.
  if (w > 0 && sh > 0) {
    if (H == sh) {
      for (int y = 0; y < H; ++y) copyRow(y, y);
    } else if (H > sh) {
      const int bandTop = 20, band = sh - 40;
      // The middle band repeated from the top; a picture without one repeats as a whole.
      for (int y = 0; y < H; ++y) copyRow(band > 0 ? bandTop + y % band : y % sh, y);
      for (int y = 0; y < std::min(20, sh); ++y) copyRow(y, y);
      for (int y = 0; y < std::min(20, sh); ++y) copyRow(sh - 1 - y, H - 1 - y);
    } else {
      for (int y = 0; y < H; ++y) copyRow(y, y);
      for (int y = 0; y < std::min(20, H); ++y) copyRow(sh - 1 - y, H - 1 - y);
    }
  }
  Dst.Swap(out);
}

// The sheet's content is 139 pixels per row plus 10, and the thumb takes the track's share Visible
// / content, clamped to 1..Track. 64-bit arithmetic keeps Track * Visible from overflowing. For 8
// rows, Visible 599 and Track 500: content is 1122 and the thumb is 500 * 599 / 1122 = 266. A
// sheet shorter than the view gives a thumb as long as the track.
int TrackThumbHeight(int Rows, int Visible, int Track) {
  const int64_t content = int64_t(Rows) * 139 + 10;
  if (content <= 0 || Track <= 0) return 1;
  return static_cast<int>(
      std::max<int64_t>(1, std::min<int64_t>(Track, Track * int64_t(Visible) / content)));
}

TEffectPreviewPanel::TEffectPreviewPanel(TFormMain* owner, QWidget* parent)
    : TFlatPanel(parent), owner_(owner) {
  // The width is fixed; resizeEvent lays out the tabs and the scroll bar from it and from the
  // height.
  setObjectName("PanelRight");
  SetColor(clWhite);
  setFixedWidth(274);

  FlatPanel4 = new TFlatPanel(this);
  FlatPanel4->setObjectName("FlatPanel4");
  FlatPanel4->SetColor(clWhite);
  const char* tabNames[3] = {"P1", "P2", "P3"};
  const char* tabCaptions[3] = {"Color Effects", "Art Effects", "Deform Effects"};
  TGradientPanel** tabs[3] = {&P1, &P2, &P3};
  for (int i = 0; i < 3; ++i) {
    auto* t = new TGradientPanel(FlatPanel4);
    t->setObjectName(tabNames[i]);
    t->SetCaption(tabCaptions[i]);
    t->SetBorderColor(clOlive);
    // The first tab starts marked, matching EffectPanelCategory's start value of 1.
    t->SetGradientEndColor(i == 0 ? kTabActive : kTabIdle);
    *tabs[i] = t;
  }
  // Each tab's click runs through the owner's Guard, and the owner is the connection's context.
  connect(P1, &TGradientPanel::OnClick, owner_,
          [this] { owner_->Guard([this] { owner_->P1Click(); }); });
  connect(P2, &TGradientPanel::OnClick, owner_,
          [this] { owner_->Guard([this] { owner_->P2Click(); }); });
  connect(P3, &TGradientPanel::OnClick, owner_,
          [this] { owner_->Guard([this] { owner_->P3Click(); }); });

  FlatPanel2 = new TFlatPanel(this);
  FlatPanel2->setObjectName("FlatPanel2");
  FlatPanel2->SetColor(clWhite);
  PanelMove = new TFlatPanel(FlatPanel2);
  PanelMove->setObjectName("PanelMove");
  PanelMove->SetColor(clWhite);
  PanelMove->SetColorHighLight(clWhite);
  PanelMove->SetColorShadow(clWhite);
  // PanelMove is the sheet that scrolls by moving up inside FlatPanel2; its 1200-pixel height
  // holds all seven rows (7 * 140 = 980).
  PanelMove->setGeometry(0, 0, 250, 1200);
  static const char* const kSuffix[2] = {"a", "b"};
  for (int i = 0; i < kEntries; ++i) {
    // Entry i sits in row i / 2 + 1, in the left column for even i and the right for odd: i 5 is
    // "3b" at left 128, top 280.
    const std::string n = std::to_string(i / 2 + 1) + kSuffix[i % 2];
    const int left = i % 2 == 0 ? 4 : 128, top = (i / 2) * kRowPitch;
    PL[i] = new TFlatPanel(PanelMove);
    PL[i]->setObjectName(QString::fromStdString("PL" + n));
    PL[i]->SetColor(clWhite);
    PL[i]->setGeometry(left, top, kFrame, kFrame);
    img[i] = new TPreviewImage(PL[i]);
    img[i]->setObjectName(QString::fromStdString("img" + n));
    img[i]->setCursor(Qt::PointingHandCursor);
    connect(img[i], &TPreviewImage::Clicked, owner_,
            [this, i] { owner_->Guard([this, i] { ImgClick(i); }); });
    Lb[i] = new QLabel(PanelMove);
    Lb[i]->setObjectName(QString::fromStdString("Lb" + n));
    Lb[i]->setGeometry(left, top + kFrame + 2, 121, 13);
    Lb[i]->setAlignment(Qt::AlignCenter);
  }

  FlatPanel5 = new TFlatPanel(this);
  FlatPanel5->setObjectName("FlatPanel5");
  FlatPanel5->SetColor(clWhite);
  imgLine = new TImageView(FlatPanel5);
  imgLine->setObjectName("imgLine");
  imgLine->SetPicture(TrackPicture());
  // The arrows only decorate the ends of the track: hovered or pressed they keep their picture
  // rather than swapping to an empty one.
  ImgBtnArrowUp = new TImgBtn(FlatPanel5);
  ImgBtnArrowUp->setObjectName("ImgBtnArrowUp");
  ImgBtnArrowDown = new TImgBtn(FlatPanel5);
  ImgBtnArrowDown->setObjectName("ImgBtnArrowDown");
  for (TImgBtn* arrow : {ImgBtnArrowUp, ImgBtnArrowDown}) {
    const TBitmap face = ArrowPicture(arrow == ImgBtnArrowUp);
    arrow->SetPicUp(face);
    arrow->SetPicDown(face);
    arrow->SetPic(face);
  }
  for (int s = 0; s < 3; ++s) thumbPics_[s] = ThumbPicture(s);
  ImgBtnTrack = new TImgBtn(FlatPanel5);
  ImgBtnTrack->setObjectName("ImgBtnTrack");
  ImgBtnTrack->SetPicUp(thumbPics_[1]);
  ImgBtnTrack->SetPicDown(thumbPics_[2]);
  ImgBtnTrack->SetPic(thumbPics_[0]);
  // The thumb starts just below the 19-pixel up arrow, at top 20, which is also the highest top
  // MoveThumbTo allows.
  ImgBtnTrack->setGeometry(1, 20, 20, thumbPics_[0].Height());
  // The filter gives this panel the thumb's mouse moves; presses and releases come through
  // TImgBtn's own signals.
  ImgBtnTrack->installEventFilter(this);
  connect(ImgBtnTrack, &TImgBtn::OnMouseDown, this,
          [this](TImgBtn*, int, int y) { ImgBtnTrackMouseDown(y); });
  connect(ImgBtnTrack, &TImgBtn::OnMouseUp, this,
          [this](TImgBtn*, int, int) { ImgBtnTrackMouseUp(); });
}

void TEffectPreviewPanel::resizeEvent(QResizeEvent* event) {
  TFlatPanel::resizeEvent(event);
  // P1 and P3 keep 90 pixels at the ends and P2 takes the rest. Under the 30-pixel tab bar, the
  // 22-pixel scroll bar and the sheet's window share the height.
  FlatPanel4->setGeometry(0, 0, width(), 30);
  P1->setGeometry(1, 1, 90, 28);
  P3->setGeometry(width() - 91, 1, 90, 28);
  P2->setGeometry(91, 1, width() - 182, 28);
  FlatPanel5->setGeometry(width() - 22, 30, 22, height() - 30);
  FlatPanel2->setGeometry(0, 30, width() - 22, height() - 30);
  ArrangeScrollBar();
}

void TEffectPreviewPanel::ArrangeScrollBar() {
  const int h = FlatPanel5->height();
  ImgBtnArrowUp->setGeometry(1, 0, 20, 19);
  ImgBtnArrowDown->setGeometry(1, h - 19, 20, 19);
  // The track runs between the arrows, from y 20 to 19 pixels above the bottom. The thumb is not
  // resized here, only by ImgBtnTrackResize.
  imgLine->setGeometry(1, 20, 20, std::max(1, h - 20 - 19));
}

void TEffectPreviewPanel::ImgBtnTrackResize(int Rows) {
  // The view height is taken from the owner window, not from this panel.
  const int visible = owner_->height() - 1;
  const int track = imgLine->height();
  const int h = TrackThumbHeight(Rows, visible, track);
  // Each state picture is made again from the one drawn at start-up: a thumb made from its own
  // shrunken copy would lose its ends.
  TBitmap pics[3];
  for (int s = 0; s < 3; ++s) TileTrackImage(thumbPics_[s], pics[s], h);
  ImgBtnTrack->SetPicUp(pics[1]);
  ImgBtnTrack->SetPicDown(pics[2]);
  ImgBtnTrack->SetPic(pics[0]);
  ImgBtnTrack->resize(20, h);
  // ScrollRatio is sheet pixels per thumb pixel. With content 1122, visible 599, track 500 and
  // thumb 266 it is 523 / 234, about 2.235, so the thumb at the end of its travel shows the
  // sheet's last rows. When the thumb fills the track, ScrollRatio keeps its last value.
  const int content = Rows * 139 + 10;
  if (track - h > 0) ScrollRatio = static_cast<double>(content - visible) / (track - h);
}

bool TEffectPreviewPanel::eventFilter(QObject* watched, QEvent* event) {
  // The move is forwarded and not consumed, so the button still receives it.
  if (watched == ImgBtnTrack && event->type() == QEvent::MouseMove)
    ImgBtnTrackMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().y());
  return TFlatPanel::eventFilter(watched, event);
}

void TEffectPreviewPanel::ImgBtnTrackMouseDown(int Y) {
  ThumbDragging = true;
  // Y is in the thumb's own coordinates: the offset of the grab point, kept for the whole drag.
  ThumbDragStartY = Y;
}

void TEffectPreviewPanel::ImgBtnTrackMouseMove(int Y) {
  if (!ThumbDragging) return;
  // The thumb moves with the pointer, so its new top is its current top plus how far the pointer
  // has left the grab point. Grabbed at 30 and now at 40, it goes down 10.
  MoveThumbTo(ImgBtnTrack->y() + Y - ThumbDragStartY);
}

void TEffectPreviewPanel::MoveThumbTo(int Top) {
  // Top is held between 20, just under the up arrow, and the track's end less the thumb's height.
  // The sheet's top is -(Top - 20) * ScrollRatio, rounded: with ratio 2.235 and the thumb at its
  // lowest, 254, the sheet moves up 523 pixels.
  Top = std::max(Top, 20);
  Top = std::min(Top, imgLine->y() + imgLine->height() - ImgBtnTrack->height());
  ImgBtnTrack->move(ImgBtnTrack->x(), Top);
  PanelMove->move(PanelMove->x(), static_cast<int>(std::nearbyint((20 - Top) * ScrollRatio)));
}

void TEffectPreviewPanel::wheelEvent(QWheelEvent* event) {
  // One notch of the wheel scrolls the sheet by one row of pictures; finer wheels and touch pads
  // by their share of it. The thumb moves as if dragged, so the two never disagree.
  event->accept();
  // There is no wheel scrolling during a drag, nor while the sheet fits and ScrollRatio is 0 or
  // less.
  if (ThumbDragging || ScrollRatio <= 0) return;
  // A notch is 120 units of angleDelta, so the sheet's 140 pixels become 140 / ScrollRatio thumb
  // pixels, and wheeling up (positive) moves the thumb up. With ratio 2.235, one notch down adds
  // 62.6: the thumb moves 62 and 0.6 carries to the next event.
  wheelThumbPixels_ -= event->angleDelta().y() / 120.0 * kRowPitch / ScrollRatio;
  // The cast truncates toward zero, so the remainder carried forward keeps the wheel's sign.
  const int step = static_cast<int>(wheelThumbPixels_);
  if (step == 0) return;
  wheelThumbPixels_ -= step;
  MoveThumbTo(ImgBtnTrack->y() + step);
}

void TEffectPreviewPanel::ImgBtnTrackMouseUp() {
  ThumbDragging = false;
}

void TEffectPreviewPanel::BeginFill(int Category, bool KeepPlace) {
  TGradientPanel* tabs[3] = {P1, P2, P3};
  for (int i = 0; i < 3; ++i)
    tabs[i]->SetGradientEndColor(i + 1 == Category ? kTabActive : kTabIdle);
  // One row per two entries, rounded up, plus one: colour's 10 entries give 6 rows, art's 14 give
  // 8 and deform's 8 give 5.
  EffectPanelRows = (FamilyCount(Category) + 1) / 2 + 1;
  ImgBtnTrackResize(EffectPanelRows);
  if (KeepPlace) {
    // The thumb stays, kept on the track should the window have changed height, and the sheet
    // follows it.
    MoveThumbTo(ImgBtnTrack->y());
  } else {
    // Back to the top: the thumb sits under the up arrow and the sheet at 0.
    ImgBtnTrack->move(ImgBtnTrack->x(), 20);
    PanelMove->move(PanelMove->x(), 0);
  }
}

void TEffectPreviewPanel::ShowRows(int Category) {
  const int used = FamilyCount(Category);
  for (int i = 0; i < kEntries; ++i) {
    // Frames beyond the family's count are hidden; for deform's 8 entries these are frames 8 to
    // 13.
    PL[i]->setVisible(i < used);
    Lb[i]->setVisible(i < used);
  }
}

namespace {

// Clears a flag when the fill ends, however it ends.
struct TFillScope {
  bool& flag;
  explicit TFillScope(bool& f) : flag(f) { flag = true; }
  ~TFillScope() { flag = false; }
};

}  // namespace

void TEffectPreviewPanel::FillLive(int Category) {
  Fill(Category, false);
}

void TEffectPreviewPanel::RefreshLive() {
  Fill(EffectPanelCategory, true);
}

void TEffectPreviewPanel::Fill(int Category, bool KeepPlace) {
  // A fill started while one runs, from ProcessMessages below, returns at once and records
  // nothing.
  if (filling_) return;
  // The category is recorded before the range test, so an out-of-range value is kept even though
  // nothing is drawn.
  EffectPanelCategory = Category;
  if (Category < 1 || Category > 3) return;
  TFillScope scope(filling_);
  BeginFill(Category, KeepPlace);
  const int count = FamilyCount(Category);
  const bool art = Category == 2;
  // Only art previews are cached, and only while ArtPreviewsStale is false; the other families are
  // computed on every fill.
  const bool cached = art && !ArtPreviewsStale;
  TBitmap T, Aux;
  // One entry that fails (a resource missing) leaves its picture empty; the others are still
  // made, and the first failure is reported once at the end.
  std::exception_ptr failure;
  for (int i = 0; i < count; ++i) {
    const TEffectRecord& entry = Entry(Category, i);
    Lb[i]->setText(entry.PanelCaption);
    if (cached) {
      img[i]->SetPicture(ArtPreviewBmps[i]);
    } else {
      try {
        // Each entry starts from a fresh copy of the thumbnail. Aux is scratch shared by all
        // entries, into which a preview may load a resource.
        T.Assign(ThumbSourceBmp);
        entry.PanelPreview(T, Aux);
        img[i]->SetPicture(T);
        // Art previews are kept for the next fill.
        if (art) ArtPreviewBmps[i].Assign(T);
      } catch (...) {
        if (!failure) failure = std::current_exception();
        img[i]->Clear();
        if (art) ArtPreviewBmps[i].SetSize(0, 0);
      }
    }
    // This lets the window repaint between entries. Anything that reaches Fill or ImgClick
    // meanwhile meets filling_ and is ignored.
    ProcessMessages();
  }
  // The cache is marked fresh only when every art preview was made, so one failure makes the next
  // fill try them all again.
  if (art && !failure) ArtPreviewsStale = false;
  ShowRows(Category);
  // The failure is rethrown after the rows are shown, and TFillScope clears filling_ as the
  // exception leaves.
  if (failure) std::rethrow_exception(failure);
}

void TEffectPreviewPanel::FillStock(int Category) {
  if (filling_) return;
  // The images are given the stock size before the category is checked.
  LayoutStock();
  EffectPanelCategory = Category;
  if (Category < 1 || Category > 3) return;
  TFillScope scope(filling_);
  BeginFill(Category, false);
  const int count = FamilyCount(Category);
  for (int i = 0; i < count; ++i) {
    const char* caption = Entry(Category, i).PanelCaption;
    Lb[i]->setText(caption);
    // The stock pictures only decorate the panel until a picture is open: one that is missing
    // or damaged leaves its frame blank, like the busy animation without its clip.
    try {
      TBitmap pic;
      // The file is the family's folder plus the entry's panel caption plus ".jpg", found from
      // AppFolder through FindResourceFile.
      LoadPictureFile(
          FindResourceFile(AppFolder(), std::string(kFamilies[Category].Folder) + caption + ".jpg"),
          pic);
      img[i]->SetPicture(pic);
    } catch (const std::exception&) {
      img[i]->Clear();
    }
    ProcessMessages();
  }
  ShowRows(Category);
}

void TEffectPreviewPanel::LayoutLive() {
  // Each image takes the thumbnail's size, at least 1 x 1, centred in its frame. All frames are
  // kFrame square, so PL[0] serves for every one: a 118 x 88 thumbnail sits at left 1, top 16.
  const int w = std::max(ThumbSourceBmp.Width(), 1), h = std::max(ThumbSourceBmp.Height(), 1);
  const int left = (PL[0]->width() - w) / 2, top = (PL[0]->height() - h) / 2;
  for (TPreviewImage* i : img) i->setGeometry(left, top, w, h);
}

void TEffectPreviewPanel::LayoutStock() {
  // The stock 118 x 88 in a 120-pixel frame also gives left 1, top 16.
  const int left = (PL[0]->width() - kStockW) / 2, top = (PL[0]->height() - kStockH) / 2;
  for (TPreviewImage* i : img) i->setGeometry(left, top, kStockW, kStockH);
}

void TEffectPreviewPanel::ImgClick(int Index) {
  // A click while the previews are being made would start a command in the middle of the fill.
  if (filling_ || Index < 0 || Index >= kEntries) return;
  // Rows 6 and 7 only exist in the art family.
  const int category = Index >= 10 ? 2 : EffectPanelCategory;
  // An index beyond the family's entries, which is a hidden frame, runs nothing.
  if (category < 1 || category > 3 || Index >= FamilyCount(category)) return;
  // The click runs the entry's effect through the owner.
  owner_->RunEffect(Entry(category, Index).Effect);
}
