/*
 * Defines the document objects declared in the header with their start-up values, and a reset that
 * writes those same values back. An initializer changed here must also be changed in
 * ResetDocumentGlobals, or a fresh process and a reset test would start from different states.
 */
#include "app/Document.h"

#include "app/EffectRecords.h"

TBitmap FullBmp;
TBitmap ViewBmp;
TBitmap BackupBmp;
TBitmap EffectBmp;
TBitmap AltBackupBmp;
TBitmap ScratchBmp;
TBitmap ThumbSourceBmp;
// One cached preview for each of the effect panel's fourteen frames.
TBitmap ArtPreviewBmps[14];

TUndoRing UndoRing;
std::vector<std::string> GeometryLog;
TOriginalPicture OriginalPicture;

bool ImageLoaded = false;
bool ImageShown = false;
std::string CurrentFile;

bool DialogApplied = false;
bool DialogFlag = false;
bool DialogFlag2 = false;
TEffect EffectCode = TEffect::AutoAdjust;
int DefaultLevel = 0;
int EffectParam = 0;
int EffectParam2 = 0;
std::string AdornmentItem;
std::string AdornmentPage;

int EffectPanelCategory = 1;
// True at start, so the first art fill computes its previews rather than showing the empty cache.
bool ArtPreviewsStale = true;
int EffectPanelRows = 7;
double ScrollRatio = 0;
bool ThumbDragging = false;
int ThumbDragStartY = 0;
bool FirstShow = true;

void ResetDocumentGlobals() {
  for (TBitmap* b :
       {&FullBmp, &ViewBmp, &BackupBmp, &EffectBmp, &AltBackupBmp, &ScratchBmp, &ThumbSourceBmp})
    b->SetSize(0, 0);
  for (TBitmap& b : ArtPreviewBmps) b.SetSize(0, 0);
  // The spill files are deleted through the old ring before it is replaced by a
  // default-constructed one.
  UndoRing.DeleteSpillFiles();
  UndoRing = TUndoRing();
  GeometryLog.clear();
  OriginalPicture.Release();
  ImageLoaded = false;
  ImageShown = false;
  CurrentFile.clear();
  DialogApplied = false;
  DialogFlag = false;
  DialogFlag2 = false;
  EffectCode = TEffect::AutoAdjust;
  DefaultLevel = 0;
  EffectParam = 0;
  EffectParam2 = 0;
  AdornmentItem.clear();
  AdornmentPage.clear();
  EffectPanelCategory = 1;
  ArtPreviewsStale = true;
  EffectPanelRows = 7;
  ScrollRatio = 0;
  ThumbDragging = false;
  ThumbDragStartY = 0;
  FirstShow = true;
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}
