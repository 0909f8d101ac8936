#include "app/tools/UnitRecoveryWand.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "app/EffectRecords.h"
#include "app/ImagePanels.h"
#include "app/OriginalPicture.h"
#include "app/PictureSize.h"
#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/tovTracker.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

TFormRecoverywand* FormRecoverywand = nullptr;

namespace {

namespace PF = UnitPhotoFunction;

// The effect buttons, in code order from 1: the effect's record with the settings this window
// uses, or an operation of the window's own for the two that have no record.
struct TWandEffect {
  const char* Caption;
  TEffect Effect;
  TEffectSettings Settings;
  void (*Own)(TBitmap&);  // set for "None" and "Blur"
};

const TWandEffect kWandEffects[TFormRecoverywand::kEffects] = {
    {"None", TEffect::Count, {}, [](TBitmap&) {}},
    {"Grayscale", TEffect::Grayscale, {.Param = 1}, nullptr},
    {"Blur", TEffect::Count, {}, [](TBitmap& b) { PF::FastBlur(b, 4); }},
    {"Duotone", TEffect::Duotone, {.Param = 0x8CE8FB, .Param2 = 50}, nullptr},
    {"Cold gradient", TEffect::ColdGradient, {}, nullptr},
    {"Ghost green", TEffect::GhostGreen, {}, nullptr},
    {"Negative", TEffect::Negative, {}, nullptr},
    {"Dream studio", TEffect::DreamStudio, {.Param = 1}, nullptr},
    {"Soft light", TEffect::SoftLight, {}, nullptr},
    {"Crystal", TEffect::Crystal, {}, nullptr},
    {"Sketch", TEffect::Sketch, {.Param = 1}, nullptr},
    {"Color pencil", TEffect::ColorPencil, {}, nullptr},
    {"Pirntmaking", TEffect::Printmaking, {.Param = 1}, nullptr},
    {"Notepaper", TEffect::NotePaper, {}, nullptr},
    {"Poster", TEffect::Poster, {}, nullptr},
    {"Emboss", TEffect::Emboss, {}, nullptr},
    {"Texture bricks", TEffect::Texture, {.Resource = "source/texture/brick c.ssl"}, nullptr},
    {"Add noise", TEffect::AddNoise, {}, nullptr},
};

constexpr int kPanelW = 493, kPanelH = 500;
constexpr int kNone = 1;  // the effect code of "None"

}  // namespace

void PaintStroke(TBitmap& Stroke, int Width, int Height, int X, int Y, int Radius) {
  Stroke.SetSize(std::max(Width, 1), std::max(Height, 1));
  if (Radius <= 0) return;
  // A white disc with a one-pixel black rim: the rim lies on the black field, so the white part
  // is the disc one pixel in from the square.
  TCanvas& canvas = Stroke.Canvas();
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  const int64_t d = 2 * int64_t(Radius) - 2;
  if (d > 0) {
    const TRect disc = Rect(X - Radius + 1, Y - Radius + 1, X + Radius - 1, Y + Radius - 1);
    canvas.FillRoundRect(disc, static_cast<int>(d), static_cast<int>(d));
  }
  SoftenStroke(Stroke);
}

void SoftenStroke(TBitmap& Stroke) {
  const int W = Stroke.Width(), H = Stroke.Height();
  if (W <= 0 || H <= 0) return;
  constexpr int kReach = 3, kPasses = 11;
  std::vector<int> left(static_cast<size_t>(W)), right(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    left[x] = 3 * std::max(x - kReach, 0);
    right[x] = 3 * std::min(x + kReach, W - 1);
  }
  for (int pass = 0; pass < kPasses; ++pass)
    for (int y = 0; y < H; ++y) {
      // In place, as the engine's split blur: the rows above and the pixels to the left are read
      // as already rewritten in this pass.
      const uint8_t* u = Stroke.ScanLine(std::max(y - kReach, 0));
      const uint8_t* l = Stroke.ScanLine(std::min(y + kReach, H - 1));
      uint8_t* d = Stroke.ScanLine(y);
      for (int x = 0; x < W; ++x)
        for (int k = 0; k < 3; ++k)
          d[3 * x + k] = static_cast<uint8_t>(
              (u[left[x] + k] + l[left[x] + k] + u[right[x] + k] + l[right[x] + k]) >> 2);
    }
}

