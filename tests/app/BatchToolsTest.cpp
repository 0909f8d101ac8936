// The batch windows end to end, with the fake dialogs choosing files and folders in a scratch
// folder: the worked sizes and names, and the hostile sets after which every original file either
// is still there byte for byte or was replaced by its complete new version, with every file left
// out named in the final message.

#include <signal.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "app/batch/UnitBathchConvert.h"
#include "app/batch/UnitBathchDate.h"
#include "app/batch/UnitBathchRename.h"
#include "app/batch/UnitBathchResize.h"
#include "app/batch/UnitBathchRotate.h"
#include "controls/ColorSwatch.h"
#include "controls/GradProgress.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "formats/GIFImage.h"
#include "formats/pngimage.h"
#include "imaging/AAFont.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/JPEG.h"
#include "tests/app/AppFixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& path) {
  return ReadFileBytes(path, uint64_t(1) << 30);
}

// A JPEG of the picture carrying an EXIF block whose original date is Date ("2021:07:14
// 10:20:30"), or none when Date is empty: the APP1 segment written by hand right after the
// start of image.
std::vector<uint8_t> JpegWithExifDate(const TBitmap& picture, const std::string& Date) {
  TMemoryStream stream;
  EncodeJPEG(picture, 90, stream);
  std::vector<uint8_t> jpeg(stream.Memory(), stream.Memory() + stream.Size());
  if (Date.empty()) return jpeg;
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};  // little-endian, IFD0 at 8
  auto u16 = [&](int v) {
    tiff.push_back(uint8_t(v));
    tiff.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) tiff.push_back(uint8_t(v >> (8 * i)));
  };
  // IFD0 at 8: one entry pointing at the EXIF IFD at 26.
  u16(1);
  u16(0x8769), u16(4), u32(1), u32(26);
  u32(0);
  // EXIF IFD at 26: DateTimeOriginal, 20 ASCII characters at 44.
  u16(1);
  u16(0x9003), u16(2), u32(20), u32(44);
  u32(0);
  tiff.insert(tiff.end(), Date.begin(), Date.end());
  tiff.push_back(0);
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const size_t length = app1.size() - 2;
  app1[2] = uint8_t(length >> 8);
  app1[3] = uint8_t(length);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

class BatchToolsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    RegisterPngFormat();
    RegisterGifFormat();
    Start();
    fs::permissions(dir_, fs::perms::all);
  }
  void TearDown() override {
    delete FormbatchResize;
    FormbatchResize = nullptr;
    delete FormbatchConvert;
    FormbatchConvert = nullptr;
    delete FormbatchRotate;
    FormbatchRotate = nullptr;
    delete FormbatchRename;
    FormbatchRename = nullptr;
    delete FormbatchDate;
    FormbatchDate = nullptr;
    AppFixture::TearDown();
  }

  // A picture file of the type its name ends in (.jpeg counts as JPEG).
  std::string Make(const std::string& name, int w = 40, int h = 30, int salt = 0) {
    fs::create_directories(fs::path(Path(name)).parent_path());
    std::string type = FileTypeFromName(name);
    SavePictureFile(Pattern(w, h, salt), Path(name), type);
    return Path(name);
  }

  void Convert(const std::vector<std::string>& Files, const std::function<void()>& Settings) {
    fake_.openAnswers.push_back(Files);
    Trigger("Batchconvert1");
    ASSERT_NE(FormbatchConvert, nullptr);
    Settings();
    fake_.messages.clear();
    fake_.shellActions.clear();
    FormbatchConvert->BtnOK->Click();
    QApplication::processEvents();
  }
  void Resize(const std::vector<std::string>& Files, const std::function<void()>& Settings) {
    fake_.openAnswers.push_back(Files);
    Trigger("Batchresize1");
    ASSERT_NE(FormbatchResize, nullptr);
    Settings();
    fake_.messages.clear();
    fake_.shellActions.clear();
    FormbatchResize->BtnOK->Click();
    QApplication::processEvents();
  }

  void Rotate(const std::vector<std::string>& Files, const std::function<void()>& Settings) {
    fake_.openAnswers.push_back(Files);
    Trigger("Batchrotate1");
    ASSERT_NE(FormbatchRotate, nullptr);
    Settings();
    fake_.messages.clear();
    fake_.shellActions.clear();
    FormbatchRotate->BtnOK->Click();
    QApplication::processEvents();
  }
  void Rename(const std::vector<std::string>& Files, const std::function<void()>& Settings) {
    fake_.openAnswers.push_back(Files);
    Trigger("Batchrename1");
    ASSERT_NE(FormbatchRename, nullptr);
    Settings();
    fake_.messages.clear();
    fake_.shellActions.clear();
    FormbatchRename->BtnOK->Click();
    QApplication::processEvents();
  }
  void Date(const std::vector<std::string>& Files, const std::function<void()>& Settings) {
    fake_.openAnswers.push_back(Files);
    Trigger("Batchdate1");
    ASSERT_NE(FormbatchDate, nullptr);
    Settings();
    fake_.messages.clear();
    fake_.shellActions.clear();
    FormbatchDate->BtnOK->Click();
    QApplication::processEvents();
  }
  // Files named in order, each with different bytes; returns their paths.
  std::vector<std::string> Files(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    int salt = 0;
    for (const std::string& n : names) paths.push_back(Make(n, 20, 10, salt += 30));
    return paths;
  }

  // The four tools that read and write pictures.
  enum TTool { kResize, kConvert, kRotate, kDate };
  struct TToolName {
    TTool tool;
    const char* name;
    const char* done;  // the final message's words after the count
  };
  static constexpr TToolName kPictureTools[] = {{kResize, "resize", " images resized!"},
                                                {kConvert, "convert", " images converted!"},
                                                {kRotate, "rotate", " images rotated!"},
                                                {kDate, "date", " images dated!"}};
  static TBatchForm* FormOf(TTool Tool) {
    switch (Tool) {
      case kResize:
        return FormbatchResize;
      case kConvert:
        return FormbatchConvert;
      case kRotate:
        return FormbatchRotate;
      default:
        return FormbatchDate;
    }
  }
  // Runs the tool over Files with its first settings (the date stamp with a typed date); Options
  // then sets the file options of its window.
  void RunTool(TTool Tool, const std::vector<std::string>& Files,
               const std::function<void(TBatchForm*)>& Options) {
    switch (Tool) {
      case kResize:
        return Resize(Files, [&] { Options(FormbatchResize); });
      case kConvert:
        return Convert(Files, [&] { Options(FormbatchConvert); });
      case kRotate:
        return Rotate(Files, [&] { Options(FormbatchRotate); });
      case kDate:
        return Date(Files, [&] {
          FormbatchDate->CheckCustom->SetChecked(true);
          FormbatchDate->EditDate->setText("2024-01-02");
          Options(FormbatchDate);
        });
    }
  }
  static void Replace(TBatchForm* f) { f->CheckReplace->SetChecked(true); }
  // Empties the scratch folder but for the generated data and the scratch files.
  void ClearFolder() {
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "source" && e.path().filename() != "temp")
        fs::remove_all(e.path());
  }
  // No link below the scratch folder points nowhere.
  void ExpectNoDanglingLink() {
    for (auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_symlink()) {
        EXPECT_TRUE(fs::exists(e.path())) << e.path() << " points nowhere";
      }
  }

  static void NewFolder(TBatchForm* f, const std::string& folder) {
    f->CheckNewfolder->SetChecked(true);
    f->EditFolder->setText(QString::fromStdString(folder));
  }

  std::string Message() const {
    return fake_.messages.empty() ? std::string() : fake_.messages.back().text;
  }
  // Whether the final message names the file (as written: by name, or with its folder) on a line
  // of its own, with a reason after a colon or as a sentence about it.
  static bool Reported(const std::string& Message, const std::string& Shown) {
    return Message.find("\n" + Shown + ": ") != std::string::npos ||
           Message.find("\n" + Shown + " ") != std::string::npos;
  }

  TSize SizeOf(const std::string& path) {
    TBitmap b;
    LoadPictureFile(path, b);
    return {b.Width(), b.Height()};
  }

  // Every file below the scratch folder with its bytes (the generated data's link left out).
  std::map<std::string, std::vector<uint8_t>> Snapshot() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file() && e.path().filename() != "source" &&
          e.path().string().find("/source/") == std::string::npos &&
          e.path().string().find("/temp/") == std::string::npos)
        try {
          files[e.path().string()] = Bytes(e.path().string());
        } catch (const EFileError&) {
          files[e.path().string()] = {};  // unreadable to this user
        }
    return files;
  }
};

