// GIF files: the object model (header, colour tables, frames, extensions), reading and writing,
// rendering frames, the graphic class the editor opens and saves ".gif" files with, and the
// animation painter that plays animated images.
//
// Colour tables are plain arrays padded to 256 entries, so a pixel index can never read past
// one; frames render into 24-bit bitmaps and byte-per-pixel transparency masks.
//
// The unit's code: GIFDecoder.cpp holds the object model read from and written to streams
// (colour tables, header, extensions, frames), GIFImage.cpp the graphic class, GIFPainter.cpp
// the animation painter, its threads and the image's stopping of them.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formats/GIFColorReduction.h"
#include "formats/GIFLZWEncoder.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"

class TGIFImage;
class TGIFSubImage;
class TGIFExtension;
class TGIFGraphicControlExtension;
class TGIFPainter;

// Registers the class for "gif" with the picture system (safe to call more than once).
void RegisterGifFormat();

enum TGIFVersion : int { gvUnknown = 0, gv87a = 1, gv89a = 2 };

// Warnings: sender, severity (GifSeverity for every warning of the unit), message.
constexpr int GifSeverity = 1;
using TGIFWarning = std::function<void(void* Sender, int Severity, const std::string& Message)>;

enum class TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(void* Sender, TProgressStage Stage, int PercentDone,
                                          bool RedrawNow, const TRect& R, const std::string& Msg)>;
using TNotifyEvent = std::function<void(void* Sender)>;

// Largest screen or frame accepted, in pixels; larger ones are refused before any allocation.
constexpr int64_t kGifMaxPixels = int64_t(1) << 28;

// DrawFlags.
enum TGIFDrawOption : unsigned {
  gdThreaded = 0x0001,
  gdTransparent = 0x0002,
  gdAnimate = 0x0004,
  gdLoop = 0x0008,
  gdLoopForever = 0x0010,
  gdCheckCanvas = 0x0020,
  gdDirectDraw = 0x0040,
  gdBackgroundBuffer = 0x0080,
  gdTile = 0x0100,
  gdDither = 0x0200,
  gdAutoDither = 0x0400,
};
constexpr unsigned GIFDefaultDrawOptions = 0x068F;

// Frame timing: delays are in hundredths of a second.
constexpr int FrameDelayUnitMs = 10;
constexpr int DefaultFrameDelay = 10;
constexpr int MinFrameDelay = 3;
constexpr int MaxFrameDelay = 1000;

// Unit-level settings.
extern bool PaletteDevice;
extern bool RenderOnLoad;
extern int GIFDefaultColorReduction;
extern int GIFDefaultReductionBits;
extern int GIFDefaultDitherMode;
extern int GIFDefaultCompressionMethod;

// ---- items and lists ----

class TGIFItem {
 public:
  explicit TGIFItem(TGIFImage* Image) : FImage(Image) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  virtual int GetVersion() const { return gv87a; }
  virtual void Warning(int Severity, const std::string& Message);
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  void SaveToFile(const std::string& FileName);
  void LoadFromFile(const std::string& FileName);

  TGIFImage* Image() const { return FImage; }

 protected:
  TGIFImage* FImage;
};

// An owned list of items.
template <class T>
class TGIFList {
 public:
  explicit TGIFList(TGIFImage* Image) : FImage(Image) {}
  virtual ~TGIFList() { Clear(); }
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  T* GetItem(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  T* operator[](int Index) const { return GetItem(Index); }
  int GetCount() const { return static_cast<int>(FItems.size()); }
  int Count() const { return GetCount(); }
  // Takes ownership; returns the index.
  int Add(T* Item) {
    FItems.emplace_back(Item);
    return GetCount() - 1;
  }
  // Frees every item, from the front.
  void Clear() {
    std::vector<std::unique_ptr<T>> items = std::move(FItems);
    FItems.clear();
    for (auto& item : items) item.reset();
  }
  void Delete(int Index) {
    std::unique_ptr<T> item = std::move(FItems.at(static_cast<size_t>(Index)));
    FItems.erase(FItems.begin() + Index);
  }
  // Removes without freeing; the caller owns the item afterwards.
  void Remove(T* Item) {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == Item) {
        FItems[i].release();
        FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
        return;
      }
  }
  int IndexOf(const T* Item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == Item) return static_cast<int>(i);
    return -1;
  }
  virtual void SaveToStream(TStream& Stream) {
    for (auto& item : FItems) item->SaveToStream(Stream);
  }
  TGIFImage* Image() const { return FImage; }

 protected:
  std::vector<std::unique_ptr<T>> FItems;
  TGIFImage* FImage;
};