void AccumulateStroke(TBitmap& Mask, const TBitmap& Stroke) {
  const int w = std::min(Mask.Width(), Stroke.Width());
  const int h = std::min(Mask.Height(), Stroke.Height());
  for (int y = 0; y < h; ++y) {
    uint8_t* m = Mask.ScanLine(y);
    const uint8_t* s = Stroke.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) {
      const int product = (255 - s[i]) * (255 - m[i]);
      m[i] = static_cast<uint8_t>(255 - product / 255);
    }
  }
}

namespace {

// One line of the stretched mask on one axis: the two source lines it lies between, their
// weights, and the span the weights add up to (its band's destination length less one, or 1).
struct TMaskTap {
  int near, far;
  int32_t rest, frac;
  int64_t span;
};

// Destination lines d0 to d1 stretched from source lines s0 to s1, the ends landing exactly on
// the ends; a single destination line takes the first source line.
void StretchBand(std::vector<TMaskTap>& taps, int64_t d0, int64_t d1, int64_t s0, int64_t s1) {
  const int64_t n = d1 - d0, m = s1 - s0, span = n > 1 ? n - 1 : 1;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t t = i * (m - 1), s = t / span, f = t % span;
    taps[static_cast<size_t>(d0 + i)] = {
        static_cast<int>(s0 + s), static_cast<int>(s0 + s + (f > 0)),
        static_cast<int32_t>(span - f), static_cast<int32_t>(f), span};
  }
}

// v[i] := (top[i] wy + bot[i] fy + den div 2) div den, for den below 2^29, in double precision:
// each sum (below 256 den) is exact, its product with 1 / den is off by less than 2^-44, and a
// quotient that is not whole lies at least 1 / den > 2^-29 from the integers around it; lifted
// by 2^-30, the truncation is the integer quotient.
__attribute__((target_clones("avx2", "default"))) void StretchDownRow(
    const int32_t* __restrict top, const int32_t* __restrict bot, int64_t wy, int64_t fy,
    int64_t den, uint8_t* __restrict v, int n) {
  const double w = static_cast<double>(wy), f = static_cast<double>(fy);
  const double half = static_cast<double>(den >> 1), inv = 1.0 / static_cast<double>(den);
  for (int i = 0; i < n; ++i)
    v[i] = static_cast<uint8_t>(static_cast<int32_t>(
        (static_cast<double>(top[i]) * w + static_cast<double>(bot[i]) * f + half) * inv +
        0x1p-30));
}

// Each of w values over the three bytes of a pixel.
__attribute__((target_clones("avx2", "default"))) void SpreadRow(const uint8_t* __restrict v,
                                                                 uint8_t* __restrict out, int w) {
  for (int x = 0; x < w; ++x) {
    out[3 * x] = v[x];
    out[3 * x + 1] = v[x];
    out[3 * x + 2] = v[x];
  }
}

// The mask stretched as the engine's ResizeBitmap stretches it, one row at a time. A large
// picture is resized in bands across the source's longer side, each stretched from its own strip
// of the source, so the taps are cut into the same bands. The equality with ResizeBitmap is
// tested over sizes that take each way through it.
class TMaskStretch {
 public:
  // What one thread works with: two source rows stretched across, kept so that the destination
  // rows between the same two source rows take them once, and the values of one row.
  struct TRowWork {
    explicit TRowWork(int Width)
        : across{std::vector<int32_t>(size_t(Width)), std::vector<int32_t>(size_t(Width))},
          value(size_t(Width)) {}
    std::vector<int32_t> across[2];
    int held[2] = {-1, -1};
    std::vector<uint8_t> value;
  };

