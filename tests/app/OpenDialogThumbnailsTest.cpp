// The open dialog's thumbnail view: previews decoded by the program's own decoders at a reduced
// size, made on a worker and cached by file version, and Qt's own dialog showing them as icons,
// sized to fit the screen. Leaves a picture of the dialog over a folder of photos
// ("open-dialog.png") beside the test program.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/OpenDialog.h"
#include "app/PictureThumbnails.h"
#include "controls/XPMenu.h"
#include "formats/GIFImage.h"
#include "formats/pngimage.h"
#include "imaging/UnitPhotoFunction.h"
#include "platform/qt/QtPlatform.h"
#include "tests/app/AppFixture.h"

namespace fs = std::filesystem;

namespace {

class OpenDialogThumbnailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    RegisterPngFormat();
    RegisterGifFormat();
  }
  std::string Write(const std::string& name, const TBitmap& b, const std::string& type) {
    SavePictureFile(b, dir_.Path(name), type);
    return dir_.Path(name);
  }
  // The version of a file as the dialog's icons name it.
  static TThumbnailKey KeyOf(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return {info.absoluteFilePath().toStdString(),
            info.lastModified().toMSecsSinceEpoch() * 1000000, info.size()};
  }
  // Waits (without measuring anything) until the worker has made what it was asked for.
  static TThumbnailLoader::TState WaitFor(TThumbnailLoader& loader, const TThumbnailKey& key,
                                          TBitmap& thumb) {
    QElapsedTimer t;
    t.start();
    TThumbnailLoader::TState s;
    while ((s = loader.Get(key, thumb)) == TThumbnailLoader::TState::Pending && t.elapsed() < 60000)
      QThread::msleep(5);
    return s;
  }
  TTempDir dir_;
};

