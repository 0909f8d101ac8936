// The animation painter: the thread (or the caller's loop) that plays an animated image frame by
// frame, and the image's side of stopping its painters and waiting for them.
#include <algorithm>
#include <chrono>
#include <thread>

#include "formats/GIFImage.h"
#include "formats/GIFImagePrivate.h"
#include "platform/Threads.h"

using namespace GIFImagePrivate;

// ---- stopping the painters ----

bool TGIFImage::Painting() const {
  std::lock_guard<std::mutex> lock(FPainterLock);
  return !FPainters.empty();
}

void TGIFImage::StopDraw() {
  WaitForPainters(true);
}

void TGIFImage::StopPainters() {
  WaitForPainters(false);
  FreeBitmap();
}

namespace {

// The painters that this thread is running a step of (an event handler, a paint), or that run
// on this thread altogether (without a thread of their own), innermost last.
thread_local std::vector<const TGIFPainter*> tRunningSteps;

}  // namespace

void TGIFImage::WaitForPainters(bool OwnOnly) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(FPainterLock);
      std::vector<TGIFPainter*> targets;
      if (!OwnOnly)
        targets = FPainters;
      else if (FPainter)
        targets.push_back(FPainter);
      if (targets.empty()) return;
      bool waiting = false;
      for (TGIFPainter* p : targets) {
        p->SignalStop();
        // A painter whose step is running on this thread (a handler that stops or frees its
        // image) waits for this thread to return and cannot end while we wait for it: it is let
        // go, and once stopped it touches the image no more.
        if (std::find(tRunningSteps.begin(), tRunningSteps.end(), p) == tRunningSteps.end()) {
          waiting = true;
          continue;
        }
        p->FDetached = true;
        FPainters.erase(std::remove(FPainters.begin(), FPainters.end(), p), FPainters.end());
        if (FPainter == p) FPainter = nullptr;
      }
      if (!waiting) return;
    }
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// ---- animation painter ----

TGIFPainter::TGIFPainter(TGIFImage* Image, unsigned Options, const TRect& R, TCanvas& Canvas)
    : FImage(Image),
      FCanvas(&Canvas),
      FRect(R),
      FAnimationSpeed(Image->AnimationSpeed),
      FDrawOptions(Options),
      FOnStartPaint(Image->OnStartPaint),
      FOnPaint(Image->OnPaint),
      FOnAfterPaint(Image->OnAfterPaint),
      FOnLoop(Image->OnLoop),
      FOnEndPaint(Image->OnEndPaint) {
  if (Image->Count() < 2) FDrawOptions &= ~(gdThreaded | gdAnimate);
  FBackgroundColor = Image->DrawBackground();

  bool restoreBackground = (FDrawOptions & gdBackgroundBuffer) != 0;
  bool restorePrevious = false;
  for (int i = 0; i < Image->Count(); ++i) {
    const TGIFExtensionList& list = Image->Images()[i]->Extensions();
    for (int k = 0; k < list.Count(); ++k)
      if (auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(list[k])) {
        restoreBackground |= gce->Disposal() == 2;
        restorePrevious |= gce->Disposal() == 3;
      }
  }
  const int w = R.Width(), h = R.Height();
  if (w <= 0 || h <= 0) return;
  if (restoreBackground && (FDrawOptions & gdTransparent)) {
    FBackground = std::make_unique<TBitmap>(w, h);
    FillBitmap(*FBackground, Rect(0, 0, w, h), FBackgroundColor);
    FBackground->Canvas().CopyRect(Rect(0, 0, w, h), Canvas.Bitmap(), R);
  }
  if (restoreBackground || restorePrevious) {
    FBuffer = std::make_unique<TBitmap>(w, h);
    FillBitmap(*FBuffer, Rect(0, 0, w, h), FBackgroundColor);
    FBuffer->Canvas().CopyRect(Rect(0, 0, w, h), Canvas.Bitmap(), R);
    FScratch = std::make_unique<TBitmap>(w, h);
    FillBitmap(*FScratch, Rect(0, 0, w, h), FBackgroundColor);
  }
}

TGIFPainter::~TGIFPainter() = default;

void TGIFPainter::Start() {
  try {
    std::thread([this] {
      try {
        Execute();
      } catch (...) {
        // A threaded painter has no one to report to; it just ends.
      }
      Finish();
      delete this;
    }).detach();
  } catch (...) {
    // No thread to run on (the system is out of threads): the painter leaves the image's list,
    // so stopping or freeing the image doesn't wait for it for ever, and the caller reports why.
    Finish();
    delete this;
    throw;
  }
}

