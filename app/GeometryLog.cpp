/*
 * Writes and replays the geometry log: each ...LogText function builds one command's text, and
 * ReplayGeometryLog hands every text in turn to ReplayStep, which matches its first word with
 * Starts and parses the numbers after it with ReadNumbers. Crop, resize and free rotation live
 * here so that a command and its replay run the same code; each builds a new bitmap that is
 * swapped into place. A text of no known form, or whose numbers do not parse, leaves the picture
 * unchanged.
 */
#include "app/GeometryLog.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "app/PictureSize.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitPhotoFunction.h"

namespace PF = UnitPhotoFunction;

namespace {

// The words of a log text after its first, read as numbers. False when there are not exactly
// Count of them or one is no number.
template <typename T, size_t Count>
bool ReadNumbers(std::string_view Text, T (&Values)[Count]) {
  size_t i = 0;
  while (!Text.empty()) {
    // Runs of spaces between words are skipped; a trailing run gives npos and ends the loop.
    const size_t start = Text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    Text.remove_prefix(start);
    // For the last word find returns npos, so min clamps end to the text's length.
    const size_t end = std::min(Text.find(' '), Text.size());
    // Checked only once one more word has been found, so an extra word fails: with Count 2, "1 2
    // 3" reaches "3" with i already 2.
    if (i == Count) return false;
    const auto [ptr, ec] = std::from_chars(Text.data(), Text.data() + end, Values[i]);
    // The parse must end exactly at the word's end, so "12x" fails as well as "x".
    if (ec != std::errc() || ptr != Text.data() + end) return false;
    ++i;
    Text.remove_prefix(end);
  }
  // Too few words leave i short: "5" with Count 2 gives false.
  return i == Count;
}

// The rest of Text when it starts with the word Command.
bool Starts(std::string_view Text, std::string_view Command, std::string_view& Rest) {
  // A space must follow the command, so "Crop" alone or "Cropped 1" do not match, and "AutoCrop
  // ..." never matches "Crop".
  if (Text.size() <= Command.size() || Text.substr(0, Command.size()) != Command ||
      Text[Command.size()] != ' ')
    return false;
  Rest = Text.substr(Command.size() + 1);
  return true;
}

void ReplayStep(TBitmap& Bmp, const std::string& Step) {
  // The fixed commands carry no numbers and must match the whole text.
  if (Step == "90") return PF::Rotate90CW(Bmp);
  if (Step == "270") return PF::Rotate90CCW(Bmp);
  if (Step == "180") return PF::Rotate180(Bmp);
  if (Step == "Hori") return PF::FlipHorizontal(Bmp);
  if (Step == "Vert") return PF::FlipVertical(Bmp);
  std::string_view rest;
  if (Starts(Step, "Crop", rest)) {
    int v[4];
    if (ReadNumbers(rest, v)) {
      // The log holds width and height, as CropLogText wrote them, so Bounds rebuilds the same
      // rectangle.
      TBitmap cut = CropPicture(Bmp, Bounds(v[0], v[1], v[2], v[3]));
      Bmp.Swap(cut);
    }
  } else if (Starts(Step, "Size", rest)) {
    int v[2];
    if (ReadNumbers(rest, v)) {
      TBitmap resized = ResizePicture(Bmp, v[0], v[1]);
      Bmp.Swap(resized);
    }
  } else if (Starts(Step, "Rotate", rest)) {
    // The fit word comes last; only the angle and the colour stand before it.
    const size_t lastWord = rest.rfind(' ');
    if (lastWord == std::string_view::npos) return;
    const std::string_view fit = rest.substr(lastWord + 1);
    int64_t v[2];
    // Any other last word, or not exactly two numbers before it, changes nothing.
    if ((fit != "Adjust" && fit != "Cut") || !ReadNumbers(rest.substr(0, lastWord), v)) return;
    TBitmap turned =
        RotatePictureFree(Bmp, static_cast<int>(v[0]), static_cast<TColor>(v[1]), fit == "Adjust");
    Bmp.Swap(turned);
  } else if (Starts(Step, "AutoCrop", rest)) {
    int v[2];
    // These two change Bmp in place instead of swapping in a new bitmap.
    if (ReadNumbers(rest, v)) AutoCropToRatio(Bmp, v[0], v[1]);
  } else if (Starts(Step, "AutoExtend", rest)) {
    int v[2];
    if (ReadNumbers(rest, v)) AutoExtendToRatio(Bmp, v[0], v[1]);
  }
}

}  // namespace

