// The graphic class the editor opens and saves ".gif" files with: loading, saving, copying,
// the first picture of an animation, drawing and starting the painter, and the unit's settings.
#include "formats/GIFImage.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "formats/GIFImagePrivate.h"
#include "platform/Threads.h"

bool PaletteDevice = false;  // our displays have true colour
bool RenderOnLoad = false;
int GIFDefaultColorReduction = 6;
int GIFDefaultReductionBits = 8;
int GIFDefaultDitherMode = 0;
int GIFDefaultCompressionMethod = 0;

using namespace GIFImagePrivate;

// ---- the graphic class ----

TGIFImage::TGIFImage()
    : ColorReduction(GIFDefaultColorReduction),
      ReductionBits(GIFDefaultReductionBits),
      DitherMode(GIFDefaultDitherMode),
      CompressionMethod(GIFDefaultCompressionMethod),
      FImages(this),
      FHeader(this) {}

TGIFImage::~TGIFImage() {
  StopPainters();
  FImages.Clear();
}

void TGIFImage::Warning(void* Sender, int Severity, const std::string& Message) {
  if (OnWarning && !FQuiet) OnWarning(Sender, Severity, Message);
}

void TGIFImage::Progress(void* Sender, TProgressStage Stage, int PercentDone, bool RedrawNow,
                         const TRect& R, const std::string& Msg) {
  if (OnProgress && !FQuiet) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

int TGIFImage::GetVersion() const {
  int version = gvUnknown;
  for (int i = 0; i < FImages.Count(); ++i) {
    version = std::max(version, FImages[i]->GetVersion());
    if (version == gv89a) break;
  }
  return version;
}

int TGIFImage::BitsPerPixel() const {
  int bits = FHeader.ColorMap().BitsPerPixel();
  for (int i = 0; i < FImages.Count(); ++i)
    bits = std::max(bits, FImages[i]->ColorMap().BitsPerPixel());
  return bits;
}

int TGIFImage::ColorResolution() const {
  int resolution = FHeader.ColorMap().BitsPerPixel() - 1;
  for (int i = 0; i < FImages.Count(); ++i)
    resolution = std::max(resolution, FImages[i]->ColorMap().BitsPerPixel() - 1);
  return resolution;
}

bool TGIFImage::ShouldDither() const {
  if (!(DrawOptions & gdDither)) return false;
  if (DrawOptions & gdAutoDither) return PaletteDevice;
  return true;
}

TColor TGIFImage::BackgroundColor() {
  return FHeader.ColorMap().Colors(FHeader.BackgroundIndex);
}

TColor TGIFImage::DrawBackground() {
  if (DrawBackgroundColor != clNone) return ColorToRGB(DrawBackgroundColor);
  if (GlobalColorMap().Count() == 0) return ColorToRGB(clWindow);
  return BackgroundColor();
}

void TGIFImage::FreeBitmap() {
  StopDraw();  // the own painter may be painting into the cached picture
  std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
  FBitmap.reset();
}

void TGIFImage::Clear() {
  StopPainters();
  FreeBitmap();
  FImages.Clear();
  FHeader.Clear();
  FHeader.Prepare();
}

void TGIFImage::FitScreenToFrames() {
  for (int i = 0; i < FImages.Count(); ++i) {
    const TGIFSubImage* f = FImages[i];
    FHeader.Width = std::max(FHeader.Width, f->Left() + f->Width());
    FHeader.Height = std::max(FHeader.Height, f->Top() + f->Height());
  }
}

void TGIFImage::ReadFile(TStream& Stream, const std::function<void()>& Blocks) {
  Progress(this, TProgressStage::psStarting, 0, false, TRect{}, sLoading);
  Clear();
  const int64_t start = Stream.Position();
  try {
    FHeader.LoadFromStream(Stream);
    Blocks();
    uint8_t trailer;
    if (ReadByte(Stream, trailer) && trailer != ';') Warning(this, GifSeverity, sBadTrailer);
  } catch (...) {
    Stream.SetPosition(start);
    FImages.Clear();
    FHeader.Clear();
    Progress(this, TProgressStage::psEnding, 0, true, TRect{}, sLoading);
    throw;
  }
  Progress(this, TProgressStage::psEnding, 100, true, TRect{}, sLoading);
}

void TGIFImage::LoadFromStream(TStream& Stream) {
  ReadFile(Stream, [&] {
    FImages.LoadFromStream(Stream, this);
    FitScreenToFrames();
    CheckPixels(FHeader.Width, FHeader.Height);
  });
}

void TGIFImage::SaveToStream(TStream& Stream) {
  Progress(this, TProgressStage::psStarting, 0, false, TRect{}, sSaving);
  try {
    FHeader.SaveToStream(Stream);
    for (int i = 0; i < FImages.Count(); ++i) {
      FImages[i]->SaveToStream(Stream);
      Progress(this, TProgressStage::psRunning, (i + 1) * 100 / FImages.Count(), false, TRect{},
               sSaving);
    }
    WriteByte(Stream, ';');
  } catch (...) {
    Progress(this, TProgressStage::psEnding, 0, false, TRect{}, sSaving);
    throw;
  }
  Progress(this, TProgressStage::psEnding, 100, false, TRect{}, sSaving);
}

int TGIFImage::Add(TGIFSubImage* Frame) {
  FreeBitmap();
  return FImages.Add(Frame);
}

int TGIFImage::AddGraphic(const TBitmap& Graphic) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  frame->Assign(Graphic);
  return Add(frame.release());
}