  TMaskStretch(const TBitmap& Mask, int Width, int Height) : mask_(Mask) {
    const int64_t DW = Width, DH = Height, SW = Mask.Width(), SH = Mask.Height();
    cols_.resize(static_cast<size_t>(DW));
    rows_.resize(static_cast<size_t>(DH));
    StretchBand(cols_, 0, DW, 0, SW);
    StretchBand(rows_, 0, DH, 0, SH);
    const int64_t area = DW * DH;
    if (area > kBandArea) {
      const bool acrossRows = SW < SH;
      std::vector<TMaskTap>& taps = acrossRows ? rows_ : cols_;
      const int64_t srcLen = acrossRows ? SH : SW, dstLen = acrossRows ? DH : DW;
      const int64_t n = std::max<int64_t>(1, std::min(area / kBandArea, srcLen / 2));
      const int64_t strip = srcLen / n, rest = srcLen - n * strip;
      const int64_t band = strip * dstLen / srcLen;
      // Bands of fewer than 2 lines: the whole picture in one piece. A remainder of source
      // lines gets a band of its own when that has 2 lines at least; otherwise the last whole
      // band reaches to the edge.
      if (band >= 2) {
        const bool ownRest = rest > 0 && dstLen - n * band >= 2;
        for (int64_t k = 0; k < n; ++k) {
          const bool last = k == n - 1 && !ownRest;
          StretchBand(taps, k * band, last ? dstLen : k * band + band, k * strip,
                      last ? srcLen : k * strip + strip);
        }
        if (ownRest) StretchBand(taps, n * band, dstLen, n * strip, srcLen);
      }
    }
    // Runs of columns in one band share the divisor of a row.
    for (int x = 0; x < Width; ++x)
      if (x == 0 || cols_[x].span != cols_[x - 1].span) runs_.push_back(x);
    runs_.push_back(Width);
  }

  // Row y, its value spread over the three bytes of each pixel of Out: the four samples summed
  // by weight, with half the weights' total added, divided by that total and truncated.
  void Row(int y, TRowWork& Work, uint8_t* Out) const {
    const TMaskTap& ry = rows_[static_cast<size_t>(y)];
    const int32_t* top = Across(ry.near, ry.far, Work);
    const int32_t* bot = Across(ry.far, ry.near, Work);
    uint8_t* v = Work.value.data();
    for (size_t r = 0; r + 1 < runs_.size(); ++r) {
      const int x0 = runs_[r], x1 = runs_[r + 1];
      const int64_t den = cols_[static_cast<size_t>(x0)].span * ry.span;
      if (den < (int64_t(1) << 29)) {
        StretchDownRow(top + x0, bot + x0, ry.rest, ry.frac, den, v + x0, x1 - x0);
      } else {
        for (int x = x0; x < x1; ++x)
          v[x] = static_cast<uint8_t>(
              (int64_t(top[x]) * ry.rest + int64_t(bot[x]) * ry.frac + (den >> 1)) / den);
      }
    }
    SpreadRow(v, Out, static_cast<int>(Work.value.size()));
  }

 private:
  static constexpr int64_t kBandArea = 8000000;

  // Source row r stretched across (the first channel: the mask is grey), in the slot that does
  // not hold row Keep.
  const int32_t* Across(int r, int Keep, TRowWork& Work) const {
    for (int k = 0; k < 2; ++k)
      if (Work.held[k] == r) return Work.across[k].data();
    const int k = Work.held[0] == Keep ? 1 : 0;
    const uint8_t* src = mask_.ScanLine(r);
    int32_t* h = Work.across[k].data();
    for (size_t x = 0; x < cols_.size(); ++x) {
      const TMaskTap& c = cols_[x];
      h[x] = src[3 * c.near] * c.rest + src[3 * c.far] * c.frac;
    }
    Work.held[k] = r;
    return h;
  }

  const TBitmap& mask_;
  std::vector<TMaskTap> cols_, rows_;
  std::vector<int> runs_;
};

// Rows per strip: the three strips of a 6000-pixel row stay in the processor's second-level
// cache while they are blended.
constexpr int kStripRows = 8;
// The blend waits on memory: more threads would only wait too.
constexpr int kMostThreads = 8;

}  // namespace

