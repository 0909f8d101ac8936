#include "app/batch/BatchRun.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>

#include "app/PictureFiles.h"
#include "platform/Classes.h"
#include "platform/Picture.h"
#include "platform/SysUtils.h"

namespace fs = std::filesystem;

namespace {

std::string Normal(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) p = fs::absolute(path, ec).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The path made absolute and tidied, links not followed: the place the user chose.
std::string Lexical(const std::string& path) {
  std::error_code ec;
  return fs::absolute(path, ec).lexically_normal().string();
}

bool IsLink(const std::string& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

std::string Quoted(const std::string& path) {
  return "\"" + ExtractFileName(path) + "\"";
}

// A unique name for a temporary file beside path (not created).
std::string TemporaryNameBeside(const std::string& path, int salt) {
  static unsigned counter = 0;
  std::string folder = ExtractFilePath(path);
  return folder + ".vemla-" + std::to_string(::getpid()) + "-" + std::to_string(salt) + "-" +
         std::to_string(++counter) + ".tmp";
}

// Marks every later selection of a file already selected (also as a link and the file it points
// to) "selected twice", and gives each selected file's first item by its normalised path.
std::map<std::string, size_t> MarkSelectedTwice(std::vector<TBatchItem>& Items) {
  std::map<std::string, size_t> sources;
  for (size_t i = 0; i < Items.size(); ++i) {
    const std::string s = Normal(Items[i].Source);
    auto first = sources.find(s);
    if (first == sources.end()) {
      sources[s] = i;
      continue;
    }
    Items[i].Error = "selected twice";
    // Removing the file behind a selected link would leave that link pointing nowhere.
    TBatchItem& kept = Items[first->second];
    if (kept.RemoveSource && IsLink(Items[i].Source) && !IsLink(kept.Source)) {
      kept.RemoveSource = false;
      kept.Note = "the original stays, since the link " + Quoted(Items[i].Source) + " points to it";
    }
  }
  return sources;
}

// Why Item can't have its target: Holder, an earlier item, has taken the same name.
using TTakenText = std::function<std::string(const TBatchItem& Item, const TBatchItem& Holder)>;
// Why Item can't have its target T (normalised), when no item has taken it; empty when it can.
using TRefusal = std::function<std::string(const TBatchItem& Item, const std::string& T)>;

// Gives out the targets' names in selection order: an item keeps its target when no earlier item
// took the name (Taken may hold names given out before) and Refusal finds nothing against it;
// otherwise it is planned out with the reason. Items already left out, and those keeping their
// own name, take no part. Returns whether this pass planned any item out.
bool TakeTargetNames(std::vector<TBatchItem>& Items, std::map<std::string, size_t> Taken,
                     const TTakenText& TakenText, const TRefusal& Refusal) {
  bool plannedOut = false;
  for (size_t i = 0; i < Items.size(); ++i) {
    TBatchItem& item = Items[i];
    if (!item.Error.empty()) continue;
    const std::string t = Normal(item.Target);
    if (t == Normal(item.Source)) continue;
    auto holder = Taken.find(t);
    item.Error = holder != Taken.end() ? TakenText(item, Items[holder->second]) : Refusal(item, t);
    if (!item.Error.empty()) {
      plannedOut = true;
      continue;
    }
    Taken[t] = i;
  }
  return plannedOut;
}

}  // namespace

std::string ChangeSuffix(const std::string& fileName, const std::string& NewExt) {
  const std::string ext = ExtractFileExt(fileName);
  return fileName.substr(0, fileName.size() - ext.size()) + NewExt;
}

bool SamePath(const std::string& a, const std::string& b) {
  return Normal(a) == Normal(b);
}

std::vector<TBatchItem> PlanPictureBatch(const std::vector<std::string>& Sources, bool Replace,
                                         const std::string& Folder, const std::string& NewExt) {
  std::string folder = Trim(Folder);
  if (!Replace) {
    if (folder.empty())
      throw Exception(
          "Choose the folder for the new files: \"Place new files in folder:\" has none.");
    folder = IncludeTrailingPathDelimiter(folder);
  }
  std::vector<TBatchItem> items;
  items.reserve(Sources.size());
  for (const std::string& s : Sources) {
    TBatchItem item;
    item.Source = s;
    const std::string name =
        NewExt.empty() ? ExtractFileName(s) : ChangeSuffix(ExtractFileName(s), NewExt);
    item.Target = (Replace ? ExtractFilePath(s) : folder) + name;
    item.RemoveSource = Replace && !SamePath(item.Source, item.Target);
    items.push_back(std::move(item));
  }
  // A file is selected once, whatever name reaches it: a link and the file it points to are one.
  const std::map<std::string, size_t> sources = MarkSelectedTwice(items);
  // Who gets a name: an item rewriting its own file first, then the others in selection order.
  std::map<std::string, size_t> taken;
  for (size_t i = 0; i < items.size(); ++i) {
    TBatchItem& item = items[i];
    if (!item.Error.empty() || !SamePath(item.Source, item.Target)) continue;
    if (Replace)
      taken[Normal(item.Target)] = i;
    else
      // A new file in the picture's own folder under its own name would be the picture itself.
      item.Error =
          "its new file would replace it, in its own folder; choose another folder, "
          "or \"Remove/replace original files\"";
  }
  TakeTargetNames(
      items, taken,
      [](const TBatchItem& item, const TBatchItem& holder) {
        return "its new file " + Quoted(item.Target) + " would replace the result of " +
               Quoted(holder.Source);
      },
      [&](const TBatchItem& item, const std::string& t) -> std::string {
        auto s = sources.find(t);
        if (s != sources.end())
          return "its new file " + Quoted(item.Target) + " would replace the selected picture " +
                 Quoted(items[s->second].Source);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(item.Target, ec)))
          return "a file " + Quoted(item.Target) + " already exists there";
        return {};
      });
  return items;
}