void TGIFPainter::RunSynchronous(TGIFPainter* Painter) {
  // The whole run is on this thread: the events its waits let run must not wait for it.
  tRunningSteps.push_back(Painter);
  try {
    Painter->Execute();
  } catch (...) {
    Painter->FException = std::current_exception();
  }
  tRunningSteps.pop_back();
  Painter->Finish();
  std::exception_ptr failure = Painter->FException;
  delete Painter;
  if (failure) std::rethrow_exception(failure);
}

void TGIFPainter::Finish() {
  if (FDetached) return;
  std::lock_guard<std::mutex> lock(FImage->FPainterLock);
  auto& list = FImage->FPainters;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (FImage->FPainter == this) FImage->FPainter = nullptr;
}

void TGIFPainter::SignalStop() {
  FTerminated.store(true);
  {
    std::lock_guard<std::mutex> lock(FStopLock);
    FStopSignalled = true;
  }
  FStopEvent.notify_all();
}

bool TGIFPainter::WaitStop(int64_t Ms) {
  std::unique_lock<std::mutex> lock(FStopLock);
  bool signalled;
  if (Ms < 0) {
    FStopEvent.wait(lock, [this] { return FStopSignalled; });
    signalled = true;
  } else {
    signalled =
        FStopEvent.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return FStopSignalled; });
  }
  FStopSignalled = false;
  return signalled;
}

void TGIFPainter::Sync(const std::function<void()>& Step) {
  // Whichever thread runs the step records it, so stopping from inside it does not wait for us.
  auto run = [this, &Step] {
    tRunningSteps.push_back(this);
    struct TPop {
      ~TPop() { tRunningSteps.pop_back(); }
    } pop;
    Step();
  };
  if (FDrawOptions & gdThreaded)
    Synchronize(run);
  else
    run();
}

void TGIFPainter::DoEvent(const TNotifyEvent& Event) {
  if (!Event || Terminated()) return;
  TGIFImage* image = FImage;
  Sync([&] { Event(image); });
}

void TGIFPainter::Execute() {
  if (Terminated()) {
    FActiveImage = -1;
    DoEvent(FOnEndPaint);
    return;
  }
  const bool threaded = (FDrawOptions & gdThreaded) != 0;
  const int count = FImage->Count();  // read while the image is surely there
  FActiveImage = 0;
  DoEvent(FOnStartPaint);
  FFirstFramePainted = false;
  int64_t loopCount = 1;
  int loopStart = 0;
  bool loopSeen = false;
  int pendingDelay = threaded ? 0 : 1;
  FOldDisposal = 1;
  uint32_t lastTime = TimeGetTime();
  int64_t lastWait = 0;

  do {
    if ((loopCount == 0 && !(FDrawOptions & gdLoopForever)) || Terminated()) break;
    FActiveImage = loopStart;
    if (FFirstFramePainted) DoEvent(FOnLoop);
    while (FDrawOptions & gdAnimate) {
      const int active = FActiveImage;
      if (active < 0 || active >= count || Terminated()) break;
      TGIFSubImage* frame = FImage->Images()[active];
      if (frame->Empty()) break;

      if (pendingDelay > 0) {
        Sync([frame] { frame->GetBitmap(); });
        int64_t wait;
        const uint32_t now = TimeGetTime();
        if (FAnimationSpeed < 1) {
          wait = threaded ? -1 : int64_t(MaxFrameDelay) * FrameDelayUnitMs;
        } else {
          // Half of the time the last frame ran over its wait is taken off this one.
          const int64_t lateness = (int64_t(uint32_t(now - lastTime)) - lastWait) / 2;
          wait = WaitTime(pendingDelay, lateness, FAnimationSpeed);
        }
        lastTime = now;
        lastWait = std::max<int64_t>(wait, 0);
        if (threaded) {
          if (wait < 0 || wait >= 1 || FAnimationSpeed == 0) {
            if (WaitStop(wait)) {
              lastTime = TimeGetTime();
              lastWait = 0;
            }
          }
        } else {
          int64_t left = std::max<int64_t>(wait, 1);
          while (left > 0 && !Terminated()) {
            const int64_t step = std::min<int64_t>(left, 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            left -= step;
            ProcessMessages();
          }
        }
        if (Terminated()) break;
      } else {
        std::this_thread::yield();
      }

      DoEvent(FOnPaint);
      if (Terminated()) break;

      FDisposal = 1;
      const TGIFExtensionList& list = frame->Extensions();
      for (int k = 0; k < list.Count(); ++k) {
        if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(list[k])) {
          if (!loopSeen) {
            loopSeen = true;
            loopCount = loop->Loops;
            if (loopCount != 0 && !(FDrawOptions & gdLoopForever)) {
              loopStart = active;
            } else {
              if (threaded) loopCount = -1;
              loopStart = active;
            }
          }
        } else if (auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(list[k])) {
          FDisposal = gce->Disposal();
        }
      }

      Sync([this] { DoPaint(); });
      FOldDisposal = FDisposal;

      pendingDelay = FrameDelay(*frame, threaded);

      DoEvent(FOnAfterPaint);
      if (FActiveImage == active) FActiveImage = active + 1;
    }
    if (loopCount > 0) --loopCount;
  } while ((FDrawOptions & gdAnimate) && (FDrawOptions & gdLoop));

  FActiveImage = -1;
  DoEvent(FOnEndPaint);
}

