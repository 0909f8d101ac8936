#include "controls/HistoryFiles.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/IniFiles.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"

namespace {

bool Blank(const std::string& s) {
  return Trim(s).empty();
}

// Menus take "&" as the mark of the accelerator; a file name's own "&" must show as it is.
QString EscapeAmpersands(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Alphabetical order for people: case only decides between names that are otherwise equal.
bool AlphabeticallyBefore(const std::string& a, const std::string& b) {
  const std::string la = LowerCase(a), lb = LowerCase(b);
  return la != lb ? la < lb : a < b;
}

}  // namespace

THistoryFiles::THistoryFiles(QObject* owner) : QObject(owner) {}

THistoryFiles::~THistoryFiles() = default;

void THistoryFiles::SetMaxItems(int value) {
  maxItems_ = std::clamp(value, 1, 255);
}

void THistoryFiles::SetParentMenu(QMenu* value) {
  if (parentMenu_) ClearMenu(parentMenu_);
  parentMenu_ = value;
  if (parentMenu_ && parentMenu_->actions().size() < position_)
    position_ = static_cast<int>(parentMenu_->actions().size());
}

void THistoryFiles::SetPosition(int value) {
  if (value < 0 || (parentMenu_ && value > parentMenu_->actions().size())) {
    ShowError("Position out of range");
    return;
  }
  position_ = value;
}

std::vector<std::string> THistoryFiles::ReadEntries() const {
  const TIniFile ini(iniFile_);
  std::vector<std::string> entries;
  entries.reserve(maxItems_ + 1);
  for (int i = 1; i <= maxItems_ + 1; ++i)
    entries.push_back(ini.ReadString(iniKey_, std::to_string(i), ""));
  return entries;
}

void THistoryFiles::WriteEntries(const std::vector<std::string>& entries) {
  std::vector<std::pair<std::string, std::string>> values;
  values.reserve(entries.size());
  for (size_t k = 0; k < entries.size(); ++k)
    values.emplace_back(std::to_string(k + 1), entries[k]);
  TIniFile ini(iniFile_);
  ini.WriteStrings(iniKey_, values);
}

void THistoryFiles::UpdateList(const std::string& fileName) {
  // Such a name could not be stored as one ini line, and a blank one names no file.
  if (Blank(fileName) || fileName.find_first_of("\r\n") != std::string::npos) return;
  std::string s = fileName;
  if (ExtractFilePath(s).empty()) s = localPath_ + s;

  // The new file first, then the older ones, each once. Up to MaxItems older files are kept, so
  // the key after the shown ones holds the next older file.
  std::vector<std::string> list{s};
  const std::vector<std::string> old = ReadEntries();
  for (int i = 0; i < maxItems_; ++i) {
    const std::string& v = old[i];
    if (Blank(v) || std::find(list.begin(), list.end(), v) != list.end()) continue;
    if (static_cast<int>(list.size()) > maxItems_) break;
    list.push_back(v);
  }
  if (sorted_) {
    // Cut by age first: sorting must not push the newest files out of the shown ones. Sorted,
    // there is no "next older" file to keep after them.
    if (static_cast<int>(list.size()) > maxItems_) list.resize(maxItems_);
    std::sort(list.begin(), list.end(), AlphabeticallyBefore);
    list.resize(maxItems_ + 1);
  } else if (static_cast<int>(list.size()) <= maxItems_) {
    // The spare key after the shown ones is left as it is, unless it now repeats a listed file.
    const std::string& spare = old[maxItems_];
    const bool repeated = std::find(list.begin(), list.end(), spare) != list.end();
    list.resize(maxItems_);
    if (repeated) list.emplace_back();
  }
  WriteEntries(list);
  UpdateParentMenu();
}

void THistoryFiles::Remove(const std::string& fileName) {
  std::vector<std::string> entries = ReadEntries();
  const size_t count = entries.size();
  std::erase(entries, fileName);
  if (entries.size() != count) {
    entries.resize(count);
    WriteEntries(entries);
  }
  if (parentMenu_) UpdateParentMenu();
}

QString THistoryFiles::CaptionFor(int number, const std::string& fileName) const {
  const bool nameOnly = !showFullPath_ || ExtractFilePath(fileName) == localPath_;
  const QString text = EscapeAmpersands(nameOnly ? ExtractFileName(fileName) : fileName);
  return showNumber_ ? QStringLiteral("&%1 %2").arg(number).arg(text) : text;
}

void THistoryFiles::InsertAction(QAction* action) {
  const QList<QAction*> actions = parentMenu_->actions();
  const qsizetype index = position_ + static_cast<qsizetype>(inserted_.size());
  parentMenu_->insertAction(index < actions.size() ? actions[index] : nullptr, action);
  inserted_.emplace_back(action);
}

void THistoryFiles::UpdateParentMenu() {
  if (!parentMenu_) {
    ShowError("ParentMenu not assigned");
    return;
  }
  std::vector<std::string> entries = ReadEntries();
  if (fileMustExist_) {
    // A vanished file's entry goes, the later ones move up a key, the spare one included.
    bool changed = false;
    for (int i = 0; i < maxItems_; ++i) {
      while (!Blank(entries[i]) && !FileExists(entries[i])) {
        entries.erase(entries.begin() + i);
        entries.emplace_back();
        changed = true;
      }
    }
    if (changed) {
      try {
        WriteEntries(entries);
      } catch (const EFileError&) {
        // The menu is right without it; the stale entries are dropped again on the next build.
      }
    }
  }

  ClearMenu(parentMenu_);
  bool topSeparator =
      separator_ == TSeparatorStyle::sepTop || separator_ == TSeparatorStyle::sepBoth;
  for (int i = 0; i < maxItems_; ++i) {
    const std::string& v = entries[i];
    if (Blank(v)) continue;
    if (topSeparator) {
      auto* sep = new QAction(parentMenu_);
      sep->setSeparator(true);
      sep->setObjectName(QStringLiteral("HistorySeparatorTop"));
      InsertAction(sep);
      topSeparator = false;
    }
    const QString name = QString::fromStdString(v);
    auto* item = new QAction(CaptionFor(i + 1, v), parentMenu_);
    item->setObjectName(QStringLiteral("HistoryItem%1").arg(i + 1));
    // The item carries its own file, so a click hands over the right one whatever happened to
    // the list since the menu was built.
    item->setData(name);
    connect(item, &QAction::triggered, this, [this, item] { ItemClick(item); });
    items_.push_back(v);
    InsertAction(item);
    ++fileItemCount_;
    emit CreateItem(item, name);
  }
  if ((separator_ == TSeparatorStyle::sepBottom || separator_ == TSeparatorStyle::sepBoth) &&
      fileItemCount_ > 0) {
    auto* sep = new QAction(parentMenu_);
    sep->setSeparator(true);
    sep->setObjectName(QStringLiteral("HistorySeparatorBottom"));
    InsertAction(sep);
  }
}

void THistoryFiles::ClearMenu(QMenu* menu) {
  // Only the actions this list inserted go, wherever they are now: the owner's own items stay
  // even when Position changed or the menu was edited in between.
  for (const QPointer<QAction>& action : inserted_) {
    if (!action) continue;
    if (menu) menu->removeAction(action);
    // Later, not now: the action may be the one whose click is being handled.
    action->deleteLater();
  }
  inserted_.clear();
  items_.clear();
  fileItemCount_ = 0;
}

void THistoryFiles::ItemClick(QAction* item) {
  if (!item) return;
  const std::string fileName = item->data().toString().toStdString();
  if (fileName.empty()) return;
  // Whatever is there now goes to the owner, whose reading tells a FIFO or a folder from a
  // picture; only a name that holds nothing at all is gone.
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) {
    ShowError("The file \"" + fileName + "\" no longer exists.");
    try {
      Remove(fileName);
    } catch (const Exception& e) {
      ShowError(e.what());
    }
    return;
  }
  emit ClickHistoryItem(item, QString::fromStdString(fileName));
}
