#include "resources/BusyClip.h"

#include <cmath>

#include "platform/AviClip.h"
#include "platform/Colors.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kDots = 12;
constexpr int kPitch = kBusyClipWidth / kDots;  // 15 pixels from dot to dot
constexpr double kRadius = 3.5;
// The highlight's tail, in dots, and the fade-in ahead of it.
constexpr int kTail = 4;
constexpr int kLead = 1;

int Mix(int a, int b, int weight256) {
  return a + ((b - a) * weight256 + 128) / 256;
}

// Share of the pixel (x, y) that the dot centred at (cx, cy) covers, 0..256, from 4 x 4 samples.
int Coverage(int x, int y, double cx, double cy) {
  int inside = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double dx = x + (i + 0.5) / 4 - cx, dy = y + (j + 0.5) / 4 - cy;
      inside += dx * dx + dy * dy <= kRadius * kRadius;
    }
  return inside * 16;
}

// How lit dot d is in frame f, 0..256. The head moves kDots dots in kBusyClipFrames frames, so
// the last frame leads smoothly into the first.
int Lit(int d, int f) {
  // Positions in 1/kBusyClipFrames of a dot.
  const int period = kDots * kBusyClipFrames;
  const int behind = ((f * kDots - d * kBusyClipFrames) % period + period) % period;
  if (behind < kTail * kBusyClipFrames) return 256 - behind * 256 / (kTail * kBusyClipFrames);
  const int ahead = period - behind;
  if (ahead < kLead * kBusyClipFrames) return 256 - ahead * 256 / (kLead * kBusyClipFrames);
  return 0;
}

}  // namespace

std::vector<TBitmap> BusyClipFrames() {
  const TColor face = ColorToRGB(clBtnFace);
  const TColor idle = ColorToRGB(clBtnShadow);
  const TColor lit = ColorToRGB(clHighlight);
  const double cy = kBusyClipHeight / 2.0;
  std::vector<TBitmap> frames;
  frames.reserve(kBusyClipFrames);
  for (int f = 0; f < kBusyClipFrames; ++f) {
    TBitmap b(kBusyClipWidth, kBusyClipHeight);
    for (int y = 0; y < kBusyClipHeight; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < kBusyClipWidth; ++x) {
        const int d = x / kPitch;
        const int cover = Coverage(x, y, d * kPitch + kPitch / 2.0, cy);
        const int w = Lit(d, f);
        const int r = Mix(GetRValue(idle), GetRValue(lit), w);
        const int g = Mix(GetGValue(idle), GetGValue(lit), w);
        const int bl = Mix(GetBValue(idle), GetBValue(lit), w);
        row[3 * x] = static_cast<uint8_t>(Mix(GetBValue(face), bl, cover));
        row[3 * x + 1] = static_cast<uint8_t>(Mix(GetGValue(face), g, cover));
        row[3 * x + 2] = static_cast<uint8_t>(Mix(GetRValue(face), r, cover));
      }
    }
    frames.push_back(std::move(b));
  }
  return frames;
}

void GenerateBusyClip(const std::string& folder) {
  SaveAviClip(IncludeTrailingPathDelimiter(folder) + "1.avi", BusyClipFrames(),
              kBusyClipMicroSecPerFrame);
}
