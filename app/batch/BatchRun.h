// What every batch tool shares so that no run loses a file: the plan of the whole run, made and
// checked before the first file is touched (settings, output names, collisions, the output
// folder), the safe way each picture is written (atomically, checked, and never over a file that
// is not its own source; the source removed only after its replacement is complete), the
// non-replacing rename in two phases, and the final report. The windows only wire their controls
// to these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Graphics.h"

// One selected file and what becomes of it.
struct TBatchItem {
  std::string Source;
  std::string Target;  // where the result goes; equal to Source when it is rewritten in place
  // Why it was left out (planned or failed), a reason ("selected twice") or a sentence that
  // starts with the file's name ("a.jpg is read-only."); empty while all is well.
  std::string Error;
  bool Done = false;          // the result is complete at Target
  bool RemoveSource = false;  // replace mode under a new name: the source goes once Done
  bool SourceGone = false;    // the source's file is now at Target, or was removed for it
  std::string Note;           // something the user must know about a done item
};

// The file name with its suffix (after the last dot of the name, the dot included) replaced by
// NewExt: "x.jpeg" -> "x.jpg"; a name without a dot gets NewExt appended.
std::string ChangeSuffix(const std::string& fileName, const std::string& NewExt);
// Whether two paths name the same place (made absolute and normalised; links followed where
// they exist).
bool SamePath(const std::string& a, const std::string& b);

// Plans a run of a tool that rewrites pictures (resize, convert, rotate, date stamp). Replace:
// each result goes beside its source (under the source's name, or its name with NewExt), the
// source removed afterwards when the name changed. Otherwise every result goes into Folder, which
// may be a folder of the sources. NewExt "" keeps each name. Throws Exception when no folder is
// chosen. A file selected twice (also as a link and the file it points to) is planned once; the
// file behind a selected link is never removed. Items whose result would replace any file but
// their own source in replace mode, or would take the name another item already takes, are
// planned out with the reason in Error.
std::vector<TBatchItem> PlanPictureBatch(const std::vector<std::string>& Sources, bool Replace,
                                         const std::string& Folder, const std::string& NewExt);
// Creates the output folder with all its parents; throws Exception when it can't.
void PrepareOutputFolder(const std::string& Folder);
// What a tool does to each picture; Source names the file it came from.
using TPictureWork = std::function<void(TBitmap& Bmp, const std::string& Source)>;
// How a tool reads each picture, when not with FileToBmp: Bmp receives the picture of Source.
using TPictureLoad = std::function<void(const std::string& Source, TBitmap& Bmp)>;
// Reads the item's source (with Load when given), lets Work (when given) change the picture, writes
// it to Target (see above; a source rewritten through a link is written at the link's final target
// and the link stays) and, in replace mode with a new name, removes the source. A source to be
// replaced or removed that the user may not write is left alone ("a.jpg is read-only."). Any
// failure is put into item.Error and leaves the source as it was; nothing is thrown.
void RunPictureItem(TBatchItem& item, const TPictureWork& Work, const TPictureLoad& Load = nullptr);

// A rename template split into the text before the first run of "#", the run's length and the
// rest, with the first number and whether numbers replace the run at all.
struct TRenameTemplate {
  std::string Prefix;
  int Digits = 1;
  std::string Suffix;
  bool Numbers = true;
  int64_t Start = 1;
  // The k-th name (k from 0) without extension: the number start + k padded with "0" to Digits.
  std::string Name(int64_t k) const;
};
// Normalises Template (empty -> "#", no "#" -> "#" appended) and splits it; an empty start text
// counts as "1". Throws Exception when the start is no number.
TRenameTemplate SplitRenameTemplate(std::string& Template, const std::string& StartText,
                                    bool Numbers);
// Plans a rename of the sources, each in its own folder and keeping its suffix. Throws Exception
// when the names would contain "/" or "..", or come out empty. Names taken by another item, by a
// file outside the set, or by a source that stays, are planned out with the reason.
std::vector<TBatchItem> PlanRename(const std::vector<std::string>& Sources,
                                   const TRenameTemplate& Template);
// Renames in two phases: every moving source to a unique temporary name beside it, then each to
// its target, never replacing a file; so permutations within the set work. KeepGoing is asked
// after each file of the first phase; when it says no, those moved so far go back. A target
// that can't be taken sends its file back to its old name.
void RunRename(std::vector<TBatchItem>& Items, const std::function<bool()>& KeepGoing,
               const std::function<void()>& Stepped);

// The number of items done.
int BatchDoneCount(const std::vector<TBatchItem>& Items);
// The final message: the number done followed by DoneText (" images resized!"), then every file
// left out with the reason, and the notes of done files, each file by its name, or by its whole
// path when another selected file has the same name. Stopped adds how many were not reached.
std::string BatchReport(const std::vector<TBatchItem>& Items, const std::string& DoneText,
                        bool Stopped);