void TGIFImage::Assign(const TBitmap& Source) {
  Clear();
  AddGraphic(Source);
}

void TGIFImage::Assign(const TGIFImage& Source) {
  if (&Source == this) return;
  Clear();
  const TProgressEvent savedProgress = OnProgress;
  const TGIFWarning savedWarning = OnWarning;
  OnProgress = Source.OnProgress;
  OnWarning = Source.OnWarning;
  Progress(this, TProgressStage::psStarting, 0, false, TRect{}, sCopying);
  try {
    FHeader.Assign(Source.FHeader);
    DrawBackgroundColor = Source.DrawBackgroundColor;
    DrawOptions = Source.DrawOptions;
    ColorReduction = Source.ColorReduction;
    DitherMode = Source.DitherMode;
    SelectedFrame = Source.SelectedFrame;
    OnStartPaint = Source.OnStartPaint;
    OnPaint = Source.OnPaint;
    OnAfterPaint = Source.OnAfterPaint;
    OnLoop = Source.OnLoop;
    OnEndPaint = Source.OnEndPaint;
    for (int i = 0; i < Source.Count(); ++i) {
      auto frame = std::make_unique<TGIFSubImage>(this);
      frame->Assign(*Source.FImages[i]);
      FImages.Add(frame.release());
      Progress(this, TProgressStage::psRunning, (i + 1) * 100 / Source.Count(), false, TRect{},
               sCopying);
    }
    FitScreenToFrames();
  } catch (...) {
    Progress(this, TProgressStage::psEnding, 0, false, TRect{}, sCopying);
    OnProgress = savedProgress;
    OnWarning = savedWarning;
    throw;
  }
  Progress(this, TProgressStage::psEnding, 100, false, TRect{}, sCopying);
  // The source's handlers served the copy only; this image keeps its own.
  OnProgress = savedProgress;
  OnWarning = savedWarning;
}

void TGIFImage::SetWidth(int Value) {
  for (int i = 0; i < FImages.Count(); ++i)
    if (int64_t(FImages[i]->Left()) + FImages[i]->Width() > Value) Error(sWidthTooSmall);
  if (Value != FHeader.Width) {
    FHeader.Width = Value;
    FreeBitmap();
  }
}

void TGIFImage::SetHeight(int Value) {
  for (int i = 0; i < FImages.Count(); ++i)
    if (int64_t(FImages[i]->Top()) + FImages[i]->Height() > Value) Error(sHeightTooSmall);
  if (Value != FHeader.Height) {
    FHeader.Height = Value;
    FreeBitmap();
  }
}

TBitmap* TGIFImage::GetBitmap() {
  if (Empty()) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
  if (!FBitmap) {
    TGIFSubImage* f = FImages[0];
    auto bitmap = std::make_unique<TBitmap>(Width(), Height());
    if (f->Left() == 0 && f->Top() == 0 && f->Width() == Width() && f->Height() == Height())
      bitmap->Assign(f->GetBitmap());
    else
      f->Draw(bitmap->Canvas(), Rect(0, 0, Width(), Height()), false, false);
    FBitmap = std::move(bitmap);
  }
  return FBitmap.get();
}

namespace {

bool HasLooping(const TGIFSubImage& Frame) {
  const TGIFExtensionList& list = Frame.Extensions();
  for (int k = 0; k < list.Count(); ++k)
    if (dynamic_cast<const TGIFAppExtNSLoop*>(list[k])) return true;
  return false;
}

// The picture a viewer shows first, composed from the frames handed to it in file order straight
// into one bitmap of the logical screen, as the animation composes them over what lies under the
// picture (Under), where a frame disposed to the background shows what lay under it. Drawn
// opaque, the animation shows the image's background colour there instead, and fills the screen
// with it from the first frame that is not drawn straight over the picture (one disposed to the
// previous picture is, when it comes first).
class TFirstPicture {
 public:
  TFirstPicture(int Width, int Height, TColor Under, TColor Background, bool Transparent,
                bool Looping)
      : picture_(Width, Height),
        whole_(Rect(0, 0, Width, Height)),
        background_(Transparent ? Under : Background),
        transparent_(Transparent),
        looping_(Looping),
        filled_(Transparent) {
    FillBitmap(picture_, whole_, Under);
  }