// ---- Resize ----

TEST_F(BatchToolsTest, ResizeSizesOfTheWorkedExamplesAndTheSizeRule) {
  struct Case {
    int W, H;
    bool Percentage;
    int64_t Value;
    int Fit, Mode;
    int cx, cy;
  } cases[] = {
      {1000, 3000, false, 800, 0, 2, 266, 800},  // long side, reduce only
      {600, 400, false, 800, 0, 2, 600, 400},    // already smaller: kept
      {1001, 7, true, 50, 0, 0, 500, 3},         // half of an odd size
      {600, 400, false, 800, 1, 0, 1200, 800},   // short side
      {600, 400, false, 300, 2, 1, 600, 400},    // enlarge only: kept
      {600, 400, false, 300, 3, 0, 450, 300},    // height
      {400, 400, false, 100, 0, 0, 100, 100},    // a square's long side is its width
      {3, 2, true, 1, 0, 0, 1, 1},               // sides never below 1
      {5000, 1, false, 10, 0, 0, 10, 1},
  };
  for (const Case& c : cases) {
    const TSize s =
        TFormbatchResize::NewSize(c.W, c.H, c.Percentage, c.Value, c.Value, c.Fit, c.Mode);
    EXPECT_EQ(s.cx, c.cx) << c.W << "x" << c.H;
    EXPECT_EQ(s.cy, c.cy) << c.W << "x" << c.H;
  }
  // 10000 percent of a large photo is far beyond memory: refused, in 64-bit arithmetic.
  EXPECT_THROW(TFormbatchResize::NewSize(30000, 20000, true, 10000, 0, 0, 0), Exception);
  EXPECT_THROW(TFormbatchResize::NewSize(2, 100000, false, 100000, 100000, 2, 0), Exception);
}

TEST_F(BatchToolsTest, ResizeInPlaceAndIntoANewFolderCreatedWithItsParents) {
  const std::string a = Make("in/portrait.jpg", 100, 300);
  const std::string b = Make("in/small.png", 60, 40);
  Resize({a, b}, [&] {
    EXPECT_EQ(FormbatchResize->EditFolder->text().toStdString(), dir_ + "in");
    EXPECT_FALSE(FormbatchResize->EditFolder->isEnabled());
    FormbatchResize->EditSize->SetValue(80);
    FormbatchResize->comboBoxEnlargeOrReduce->setCurrentIndex(2);
    NewFolder(FormbatchResize, dir_ + "out/deep/er");
    EXPECT_TRUE(FormbatchResize->EditFolder->isEnabled());
  });
  EXPECT_EQ(Message(), "2 images resized!");
  EXPECT_EQ(fake_.messages.back().type, TMsgDlgType::mtInformation);
  EXPECT_FALSE(FormbatchResize->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  ASSERT_EQ(fake_.shellActions.size(), 1u);
  EXPECT_EQ(fake_.shellActions[0].second, dir_ + "out/deep/er");
  EXPECT_EQ(SizeOf(dir_ + "out/deep/er/portrait.jpg").cx, 26);
  EXPECT_EQ(SizeOf(dir_ + "out/deep/er/portrait.jpg").cy, 80);
  EXPECT_EQ(SizeOf(dir_ + "out/deep/er/small.png").cx, 60);
  EXPECT_EQ(SizeOf(a).cy, 300);  // the sources stay

  // Replace mode by percentage: each file rewritten in its own format.
  Resize({a, b}, [&] {
    EXPECT_EQ(FormbatchResize->EditFolder->text().toStdString(), dir_ + "in");  // reset
    FormbatchResize->CheckPercentage->SetChecked(true);
    EXPECT_TRUE(FormbatchResize->EditPercentage->isEnabled());
    EXPECT_FALSE(FormbatchResize->EditSize->isEnabled());
    FormbatchResize->CheckReplace->SetChecked(true);
  });
  EXPECT_EQ(Message(), "2 images resized!");
  EXPECT_EQ(SizeOf(a).cx, 50);
  EXPECT_EQ(SizeOf(b).cy, 20);
  EXPECT_EQ(PictureFileType(b, Bytes(b).data(), 8), "png");
}

TEST_F(BatchToolsTest, ResizeRefusesAnEmptySizeBeforeTouchingAnything) {
  const std::string a = Make("a.bmp");
  const auto before = Snapshot();
  Resize({a}, [&] {
    // The focus away from the box, which puts a number back into itself when it is left.
    FormbatchResize->BtnOK->setFocus();
    FormbatchResize->EditSize->setText("");
  });
  ASSERT_EQ(fake_.messages.size(), 1u);
  EXPECT_EQ(Message(), "Invalid value!");
  EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtError);
  EXPECT_TRUE(FormbatchResize->isVisible());
  EXPECT_TRUE(fake_.shellActions.empty());
  EXPECT_EQ(Snapshot(), before);
  // The size guard: a typed zero becomes 1, a letter never reaches the field.
  FormbatchResize->EditSize->setText("0");
  EXPECT_EQ(FormbatchResize->EditSize->text(), "1");
  QChar key('x');
  FormbatchResize->EditSizeKeyPress(key);
  EXPECT_TRUE(key.isNull());
  FormbatchResize->Close();
}