void PrepareOutputFolder(const std::string& Folder) {
  if (!ForceDirectories(Folder) || !DirectoryExists(Folder))
    throw Exception("The folder \"" + Folder +
                    "\" could not be created, so no picture was changed.");
}

void RunPictureItem(TBatchItem& item, const TPictureWork& Work, const TPictureLoad& Load) {
  const bool inPlace = SamePath(item.Source, item.Target);
  // A file its owner protected from writing is neither replaced nor removed, although the
  // folder's permission alone would allow both.
  if ((inPlace || item.RemoveSource) && IsReadOnlyFile(item.Source)) {
    item.Error = ExtractFileName(item.Source) + " is read-only.";
    return;
  }
  bool written = false;
  try {
    TBitmap bmp;
    if (Load)
      Load(item.Source, bmp);
    else
      FileToBmp(item.Source, bmp);
    if (Work) Work(bmp, item.Source);
    const std::string type = FileTypeFromName(item.Target);
    std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphic(type);
    if (!graphic) throw Exception("Vemla cannot save pictures of the type \"" + type + "\".");
    graphic->TakeBitmap(bmp);
    bmp.SetSize(0, 0);
    TMemoryStream stream;
    graphic->SaveToStream(stream);
    graphic.reset();
    const size_t size = static_cast<size_t>(stream.Size());
    if (inPlace)
      // Through a link: the picture it points to is rewritten and the link stays.
      WriteFileAtomic(FinalPath(item.Target), stream.Memory(), size);
    else
      WriteFileAtomic(item.Target, stream.Memory(), size, false);
    written = true;
    // The file on the disk must be the one encoded before its source may go.
    const std::vector<uint8_t> back = ReadFileBytes(item.Target, uint64_t(size) + 1);
    if (back.size() != size || std::memcmp(back.data(), stream.Memory(), size) != 0)
      throw Exception("the new file " + Quoted(item.Target) + " did not read back as written");
  } catch (const std::bad_alloc&) {
    item.Error = "there is not enough memory for it";
  } catch (const std::exception& e) {
    item.Error = e.what();
  }
  if (!item.Error.empty()) {
    // A new file that is not whole goes; a source rewritten in place was replaced atomically.
    if (written && !inPlace) DeleteFile(item.Target);
    return;
  }
  item.Done = true;
  if (item.RemoveSource) {
    if (DeleteFile(item.Source))
      item.SourceGone = true;
    else
      item.Note = "the original could not be removed: " + std::string(std::strerror(errno));
  }
}

// ---- Rename ----

std::string TRenameTemplate::Name(int64_t k) const {
  if (!Numbers) return Prefix + Suffix;
  std::string n = std::to_string(Start + k);
  if (static_cast<int>(n.size()) < Digits) n.insert(0, Digits - n.size(), '0');
  return Prefix + n + Suffix;
}

TRenameTemplate SplitRenameTemplate(std::string& Template, const std::string& StartText,
                                    bool Numbers) {
  if (Template.empty()) Template = "#";
  if (Template.find('#') == std::string::npos) Template += "#";
  TRenameTemplate t;
  const size_t first = Template.find('#');
  size_t end = first;
  while (end < Template.size() && Template[end] == '#') ++end;
  t.Prefix = Template.substr(0, first);
  t.Digits = static_cast<int>(end - first);
  t.Suffix = Template.substr(end);
  t.Numbers = Numbers;
  const std::string start = Trim(StartText).empty() ? "1" : Trim(StartText);
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(start.data(), start.data() + start.size(), value);
  if (ec != std::errc() || ptr != start.data() + start.size() || value < 0 ||
      value > int64_t(1) << 53)
    throw Exception("Invalid value!");
  t.Start = value;
  return t;
}

