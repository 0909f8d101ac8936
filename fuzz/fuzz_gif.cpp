// libFuzzer target of the GIF reader: any bytes either load (and then render, draw, animate and
// save) or raise an exception; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "formats/GIFImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TGIFImage gif;
  gif.OnWarning = [](void*, int, const std::string&) {};
  try {
    gif.LoadFromStream(stream);
  } catch (const std::exception&) {
    return 0;
  }
  try {
    if (int64_t(gif.Width()) * gif.Height() > (1 << 20)) return 0;
    // Every frame rendered plainly and dithered.
    for (int i = 0; i < gif.Count(); ++i) {
      gif.Images()[i]->GetBitmap();
      gif.Images()[i]->FreeBitmap();
    }
    gif.DrawOptions = gdDither | gdTransparent;
    for (int i = 0; i < gif.Count(); ++i) gif.Images()[i]->GetBitmap();
    // The editor's opening (the first picture, composed on this thread), and one quick pass of
    // the painter straight onto a canvas.
    gif.DrawOptions = GIFDefaultDrawOptions;
    TBitmap bmp;
    gif.AssignTo(bmp);
    if (gif.Count() <= 4) {
      gif.DrawOptions = gdAnimate | gdTransparent | gdDirectDraw | gdBackgroundBuffer;
      gif.AnimationSpeed = 100000;
      TBitmap canvas(gif.Width() / 2 + 1, gif.Height() + 3);
      gif.Draw(canvas.Canvas(), Rect(-2, 1, canvas.Width() + 5, canvas.Height() - 1));
    }
    TMemoryStream out;
    gif.SaveToStream(out);
    out.SetPosition(0);
    TGIFImage back;
    back.LoadFromStream(out);
  } catch (const std::exception&) {
  }
  return 0;
}