TEST_F(BatchToolsTest, ResizeBeyondMemoryIsReportedPerFileAndTheRunGoesOn) {
  const std::string a = Make("a.bmp", 300, 200);
  const std::string b = Make("b.bmp", 30, 20);
  const auto before = Snapshot();
  fake_.memory = 64u << 20;  // a machine of 64 MB: 30000 x 20000 would not fit
  Resize({a, b}, [&] {
    FormbatchResize->CheckPercentage->SetChecked(true);
    FormbatchResize->EditPercentage->SetValue(10000);
  });
  EXPECT_NE(Message().find("1 images resized!"), std::string::npos) << Message();
  EXPECT_NE(Message().find("a.bmp: A picture of 30000"), std::string::npos) << Message();
  EXPECT_EQ(Bytes(a), before.at(a));
  EXPECT_EQ(SizeOf(b).cx, 3000);
}

// ---- Convert ----

TEST_F(BatchToolsTest, ConvertInReplaceModeWritesTheNewFileThenRemovesTheSource) {
  const std::string a = Make("a.png", 50, 40);
  TBitmap original;
  LoadPictureFile(a, original);
  Convert({a}, [] {});
  ASSERT_FALSE(fake_.openRequests.empty());
  EXPECT_EQ(fake_.openRequests.back().Title, "Select batch images");
  EXPECT_TRUE(fake_.openRequests.back().MultiSelect);
  EXPECT_EQ(Message(), "1 images converted!");
  EXPECT_FALSE(FileExists(a));
  ASSERT_TRUE(FileExists(Path("a.jpg")));
  EXPECT_EQ(PictureFileType(Path("a.jpg"), Bytes(Path("a.jpg")).data(), 8), "jpg");
  EXPECT_EQ(SizeOf(Path("a.jpg")).cx, 50);
  ASSERT_EQ(fake_.shellActions.size(), 1u);
  EXPECT_EQ(fake_.shellActions[0],
            std::make_pair(std::string("open"), dir_.substr(0, dir_.size() - 1)));

  // The same format in replace mode rewrites the file in place; into another format elsewhere
  // the source stays.
  Convert({Path("a.jpg")}, [&] {
    FormbatchConvert->CheckPNG->SetChecked(true);
    NewFolder(FormbatchConvert, Path("png"));
  });
  EXPECT_EQ(Message(), "1 images converted!");
  EXPECT_TRUE(FileExists(Path("a.jpg")));
  EXPECT_EQ(PictureFileType(Path("png/a.png"), Bytes(Path("png/a.png")).data(), 8), "png");
}

TEST_F(BatchToolsTest, TheOpenDocumentFollowsItsConvertedFile) {
  const std::string a = Make("doc.bmp", 50, 40);
  Open(a);
  ASSERT_TRUE(ImageLoaded);
  Convert({a}, [] { FormbatchConvert->CheckGIF->SetChecked(true); });
  EXPECT_EQ(Message(), "1 images converted!");
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(CurrentFile, Path("doc.gif"));
  EXPECT_EQ(Status(0), "doc.gif");
  Trigger("Save1");
  EXPECT_TRUE(FileExists(Path("doc.gif")));
  EXPECT_FALSE(FileExists(a));
}

TEST_F(BatchToolsTest, CancelStopsAfterTheCurrentFileWithTheOtherInputsDisabled) {
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) files.push_back(Make("f" + std::to_string(i) + ".bmp"));
  bool checked = false;
  Convert(files, [&] {
    QTimer::singleShot(0, [&] {
      TFormbatchConvert* f = FormbatchConvert;
      EXPECT_TRUE(f->Running());
      EXPECT_TRUE(f->Progress1->isVisible());
      EXPECT_FALSE(f->BtnOK->isEnabled());
      EXPECT_FALSE(f->GroupNewFormat->isEnabled());
      EXPECT_FALSE(f->GroupFileOptions->isEnabled());
      EXPECT_TRUE(f->BtnCancel->isEnabled());
      EXPECT_FALSE(form_->isEnabled());
      checked = true;
      f->BtnCancel->Click();
    });
  });
  EXPECT_TRUE(checked);
  EXPECT_NE(Message().find("1 images converted!"), std::string::npos) << Message();
  EXPECT_NE(Message().find("Stopped: 3 files not reached."), std::string::npos) << Message();
  EXPECT_TRUE(fake_.shellActions.empty());
  // The window stays open with its inputs back, and the files not reached are untouched.
  EXPECT_TRUE(FormbatchConvert->isVisible());
  EXPECT_TRUE(FormbatchConvert->BtnOK->isEnabled());
  EXPECT_TRUE(FormbatchConvert->GroupNewFormat->isEnabled());
  EXPECT_FALSE(FormbatchConvert->Progress1->isVisible());
  EXPECT_TRUE(FileExists(Path("f0.jpg")));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(FileExists(files[i]));
  FormbatchConvert->BtnCancel->Click();
  EXPECT_FALSE(FormbatchConvert->isVisible());
  EXPECT_TRUE(form_->isEnabled());
}