void PaintBack(TBitmap& Original, const TBitmap& Current, const TBitmap& Mask) {
  const int W = std::min(Original.Width(), Current.Width());
  const int H = std::min(Original.Height(), Current.Height());
  if (W <= 0 || H <= 0) return;
  const size_t rowBytes = 3 * static_cast<size_t>(W);
  if (Mask.Empty()) {
    // Nothing to stretch: a black mask, the current picture everywhere.
    for (int y = 0; y < H; ++y) std::memcpy(Original.ScanLine(y), Current.ScanLine(y), rowBytes);
    return;
  }
  const TMaskStretch stretch(Mask, Current.Width(), Current.Height());
  const int strips = (H + kStripRows - 1) / kStripRows;
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                 std::min(kMostThreads, strips));
  std::atomic<int> next{0};
  std::vector<std::exception_ptr> failed(static_cast<size_t>(threads));
  // Each thread takes the next strip: the rows of both pictures and of the stretched mask into
  // strips of its own, the engine's blend over them, the result back into Original's rows. The
  // threads write disjoint rows, and each row comes out as it would alone.
  const auto work = [&](int t) {
    try {
      const int stripRows = std::min(kStripRows, H);
      TBitmap base(W, stripRows), over(W, stripRows), weights(Current.Width(), stripRows);
      TMaskStretch::TRowWork row(Current.Width());
      for (int s = next++; s < strips; s = next++) {
        const int y0 = s * kStripRows, n = std::min(kStripRows, H - y0);
        for (int i = 0; i < n; ++i) {
          std::memcpy(base.ScanLine(i), Current.ScanLine(y0 + i), rowBytes);
          std::memcpy(over.ScanLine(i), Original.ScanLine(y0 + i), rowBytes);
          stretch.Row(y0 + i, row, weights.ScanLine(i));
        }
        PF::MaskBlend(base, over, weights);
        for (int i = 0; i < n; ++i)
          std::memcpy(Original.ScanLine(y0 + i), base.ScanLine(i), rowBytes);
      }
    } catch (...) {
      failed[static_cast<size_t>(t)] = std::current_exception();
      next = strips;
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (int t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work, t);
      } catch (const std::system_error&) {
        break;  // fewer threads take the strips between them
      }
    }
    work(0);
  }
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

// ---- The overlay ----

TWandOverlay::TWandOverlay(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
}

void TWandOverlay::ShowOutline(QPoint Centre, int Radius) {
  centre_ = Centre;
  radius_ = Radius;
  shown_ = true;
  update();
}

void TWandOverlay::HideOutline() {
  shown_ = false;
  update();
}

void TWandOverlay::paintEvent(QPaintEvent*) {
  if (!shown_ || radius_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x00, 0xFF, 0x00), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRect(centre_.x() - radius_, centre_.y() - radius_, 2 * radius_, 2 * radius_));
}

void TWandOverlay::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseMoved(at.x(), at.y());
}

void TWandOverlay::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit MouseDown(at.x(), at.y());
}

// ---- The window ----