class TGIFImageList : public TGIFList<TGIFSubImage> {
 public:
  using TGIFList::TGIFList;
  // The block loop: frames until the trailer, the end of the stream or an unknown block.
  void LoadFromStream(TStream& Stream, TGIFImage* Parent);
  // The same loop, handing each frame to Take instead of keeping it. Frames are read with their
  // pixels while Pixels is true; Take returns whether the frames after it need theirs.
  void ReadFrames(TStream& Stream, TGIFImage* Parent, bool Pixels,
                  const std::function<bool(std::unique_ptr<TGIFSubImage>)>& Take);
};

class TGIFExtensionList : public TGIFList<TGIFExtension> {
 public:
  TGIFExtensionList(TGIFImage* Image, TGIFSubImage* Frame) : TGIFList(Image), FFrame(Frame) {}
  ~TGIFExtensionList() override { Clear(); }
  // Reads the extensions in front of an image descriptor.
  void LoadFromStream(TStream& Stream, TGIFSubImage* Parent);
  TGIFSubImage* Frame() const { return FFrame; }

 private:
  TGIFSubImage* FFrame;
};

// ---- colour tables ----

// Entries of red, green, blue as in the file; entries past Count are black, so every index of a
// byte reads a defined colour.
class TGIFColorMap {
 public:
  TGIFColorMap() = default;
  virtual ~TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  bool Optimized() const { return FOptimized; }
  // 256 x 3 bytes, red, green, blue.
  const uint8_t* Data() const { return FColors.data(); }

  // The colour at Index (red in the low byte). An index outside the table warns "Invalid color
  // index" and takes entry 0; an empty table throws "Color table is empty".
  TColor Colors(int Index);
  void SetColors(int Index, TColor Color);
  int Add(TColor Color);
  int AddUnique(TColor Color);
  int IndexOf(TColor Color) const;
  void Delete(int Index);
  void Clear();
  int BitsPerPixel() const;
  // Sorts the entries by use, most used first (see TGIFImage::Optimize); true when the order
  // changed.
  virtual bool Optimize() { return false; }
  virtual void Changed() {}
  virtual void Warning(int Severity, const std::string& Message) {}

  void Assign(const TGIFColorMap& Source);
  // Imports up to 256 colours of a palette.
  void ImportPalette(const TGIFPalette& Palette);
  // Imports RGBQUAD records (blue, green, red, reserved).
  void ImportRGB(const uint8_t* Quads, int Count);
  TGIFPalette ExportPalette() const;

  // Reads Count entries; writes the entries and zero entries up to 2^BitsPerPixel.
  void LoadFromStream(TStream& Stream, int Count);
  void SaveToStream(TStream& Stream) const;

 protected:
  void SetCapacity(int Size);
  // Sorts by the use counts; remaps through Remap. Shared by the two kinds of table.
  bool OptimizeBy(std::vector<int64_t>& Histogram,
                  const std::function<void(const uint8_t* Map)>& Remap);

  std::array<uint8_t, 256 * 3> FColors{};
  int FCount = 0;
  int FCapacity = 0;
  bool FOptimized = false;
};

class TGIFHeader;

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* Header) : FHeader(Header) {}
  bool Optimize() override;
  void Changed() override;
  void Warning(int Severity, const std::string& Message) override;

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* Frame) : FFrame(Frame) {}
  bool Optimize() override;
  void Changed() override;
  void Warning(int Severity, const std::string& Message) override;

 private:
  TGIFSubImage* FFrame;
};

// ---- header ----

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* Image);

  void Clear();
  void Assign(const TGIFHeader& Source);
  void Assign(const TGIFColorMap& Source);
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  // Packed rebuilt from the tables of the image (colour resolution and table size).
  void Prepare();

  TGIFGlobalColorMap& ColorMap() { return FColorMap; }
  const TGIFGlobalColorMap& ColorMap() const { return FColorMap; }

  int Width = 0;
  int Height = 0;
  uint8_t Packed = 0;
  uint8_t BackgroundIndex = 0;
  uint8_t AspectRatio = 0;
  std::string Version;  // the three version characters as read

 private:
  TGIFGlobalColorMap FColorMap;
};

// ---- frames ----