int TGIFPainter::FrameDelay(const TGIFSubImage& Frame, bool Threaded) {
  const TGIFGraphicControlExtension* gce = Frame.GraphicControlExtension();
  if (!gce || gce->Delay() <= 0) return DefaultFrameDelay;
  const int delay = std::max(gce->Delay(), MinFrameDelay);
  return Threaded ? delay : std::min(delay, MaxFrameDelay);
}

int64_t TGIFPainter::WaitTime(int Delay, int64_t Lateness, int Speed) {
  const int64_t wait =
      MulDiv(int64_t(Delay) * FrameDelayUnitMs - Lateness, 100, std::max(Speed, 1));
  return std::clamp<int64_t>(wait, 0, int64_t(65535) * FrameDelayUnitMs * 100);
}

void TGIFPainter::RestoreBackground(const TRect& Area) {
  if (FBackground)
    FBuffer->Canvas().CopyRect(Area, *FBackground, Area);
  else
    FillBitmap(*FBuffer, Area, FBackgroundColor);
}

namespace {

TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

TRect IntersectRect(const TRect& a, const TRect& b) {
  return Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
              std::min(a.Bottom, b.Bottom));
}

}  // namespace

void TGIFPainter::Touch(const TRect& Area) {
  FStale = UnionRect(FStale, Area);
}

void TGIFPainter::Present(const TRect& Whole) {
  // A picture built of many small frames would otherwise copy the whole buffer once per frame.
  // Drawn stretched, the target takes the whole buffer.
  if (FRect.Width() != Whole.Width() || FRect.Height() != Whole.Height()) {
    FCanvas->CopyRect(FRect, *FBuffer, Whole);
  } else {
    const TRect a = IntersectRect(FStale, Whole);
    if (!a.IsEmpty())
      FCanvas->CopyRect(
          Rect(FRect.Left + a.Left, FRect.Top + a.Top, FRect.Left + a.Right, FRect.Top + a.Bottom),
          *FBuffer, a);
  }
  FStale = TRect{};
}

void TGIFPainter::DoPaint() {
  if (Terminated()) return;
  const int active = FActiveImage;
  if (active < 0 || active >= FImage->Count()) return;
  TGIFSubImage* frame = FImage->Images()[active];
  const bool transparent = (FDrawOptions & gdTransparent) != 0;
  const bool tile = (FDrawOptions & gdTile) != 0;
  if (!FBuffer) {
    frame->Draw(*FCanvas, FRect, transparent, tile);
    FFirstFramePainted = true;
    return;
  }
  // FStale tracks where the target may differ from the buffer, in buffer coordinates.
  const TRect whole = Rect(0, 0, FBuffer->Width(), FBuffer->Height());
  const TRect area = tile ? whole : FrameRect(*frame, whole, FImage->Width(), FImage->Height());
  if ((FDrawOptions & gdBackgroundBuffer) && active == 0) {
    RestoreBackground(whole);
    Touch(whole);
  }
  switch (FDisposal) {
    case 2:
      frame->Draw(FBuffer->Canvas(), whole, transparent, tile);
      Touch(area);
      Present(whole);
      RestoreBackground(area);
      Touch(area);
      break;
    case 3:
      if (FOldDisposal == 2 || FOldDisposal == 3) {
        FScratch->Canvas().CopyRect(whole, *FBuffer, whole);
        frame->Draw(FScratch->Canvas(), whole, transparent, tile);
        FCanvas->CopyRect(FRect, *FScratch, whole);
        FStale = area;  // the target shows the frame there, the buffer what lay under it
      } else {
        frame->Draw(*FCanvas, FRect, transparent, tile);
        Touch(area);
      }
      break;
    default:
      frame->Draw(FBuffer->Canvas(), whole, transparent, tile);
      Touch(area);
      Present(whole);
      break;
  }
  FFirstFramePainted = true;
}
