// The document the editor works on, one for the life of the process: the working picture, the
// copies derived from it, the undo ring, the geometry log, the current file name and the settings
// the commands hand to the tool windows. No window: the main window, the tool windows, the batch
// tools and the loaders reach these objects directly.
#pragma once

#include <string>
#include <vector>

#include "app/OriginalPicture.h"
#include "app/UndoRing.h"
#include "platform/Graphics.h"

enum class TEffect : int;

// A global joins this list only with a reader; the line beside it says who writes it.

// The picture and the copies derived from it.
extern TBitmap FullBmp;    // the document that is saved: loading, every command and tool OK, undo
extern TBitmap ViewBmp;    // FullBmp fitted into the image panel: ImgMainResize, tool previews
extern TBitmap BackupBmp;  // an unchanged copy of ViewBmp: tool-window openers, quick saturation
extern TBitmap EffectBmp;  // a full-strength effect result a slider blends: effect commands, tools
extern TBitmap AltBackupBmp;    // a second unchanged preview source: the tool windows that need one
extern TBitmap ScratchBmp;      // a work copy: the tool windows that need one
extern TBitmap ThumbSourceBmp;  // the picture reduced to 118 pixels: SetBMPthumbnail
extern TBitmap ArtPreviewBmps[14];  // cached art-effect previews: the effect preview panel

// What was done to the picture since it was opened.
extern TUndoRing UndoRing;  // UndoBmps, UndoList, UndoPos, ...: SetUndoRedo, Undo, Redo, loading
extern std::vector<std::string> GeometryLog;  // changes of shape (GeometryLog.h): the turn, flip
                                              // and ratio commands, the crop, size and free
                                              // rotation windows; cleared by loading
extern TOriginalPicture OriginalPicture;      // the picture as loaded, for the recovery wand and
                                              // the comparison window: kept by Loadfile, released
                                              // by Close and when the main window closes

// Whether there is a document, and its file.
extern bool ImageLoaded;         // set by loading, cleared by Close
extern bool ImageShown;          // set by loading, cleared by Close and by closing the window
extern std::string CurrentFile;  // the open document's full path: loading only

// What an opener hands to the tool window it opens, and what the window hands back.
extern bool DialogApplied;  // cleared when a tool window opens, set by its OK
// State whose meaning the open tool window defines, written and read by that window (the
// adjustment window, the recovery wand).
extern bool DialogFlag;
extern bool DialogFlag2;
extern TEffect EffectCode;  // the effect of the settings window about to open: its opener
extern int DefaultLevel;    // the slider's start in percent: the level window, from the record
extern int EffectParam;     // an effect's variant, mode or colour: the effect windows (colour
extern int EffectParam2;    // filter, sketch, lomo) and their openers; a second value (duotone)
extern std::string AdornmentItem;  // the adornment last chosen and its page: the adornment
extern std::string AdornmentPage;  // frame window

// The effect preview panel and its scroll thumb, written by the panel, FormCreate, FormShow and
// SetBMPthumbnail.
extern int EffectPanelCategory;  // 1 colour, 2 art, 3 deform
extern bool ArtPreviewsStale;    // ArtPreviewBmps must be recomputed
extern int EffectPanelRows;
extern double ScrollRatio;
extern bool ThumbDragging;
extern int ThumbDragStartY;
extern bool FirstShow;  // the window has not been shown yet

// Puts every document object above back to its start-up value and deletes the
// undo ring's spill files. Tests start each case from it.
void ResetDocumentGlobals();

// "640×480".
std::string SizeText(int width, int height);