class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* Image);
  ~TGIFSubImage() override;

  int GetVersion() const override;
  void LoadFromStream(TStream& Stream) override { LoadFromStream(Stream, true); }
  // With Pixels false the image data is stepped over instead of decoded: the frame gets its
  // descriptor, colour table and extensions and no pixels (it is empty).
  void LoadFromStream(TStream& Stream, bool Pixels);
  void SaveToStream(TStream& Stream) override;
  void DecodeLzw(TStream& Stream);
  void Compress(TStream& Stream);

  void Clear();
  bool GetEmpty() const;
  bool Empty() const { return GetEmpty(); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
  uint8_t Packed() const { return FPacked; }
  void SetPacked(uint8_t V) { FPacked = V; }
  bool Interlaced() const { return (FPacked & 0x40) != 0; }
  void SetInterlaced(bool V) { FPacked = V ? (FPacked | 0x40) : (FPacked & ~0x40); }

  void NewImage();
  void NeedImage();
  void FreeImage();
  uint8_t* Data() { return FData.empty() ? nullptr : FData.data(); }
  const uint8_t* Data() const { return FData.empty() ? nullptr : FData.data(); }
  int64_t DataSize() const { return static_cast<int64_t>(FData.size()); }
  uint8_t* GetScanline(int Row);
  int GetPixel(int X, int Y) const;
  void SetPixel(int X, int Y, int Value);

  TGIFLocalColorMap& ColorMap() { return FColorMap; }
  const TGIFLocalColorMap& ColorMap() const { return FColorMap; }
  TGIFColorMap& ActiveColorMap();
  TGIFExtensionList& Extensions() { return FExtensions; }
  const TGIFExtensionList& Extensions() const { return FExtensions; }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
  bool Transparent() const { return FTransparent; }
  int TransparentIndex() const;

  // The frame rendered to a 24-bit bitmap (made on first use), and its transparency mask: one
  // byte per pixel, 1 where the pixel is transparent; empty when no pixel is.
  TBitmap& GetBitmap();
  const std::vector<uint8_t>& Mask();
  bool HasMask();
  // Frees the rendered bitmap and mask, so they are made again from the pixels.
  void FreeBitmap();
  void RenderBitmap();
  void RenderDithered();
  // The colours a pixel index stands for: 256 entries of blue, green, red.
  std::array<uint8_t, 256 * 3> RenderPalette();

  // Draws the frame into Rect of the canvas: the frame's own rectangle scaled from the logical
  // screen into Rect, or all of Rect with Tile; with ATransparent the masked pixels are left.
  void Draw(TCanvas& ACanvas, const TRect& ARect, bool DoTransparent, bool DoTile);

  // Converts a bitmap into GIF pixels (reduced by the image's settings).
  void Assign(const TBitmap& Source);
  void Assign(const TGIFSubImage& Source);

  // Extension bookkeeping (called by the extensions).
  void SetTransparent(bool Value) { FTransparent = Value; }
  void SetGraphicControlExtension(TGIFGraphicControlExtension* Value) { FGCE = Value; }

 private:
  // The pixels' colours at (X, Y) of Dest, unscaled and clipped; with Masked, pixels of the
  // transparent index are left.
  void DrawPixels(TBitmap& Dest, int X, int Y, bool Masked);
  void ImportIndexed(const TIndexedBitmap& Source);
  void Import24(const TBitmap& Source);
  // Reads the data sub-blocks behind the minimum code size up to the zero-length one that ends
  // them, joined into Joined, or only steps over them when Joined is null.
  void ReadDataBlocks(TStream& Stream, std::vector<uint8_t>* Joined);

  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  uint8_t FPacked = 0;
  std::vector<uint8_t> FData;
  TGIFLocalColorMap FColorMap;
  TGIFExtensionList FExtensions;
  bool FTransparent = false;
  TGIFGraphicControlExtension* FGCE = nullptr;
  std::unique_ptr<TBitmap> FBitmap;
  std::vector<uint8_t> FMask;
  bool FNeedMask = true;
};

// ---- extensions ----

class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* Frame);
  ~TGIFExtension() override;
  int GetVersion() const override { return gv89a; }
  virtual uint8_t ExtensionType() const = 0;
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  TGIFSubImage* SubImage() const { return FSubImage; }

 protected:
  TGIFSubImage* FSubImage;
};

