// Generates the installation data into the folder given on the command line.
#include <cstdio>
#include <string>

#include "platform/SysUtils.h"
#include "resources/BusyClip.h"
#include "resources/EffectResources.h"
#include "resources/FrameResources.h"
#include "resources/HelpPage.h"
#include "resources/StockThumbnails.h"
#include "resources/Textures.h"

// Exits with status 2 on wrong usage and status 1 on any failure.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vemla_resgen OUTPUT_FOLDER\n");
    return 2;
  }
  // The trailing delimiter lets each generator append file names directly.
  const std::string out = IncludeTrailingPathDelimiter(argv[1]);
  if (!ForceDirectories(out)) {
    std::fprintf(stderr, "vemla_resgen: cannot create %s\n", out.c_str());
    return 1;
  }
  try {
    GenerateBusyClip(out);
    GenerateEffectResources(out);
    GenerateTextures(out);
    // The stock thumbnails load pictures from packed resources written by the earlier generators,
    // so this call must stay after them.
    GenerateStockThumbnails(out);  // reads the resources written above
    GenerateFrameResources(out);
    GenerateHelpPage(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vemla_resgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