TFormRecoverywand::TFormRecoverywand() {
  setObjectName("FormRecoverywand");
  setWindowTitle("Recovery wand");
  setFixedSize(721, 508);
  PreviewsOnOpening = false;  // ViewBmp becomes the preview in its own panel

  PanelBig = new TImagePanel(this);
  PanelBig->setObjectName("PanelBig");
  PanelBig->setGeometry(0, 0, kPanelW, kPanelH);
  panelMain = new QWidget(PanelBig);
  panelMain->setObjectName("panelMain");
  panelMain->setGeometry(0, 0, 1, 1);
  ImgMain = new TImageView(panelMain);
  ImgMain->setObjectName("ImgMain");
  ImgTouming = new TWandOverlay(panelMain);
  ImgTouming->setObjectName("ImgTouming");
  connect(ImgTouming, &TWandOverlay::MouseMoved, this, &TFormRecoverywand::ImgToumingMouseMove);
  connect(ImgTouming, &TWandOverlay::MouseDown, this, &TFormRecoverywand::ImgToumingMouseDown);

  RadioGroup1 = new QGroupBox("Effects", this);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->setGeometry(504, 8, 209, 313);
  static constexpr void (TFormRecoverywand::*clicks[])() = {
      &TFormRecoverywand::RRdbtn1Click,  &TFormRecoverywand::RRdbtn2Click,
      &TFormRecoverywand::RRdbtn3Click,  &TFormRecoverywand::RRdbtn4Click,
      &TFormRecoverywand::RRdbtn5Click,  &TFormRecoverywand::RRdbtn6Click,
      &TFormRecoverywand::RRdbtn7Click,  &TFormRecoverywand::RRdbtn8Click,
      &TFormRecoverywand::RRdbtn9Click,  &TFormRecoverywand::RRdbtn10Click,
      &TFormRecoverywand::RRdbtn11Click, &TFormRecoverywand::RRdbtn12Click,
      &TFormRecoverywand::RRdbtn13Click, &TFormRecoverywand::RRdbtn14Click,
      &TFormRecoverywand::RRdbtn15Click, &TFormRecoverywand::RRdbtn16Click,
      &TFormRecoverywand::RRdbtn17Click, &TFormRecoverywand::RRdbtn18Click};
  static_assert(std::size(clicks) == kEffects);
  for (int i = 0; i < kEffects; ++i) {
    auto* b = new TFlatRadioButton(this);
    b->setObjectName(QString("RRdbtn%1").arg(i + 1));
    b->SetCaption(QString::fromUtf8(kWandEffects[i].Caption));
    b->setGeometry(i < 9 ? 520 : 620, 30 + 30 * (i % 9), 92, 17);
    connect(b, &TFlatCheckControl::onClick, this, clicks[i]);
    RRdbtn[i] = b;
  }
  RRdbtn[0]->SetChecked(true);

  Label1 = new QLabel("Wand size %", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(504, 343, 200, 16);
  TrackBar1 = MakeToolSlider(this, "TrackBar1", 502, 363, 20, 200, 0, 100, 100);
  connect(TrackBar1, &TtovTracker::onChangedValue, this, &TFormRecoverywand::TrackBar1ChangedValue);

  QorvShadowButton2 = MakeFaceButton(this, "QorvShadowButton2", "OK", 540, 400);
  QorvShadowButton3 = MakeFaceButton(this, "QorvShadowButton3", "Cancel", 628, 400);
  QorvShadowButton1 = MakeFaceButton(this, "QorvShadowButton1", "Reset", 628, 432);
  connect(QorvShadowButton1, &TQorvShadowButton::onClick, this,
          &TFormRecoverywand::QorvShadowButton1Click);
  connect(QorvShadowButton2, &TQorvShadowButton::onClick, this,
          &TFormRecoverywand::QorvShadowButton2Click);
  connect(QorvShadowButton3, &TQorvShadowButton::onClick, this,
          &TFormRecoverywand::QorvShadowButton3Click);
}

const char* TFormRecoverywand::EffectCaption(int Code) {
  return Code >= 1 && Code <= kEffects ? kWandEffects[Code - 1].Caption : "";
}

bool TFormRecoverywand::ApplyEffect(TBitmap& Bmp, int Code) {
  if (Code < 1 || Code > kEffects) return true;
  const TWandEffect& e = kWandEffects[Code - 1];
  if (e.Own) {
    e.Own(Bmp);
    return true;
  }
  return EffectRecord(e.Effect).Operation(Bmp, e.Settings);
}

void TFormRecoverywand::ImgMainResize(const TBitmap& Bmp) {
  const int pw = PanelBig->width(), ph = PanelBig->height();
  const TSize fit = FitSize(Bmp.Width(), Bmp.Height(), pw, ph);
  if (fit.cx <= 0 || fit.cy <= 0) throw Exception("There is no picture to show.");
  const TSize size = CheckedPictureSize(fit.cx, fit.cy);
  MakeDisplayCopy(Bmp, size, ViewBmp);
  panelMain->setGeometry((pw - size.cx) / 2, (ph - size.cy) / 2, size.cx, size.cy);
  ImgMain->setGeometry(0, 0, size.cx, size.cy);
  ImgTouming->setGeometry(0, 0, size.cx, size.cy);
  ImgTouming->raise();
  ImgMain->SetPicture(ViewBmp);
  ProcessMessages();
}

bool TFormRecoverywand::LoadOriginal(TBitmap& Bmp) {
  return ::LoadOriginal(Bmp);
}

bool TFormRecoverywand::Prepare() {
  TBitmap original;
  if (!LoadOriginal(original)) {
    ShowError(
        "The picture as it was opened is not available, so there is nothing to paint back. Open "
        "the file again to use the recovery wand.");
    return false;
  }
  {
    // Choosing "None" here is not a click: there is no preview to recompute yet.
    const QSignalBlocker block(RRdbtn[0]);
    RRdbtn[0]->SetChecked(true);
  }
  code_ = 1;
  // A failure from here on leaves the opening's failure path to rebuild the main window's display
  // and give the work copies back.
  ImgMainResize(FullBmp);
  shorterSide_ = std::min(ViewBmp.Width(), ViewBmp.Height());
  TrackBar1->SetValue(50);
  diameter_ = TrackBar1->Value() * shorterSide_ / 100;
  radius_ = diameter_ / 2;
  EffectBmp.SetSize(ViewBmp.Width(), ViewBmp.Height());  // black: nothing painted
  AltBackupBmp.Assign(ViewBmp);
  // The unedited picture at the preview's size, by the same stretch as the preview itself; the
  // full-size copy is read again at OK, so its memory goes back now.
  MakeDisplayCopy(original, TSize{ViewBmp.Width(), ViewBmp.Height()}, BackupBmp);
  original = TBitmap();
  // Taken last and whole, so a failed opening leaves none.
  TBitmap preview(AltBackupBmp);
  effectPreview_.Swap(preview);
  ImgTouming->HideOutline();
  return true;
}

void TFormRecoverywand::Open() {
  if (!ImageLoaded) return;
  if (!FormRecoverywand) FormRecoverywand = new TFormRecoverywand();
  TFormRecoverywand* f = FormRecoverywand;
  f->Opening([f] { return f->Prepare(); });
}

void TFormRecoverywand::FormShow() {
  TToolForm::FormShow();
  DialogFlag = true;
  TrackBar1->resize(200, 20);
}

void TFormRecoverywand::FormClose() {
  TToolForm::FormClose();
  ImgTouming->HideOutline();
  ImgMain->Clear();
  effectPreview_ = TBitmap();
}

void TFormRecoverywand::ImgToumingMouseMove(int X, int Y) {
  QPoint at(X, Y);
  // The first move after opening only sets the outline's place, off the preview.
  if (DialogFlag) {
    DialogFlag = false;
    at = QPoint(4000, 4000);
  }
  lastCentre_ = at;
  ImgTouming->ShowOutline(at, radius_);
}

void TFormRecoverywand::TrackBar1ChangedValue(TtovTracker* Sender, int Value) {
  (void)Sender;
  diameter_ = Value * shorterSide_ / 100;
  radius_ = diameter_ / 2;
  if (ImgTouming->OutlineShown()) ImgTouming->ShowOutline(lastCentre_, radius_);
}

void TFormRecoverywand::ImgToumingMouseDown(int X, int Y) {
  Guarded([&] {
    // The preview's size is the mask's: the main window may have refitted ViewBmp meanwhile.
    const int w = EffectBmp.Width(), h = EffectBmp.Height();
    if (w != effectPreview_.Width() || h != effectPreview_.Height() || w != BackupBmp.Width() ||
        h != BackupBmp.Height())
      return;
    TBitmap stroke;
    PaintStroke(stroke, w, h, X, Y, radius_);
    AccumulateStroke(EffectBmp, stroke);
    ViewBmp.Assign(effectPreview_);
    PF::MaskBlend(ViewBmp, BackupBmp, EffectBmp);
    ImgMain->SetPicture(ViewBmp);
  });
}

void TFormRecoverywand::RRdbtn1Click() {
  RadioBtnClick(1);
}
void TFormRecoverywand::RRdbtn2Click() {
  RadioBtnClick(2);
}
void TFormRecoverywand::RRdbtn3Click() {
  RadioBtnClick(3);
}
void TFormRecoverywand::RRdbtn4Click() {
  RadioBtnClick(4);
}
void TFormRecoverywand::RRdbtn5Click() {
  RadioBtnClick(5);
}
void TFormRecoverywand::RRdbtn6Click() {
  RadioBtnClick(6);
}
void TFormRecoverywand::RRdbtn7Click() {
  RadioBtnClick(7);
}
void TFormRecoverywand::RRdbtn8Click() {
  RadioBtnClick(8);
}
void TFormRecoverywand::RRdbtn9Click() {
  RadioBtnClick(9);
}
void TFormRecoverywand::RRdbtn10Click() {
  RadioBtnClick(10);
}
void TFormRecoverywand::RRdbtn11Click() {
  RadioBtnClick(11);
}
void TFormRecoverywand::RRdbtn12Click() {
  RadioBtnClick(12);
}
void TFormRecoverywand::RRdbtn13Click() {
  RadioBtnClick(13);
}
void TFormRecoverywand::RRdbtn14Click() {
  RadioBtnClick(14);
}
void TFormRecoverywand::RRdbtn15Click() {
  RadioBtnClick(15);
}
void TFormRecoverywand::RRdbtn16Click() {
  RadioBtnClick(16);
}
void TFormRecoverywand::RRdbtn17Click() {
  RadioBtnClick(17);
}
void TFormRecoverywand::RRdbtn18Click() {
  RadioBtnClick(18);
}

void TFormRecoverywand::RadioBtnClick(int Code) {
  if (!isVisible()) return;
  Guarded([&] {
    FormMain->BusyOn();
    TBitmap preview(AltBackupBmp);
    bool made = false;
    try {
      made = ApplyEffect(preview, Code);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      // A picture the effect needs is missing or damaged: told, and the strokes stay.
      ShowError(e.what());
    }
    if (!made) {
      const QSignalBlocker block(RRdbtn[code_ - 1]);
      RRdbtn[code_ - 1]->SetChecked(true);
      FormMain->BusyOff();
      return;
    }
    code_ = Code;
    effectPreview_.Swap(preview);
    ViewBmp.Assign(effectPreview_);
    ImgMain->SetPicture(ViewBmp);
    // A new effect starts with no strokes.
    EffectBmp.SetSize(0, 0);
    EffectBmp.SetSize(effectPreview_.Width(), effectPreview_.Height());
    FormMain->BusyOff();
  });
}

void TFormRecoverywand::QorvShadowButton1Click() {
  Guarded([&] {
    // The effect is as it was: only the strokes go.
    EffectBmp.SetSize(0, 0);
    EffectBmp.SetSize(effectPreview_.Width(), effectPreview_.Height());
    ViewBmp.Assign(effectPreview_);
    ImgMain->SetPicture(ViewBmp);
  });
}

void TFormRecoverywand::QorvShadowButton2Click() {
  const int code = code_;
  ApplyToFullBmp([&] {
    // Everything on copies: FullBmp changes only when the blend is done. The result takes the
    // place of the unedited copy, so no other full-size picture is made for it.
    const TSize size = CheckedPictureSize(FullBmp.Width(), FullBmp.Height());
    // "None" leaves the picture as it is: it is read where it lies.
    TBitmap effect;
    if (code != kNone) {
      effect.Assign(FullBmp);
      if (!ApplyEffect(effect, code))
        throw Exception(std::string("\"") + EffectCaption(code) +
                        "\" could not be applied; the picture was not changed.");
    }
    const TBitmap& current = code != kNone ? effect : FullBmp;
    TBitmap original;
    if (!LoadOriginal(original))
      throw Exception("The picture as it was opened is no longer available; nothing was changed.");
    // The replayed log gives the original the working picture's size; a change of shape that
    // the log does not hold would leave them apart, and then the original is scaled to fit.
    if (original.Width() != size.cx || original.Height() != size.cy) {
      TBitmap scaled(size.cx, size.cy);
      PF::ResizeBitmap(scaled, original);
      original.Swap(scaled);
    }
    PaintBack(original, current, EffectBmp);
    FullBmp.Swap(original);
  });
}

void TFormRecoverywand::QorvShadowButton3Click() {
  Close();
}