// Creates an extension of the class found for the block at the stream's position (which is
// kept), or null when no class is registered for its label.
using TGIFExtensionFactory = TGIFExtension* (*)(TGIFSubImage* Frame);
TGIFExtensionFactory FindExtensionClass(TStream& Stream);

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  explicit TGIFGraphicControlExtension(TGIFSubImage* Frame);
  ~TGIFGraphicControlExtension() override;
  static constexpr uint8_t Label = 0xF9;
  uint8_t ExtensionType() const override { return Label; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  bool Transparent() const { return (FPacked & 0x01) != 0; }
  void SetTransparent(bool Value);
  int TransparentColorIndex() const { return FTransparentIndex; }
  void SetTransparentColorIndex(int Value);
  int Delay() const { return FDelay; }
  void SetDelay(int Value) { FDelay = static_cast<uint16_t>(Value); }
  bool UserInput() const { return (FPacked & 0x02) != 0; }
  void SetUserInput(bool Value) { FPacked = Value ? (FPacked | 0x02) : (FPacked & ~0x02); }
  int Disposal() const { return (FPacked >> 2) & 7; }
  void SetDisposal(int Value) {
    FPacked = static_cast<uint8_t>((FPacked & ~0x1C) | ((Value & 7) << 2));
  }
  uint8_t Packed() const { return FPacked; }

 private:
  uint8_t FPacked = 0;
  uint16_t FDelay = 0;
  uint8_t FTransparentIndex = 0;
};

// Lines of text stored one per data sub-block.
class TGIFTextExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  static constexpr uint8_t Label = 0x01;
  uint8_t ExtensionType() const override { return Label; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  int Left = 0, Top = 0, GridWidth = 0, GridHeight = 0;
  int CellWidth = 0, CellHeight = 0, ForegroundColorIndex = 0, BackgroundColorIndex = 0;
  std::vector<std::string> Text;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  static constexpr uint8_t Label = 0xFE;
  uint8_t ExtensionType() const override { return Label; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  std::vector<std::string> Text;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  static constexpr uint8_t Label = 0xFF;
  uint8_t ExtensionType() const override { return Label; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  // 8 bytes of name and 3 of authentication code.
  std::array<uint8_t, 11> Identifier{};
  std::string IdentifierText() const {
    return std::string(reinterpret_cast<const char*>(Identifier.data()), Identifier.size());
  }

 protected:
  virtual void SaveData(TStream& Stream) = 0;
  virtual void LoadData(TStream& Stream) = 0;
};

// The looping extension ("NETSCAPE2.0", also read as "ANIMEXTS1.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* Frame);
  int Loops = 0;            // 0 = forever
  uint32_t BufferSize = 0;  // 0 = absent

 protected:
  void SaveData(TStream& Stream) override;
  void LoadData(TStream& Stream) override;
};

// Any other application extension, kept as its raw sub-blocks and written back unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  std::vector<std::vector<uint8_t>> Blocks;

 protected:
  void SaveData(TStream& Stream) override;
  void LoadData(TStream& Stream) override;
};

// ---- the graphic class ----

class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  // TGraphic
  int Width() const override { return FHeader.Width; }
  int Height() const override { return FHeader.Height; }
  bool Empty() const override { return FImages.Count() == 0; }
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  // The picture AssignTo gives, read straight from the stream with one image's pixels at a time:
  // the blocks are read once without pixels to learn which images make the picture and the
  // screen they are placed on, then again, each image of the picture decoded, drawn and let go
  // before the next; the images after it are not decoded. Errors, warnings and progress are
  // those of LoadFromStream, less warnings about image data never decoded. Leaves the image
  // empty.
  void LoadToBitmap(TStream& Stream, TBitmap& dest) override;
  void Assign(const TBitmap& Source) override;
  void Draw(TCanvas& ACanvas, int X, int Y) override;

  void Assign(const TGIFImage& Source);
  void Draw(TCanvas& ACanvas, const TRect& ARect);
  void Clear();
  int AddGraphic(const TBitmap& Graphic);
  int Add(TGIFSubImage* Frame);
  void SetWidth(int Value);
  void SetHeight(int Value);
  // Frame 0 on a bitmap of the logical screen's size, cached.
  TBitmap* GetBitmap();
  // The picture as the editor opens it, the one a viewer shows first: every frame up to and
  // including the first that carries a delay (a frame without a graphic control extension has
  // none), composed on the logical screen as the animation composes them, over dest's brush
  // colour. An image with a looping extension is an animation whatever its delays: the first
  // frame alone. Runs on the calling thread: no painter thread, no events let run.
  void AssignTo(TBitmap& dest) override;
  bool ShouldDither() const;
  TColor BackgroundColor();
  int GetVersion() const;
  int BitsPerPixel() const;
  int ColorResolution() const;
  // Sorts the colour tables by use (option 8, ooColorMap); other options are not offered.
  void Optimize(unsigned Options);

  void Warning(void* Sender, int Severity, const std::string& Message);
  void Progress(void* Sender, TProgressStage Stage, int PercentDone, bool RedrawNow, const TRect& R,
                const std::string& Msg);

  TGIFImageList& Images() { return FImages; }
  const TGIFImageList& Images() const { return FImages; }
  TGIFHeader& Header() { return FHeader; }
  TGIFColorMap& GlobalColorMap() { return FHeader.ColorMap(); }
  int Count() const { return FImages.Count(); }

  // Painters.
  bool Painting() const;
  void StopDraw();

  unsigned DrawOptions = GIFDefaultDrawOptions;
  int ColorReduction;
  int ReductionBits;
  int DitherMode;
  int CompressionMethod;
  int AnimationSpeed = 100;
  int SelectedFrame = -1;
  TColor DrawBackgroundColor = clNone;
  TGIFWarning OnWarning;
  TProgressEvent OnProgress;
  TNotifyEvent OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

 private:
  friend class TGIFPainter;
  // Reads the file at the stream's position: progress around it, the header, the blocks (by
  // Blocks), the trailer. On failure the image is cleared and the stream put back.
  void ReadFile(TStream& Stream, const std::function<void()>& Blocks);
  void StopPainters();
  // Enlarges the logical screen so that every frame fits on it.
  void FitScreenToFrames();
  // Asks the painters (all, or only the own one) to stop and waits until they have gone.
  void WaitForPainters(bool OwnOnly);
  void FreeBitmap();
  // The colour under the picture for the painters and the composition: DrawBackgroundColor when
  // set, else the window colour without a global table, else the table's background entry.
  TColor DrawBackground();

  TGIFImageList FImages;
  TGIFHeader FHeader;
  bool FQuiet = false;  // no warnings or progress: the blocks are being surveyed
  bool FDrawing = false;
  std::unique_ptr<TBitmap> FBitmap;  // cached picture the own painter paints into
  mutable std::mutex FPainterLock;
  std::vector<TGIFPainter*> FPainters;
  TGIFPainter* FPainter = nullptr;  // own painter
};