std::string CropLogText(const TRect& Area) {
  // Width and height, not right and bottom, are written; the replay reads them back through
  // Bounds.
  return "Crop " + std::to_string(Area.Left) + " " + std::to_string(Area.Top) + " " +
         std::to_string(Area.Width()) + " " + std::to_string(Area.Height());
}

std::string SizeLogText(int Width, int Height) {
  return "Size " + std::to_string(Width) + " " + std::to_string(Height);
}

std::string RotateLogText(int Angle, TColor Background, bool AdjustSize) {
  return "Rotate " + std::to_string(Angle) + " " + std::to_string(Background) +
         (AdjustSize ? " Adjust" : " Cut");
}

// Only the commands "AutoCrop" and "AutoExtend" are understood by the replay.
std::string RatioLogText(const char* Command, int Long, int Short) {
  return std::string(Command) + " " + std::to_string(Long) + " " + std::to_string(Short);
}

TBitmap CropPicture(const TBitmap& Bmp, const TRect& Area) {
  const TSize size = CheckedPictureSize(Area.Width(), Area.Height());
  TBitmap cut(size.cx, size.cy);
  // The checked size is used for both rectangles, so CopyRect copies one to one without
  // stretching.
  cut.Canvas().CopyRect(Rect(0, 0, size.cx, size.cy), Bmp,
                        Bounds(Area.Left, Area.Top, size.cx, size.cy));
  return cut;
}

TBitmap ResizePicture(const TBitmap& Bmp, int Width, int Height) {
  const TSize size = CheckedPictureSize(Width, Height);
  TBitmap resized(size.cx, size.cy);
  PF::ResizeBitmap(resized, Bmp);
  return resized;
}

void CutToSize(TBitmap& Rotated, int Width, int Height, TColor Background) {
  TBitmap canvas(Width, Height);
  // The fill covers the strips a narrower picture leaves uncovered.
  canvas.Canvas().Brush.Color = Background;
  canvas.Canvas().FillRect(Rect(0, 0, Width, Height));
  // Across and down alike: a narrower picture lies centred on the canvas, a wider one gives
  // its middle part.
  const auto span = [](int rotated, int target, int& src, int& dst, int& count) {
    if (rotated < target) {
      src = 0;
      dst = (target - rotated) / 2;
      count = rotated;
    } else {
      src = (rotated - target) / 2;
      dst = 0;
      count = target;
    }
  };
  int sx, dx, w, sy, dy, h;
  span(Rotated.Width(), Width, sx, dx, w);
  span(Rotated.Height(), Height, sy, dy, h);
  canvas.Canvas().CopyRect(Bounds(dx, dy, w, h), Rotated, Bounds(sx, sy, w, h));
  Rotated.Swap(canvas);
}

TBitmap RotatePictureFree(const TBitmap& Bmp, int Angle, TColor Background, bool AdjustSize) {
  // The size the turn will produce is checked before any copy is made or turned.
  const auto [w, h] = PF::RotateFreeSize(Bmp.Width(), Bmp.Height(), Angle);
  CheckedPictureSize(w, h);
  // The rotation works in place, so it runs on a copy and Bmp stays as it was.
  TBitmap turned(Bmp);
  PF::RotateFree(turned, Background, Angle);
  if (!AdjustSize) CutToSize(turned, Bmp.Width(), Bmp.Height(), Background);
  return turned;
}

void ReplayGeometryLog(TBitmap& Bmp, const std::vector<std::string>& Log) {
  // Each step's numbers refer to the picture as the earlier steps left it, so the order must be
  // kept.
  for (const std::string& step : Log) ReplayStep(Bmp, step);
}