  // Draws the next frame; false once the picture is complete, with this frame or before it (an
  // empty frame ends it undrawn). Followed: a frame that is not empty comes after this one.
  bool Add(TGIFSubImage& Frame, bool Followed) {
    if (Frame.Empty()) return false;
    // The previous frame leaves the screen as its disposal says before this one is drawn.
    if (pendingDisposal_ == 2) FillBitmap(picture_, pendingArea_, background_);
    int disposal = 1;
    const TGIFExtensionList& list = Frame.Extensions();
    for (int k = 0; k < list.Count(); ++k)
      if (auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(list[k]))
        disposal = gce->Disposal();
    if (!filled_ && (!first_ || disposal != 3)) {
      FillBitmap(picture_, whole_, background_);
      filled_ = true;
    }
    first_ = false;
    // A file marked as an animation is played frame by frame, a missing delay replaced by a
    // default one, so its first image is the picture; otherwise images without a delay (the
    // tiles of a high-colour picture) are shown together with the next one.
    const TGIFGraphicControlExtension* gce = Frame.GraphicControlExtension();
    const bool last = looping_ || (gce && gce->Delay() > 0);
    // A frame taken off again before the next one is drawn leaves the screen as it found it, so
    // it is not drawn at all: keeping what lay under it would take a second screen's memory.
    if (disposal == 3 && !last && Followed) {
      pendingDisposal_ = 1;
      return true;
    }
    pendingDisposal_ = disposal;
    pendingArea_ = FrameRect(Frame, whole_, picture_.Width(), picture_.Height());
    Frame.Draw(picture_.Canvas(), whole_, transparent_, false);
    return !last;
  }

  TBitmap& Picture() { return picture_; }

 private:
  TBitmap picture_;
  TRect whole_;
  TColor background_;
  bool transparent_, looping_;
  bool filled_;
  bool first_ = true;
  int pendingDisposal_ = 1;
  TRect pendingArea_{};
};

}  // namespace

void TGIFImage::AssignTo(TBitmap& dest) {
  // One frame, or a picture that isn't animated: drawn as it is.
  if (Count() < 2) {
    TGraphic::AssignTo(dest);
    return;
  }
  const TColor under = ColorToRGB(dest.Canvas().Brush.Color);
  const TColor background = DrawBackground();  // asked for always: a bad entry is warned of
  bool looping = false;
  for (int i = 0; i < Count() && !looping; ++i) looping = HasLooping(*FImages[i]);
  TFirstPicture picture(Width(), Height(), under, background, (DrawOptions & gdTransparent) != 0,
                        looping);
  for (int i = 0; i < Count(); ++i) {
    const bool followed = i + 1 < Count() && !FImages[i + 1]->Empty();
    if (!picture.Add(*FImages[i], followed)) break;
  }
  dest.Swap(picture.Picture());
}

void TGIFImage::LoadToBitmap(TStream& Stream, TBitmap& dest) {
  TBitmap picture;
  picture.Canvas().Brush = dest.Canvas().Brush;  // what lies under the picture
  ReadFile(Stream, [&] {
    // Which frames make the picture, and the screen it is composed on, follow from the blocks
    // of the whole file: they are read first without pixels or messages.
    const int64_t blocks = Stream.Position();
    const int readWidth = FHeader.Width, readHeight = FHeader.Height;
    int width = readWidth, height = readHeight, count = 0;
    bool looping = false;
    std::vector<bool> drawable;  // a frame's size, known without its pixels, says if it is empty
    {
      struct TLoud {
        bool& Quiet;
        ~TLoud() { Quiet = false; }
      } loud{FQuiet};
      FQuiet = true;
      FImages.ReadFrames(Stream, this, false, [&](std::unique_ptr<TGIFSubImage> Frame) {
        ++count;
        drawable.push_back(Frame->Width() > 0 && Frame->Height() > 0);
        width = std::max(width, Frame->Left() + Frame->Width());
        height = std::max(height, Frame->Top() + Frame->Height());
        looping = looping || HasLooping(*Frame);
        return false;
      });
    }
    CheckPixels(width, height);
    Stream.SetPosition(blocks);
    if (count < 2) {
      FImages.LoadFromStream(Stream, this);
      FitScreenToFrames();
      AssignTo(picture);
      return;
    }
    TFirstPicture first(width, height, ColorToRGB(picture.Canvas().Brush.Color), DrawBackground(),
                        (DrawOptions & gdTransparent) != 0, looping);
    bool more = true;
    size_t index = 0;  // of the frame after the one read
    FImages.ReadFrames(Stream, this, true, [&](std::unique_ptr<TGIFSubImage> Frame) {
      if (!more) return false;  // past the picture: read for its messages only
      // A frame that names no size took the screen's size as the file gives it while it was
      // read; it is drawn on the screen that every frame fits on.
      FHeader.Width = width;
      FHeader.Height = height;
      ++index;
      more = first.Add(*Frame, index < drawable.size() && drawable[index]);
      FHeader.Width = readWidth;
      FHeader.Height = readHeight;
      return more;
    });
    picture.Swap(first.Picture());
  });
  dest.Swap(picture);
  Clear();
}