// ---- animation painter ----

class TGIFPainter {
 public:
  TGIFPainter(TGIFImage* Image, unsigned Options, const TRect& R, TCanvas& Canvas);
  ~TGIFPainter();
  TGIFPainter(const TGIFPainter&) = delete;
  TGIFPainter& operator=(const TGIFPainter&) = delete;

  // Starts the thread (gdThreaded); it frees the painter when it ends.
  void Start();
  // Runs the painter to its end on this thread and frees it; rethrows what it caught.
  static void RunSynchronous(TGIFPainter* Painter);
  void SignalStop();
  bool Terminated() const { return FTerminated.load(); }
  bool FirstFramePainted() const { return FFirstFramePainted.load(); }
  int ActiveImage() const { return FActiveImage.load(); }
  void SetActiveImage(int Value) { FActiveImage.store(Value); }
  TCanvas* Canvas() const { return FCanvas; }
  // The delay that follows a frame, in hundredths of a second: its own (at least MinFrameDelay,
  // and at most MaxFrameDelay unless threaded) or DefaultFrameDelay when it names none.
  static int FrameDelay(const TGIFSubImage& Frame, bool Threaded);
  // Milliseconds to wait for Delay at Speed percent, less the lateness of the last frame.
  static int64_t WaitTime(int Delay, int64_t Lateness, int Speed);
  const TRect& PaintRect() const { return FRect; }

 private:
  void Execute();
  void Finish();
  void DoEvent(const TNotifyEvent& Event);
  void Sync(const std::function<void()>& Step);
  // Waits up to Ms milliseconds (negative: until stopped); true when stopped.
  bool WaitStop(int64_t Ms);
  void DoPaint();
  void RestoreBackground(const TRect& Area);
  // Marks Area of the buffer as possibly different on the target; copies what may differ.
  void Touch(const TRect& Area);
  void Present(const TRect& Whole);

  TGIFImage* FImage;
  TCanvas* FCanvas;
  TRect FRect;
  std::atomic<int> FActiveImage{-1};
  int FAnimationSpeed;
  unsigned FDrawOptions;
  int FDisposal = 1;
  int FOldDisposal = 1;
  std::unique_ptr<TBitmap> FBuffer, FScratch, FBackground;
  TRect FStale{0, 0, 1 << 30, 1 << 30};  // all of it until the first copy
  TColor FBackgroundColor = clBlack;
  std::atomic<bool> FFirstFramePainted{false};
  std::atomic<bool> FTerminated{false};
  std::mutex FStopLock;
  std::condition_variable FStopEvent;
  bool FStopSignalled = false;
  std::exception_ptr FException;
  TNotifyEvent FOnStartPaint, FOnPaint, FOnAfterPaint, FOnLoop, FOnEndPaint;
  // Set when the image let the painter go while one of its steps was running; the image may be
  // gone then, so the painter no longer looks at it.
  std::atomic<bool> FDetached{false};
  friend class TGIFImage;
};