// The hostile sets: after each run no original is lost or damaged, and the message names every
// file left out.
TEST_F(BatchToolsTest, HostileSetsNeverLoseAFile) {
  struct Case {
    const char* name;
    std::vector<std::string> make;    // pictures made before the run
    std::vector<std::string> select;  // the selection
    std::function<void(const std::string&)>
        setup;  // given the scratch folder    // settings of the window, more files
    std::map<std::string, std::string> converted;  // source -> its complete new file
    std::vector<std::string> reported;             // files the message must name as left out
    int done;
    bool refused = false;  // stopped before the first file with a message
  };
  const std::vector<Case> cases = {
      {"two sources to one name",
       {"a.png", "a.bmp"},
       {"a.png", "a.bmp"},
       nullptr,
       {{"a.png", "a.jpg"}},
       {"a.bmp"},
       1},
      {"an unrelated file already there", {"a.png", "a.jpg"}, {"a.png"}, nullptr, {}, {"a.png"}, 0},
      {"a four-letter suffix", {"x.jpeg"}, {"x.jpeg"}, nullptr, {{"x.jpeg", "x.jpg"}}, {}, 1},
      {"a damaged file in the middle",
       {"a.bmp", "c.bmp"},
       {"a.bmp", "b.jpg", "c.bmp"},
       [](const std::string& d) {
         std::ofstream(d + "b.jpg") << "\xFF\xD8\xFF not really a photo";
       },
       {{"a.bmp", "a.jpg"}, {"c.bmp", "c.jpg"}},
       {"b.jpg"},
       2},
      {"an unreadable file in the middle",
       {"a.bmp", "b.bmp", "c.bmp"},
       {"a.bmp", "b.bmp", "c.bmp"},
       [](const std::string& d) { fs::permissions(d + "b.bmp", fs::perms::none); },
       {{"a.bmp", "a.jpg"}, {"c.bmp", "c.jpg"}},
       {"b.bmp"},
       2},
      {"a read-only output folder",
       {"a.bmp", "b.bmp"},
       {"a.bmp", "b.bmp"},
       [](const std::string& d) {
         fs::create_directory(d + "ro");
         fs::permissions(d + "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
         NewFolder(FormbatchConvert, d + "ro");
       },
       {},
       {"a.bmp", "b.bmp"},
       0},
      // a.bmp becomes a.jpg beside it; b.jpg's new file would be b.jpg itself.
      {"the output folder is the source folder",
       {"a.bmp", "b.jpg"},
       {"a.bmp", "b.jpg"},
       [](const std::string& d) { NewFolder(FormbatchConvert, d); },
       {},
       {"b.jpg"},
       1},
      {"an output folder that can't be made",
       {"a.bmp"},
       {"a.bmp"},
       [](const std::string& d) { NewFolder(FormbatchConvert, d + "a.bmp/sub"); },
       {},
       {},
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "source" && e.path().filename() != "temp")
        fs::remove_all(e.path());
    int salt = 0;
    for (const std::string& m : c.make) Make(m, 40, 30, salt += 40);
    std::vector<std::string> select;
    for (const std::string& s : c.select) select.push_back(Path(s));
    fake_.openAnswers.push_back(select);
    Trigger("Batchconvert1");
    ASSERT_NE(FormbatchConvert, nullptr);
    if (c.setup) c.setup(dir_);
    const auto before = Snapshot();
    fake_.messages.clear();
    {
      TAsOrdinaryUser::OwnAll(dir_);
      TAsOrdinaryUser user;
      FormbatchConvert->BtnOK->Click();
      QApplication::processEvents();
    }
    ASSERT_EQ(fake_.messages.size(), 1u);
    const std::string message = fake_.messages[0].text;
    if (c.refused) {
      EXPECT_EQ(fake_.messages[0].type, TMsgDlgType::mtError) << message;
      EXPECT_EQ(Snapshot(), before);
      FormbatchConvert->Close();
      continue;
    }
    EXPECT_EQ(message.rfind(std::to_string(c.done) + " images converted!", 0), 0u) << message;
    for (const auto& [file, bytes] : before) {
      const std::string name = file.substr(dir_.size());
      auto conv = c.converted.find(name);
      if (conv == c.converted.end()) {
        EXPECT_TRUE(FileExists(file)) << name;
        if (FileExists(file) && fs::status(file).permissions() != fs::perms::none)
          EXPECT_EQ(Bytes(file), bytes) << name;
      } else {
        EXPECT_FALSE(FileExists(file)) << name;
        EXPECT_EQ(SizeOf(Path(conv->second)).cx, 40) << conv->second;
      }
    }
    for (const std::string& r : c.reported)
      EXPECT_TRUE(Reported(message, r)) << r << " in " << message;
    // No temporary file is left behind (they are hidden files beside their targets).
    for (auto& e : fs::recursive_directory_iterator(dir_))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    if (FormbatchConvert->isVisible()) FormbatchConvert->Close();
  }
}

TEST_F(BatchToolsTest, AWriteCutShortByAFileSizeLimitLeavesTheOriginalsWhole) {
  const std::string a = Make("a.png", 200, 150);
  const std::string b = Make("b.jpg", 200, 150, 9);
  const auto before = Snapshot();
  {
    TFileSizeLimit limit(20000);  // a bitmap of 200 x 150 needs 90 kB
    Convert({a, b}, [] { FormbatchConvert->Checkbmp->SetChecked(true); });
  }
  EXPECT_EQ(Message().rfind("0 images converted!", 0), 0u) << Message();
  EXPECT_TRUE(Reported(Message(), "a.png")) << Message();
  EXPECT_TRUE(Reported(Message(), "b.jpg")) << Message();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(fake_.shellActions.empty());
}

// ---- What the tools that rewrite pictures share ----

// Also as root, whom the file system lets write anything: the missing write bit says no.
TEST_F(BatchToolsTest, ReadOnlySourcesAreNeitherReplacedNorRemoved) {
  for (bool ordinary : {true, false})
    for (const TToolName& t : kPictureTools) {
      SCOPED_TRACE(std::string(t.name) +
                   (ordinary ? " (ordinary user)" : " (the user the tests run as)"));
      ClearFolder();
      const std::string ro = Make("ro.png", 40, 30, 1);
      const std::string rw = Make("rw.png", 40, 30, 2);
      fs::permissions(ro, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      TAsOrdinaryUser::OwnAll(dir_);
      const std::vector<uint8_t> roBytes = Bytes(ro), rwBytes = Bytes(rw);
      {
        std::optional<TAsOrdinaryUser> user;
        if (ordinary) user.emplace();
        RunTool(t.tool, {ro, rw}, Replace);
      }
      EXPECT_EQ(Message().rfind("1" + std::string(t.done), 0), 0u) << Message();
      EXPECT_NE(Message().find("\nro.png is read-only."), std::string::npos) << Message();
      EXPECT_EQ(Bytes(ro), roBytes);
      EXPECT_FALSE(FileExists(Path("ro.jpg")));
      if (t.tool == kConvert) {
        EXPECT_FALSE(FileExists(rw));
        EXPECT_TRUE(FileExists(Path("rw.jpg")));
      } else {
        EXPECT_NE(Bytes(rw), rwBytes);
      }
      if (FormOf(t.tool)->isVisible()) FormOf(t.tool)->Close();
      // Reading it for a new file elsewhere replaces nothing.
      {
        std::optional<TAsOrdinaryUser> user;
        if (ordinary) user.emplace();
        RunTool(t.tool, {ro}, [&](TBatchForm* f) { NewFolder(f, Path("out")); });
      }
      EXPECT_EQ(Message().rfind("1" + std::string(t.done), 0), 0u) << Message();
      EXPECT_EQ(Bytes(ro), roBytes);
      EXPECT_TRUE(FileExists(Path(t.tool == kConvert ? "out/ro.jpg" : "out/ro.png")));
    }
}

// A link "pic" beside the folder "photos" that holds the picture it points to, "real".
TEST_F(BatchToolsTest, LinksAreRewrittenAtTheirTargetsAndNeverLeftDangling) {
  struct Case {
    const char* name;
    TTool tool;
    const char* ext;
    std::vector<std::string> select;  // "pic" and "real", in selection order
    int done;
    std::vector<std::string> lines;  // in the final message
    bool realRotated;                // the real file holds the turned picture (else unchanged)
    const char* newFile;             // the converted picture, or ""
    bool linkStays;
  };
  const std::vector<Case> cases = {
      {"a rewrite through the link", kRotate, ".bmp", {"pic"}, 1, {}, true, "", true},
      {"the link and its target are one file",
       kRotate,
       ".bmp",
       {"pic", "real"},
       1,
       {"\nreal.bmp: selected twice"},
       true,
       "",
       true},
      {"converting the target keeps it for the link",
       kConvert,
       ".png",
       {"real", "pic"},
       1,
       {"\npic.png: selected twice", "\nreal.png: the original stays, since the link \"pic.png\""},
       false,
       "photos/real.jpg",
       true},
      {"converting the link replaces only the link",
       kConvert,
       ".png",
       {"pic", "real"},
       1,
       {"\nreal.png: selected twice"},
       false,
       "pic.jpg",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearFolder();
    const std::string real = Make(std::string("photos/real") + c.ext, 30, 20, 7);
    const std::string pic = Path(std::string("pic") + c.ext);
    fs::create_symlink(std::string("photos/real") + c.ext, pic);
    const std::vector<uint8_t> before = Bytes(real);
    TBitmap turned;
    LoadPictureFile(real, turned);
    UnitPhotoFunction::Rotate90CW(turned);
    std::vector<std::string> select;
    for (const std::string& s : c.select) select.push_back(s == "pic" ? pic : real);
    RunTool(c.tool, select, Replace);
    const std::string message = Message();
    EXPECT_EQ(message.rfind(std::to_string(c.done), 0), 0u) << message;
    for (const std::string& l : c.lines)
      EXPECT_NE(message.find(l), std::string::npos) << l << " in " << message;
    ASSERT_TRUE(FileExists(real));
    if (c.realRotated) {
      TBitmap got;
      LoadPictureFile(real, got);
      EXPECT_TRUE(got.SamePixels(turned));  // turned once, not once per name
    } else {
      EXPECT_EQ(Bytes(real), before);
    }
    if (*c.newFile) {
      EXPECT_EQ(SizeOf(Path(c.newFile)).cx, 30);
    }
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(pic)), c.linkStays);
    ExpectNoDanglingLink();
    if (FormOf(c.tool)->isVisible()) FormOf(c.tool)->Close();
  }
}

TEST_F(BatchToolsTest, AnEmptyFileGetsTheSameWordsInEveryTool) {
  for (const TToolName& t : kPictureTools) {
    SCOPED_TRACE(t.name);
    ClearFolder();
    for (const char* name : {"one/empty.jpg", "two/empty.jpg", "alone.png"}) {
      fs::create_directories(fs::path(Path(name)).parent_path());
      std::ofstream(Path(name));
    }
    RunTool(t.tool, {Path("one/empty.jpg"), Path("two/empty.jpg"), Path("alone.png")}, Replace);
    const std::string message = Message();
    EXPECT_EQ(message.rfind("0" + std::string(t.done), 0), 0u) << message;
    // Two files named alike are told apart by their folders; a name of its own stands alone.
    for (const std::string& shown :
         {Path("one/empty.jpg"), Path("two/empty.jpg"), std::string("alone.png")})
      EXPECT_NE(message.find("\n" + shown + " is not a picture that this program can open."),
                std::string::npos)
          << shown << " in " << message;
    for (const char* name : {"one/empty.jpg", "two/empty.jpg", "alone.png"})
      EXPECT_EQ(fs::file_size(Path(name)), 0u) << name;
    FormOf(t.tool)->Close();
  }
}

TEST_F(BatchToolsTest, ReportsNameFilesThatShareANameWithTheirFolders) {
  const std::string a1 = Make("one/a.png", 30, 20, 1);
  const std::string a2 = Make("two/a.png", 30, 20, 2);
  const std::string b = Make("b.png", 30, 20, 3);
  Convert({a1, a2, b, b}, [&] { NewFolder(FormbatchConvert, Path("out")); });
  const std::string message = Message();
  EXPECT_EQ(message.rfind("2 images converted!", 0), 0u) << message;
  EXPECT_NE(message.find("\n" + a2 + ": its new file \"a.jpg\" would replace the result of"),
            std::string::npos)
      << message;
  // The same file twice shares its name with no other file.
  EXPECT_NE(message.find("\nb.png: selected twice"), std::string::npos) << message;
}

TEST_F(BatchToolsTest, NewFilesGoIntoTheSourcesOwnFolderWhereNoNameCollides) {
  const auto files = Files({"a.png", "b.bmp", "c.jpg", "d.png", "d.jpg"});
  const auto before = Snapshot();
  Convert({files[0], files[1], files[2], files[3]},
          [&] { NewFolder(FormbatchConvert, dir_.substr(0, dir_.size() - 1)); });
  const std::string message = Message();
  EXPECT_EQ(message.rfind("2 images converted!", 0), 0u) << message;
  EXPECT_EQ(fake_.messages.back().type, TMsgDlgType::mtWarning);
  EXPECT_TRUE(Reported(message, "c.jpg")) << message;  // its new file would be itself
  EXPECT_TRUE(Reported(message, "d.png")) << message;  // d.jpg is another picture
  EXPECT_EQ(SizeOf(Path("a.jpg")).cx, 20);
  EXPECT_EQ(SizeOf(Path("b.jpg")).cx, 20);
  for (const auto& [file, bytes] : before) EXPECT_EQ(Bytes(file), bytes) << file;

  // A tool that keeps the names has nothing to place there: each file is named, none touched.
  const auto again = Snapshot();
  Resize({files[0], files[1]},
         [&] { NewFolder(FormbatchResize, dir_.substr(0, dir_.size() - 1)); });
  EXPECT_EQ(Message().rfind("0 images resized!", 0), 0u) << Message();
  EXPECT_TRUE(Reported(Message(), "a.png")) << Message();
  EXPECT_TRUE(Reported(Message(), "b.bmp")) << Message();
  EXPECT_EQ(Snapshot(), again);
  FormbatchResize->Close();
}

// The percentage over the bar and OK during a run, as a person sees them: each part of the text
// stands out from what is behind it, and OK is washed out.
TEST_F(BatchToolsTest, DuringARunTheProgressIsReadableAndOKLooksDisabled) {
  const auto files = Files({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  auto darkest = [](QWidget* w) {
    const QImage image = w->grab().toImage();
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
    return least;
  };
  int enabled = 0, disabled = 0;
  Convert(files, [&] {
    enabled = darkest(FormbatchConvert->BtnOK);
    QTimer::singleShot(0, [&] { disabled = darkest(FormbatchConvert->BtnOK); });
  });
  EXPECT_LT(enabled, 80);
  EXPECT_GT(disabled, enabled + 60);

  TGradProgress* bar = FormbatchConvert->Progress1;
  bar->SetMaxValue(100);
  struct Case {
    int position;
    bool onEmpty, onBar;  // text expected over the empty part, over the coloured part
  } cases[] = {{10, true, false}, {50, true, true}, {90, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    bar->SetPosition(c.position);
    const QImage image = bar->grab().toImage();
    image.save(QString::fromStdString(BuildFolder() + "window-batch-progress-" +
                                      std::to_string(c.position) + ".png"));
    const int end = bar->BarLength();
    int dark = 0, light = 0;  // text pixels: dark on the light empty part, white on the bar
    for (int y = 2; y < image.height() - 2; ++y)
      for (int x = image.width() / 2 - 20; x < image.width() / 2 + 20; ++x) {
        const int g = qGray(image.pixel(x, y));
        if (x >= end && g < 100) ++dark;
        if (x < end && g > 220) ++light;
      }
    EXPECT_EQ(dark > 5, c.onEmpty) << dark;
    EXPECT_EQ(light > 5, c.onBar) << light;
  }
}

// ---- Rotate ----

TEST_F(BatchToolsTest, RotateTurnsLikeTheEngineAndHonoursTheFileOption) {
  namespace PF = UnitPhotoFunction;
  const std::string a = Make("a.bmp", 30, 20, 5);
  struct Case {
    TFlatRadioButton* TFormbatchRotate::*radio;
    void (*op)(TBitmap&);
  } cases[] = {{&TFormbatchRotate::Check90, PF::Rotate90CW},
               {&TFormbatchRotate::Check270, PF::Rotate90CCW},
               {&TFormbatchRotate::Check180, PF::Rotate180},
               {&TFormbatchRotate::CheckH, PF::FlipHorizontal},
               {&TFormbatchRotate::CheckV, PF::FlipVertical}};
  for (const Case& c : cases) {
    fs::remove_all(Path("out"));
    const std::vector<uint8_t> source = Bytes(a);
    // Into a folder: the source stays as it was.
    Rotate({a}, [&] {
      (FormbatchRotate->*c.radio)->SetChecked(true);
      NewFolder(FormbatchRotate, Path("out"));
    });
    EXPECT_EQ(Message(), "1 images rotated!");
    EXPECT_EQ(Bytes(a), source);
    TBitmap expected, got;
    LoadPictureFile(a, expected);
    c.op(expected);
    LoadPictureFile(Path("out/a.bmp"), got);
    EXPECT_TRUE(got.SamePixels(expected));
    // In place.
    Rotate({a}, [&] { FormbatchRotate->CheckReplace->SetChecked(true); });
    LoadPictureFile(a, got);
    EXPECT_TRUE(got.SamePixels(expected));
  }
}

// ---- Rename ----

TEST_F(BatchToolsTest, RenameSamplesAndNamesOfTheWorkedTemplates) {
  auto files = Files({"one.jpg", "two.png", "three.bmp"});
  fs::rename(files[2], Path("three"));
  files[2] = Path("three");
  fake_.openAnswers.push_back(files);
  Trigger("Batchrename1");
  ASSERT_NE(FormbatchRename, nullptr);
  EXPECT_EQ(FormbatchRename->Label1->text(), "yourfilename1.jpg");
  FormbatchRename->EditTemplate->setText("img##x#");
  FormbatchRename->EditNumber->setText("7");
  const char* samples[] = {"img07x#.jpg", "img08x#.bmp", "img09x#.jpg", "img10x#.gif",
                           "img11x#.bmp"};
  QLabel* labels[] = {FormbatchRename->Label1, FormbatchRename->Label2, FormbatchRename->Label3,
                      FormbatchRename->Label4, FormbatchRename->Label5};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(labels[k]->text().toStdString(), samples[k]);
  fake_.messages.clear();
  FormbatchRename->BtnOK->Click();
  EXPECT_EQ(Message(), "3 images renamed!");
  EXPECT_EQ(fake_.shellActions.back().second, dir_.substr(0, dir_.size() - 1));
  EXPECT_TRUE(FileExists(Path("img07x#.jpg")));
  EXPECT_TRUE(FileExists(Path("img08x#.png")));
  EXPECT_TRUE(FileExists(Path("img09x#")));  // no suffix, none added

  Rename({Path("img07x#.jpg"), Path("img08x#.png")}, [&] {
    FormbatchRename->EditTemplate->setText("photo");
    FormbatchRename->EditNumber->setText("");  // counts as 1
  });
  EXPECT_EQ(FormbatchRename->EditTemplate->text(), "photo#");
  EXPECT_EQ(Message(), "2 images renamed!");
  EXPECT_TRUE(FileExists(Path("photo1.jpg")));
  EXPECT_TRUE(FileExists(Path("photo2.png")));
}

TEST_F(BatchToolsTest, RenameNeverReplacesAFileAndPermutationsWork) {
  struct Case {
    const char* name;
    std::vector<std::string> make;    // made in this order, with different bytes
    std::vector<std::string> select;  // selection order
    const char* tmpl;
    const char* start;
    bool numbers;
    std::map<std::string, std::string> moved;  // old name -> new name
    std::vector<std::string> reported;
  };
  const std::vector<Case> cases = {
      {"a chain onto the set's own names",
       {"img1.jpg", "img2.jpg", "img3.jpg"},
       {"img1.jpg", "img2.jpg", "img3.jpg"},
       "img#",
       "2",
       true,
       {{"img1.jpg", "img2.jpg"}, {"img2.jpg", "img3.jpg"}, {"img3.jpg", "img4.jpg"}},
       {}},
      {"a cycle",
       {"img1.jpg", "img2.jpg", "img3.jpg"},
       {"img2.jpg", "img3.jpg", "img1.jpg"},
       "img#",
       "1",
       true,
       {{"img2.jpg", "img1.jpg"}, {"img3.jpg", "img2.jpg"}, {"img1.jpg", "img3.jpg"}},
       {}},
      {"numbering off",
       {"a.jpg", "b.jpg", "c.jpg"},
       {"a.jpg", "b.jpg", "c.jpg"},
       "same",
       "1",
       false,
       {{"a.jpg", "same.jpg"}},
       {"b.jpg", "c.jpg"}},
      {"a file outside the set",
       {"a.jpg", "b.jpg", "x2.jpg"},
       {"a.jpg", "b.jpg"},
       "x#",
       "1",
       true,
       {{"a.jpg", "x1.jpg"}},
       {"b.jpg"}},
      // x2 would take the name of x3, which is outside the set, so x2 stays, and then x1 can't
      // take x2's name either.
      {"a name held by a file left in place",
       {"x1.jpg", "x2.jpg", "x3.jpg"},
       {"x1.jpg", "x2.jpg"},
       "x#",
       "2",
       true,
       {},
       {"x1.jpg", "x2.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "source" && e.path().filename() != "temp")
        fs::remove_all(e.path());
    std::vector<std::string> select;
    const auto made = Files(c.make);
    for (const std::string& s : c.select) select.push_back(Path(s));
    const auto before = Snapshot();
    Rename(select, [&] {
      FormbatchRename->EditTemplate->setText(c.tmpl);
      FormbatchRename->EditNumber->setText(c.start);
      FormbatchRename->CheckNumber->SetChecked(c.numbers);
    });
    const std::string message = Message();
    EXPECT_EQ(message.rfind(std::to_string(c.moved.size()) + " images renamed!", 0), 0u) << message;
    // Every byte of every file is still there, under its new name or its old one.
    auto after = Snapshot();
    for (const auto& [file, bytes] : before) {
      const std::string name = file.substr(dir_.size());
      auto m = c.moved.find(name);
      const std::string now = Path(m == c.moved.end() ? name : m->second);
      ASSERT_TRUE(after.count(now)) << name << " -> " << now;
      EXPECT_EQ(after[now], bytes) << name << " -> " << now;
    }
    EXPECT_EQ(after.size(), before.size());
    for (const std::string& r : c.reported)
      EXPECT_TRUE(Reported(message, r)) << r << " in " << message;
    if (FormbatchRename->isVisible()) FormbatchRename->Close();
  }
}

TEST_F(BatchToolsTest, RenameRefusesNamesThatLeaveTheFolderOrComeOutEmpty) {
  const auto files = Files({"a.jpg", "b.jpg"});
  const auto before = Snapshot();
  for (const char* tmpl : {"../up#", "sub/name#", "..#"}) {
    Rename(files, [&] { FormbatchRename->EditTemplate->setText(tmpl); });
    EXPECT_EQ(fake_.messages.size(), 1u) << tmpl;
    EXPECT_EQ(fake_.messages.back().type, TMsgDlgType::mtError) << tmpl;
    FormbatchRename->Close();
  }
  Rename(files, [&] {
    FormbatchRename->EditTemplate->setText("#");
    FormbatchRename->CheckNumber->SetChecked(false);
  });
  EXPECT_EQ(fake_.messages.back().type, TMsgDlgType::mtError);
  FormbatchRename->Close();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BatchToolsTest, RenameKeepsEachFileInItsFolderAndTheDocumentFollows) {
  const std::string a = Make("one/a.bmp", 30, 20);
  const std::string b = Make("two/b.bmp", 30, 20, 3);
  Open(a);
  Rename({a, b}, [&] { FormbatchRename->EditTemplate->setText("pic#"); });
  EXPECT_EQ(Message(), "2 images renamed!");
  EXPECT_TRUE(FileExists(Path("one/pic1.bmp")));
  EXPECT_TRUE(FileExists(Path("two/pic2.bmp")));
  EXPECT_EQ(CurrentFile, Path("one/pic1.bmp"));
  EXPECT_EQ(Status(0), "pic1.bmp");

  // In a cycle the document's old name goes to another file: the document follows its own.
  const auto cycle = Files({"c1.jpg", "c2.jpg", "c3.jpg"});
  const std::vector<uint8_t> own = Bytes(cycle[0]);
  Open(cycle[0]);
  Rename({cycle[1], cycle[2], cycle[0]}, [&] {
    FormbatchRename->EditTemplate->setText("c#");
    FormbatchRename->EditNumber->setText("1");
  });
  EXPECT_EQ(Message(), "3 images renamed!");
  EXPECT_EQ(CurrentFile, Path("c3.jpg"));
  EXPECT_EQ(Bytes(CurrentFile), own);
}

// ---- Date stamp ----

TEST_F(BatchToolsTest, DateStampFromExifOrSkippedAndNamedWithoutIt) {
  const TBitmap photo = Landscape(320, 240);
  const std::vector<uint8_t> withDate = JpegWithExifDate(photo, "2021:07:14 10:20:30");
  WriteFileAtomic(Path("dated.jpg"), withDate.data(), withDate.size());
  const std::vector<uint8_t> without = JpegWithExifDate(photo, "");
  WriteFileAtomic(Path("plain.jpg"), without.data(), without.size());
  TExifDate date;
  ASSERT_TRUE(TFormbatchDate::ReadExifDate(withDate.data(), withDate.size(), date));
  EXPECT_EQ(date.Year, 2021);
  EXPECT_EQ(date.Month, 7);
  EXPECT_EQ(date.Day, 14);
  EXPECT_FALSE(TFormbatchDate::ReadExifDate(without.data(), without.size(), date));

  Date({Path("dated.jpg"), Path("plain.jpg")}, [&] {
    EXPECT_TRUE(FormbatchDate->CheckExif->Checked());
    EXPECT_EQ(FormbatchDate->ComboBoxPosition->currentIndex(), 0);
    EXPECT_EQ(FormbatchDate->ComboBoxSize->currentIndex(), 1);
    NewFolder(FormbatchDate, Path("exif"));
  });
  EXPECT_EQ(Message().rfind("1 images dated!", 0), 0u) << Message();
  EXPECT_NE(Message().find("\nplain.jpg: the photo has no date in its EXIF data"),
            std::string::npos)
      << Message();
  EXPECT_FALSE(FileExists(Path("exif/plain.jpg")));
  EXPECT_EQ(Bytes(Path("plain.jpg")), without);
  EXPECT_EQ(Bytes(Path("dated.jpg")), withDate);

  // The same picture stamped with the same date typed in comes out the same.
  Date({Path("plain.jpg")}, [&] {
    FormbatchDate->CheckCustom->SetChecked(true);
    EXPECT_TRUE(FormbatchDate->EditDate->isEnabled());
    FormbatchDate->EditDate->setText(
        QString::fromStdString(TFormbatchDate::ShortDateText({2021, 7, 14})));
    NewFolder(FormbatchDate, Path("custom"));
  });
  EXPECT_EQ(Message(), "1 images dated!");
  EXPECT_EQ(Bytes(Path("custom/plain.jpg")), Bytes(Path("exif/dated.jpg")));
  TBitmap stamped;
  LoadPictureFile(Path("custom/plain.jpg"), stamped);
  EXPECT_EQ(stamped.Width(), 320);
}

TEST_F(BatchToolsTest, DateStampReadsEachPhotoOnce) {
  // The picture and its date come from one read of the file: a second open could meet another
  // file, or a FIFO put in its place, that holds the run.
  const std::vector<uint8_t> dated = JpegWithExifDate(Landscape(160, 120), "2021:07:14 10:20:30");
  WriteFileAtomic(Path("once.jpg"), dated.data(), dated.size());
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Closes are watched too: the kernel merges an event into an unread one just like it.
  ASSERT_GE(inotify_add_watch(watch, Path("once.jpg").c_str(), IN_OPEN | IN_CLOSE), 0);
  Date({Path("once.jpg")}, [&] { NewFolder(FormbatchDate, Path("out")); });
  EXPECT_EQ(Message(), "1 images dated!");
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
    for (char* p = events; p < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      opens += (e->mask & IN_OPEN) != 0;
      p += sizeof(inotify_event) + e->len;
    }
  ::close(watch);
  EXPECT_EQ(opens, 1);
}

TEST_F(BatchToolsTest, DateStampLandsInTheChosenCornerInPlace) {
  const TBitmap white = Flat(200, 100, clWhite);
  for (int position = 0; position < 4; ++position) {
    SCOPED_TRACE(position);
    SavePictureFile(white, Path("w.bmp"), "bmp");
    Date({Path("w.bmp")}, [&] {
      FormbatchDate->CheckCustom->SetChecked(true);
      FormbatchDate->EditDate->setText("2024-01-02");
      FormbatchDate->ComboBoxPosition->setCurrentIndex(position);
      FormbatchDate->ComboBoxSize->setCurrentIndex(0);
      FormbatchDate->CheckBoxGradient->SetChecked(false);
      FormbatchDate->ColorComboBox1->SetValue(clBlack);
      FormbatchDate->CheckReplace->SetChecked(true);
    });
    EXPECT_EQ(Message(), "1 images dated!");
    TBitmap b;
    LoadPictureFile(Path("w.bmp"), b);
    // Count the dark pixels in each quadrant: all of them are in the chosen corner.
    int quadrants[4] = {};
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (b.ScanLine(y)[3 * x] < 128) ++quadrants[(y < 50 ? 2 : 0) + (x < 100 ? 1 : 0)];
    EXPECT_GT(quadrants[position], 20);
    for (int q = 0; q < 4; ++q)
      if (q != position) EXPECT_EQ(quadrants[q], 0) << q;
  }
}

TEST_F(BatchToolsTest, DateStampTooLargeForTheRendererSkipsTheFile) {
  const std::string a = Make("a.bmp", 60, 40);
  const std::vector<uint8_t> before = Bytes(a);
  const int64_t limit = TAAMask::MaxMaskPixels;
  TAAMask::MaxMaskPixels = 4;
  Date({a}, [&] {
    FormbatchDate->CheckCustom->SetChecked(true);
    FormbatchDate->EditDate->setText("2024-01-02");
  });
  TAAMask::MaxMaskPixels = limit;
  EXPECT_EQ(Message().rfind("0 images dated!", 0), 0u) << Message();
  EXPECT_TRUE(Reported(Message(), "a.bmp")) << Message();
  EXPECT_EQ(Bytes(a), before);
  // An empty custom date is refused before anything is touched.
  Date({a}, [&] {
    FormbatchDate->CheckCustom->SetChecked(true);
    FormbatchDate->EditDate->setText(" ");
  });
  EXPECT_EQ(Message(), "Invalid value!");
  EXPECT_EQ(Bytes(a), before);
  FormbatchDate->Close();
}

TEST_F(BatchToolsTest, DateWindowControls) {
  Date({Make("a.bmp")}, [&] {
    fake_.colorAnswers.push_back(clBlue);
    FormbatchDate->LabelColorAClick();
    EXPECT_EQ(FormbatchDate->LabelColorA->Color(), clBlue);
    FormbatchDate->LabelColorBClick();  // cancelled: the colour stays
    EXPECT_EQ(FormbatchDate->LabelColorB->Color(), clLime);
    FormbatchDate->BtnHelpClick();
    ASSERT_FALSE(fake_.messages.empty());
    EXPECT_EQ(fake_.messages.back().text.rfind("The date is recorded in EXIF data", 0), 0u);
    FormbatchDate->CheckCustom->SetChecked(true);
    EXPECT_FALSE(FormbatchDate->EditDate->text().isEmpty());
    FormbatchDate->CheckExif->SetChecked(true);
    EXPECT_TRUE(FormbatchDate->EditDate->text().isEmpty());
    EXPECT_FALSE(FormbatchDate->EditDate->isEnabled());
    // The folder browser fills the folder.
    FormbatchDate->CheckNewfolder->SetChecked(true);
    fake_.folderAnswers.push_back(Path("chosen"));
    FormbatchDate->BtnFolderClick();
    EXPECT_EQ(fake_.folderRequests.back(), "Browse for Output Folder");
    EXPECT_EQ(FormbatchDate->EditFolder->text().toStdString(), Path("chosen"));
    FormbatchDate->CheckReplace->SetChecked(true);
    EXPECT_EQ(FormbatchDate->EditFolder->text().toStdString(), dir_.substr(0, dir_.size() - 1));
  });
  FormbatchDate->Close();
}

// ---- Pictures for a person to look at ----

TEST_F(BatchToolsTest, TheFolderButtonShowsItsFolderAlsoWhileDisabled) {
  const std::string a = Make("a.bmp");
  fake_.openAnswers.push_back({a});
  Trigger("Batchresize1");
  ASSERT_NE(FormbatchResize, nullptr);
  QWidget* button = FormbatchResize->BtnFolder;
  // Pixels of the button's face that are not its plain background: the glyph as drawn.
  auto glyphPixels = [&] {
    const QImage face = button->grab().toImage();
    const QRgb back = face.pixel(1, 1);
    int n = 0;
    for (int y = 3; y < face.height() - 3; ++y)
      for (int x = 3; x < face.width() - 3; ++x) n += face.pixel(x, y) != back;
    return n;
  };
  ASSERT_FALSE(button->isEnabled());
  EXPECT_GT(glyphPixels(), 20);  // greyed, not blank
  FormbatchResize->CheckNewfolder->SetChecked(true);
  ASSERT_TRUE(button->isEnabled());
  EXPECT_GT(glyphPixels(), 20);
  FormbatchResize->close();
}

TEST_F(BatchToolsTest, ScreenshotsOfTheFiveWindows) {
  Open(WritePicture("landscape.jpg", Landscape(1600, 1200), "jpg"));
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) files.push_back(Make("shots/p" + std::to_string(i) + ".bmp"));
  struct Shot {
    const char* action;
    TBatchForm* (*form)();
    const char* file;
  } shots[] = {
      {"Batchresize1", [] { return static_cast<TBatchForm*>(FormbatchResize); }, "resize"},
      {"Batchconvert1", [] { return static_cast<TBatchForm*>(FormbatchConvert); }, "convert"},
      {"Batchrename1", [] { return static_cast<TBatchForm*>(FormbatchRename); }, "rename"},
      {"Batchrotate1", [] { return static_cast<TBatchForm*>(FormbatchRotate); }, "rotate"},
      {"Batchdate1", [] { return static_cast<TBatchForm*>(FormbatchDate); }, "date"},
  };
  for (const Shot& s : shots) {
    fake_.openAnswers.push_back(files);
    Trigger(s.action);
    TBatchForm* f = s.form();
    ASSERT_NE(f, nullptr) << s.action;
    ASSERT_TRUE(f->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(SaveWindowShot(*form_, *f, BuildFolder() + "window-batch-" + s.file + ".png"));
    f->Close();
  }
  // The convert window in the middle of a run, its progress bar along the bottom.
  fake_.openAnswers.push_back(files);
  Trigger("Batchconvert1");
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(SaveWindowShot(*form_, *FormbatchConvert,
                               BuildFolder() + "window-batch-convert-running.png"));
  });
  FormbatchConvert->BtnOK->Click();
  EXPECT_EQ(Message(), "3 images converted!");
}

}  // namespace