void TGIFImage::Optimize(unsigned Options) {
  if (Options & 8) {
    FHeader.ColorMap().Optimize();
    for (int i = 0; i < FImages.Count(); ++i) FImages[i]->ColorMap().Optimize();
  }
}

void TGIFImage::Draw(TCanvas& ACanvas, int X, int Y) {
  Draw(ACanvas, Rect(X, Y, X + Width(), Y + Height()));
}

namespace {

// Draws Src over R: stretched, or repeated at its own size from R's top left corner.
void DrawCached(TCanvas& Canvas, const TRect& R, const TBitmap& Src, bool Tile) {
  if (!Tile) {
    StretchMasked(Canvas.Bitmap(), R, Src, nullptr);
    return;
  }
  if (Src.Empty()) return;
  for (int y = R.Top; y < R.Bottom; y += Src.Height())
    for (int x = R.Left; x < R.Right; x += Src.Width()) {
      const int w = std::min(Src.Width(), R.Right - x), h = std::min(Src.Height(), R.Bottom - y);
      Canvas.CopyRect(Rect(x, y, x + w, y + h), Src, Rect(0, 0, w, h));
    }
}

}  // namespace

void TGIFImage::Draw(TCanvas& ACanvas, const TRect& ARect) {
  if (FDrawing || Empty()) return;
  FDrawing = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FDrawing};

  if (Count() > 1 && (DrawOptions & gdAnimate)) {
    const bool direct = (DrawOptions & gdDirectDraw) != 0;
    if (FBitmap && !direct) {
      std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
      DrawCached(ACanvas, ARect, *FBitmap, (DrawOptions & gdTile) != 0);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(FPainterLock);
      if (FPainter && FPainter->Canvas() == &ACanvas && FPainter->PaintRect() == ARect) return;
    }
    StopDraw();
    TCanvas* target = &ACanvas;
    TRect targetRect = ARect;
    if (!direct) {
      std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
      FBitmap = std::make_unique<TBitmap>(Width(), Height());
      FBitmap->Canvas().CopyRect(Rect(0, 0, Width(), Height()), ACanvas.Bitmap(), ARect);
      target = &FBitmap->Canvas();
      targetRect = Rect(0, 0, Width(), Height());
    }
    if (!ARect.IsEmpty()) {
      auto* painter = new TGIFPainter(this, DrawOptions, targetRect, *target);
      {
        std::lock_guard<std::mutex> lock(FPainterLock);
        FPainters.push_back(painter);
        FPainter = painter;
      }
      if (DrawOptions & gdThreaded)
        painter->Start();
      else
        TGIFPainter::RunSynchronous(painter);
    }
    if (!direct) {
      for (;;) {
        {
          std::lock_guard<std::mutex> lock(FPainterLock);
          if (!FPainter || FPainter->FirstFramePainted()) break;
        }
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      std::lock_guard<std::recursive_mutex> guard(SynchronizeLock());
      if (FBitmap) DrawCached(ACanvas, ARect, *FBitmap, (DrawOptions & gdTile) != 0);
    }
    return;
  }
  const int index = SelectedFrame >= 0 && SelectedFrame < Count() ? SelectedFrame : 0;
  FImages[index]->Draw(ACanvas, ARect, (DrawOptions & gdTransparent) != 0,
                       (DrawOptions & gdTile) != 0);
}

// ---- registration ----

void RegisterGifFormat() {
  TPicture::RegisterFileFormat("gif", "GIF Image",
                               [] { return std::unique_ptr<TGraphic>(new TGIFImage); });
}