TEST_F(OpenDialogThumbnailsTest, EveryFormatShrinksToFitTheSquareWithItsProportions) {
  const TBitmap flat = Flat(1200, 900, RGB(200, 120, 40));
  const struct {
    std::string path;
    int w, h;
  } cases[] = {
      {Write("wide.jpg", flat, "jpg"), 128, 96},
      {Write("tall.png", Flat(300, 600, RGB(200, 120, 40)), "png"), 64, 128},
      {Write("wide.gif", Flat(640, 480, RGB(204, 102, 51)), "gif"), 128, 96},
      {Write("wide.bmp", flat, "bmp"), 128, 96},
      // Never enlarged.
      {Write("small.bmp", Flat(50, 40, RGB(200, 120, 40)), "bmp"), 50, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TBitmap thumb;
    DecodeThumbnail(c.path, 128, thumb);
    EXPECT_EQ(thumb.Width(), c.w);
    EXPECT_EQ(thumb.Height(), c.h);
    // A flat picture stays its colour (JPEG and the web palette within a few steps).
    const auto p = Px(thumb, thumb.Width() / 2, thumb.Height() / 2);
    const bool gif = c.path.ends_with(".gif");
    EXPECT_NEAR(p[2], gif ? 204 : 200, 3);
    EXPECT_NEAR(p[1], gif ? 102 : 120, 3);
    EXPECT_NEAR(p[0], gif ? 51 : 40, 3);
  }
  // A text file and a cut JPEG are refused as the editor refuses them.
  std::ofstream(dir_.Path("notes.jpg")) << "a shopping list";
  const std::string cut = Write("cut.jpg", Landscape(400, 300), "jpg");
  fs::resize_file(cut, fs::file_size(cut) / 2);
  TBitmap thumb;
  EXPECT_THROW(DecodeThumbnail(dir_.Path("notes.jpg"), 128, thumb), std::exception);
  EXPECT_THROW(DecodeThumbnail(cut, 128, thumb), std::exception);
}

// Entering a folder makes a thumbnail of every picture in it: a GIF of a few bytes that claims
// many screen-sized images takes no more than the one picture the thumbnail is made from (one
// 24-bit canvas and one image's colour indices).
TEST_F(OpenDialogThumbnailsTest, GifOfImagesWithoutDataTakesNoMoreThanThePictureItShows) {
  const struct {
    const char* name;
    int side, images;
  } cases[] = {
      {"eight 16384.gif", 16384, 8},
      {"hundred 4096.gif", 4096, 100},
  };
  for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitized build composes gigapixel screens slowly; the smaller screen takes it along
    // the same path.
    if (c.side > 4096) continue;
#endif
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = BlankImagesGif(c.side, c.images);
    const std::string path = dir_.Path(c.name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const TChildRun run = RunInChild([&] {
      TBitmap thumb;
      DecodeThumbnail(path, 128, thumb);
      return std::to_string(thumb.Width()) + "x" + std::to_string(thumb.Height()) +
             (Px(thumb, 127, 127) == Px(clBlack) ? " black" : " not black");
    });
    EXPECT_EQ(run.Report, "128x128 black");
    RecordProperty(std::string("PeakBytes ") + c.name, std::to_string(run.PeakBytes));
#if !defined(__SANITIZE_ADDRESS__)
    // One 24-bit canvas and one image's indices, and 64 MB for the test program and the rest.
    EXPECT_LT(run.PeakBytes, int64_t(c.side) * c.side * (3 + 1) + (int64_t(64) << 20));
#endif
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "peaks not checked, and only the smaller screen opened: the address "
                  "sanitizer's shadow memory and its quarantine of freed images change the "
                  "peaks; the release build checks them";
#endif
}

TEST_F(OpenDialogThumbnailsTest, ShrinkingAveragesTheCoveredPixels) {
  // Four columns of 0, 100, 200 and 50 in every channel, two rows: halved, each target pixel
  // is the mean of a 2 x 2 block.
  TBitmap src(4, 2);
  const uint8_t values[4] = {0, 100, 200, 50};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) std::fill_n(src.ScanLine(y) + 3 * x, 3, values[x]);
  TBitmap dst;
  ShrinkToFit(src, 2, dst);
  ASSERT_EQ(dst.Width(), 2);
  ASSERT_EQ(dst.Height(), 1);
  EXPECT_EQ(Px(dst, 0, 0), (std::vector<uint8_t>{50, 50, 50}));
  EXPECT_EQ(Px(dst, 1, 0), (std::vector<uint8_t>{125, 125, 125}));
  // A sliver keeps one pixel of height.
  ShrinkToFit(Flat(1000, 2, RGB(9, 9, 9)), 100, dst);
  EXPECT_EQ(dst.Width(), 100);
  EXPECT_EQ(dst.Height(), 1);
}

TEST_F(OpenDialogThumbnailsTest, WorkerCachesByFileVersionAndNeverWaits) {
  TThumbnailLoader loader(64);
  const std::string path = Write("a.png", Flat(200, 100, RGB(10, 20, 30)), "png");
  const TThumbnailKey first = KeyOf(path);
  TBitmap thumb;
  ASSERT_EQ(WaitFor(loader, first, thumb), TThumbnailLoader::TState::Ready);
  EXPECT_EQ(thumb.Width(), 64);
  EXPECT_EQ(thumb.Height(), 32);
  // Asked again: from the cache, even after the file has gone.
  fs::remove(path);
  EXPECT_EQ(loader.Get(first, thumb), TThumbnailLoader::TState::Ready);
  // A new version of the file is a new thumbnail.
  Write("a.png", Flat(100, 200, RGB(10, 20, 30)), "png");
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
  const TThumbnailKey second = KeyOf(path);
  ASSERT_FALSE(second == first);
  ASSERT_EQ(WaitFor(loader, second, thumb), TThumbnailLoader::TState::Ready);
  EXPECT_EQ(thumb.Width(), 32);
  EXPECT_EQ(thumb.Height(), 64);
  // The cache keeps its capacity by letting the oldest thumbnails go.
  TThumbnailLoader small(16, 1);
  ASSERT_EQ(WaitFor(small, second, thumb), TThumbnailLoader::TState::Ready);
  const std::string other = Write("c.bmp", Flat(20, 20, RGB(1, 2, 3)), "bmp");
  ASSERT_EQ(WaitFor(small, KeyOf(other), thumb), TThumbnailLoader::TState::Ready);
  EXPECT_EQ(small.State(second), TThumbnailLoader::TState::Missing);
  // What can't be decoded is remembered as such, and not tried again.
  std::ofstream(dir_.Path("b.png")) << "not a picture";
  EXPECT_EQ(WaitFor(loader, KeyOf(dir_.Path("b.png")), thumb), TThumbnailLoader::TState::Failed);
}

// Photos of a summer: the drawn landscape in several sizes, turns and moods, in every format.
std::vector<std::string> WritePhotos(const std::string& dir) {
  struct Photo {
    const char* name;
    int w, h;
    void (*mood)(TBitmap&);
  } photos[] = {
      {"lake at noon.jpg", 1600, 1200, nullptr},
      {"evening.jpg", 1200, 800, [](TBitmap& b) { UnitPhotoFunction::Darkness(b, 40); }},
      {"tower.jpg", 900, 1350, nullptr},
      {"mirror lake.png", 800, 600, UnitPhotoFunction::FlipHorizontal},
      {"winter.jpg", 1024, 768, [](TBitmap& b) { UnitPhotoFunction::Saturation(b, b, -200); }},
      {"postcard.gif", 640, 480, nullptr},
      {"bright day.bmp", 640, 400, [](TBitmap& b) { UnitPhotoFunction::Lightness(b, 30); }},
      {"negative.png", 1000, 700, UnitPhotoFunction::Invert},
      {"upside down.jpg", 1280, 960, UnitPhotoFunction::Rotate180},
      {"portrait.png", 600, 900, [](TBitmap& b) { UnitPhotoFunction::Contrast(b, 40); }},
  };
  std::vector<std::string> paths;
  for (const Photo& p : photos) {
    TBitmap b = Landscape(p.w, p.h);
    if (p.mood) p.mood(b);
    const std::string path = dir + p.name;
    SavePictureFile(b, path, FileTypeFromName(path));
    paths.push_back(path);
  }
  std::ofstream(dir + "notes.txt") << "not a picture";
  fs::create_directory(dir + "older photos");
  return paths;
}

TEST_F(OpenDialogThumbnailsTest, DialogShowsThePhotosAsPreviewsWithinTheScreen) {
  const std::vector<std::string> photos = WritePhotos(dir_.Path());
  SetServices(nullptr);
  InstallOpenDialogThumbnails();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The dialog as the program shows it, in the main window's flat look.
  QWidget lookOwner;
  auto* look = new TXPMenu(&lookOwner);
  look->SetXPControls(XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel));
  look->SetActive(true);

  bool inspected = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // However this ends, the dialog closes: accepted below, rejected after a failed check.
    struct TCloser {
      QFileDialog* dialog;
      const char* how = "reject";
      ~TCloser() { QMetaObject::invokeMethod(dialog, how, Qt::QueuedConnection); }
    } closer{dialog};
    inspected = true;
    // Asked for more than the screen holds: kept on it.
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height() << " in "
        << screen.width() << "x" << screen.height();
    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->viewMode(), QListView::IconMode);
    EXPECT_EQ(list->iconSize(), QSize(kOpenDialogThumbSide, kOpenDialogThumbSide));
    // The previews come while the dialog runs; painting the list asks for those in view.
    auto readyInView = [&] {
      int ready = 0;
      for (const std::string& p : photos)
        ready += OpenDialogThumbnails().State(KeyOf(p)) == TThumbnailLoader::TState::Ready;
      return ready;
    };
    QElapsedTimer t;
    t.start();
    while ((readyInView() < 6 || OpenDialogThumbnails().Busy()) && t.elapsed() < 60000) {
      QApplication::processEvents();
      dialog->grab();
      QThread::msleep(10);
    }
    EXPECT_GE(readyInView(), 6);
    QApplication::processEvents();
    dialog->grab().save(QString::fromStdString(
        IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString()) +
        "open-dialog.png"));
    // The name typed as a user would (the field has the focus, so selectFile leaves it alone).
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(ExtractFileName(photos[0])));
    closer.how = "accept";
  });

  TOpenDialogParams params;
  params.Title = "Open image";
  params.Filter = "All (*.jpg;*.bmp;*.gif;*.png)|*.jpg;*.bmp;*.gif;*.png";
  params.InitialDir = dir_.Path();
  params.Placement = {screen.left() + 10, screen.top() + 10, screen.width() + 400,
                      screen.height() + 300};
  std::vector<std::string> files;
  EXPECT_TRUE(Services().OpenFiles(params, files));
  EXPECT_TRUE(inspected);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], photos[0]);
  SetOpenDialogSetup(nullptr);
}

