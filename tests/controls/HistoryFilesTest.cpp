/*
 * Checks the recent-files list that keeps its entries as numbered keys in the "History Files"
 * section of an ini file and mirrors them into a QMenu as numbered actions. Each test gets a fresh
 * list whose ini sits in its own temporary folder, with fake services that collect message boxes.
 * Helpers read keys back through TIniFile, write the ini directly to stand for stale or
 * hand-edited contents, and flatten the menu to captions. UpdateList records a file, saves the ini
 * and rebuilds the menu, while UpdateParentMenu rebuilds the menu from the ini alone.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/HistoryFiles.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "tests/FakeServices.h"
#include "tests/QtTestSupport.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class HistoryFilesTest : public ::testing::Test {
 protected:
  // QMenu and QAction need a QApplication, so one is made before any test of the suite runs.
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    dir_ = tmp_.Path();
    // Message boxes raised by the list land in fake_.messages; TearDown clears the hook so nothing
    // points at this fixture's fake afterwards.
    SetServices(&fake_);
    menu_ = std::make_unique<QMenu>();
    history_ = std::make_unique<THistoryFiles>();
    // The ini starts out absent in the fresh folder, so every test begins with an empty history.
    history_->SetIniFile(dir_ + "recentfiles.ini");
  }

  void TearDown() override {
    // The list goes first because it works on menu_ as its parent menu.
    history_.reset();
    menu_.reset();
    // Actions scheduled with deferred deletion during the test are deleted now, while the objects
    // they came from still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetServices(nullptr);
  }

  // The main window's settings: ten files, names only.
  void MainWindowSetup() {
    history_->SetMaxItems(10);
    history_->SetShowFullPath(false);
    history_->SetLocalPath(dir_);
    history_->SetParentMenu(menu_.get());
  }

  std::string Key(int i) const {
    return TIniFile(history_->IniFile()).ReadString("History Files", std::to_string(i), "<none>");
  }

  void WriteIni(const std::vector<std::string>& values) {
    std::string text = "[History Files]\n";
    for (size_t i = 0; i < values.size(); ++i)
      text += std::to_string(i + 1) + "=" + values[i] + "\n";
    // Keys are numbered from 1 in vector order, and the file replaces whatever ini the list uses.
    WriteFileAtomic(history_->IniFile(), text.data(), text.size());
  }

  std::string MakeFile(const std::string& name) {
    const std::string path = dir_ + name;
    // The content does not matter; only the file's existence is checked by the list.
    std::ofstream(path) << "x";
    return path;
  }

  // The menu as text: "-" for a separator, the caption for any other action.
  std::vector<std::string> MenuTexts() const {
    std::vector<std::string> texts;
    for (QAction* a : menu_->actions())
      texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return texts;
  }

  // The file item now in the menu with that number (replaced items may still await deletion).
  QAction* Item(int number) const {
    // Items are found by object name, not by place, because separators or foreign actions may come
    // before them.
    for (QAction* a : menu_->actions())
      if (a->objectName() == QStringLiteral("HistoryItem%1").arg(number)) return a;
    return nullptr;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& m : fake_.messages) texts.push_back(m.text);
    return texts;
  }

  TTempDir tmp_;
  std::string dir_;
  TFakeServices fake_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<THistoryFiles> history_;
};

using Texts = std::vector<std::string>;

// Key k holds file 12 - k (k = 1 gives f11, k = 11 gives f1): the eleventh key keeps the next
// older file beyond the ten listed, while the menu shows only ten.
TEST_F(HistoryFilesTest, EleventhFileKeepsTheTenOlderOnesAndTheMenuShowsTen) {
  MainWindowSetup();
  for (int i = 1; i <= 10; ++i) history_->UpdateList("/p/f" + std::to_string(i) + ".jpg");
  // After exactly ten files there is nothing older, so no spare key exists yet.
  EXPECT_EQ(Key(11), "<none>");
  history_->UpdateList("/p/f11.jpg");
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(Key(k), "/p/f" + std::to_string(12 - k) + ".jpg") << k;

  const Texts texts = MenuTexts();
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts.front(), "&1 f11.jpg");
  EXPECT_EQ(texts.back(), "&10 f2.jpg");
  ASSERT_NE(Item(10), nullptr);
  EXPECT_EQ(Item(11), nullptr);
}

TEST_F(HistoryFilesTest, FewerFilesThanMaxItemsPadTheKeysWithEmptyValues) {
  MainWindowSetup();
  history_->UpdateList("/p/a.jpg");
  EXPECT_EQ(Key(1), "/p/a.jpg");
  for (int k = 2; k <= 10; ++k) EXPECT_EQ(Key(k), "") << k;
  EXPECT_EQ(MenuTexts(), Texts{"&1 a.jpg"});
}

TEST_F(HistoryFilesTest, UsingAListedFileMovesItUpAndTheWholeListHasNoDuplicates) {
  MainWindowSetup();
  // A hand-edited file with a duplicate among the older entries.
  WriteIni({"/p/a.jpg", "/p/b.jpg", "/p/a.jpg", "/p/c.jpg", "/p/b.jpg"});
  // The ini reads a, b, a, c, b; c moves to the front and the rest keep their first-seen order
  // without repeats, giving c, a, b, and keys 4 and 5 are emptied.
  history_->UpdateList("/p/c.jpg");
  EXPECT_EQ(MenuTexts(), (Texts{"&1 c.jpg", "&2 a.jpg", "&3 b.jpg"}));
  EXPECT_EQ(Key(4), "");
  EXPECT_EQ(Key(5), "");
}

TEST_F(HistoryFilesTest, TheSpareKeyNeverRepeatsAListedFile) {
  // With three items, key 4 of the ini is the spare older entry.
  history_->SetMaxItems(3);
  history_->SetParentMenu(menu_.get());
  WriteIni({"/p/a.jpg", "", "", "/p/x.jpg"});
  history_->UpdateList("/p/b.jpg");
  EXPECT_EQ(Key(4), "/p/x.jpg");  // still the next older file
  // Once x is listed it may no longer sit in the spare key, so key 4 is emptied.
  history_->UpdateList("/p/x.jpg");
  EXPECT_EQ(Key(1), "/p/x.jpg");
  EXPECT_EQ(Key(4), "");
}

// Paths are compared with case: Photo and photo are two entries.
TEST_F(HistoryFilesTest, NamesDifferingOnlyInCaseAreDifferentFiles) {
  MainWindowSetup();
  history_->UpdateList("/p/Photo.jpg");
  history_->UpdateList("/p/photo.jpg");
  EXPECT_EQ(Key(1), "/p/photo.jpg");
  EXPECT_EQ(Key(2), "/p/Photo.jpg");
  history_->UpdateList("/p/Photo.jpg");
  EXPECT_EQ(Key(1), "/p/Photo.jpg");
  EXPECT_EQ(Key(2), "/p/photo.jpg");
  EXPECT_EQ(Key(3), "");
}

// A bare name gets the local path in front; only files directly in that folder are shortened to
// their names, so sub-folder and differently cased paths show in full.
TEST_F(HistoryFilesTest, LocalPathIsPrependedAndItsFilesShowByNameOnly) {
  history_->SetMaxItems(5);
  history_->SetShowFullPath(true);
  history_->SetLocalPath("/app/");
  history_->SetParentMenu(menu_.get());
  history_->UpdateList("/other/x.jpg");
  history_->UpdateList("/APP/y.jpg");  // another folder on Linux: shown in full
  history_->UpdateList("/app/sub/z.jpg");
  history_->UpdateList("bare.jpg");
  EXPECT_EQ(Key(1), "/app/bare.jpg");
  EXPECT_EQ(MenuTexts(),
            (Texts{"&1 bare.jpg", "&2 /app/sub/z.jpg", "&3 /APP/y.jpg", "&4 /other/x.jpg"}));
}

// Each caption is an optional "&n " prefix and the name or the full path, with every & doubled so
// Qt shows it instead of taking it as an accelerator, so "&&" becomes "&&&&".
TEST_F(HistoryFilesTest, CaptionsTable) {
  const struct {
    bool showNumber;
    bool showFullPath;
    const char* file;
    const char* caption;
  } cases[] = {
      {true, false, "/p/a.jpg", "&1 a.jpg"},
      {false, false, "/p/a.jpg", "a.jpg"},
      {false, true, "/p/a.jpg", "/p/a.jpg"},
      {true, true, "/p/R&D/a & b.jpg", "&1 /p/R&&D/a && b.jpg"},
      {true, false, "/p/&&.jpg", "&1 &&&&.jpg"},
  };
  history_->SetParentMenu(menu_.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    history_->SetShowNumber(c.showNumber);
    history_->SetShowFullPath(c.showFullPath);
    WriteIni({c.file});
    // Only the ini changed, so the menu is rebuilt from it without a new file being recorded.
    history_->UpdateParentMenu();
    EXPECT_EQ(MenuTexts(), Texts{c.caption});
  }
}

// With FileMustExist, vanished entries go from both menu and ini: a, b, d, c, e with four items
// becomes a, c, e, and keys 4 and 5 are emptied.
TEST_F(HistoryFilesTest, FileMustExistDropsVanishedEntriesAndMovesTheLaterOnesUp) {
  history_->SetMaxItems(4);
  history_->SetShowFullPath(false);
  history_->SetFileMustExist(true);
  history_->SetParentMenu(menu_.get());
  const std::string a = MakeFile("a.jpg"), c = MakeFile("c.jpg"), e = MakeFile("e.jpg");
  // b and d were deleted; the fifth key is the spare older file and moves into view.
  WriteIni({a, dir_ + "b.jpg", dir_ + "d.jpg", c, e});
  history_->UpdateParentMenu();
  EXPECT_EQ(MenuTexts(), (Texts{"&1 a.jpg", "&2 c.jpg", "&3 e.jpg"}));
  EXPECT_EQ(Key(1), a);
  EXPECT_EQ(Key(2), c);
  EXPECT_EQ(Key(3), e);
  EXPECT_EQ(Key(4), "");
  EXPECT_EQ(Key(5), "");
}

TEST_F(HistoryFilesTest, SeparatorsFrameTheItemsAtPositionAndOnlyWhenThereAreItems) {
  QAction* open = menu_->addAction("Open");
  QAction* save = menu_->addAction("Save");
  history_->SetParentMenu(menu_.get());
  // Position 1 puts the file items after "Open", before "Save".
  history_->SetPosition(1);
  history_->SetSeparator(TSeparatorStyle::sepBoth);
  history_->SetShowFullPath(false);

  history_->UpdateParentMenu();  // empty list
  // An empty list adds no separators at all.
  EXPECT_EQ(MenuTexts(), (Texts{"Open", "Save"}));

  WriteIni({"/p/a.jpg", "", "/p/c.jpg"});
  history_->UpdateParentMenu();
  // Captions keep the key's number, so the empty key 2 makes a gap between &1 and &3.
  EXPECT_EQ(MenuTexts(), (Texts{"Open", "-", "&1 a.jpg", "&3 c.jpg", "-", "Save"}));

  const struct {
    TSeparatorStyle style;
    Texts menu;
  } cases[] = {
      {TSeparatorStyle::sepNone, {"Open", "&1 a.jpg", "&3 c.jpg", "Save"}},
      {TSeparatorStyle::sepTop, {"Open", "-", "&1 a.jpg", "&3 c.jpg", "Save"}},
      {TSeparatorStyle::sepBottom, {"Open", "&1 a.jpg", "&3 c.jpg", "-", "Save"}},
  };
  for (const auto& c : cases) {
    history_->SetSeparator(c.style);
    history_->UpdateParentMenu();
    EXPECT_EQ(MenuTexts(), c.menu);
  }

  // Clearing takes out exactly what the list inserted, even after Position moved.
  history_->SetPosition(0);
  // Even though Position is now 0, ClearMenu removes the separators and items it added and leaves
  // the two foreign actions.
  history_->ClearMenu(menu_.get());
  ASSERT_EQ(menu_->actions().size(), 2);
  EXPECT_EQ(menu_->actions()[0], open);
  EXPECT_EQ(menu_->actions()[1], save);
}

// CreateItem carries the new action and its file path, once per item in the order they appear in
// the menu.
TEST_F(HistoryFilesTest, CreateItemIsSentForEveryFileItemInMenuOrder) {
  MainWindowSetup();
  WriteIni({"/p/a.jpg", "/p/b.jpg"});
  QSignalSpy spy(history_.get(), &THistoryFiles::CreateItem);
  history_->UpdateParentMenu();
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[0][0].value<QAction*>(), Item(1));
  EXPECT_EQ(spy[0][1].toString(), "/p/a.jpg");
  EXPECT_EQ(spy[1][1].toString(), "/p/b.jpg");
}

TEST_F(HistoryFilesTest, AClickHandsOverTheFileOfThatItem) {
  MainWindowSetup();
  const std::string a = MakeFile("a.jpg"), c = MakeFile("c.jpg");
  // With a gap, item 3 is the second file in the list, so the click must go by the item's own file
  // and not its place.
  WriteIni({a, "", c});  // a gap: item number and list place differ
  history_->UpdateParentMenu();
  QSignalSpy spy(history_.get(), &THistoryFiles::ClickHistoryItem);
  ASSERT_NE(Item(3), nullptr);
  Item(3)->trigger();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].value<QAction*>(), Item(3));
  EXPECT_EQ(spy[0][1].toString().toStdString(), c);

  // After the list changed and the menu was rebuilt, every item still names its own file.
  const std::string b = MakeFile("b.jpg");
  // The list becomes b, a, c, so the rebuilt item 2 now stands for a.
  history_->UpdateList(b);
  Item(2)->trigger();
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[1][1].toString().toStdString(), a);
  EXPECT_TRUE(fake_.messages.empty());
}

// A file deleted after the menu was built raises an error message instead of ClickHistoryItem, and
// leaves the ini and the menu without it.
TEST_F(HistoryFilesTest, AClickOnAVanishedFileSaysSoAndDropsIt) {
  MainWindowSetup();
  const std::string a = MakeFile("a.jpg"), b = MakeFile("b.jpg");
  WriteIni({a, b});
  history_->UpdateParentMenu();
  fs::remove(a);
  QSignalSpy spy(history_.get(), &THistoryFiles::ClickHistoryItem);
  Item(1)->trigger();
  EXPECT_EQ(spy.count(), 0);
  ASSERT_EQ(fake_.messages.size(), 1u);
  EXPECT_EQ(fake_.messages[0].text, "The file \"" + a + "\" no longer exists.");
  EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(Key(1), b);
  EXPECT_EQ(Key(2), "");
  EXPECT_EQ(MenuTexts(), Texts{"&1 b.jpg"});
  // The triggered item was replaced while its own trigger ran; its deferred deletion happens here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(HistoryFilesTest, SortedKeepsTheNewestFilesThenSorts) {
  history_->SetMaxItems(3);
  history_->SetSorted(true);
  history_->SetShowFullPath(false);
  history_->SetParentMenu(menu_.get());
  WriteIni({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
  // The oldest entry c falls out first, and only then are a, b, z sorted, both in the menu and in
  // the keys.
  history_->UpdateList("/p/z.jpg");
  EXPECT_EQ(MenuTexts(), (Texts{"&1 a.jpg", "&2 b.jpg", "&3 z.jpg"}));
  EXPECT_EQ(Key(3), "/p/z.jpg");
  EXPECT_EQ(Key(4), "");
  history_->SetMaxItems(4);
  history_->UpdateList("/p/B.jpg");
  // B lands between a and b, so the sort does not follow plain byte order, where B would come
  // before a.
  EXPECT_EQ(MenuTexts(), (Texts{"&1 a.jpg", "&2 B.jpg", "&3 b.jpg", "&4 z.jpg"}));
}

TEST_F(HistoryFilesTest, NamesThatCannotBeAFileAreNotRecorded) {
  MainWindowSetup();
  history_->UpdateList("/p/a.jpg");
  // A line break would start a new ini line, so names with \n or \r are ignored, and so are empty
  // and blank names; ini and menu stay as they were.
  for (const char* bad : {"/p/x\n2=/evil.jpg", "/p/x\r.jpg", "", "   "}) {
    history_->UpdateList(bad);
    EXPECT_EQ(Key(1), "/p/a.jpg");
    EXPECT_EQ(Key(2), "");
    EXPECT_EQ(MenuTexts(), Texts{"&1 a.jpg"});
  }
}

// Without a parent menu the list is still saved, and the owner gets one error message.
TEST_F(HistoryFilesTest, WithoutParentMenuTheListIsWrittenAndTheOwnerTold) {
  history_->UpdateList("/p/a.jpg");
  EXPECT_EQ(Key(1), "/p/a.jpg");
  EXPECT_EQ(Messages(), Texts{"ParentMenu not assigned"});
  EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtError);
}

TEST_F(HistoryFilesTest, PositionBeyondTheMenuIsRefused) {
  menu_->addAction("Open");
  history_->SetParentMenu(menu_.get());
  history_->SetPosition(1);
  // With one action in the menu, Position may only be 0 or 1; 2 and -1 each give a message and
  // leave Position at 1.
  history_->SetPosition(2);
  history_->SetPosition(-1);
  EXPECT_EQ(history_->Position(), 1);
  EXPECT_EQ(Messages(), (Texts{"Position out of range", "Position out of range"}));

  // A new, shorter menu pulls Position back; the old menu loses the file items.
  history_->SetShowFullPath(false);
  WriteIni({"/p/a.jpg"});
  history_->UpdateParentMenu();
  EXPECT_EQ(MenuTexts(), (Texts{"Open", "&1 a.jpg"}));
  QMenu other;
  // Changing menus takes the file items out of the old menu and pulls Position back to fit the
  // empty new one.
  history_->SetParentMenu(&other);
  EXPECT_EQ(history_->Position(), 0);
  EXPECT_EQ(MenuTexts(), Texts{"Open"});
  // Detached here because the local menu dies at the end of the test, before TearDown destroys the
  // list.
  history_->SetParentMenu(nullptr);
}

TEST_F(HistoryFilesTest, AnUnwritableIniFileThrowsAndLeavesTheMenuAsItWas) {
  MainWindowSetup();
  history_->UpdateList("/p/a.jpg");
  history_->SetIniFile(dir_ + "missing folder/recentfiles.ini");
  // The folder does not exist, so saving throws EFileError before the menu is touched.
  EXPECT_THROW(history_->UpdateList("/p/b.jpg"), EFileError);
  EXPECT_EQ(MenuTexts(), Texts{"&1 a.jpg"});
}

}  // namespace