std::vector<TBatchItem> PlanRename(const std::vector<std::string>& Sources,
                                   const TRenameTemplate& Template) {
  const std::string fixed = Template.Prefix + Template.Suffix;
  if (fixed.find('/') != std::string::npos || fixed.find("..") != std::string::npos ||
      fixed.find('\0') != std::string::npos)
    throw Exception("A new name can't contain \"/\" or \"..\": \"" + Template.Name(0) +
                    "\". Change the template.");
  if (Template.Name(0).empty() || Template.Name(0) == ".")
    throw Exception(
        "The template gives empty names. Type a name, or use numbers to replace "
        "#'s.");
  std::vector<TBatchItem> items;
  for (size_t k = 0; k < Sources.size(); ++k) {
    TBatchItem item;
    item.Source = Sources[k];
    item.Target = ExtractFilePath(Sources[k]) + Template.Name(static_cast<int64_t>(k)) +
                  ExtractFileExt(ExtractFileName(Sources[k]));
    items.push_back(std::move(item));
  }
  const std::map<std::string, size_t> sources = MarkSelectedTwice(items);
  // A name is free when no earlier moving item takes it and no file holds it, except a source
  // that moves away. Leaving an item out keeps its source in place, which may take another's
  // name: repeat until nothing changes.
  const auto takenText = [](const TBatchItem& item, const TBatchItem& holder) {
    return "its new name " + Quoted(item.Target) + " is the new name of " + Quoted(holder.Source);
  };
  const auto refusal = [&](const TBatchItem& item, const std::string& t) -> std::string {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(item.Target, ec))) return {};
    auto s = sources.find(t);
    const bool movesAway = s != sources.end() && items[s->second].Error.empty() &&
                           Normal(items[s->second].Target) != t;
    return movesAway ? "" : "a file " + Quoted(item.Target) + " already exists";
  };
  while (TakeTargetNames(items, {}, takenText, refusal)) {
  }
  return items;
}

void RunRename(std::vector<TBatchItem>& Items, const std::function<bool()>& KeepGoing,
               const std::function<void()>& Stepped) {
  std::vector<std::string> temps(Items.size());
  bool stopped = false;
  for (size_t i = 0; i < Items.size(); ++i) {
    TBatchItem& item = Items[i];
    if (!item.Error.empty()) continue;
    if (SamePath(item.Source, item.Target)) continue;
    if (stopped) {
      item.Error = "the run was stopped before it";
      continue;
    }
    const std::string temp = TemporaryNameBeside(item.Source, static_cast<int>(i));
    if (RenameNoReplace(item.Source, temp))
      temps[i] = temp;
    else
      item.Error = std::string("it could not be renamed: ") + std::strerror(errno);
    if (!KeepGoing()) stopped = true;
  }
  for (size_t i = 0; i < Items.size(); ++i) {
    TBatchItem& item = Items[i];
    if (temps[i].empty()) {
      if (item.Error.empty()) item.Done = true;  // its name stays as it is
      if (Stepped) Stepped();
      continue;
    }
    if (!stopped && RenameNoReplace(temps[i], item.Target)) {
      item.Done = true;
      item.SourceGone = true;
    } else {
      const int err = errno;
      if (!stopped)
        item.Error =
            "the name " + Quoted(item.Target) + " could not be taken: " + std::strerror(err);
      else
        item.Error = "the run was stopped";
      if (!RenameNoReplace(temps[i], item.Source))
        item.Error += "; the file is now named " + Quoted(temps[i]);
    }
    if (Stepped) Stepped();
  }
}

// ---- Report ----

int BatchDoneCount(const std::vector<TBatchItem>& Items) {
  int n = 0;
  for (const TBatchItem& item : Items) n += item.Done ? 1 : 0;
  return n;
}

std::string BatchReport(const std::vector<TBatchItem>& Items, const std::string& DoneText,
                        bool Stopped) {
  // A name two selected files share tells them apart only with their folders.
  std::map<std::string, std::string> firstWithName;
  std::map<std::string, bool> shared;
  for (const TBatchItem& item : Items) {
    const std::string name = ExtractFileName(item.Source);
    auto first = firstWithName.emplace(name, item.Source).first;
    if (Lexical(first->second) != Lexical(item.Source)) shared[name] = true;
  }
  // "a.jpg: reason", or the message itself when it is a sentence about the file ("a.jpg is
  // read-only."), each with the file's folder where its name is shared.
  auto line = [&](const TBatchItem& item, const std::string& what) {
    const std::string name = ExtractFileName(item.Source);
    const std::string shown = shared.count(name) ? item.Source : name;
    if (what.compare(0, name.size() + 1, name + " ") == 0)
      return "\n" + shown + what.substr(name.size());
    return "\n" + shown + ": " + what;
  };
  std::string text = std::to_string(BatchDoneCount(Items)) + DoneText;
  std::string left, notes;
  int notReached = 0;
  for (const TBatchItem& item : Items) {
    if (item.Done) {
      if (!item.Note.empty()) notes += line(item, item.Note);
    } else if (item.Error.empty()) {
      ++notReached;
    } else {
      left += line(item, item.Error);
    }
  }
  if (Stopped)
    text += "\nStopped: " + std::to_string(notReached) + " file" + (notReached == 1 ? "" : "s") +
            " not reached.";
  if (!left.empty()) text += "\n\nLeft as they were:" + left;
  if (!notes.empty()) text += "\n\nNote:" + notes;
  return text;
}