// The filters the open and batch commands give the dialog, as Qt's own dialog applies them.
using OpenDialogFilterTest = AppFixture;

TEST_F(OpenDialogFilterTest, PicturesShowWithJpegEndingsAndNamesOfAnyCase) {
  Start();
  Trigger("Open1");  // answered by nobody: cancelled
  Trigger("Batchconvert1");
  ASSERT_EQ(fake_.openRequests.size(), 2u);
  const std::string filter = fake_.openRequests[0].Filter;
  EXPECT_EQ(fake_.openRequests[1].Filter, filter);

  const std::string dir = IncludeTrailingPathDelimiter(Path("photos"));
  fs::create_directory(dir);
  // Only the names matter to the filters.
  const TBitmap b = Flat(8, 6, RGB(200, 120, 40));
  for (const char* name : {"a.jpg", "B.JPG", "c.jpeg", "D.JPEG", "e.Png", "f.GIF", "g.bmp"})
    SavePictureFile(b, dir + name, "bmp");
  std::ofstream(dir + "notes.txt") << "not a picture";
  std::ofstream(dir + "h.jpg.txt") << "not a picture";
  const std::set<std::string> all = {"a.jpg", "B.JPG", "c.jpeg", "D.JPEG",
                                     "e.Png", "f.GIF", "g.bmp"};
  const std::set<std::string> jpeg = {"a.jpg", "B.JPG", "c.jpeg", "D.JPEG"};

  SetServices(nullptr);
  InstallOpenDialogThumbnails();
  std::vector<std::set<std::string>> listed;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    struct TCloser {
      QFileDialog* dialog;
      ~TCloser() { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); }
    } closer{dialog};
    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    // The names the list shows once the folder has been read and filtered, which the model does
    // in its own time: waited for until they are the ones expected, or a while has passed.
    const auto names = [&](const std::set<std::string>& expected) {
      std::set<std::string> seen;
      QElapsedTimer t;
      t.start();
      do {
        QApplication::processEvents();
        seen.clear();
        const QModelIndex root = list->rootIndex();
        for (int i = 0; i < list->model()->rowCount(root); ++i)
          seen.insert(list->model()->index(i, 0, root).data().toString().toStdString());
      } while (seen != expected && t.elapsed() < 20000);
      return seen;
    };
    listed.push_back(names(all));
    const QStringList filters = dialog->nameFilters();
    ASSERT_GE(filters.size(), 2);
    dialog->selectNameFilter(filters[1]);
    listed.push_back(names(jpeg));
  });
  TOpenDialogParams params;
  params.Filter = filter;
  params.InitialDir = dir;
  std::vector<std::string> files;
  EXPECT_FALSE(Services().OpenFiles(params, files));
  SetOpenDialogSetup(nullptr);
  SetServices(&fake_);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], all);
  EXPECT_EQ(listed[1], jpeg);
}

}  // namespace
