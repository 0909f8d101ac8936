// The recent-files list: kept in an ini file (section IniKey, keys "1", "2", ... newest first)
// and shown as actions inside a menu. The owner reports every file it used through UpdateList and
// opens the file that ClickHistoryItem hands over.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

enum class TSeparatorStyle { sepNone, sepTop, sepBottom, sepBoth };

class THistoryFiles : public QObject {
  Q_OBJECT

 public:
  explicit THistoryFiles(QObject* owner = nullptr);
  ~THistoryFiles() override;

  // Number of files shown, 1..255 (other values are clamped).
  int MaxItems() const { return maxItems_; }
  void SetMaxItems(int value);
  // The ini section.
  const std::string& IniKey() const { return iniKey_; }
  void SetIniKey(const std::string& value) { iniKey_ = value; }
  // Put in front of a file name that has no folder; with ShowFullPath, files in this folder are
  // shown by name only. Give it with its trailing '/'.
  const std::string& LocalPath() const { return localPath_; }
  void SetLocalPath(const std::string& value) { localPath_ = value; }
  // Captions show full paths (except for files in LocalPath); false: file names only.
  bool ShowFullPath() const { return showFullPath_; }
  void SetShowFullPath(bool value) { showFullPath_ = value; }
  // The ini file; a name without folder is taken relative to the working folder.
  const std::string& IniFile() const { return iniFile_; }
  void SetIniFile(const std::string& value) { iniFile_ = value; }
  // The menu that receives the file items. Setting another one takes the items out of the old one.
  QMenu* ParentMenu() const { return parentMenu_; }
  void SetParentMenu(QMenu* value);
  TSeparatorStyle Separator() const { return separator_; }
  void SetSeparator(TSeparatorStyle value) { separator_ = value; }
  // Index among ParentMenu's actions at which the first item is inserted. A value beyond the
  // menu's action count is refused with a message.
  int Position() const { return position_; }
  void SetPosition(int value);
  // Entries whose file no longer exists are dropped when the menu is built.
  bool FileMustExist() const { return fileMustExist_; }
  void SetFileMustExist(bool value) { fileMustExist_ = value; }
  // The newest MaxItems entries are kept in alphabetical order instead of newest first.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value) { sorted_ = value; }
  // Captions start with "&" + the entry's number + a blank (the number is the accelerator).
  bool ShowNumber() const { return showNumber_; }
  void SetShowNumber(bool value) { showNumber_ = value; }

  // Records a used file at the top of the list, writes the list in one write and rebuilds the
  // menu. A blank name or one with a line break is not recorded. Throws EFileError when the ini
  // file can't be written; the old file and the menu then stay as they were.
  void UpdateList(const std::string& fileName);
  // Takes a file out of the list and the menu. Throws EFileError like UpdateList.
  void Remove(const std::string& fileName);
  // Rebuilds the menu items from the ini file.
  void UpdateParentMenu();
  // Removes the items this list inserted into menu.
  void ClearMenu(QMenu* menu);
  // What a click on a file item does: hands its file over through ClickHistoryItem, or, when the
  // file is gone, says so and drops it from the list.
  void ItemClick(QAction* item);

 signals:
  void ClickHistoryItem(QAction* item, const QString& fileName);
  // Sent for every file item right after it was inserted.
  void CreateItem(QAction* item, const QString& fileName);

 private:
  // Values of keys 1 .. MaxItems + 1, missing keys as empty strings.
  std::vector<std::string> ReadEntries() const;
  // Writes keys 1 .. entries.size() in one write.
  void WriteEntries(const std::vector<std::string>& entries);
  void InsertAction(QAction* action);
  QString CaptionFor(int number, const std::string& fileName) const;

  int maxItems_ = 5;
  std::string iniKey_ = "History Files";
  std::string localPath_;
  bool showFullPath_ = true;
  std::string iniFile_ = "History.ini";
  QPointer<QMenu> parentMenu_;
  TSeparatorStyle separator_ = TSeparatorStyle::sepNone;
  int position_ = 0;
  bool fileMustExist_ = false;
  bool sorted_ = false;
  bool showNumber_ = true;

  // The actions this list inserted (file items and separators), in menu order, and the file
  // names of the file items among them.
  std::vector<QPointer<QAction>> inserted_;
  std::vector<std::string> items_;
  int fileItemCount_ = 0;
};
