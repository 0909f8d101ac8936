/*
 * Tests how pictures are recognised, loaded and saved through TPicture, the TGraphic classes and
 * the functions LoadPictureFile and SavePictureFile. PictureFileType decides the format from a
 * file's first bytes and uses the name's ending only when the content matches no known format. The
 * PictureFiles fixture gives each test process its own scratch folder with small helpers to write
 * and read raw files. FakeTransparent is registered as the "png" class to show that content picks
 * the class and that undrawn pixels take the target bitmap's brush colour. Failed loads must leave
 * the bitmap unchanged, and failed saves must leave the old file whole.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BitmapFile.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "tests/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

TEST(PictureFileType, ContentFirstThenTheNamesEnding) {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
  const Bytes png(kPngSignature, kPngSignature + 8);
  const Bytes gif87 = {'G', 'I', 'F', '8', '7', 'a'}, gif89 = {'G', 'I', 'F', '8', '9', 'a'};
  const Bytes bmp = {'B', 'M', 0, 0};
  const Bytes text = {'h', 'e', 'l', 'l', 'o', '!', '!', '!'};
  const Bytes gifLike = {'G', 'I', 'F', '8', '8', 'a'};
  struct Case {
    const char* name;
    Bytes head;
    const char* type;
  } cases[] = {
      {"photo.jpeg", jpeg, "jpg"}, {"a.png", jpeg, "jpg"},    {"a.jpg", png, "png"},
      {"x", gif87, "gif"},         {"x.bmp", gif89, "gif"},   {"x.gif", bmp, "bmp"},
      {"x.txt", text, ""},         {"x.bmp", text, "bmp"},    {"PHOTO.JPEG", text, "jpg"},
      {"a.Png", {}, "png"},        {"x.GIF", gifLike, "gif"}, {"noext", text, ""},
      {"dir.jpg/file", text, ""},  {"x.jpe", text, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PictureFileType(c.name, c.head.data(), c.head.size()), c.type);
  }
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() / ("vemla-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // One test makes the folder read-only, so the owner's rights are restored first or remove_all
    // could not delete its contents.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Bytes Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    // This reads the whole file; a file that cannot be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TBitmap Gradient(int w, int h) {
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.Canvas().SetPixel(x, y, RGB(x * 8, y * 8, 100));
  return bmp;
}

// Taking the bitmap hands its pixels over where the format keeps a plain bitmap, and saves the
// same file as a copy would.
TEST(Graphic, TakeBitmapHandsThePixelsOverAndSavesTheSame) {
  TBitmap picture(37, 11);
  for (int y = 0; y < 11; ++y)
    for (int i = 0; i < 37 * 3; ++i) picture.ScanLine(y)[i] = static_cast<uint8_t>(i * 7 + y);
  for (const char* type : {"jpg", "bmp"}) {
    SCOPED_TRACE(type);
    std::unique_ptr<TGraphic> copied = TPicture::CreateGraphic(type);
    std::unique_ptr<TGraphic> taken = TPicture::CreateGraphic(type);
    copied->Assign(picture);
    TBitmap source;
    source.Assign(picture);
    // The address of the first row is kept, so the test can later check that the graphic holds
    // this very buffer.
    const uint8_t* pixels = source.ScanLine(0);
    taken->TakeBitmap(source);
    EXPECT_TRUE(source.Empty());
    TMemoryStream a, b;
    copied->SaveToStream(a);
    taken->SaveToStream(b);
    // Saves from a copied bitmap and from a taken bitmap must be byte for byte the same.
    ASSERT_EQ(a.Size(), b.Size());
    EXPECT_EQ(std::memcmp(a.Memory(), b.Memory(), size_t(a.Size())), 0);
    TBitmap back;
    taken->AssignTo(back);
    EXPECT_EQ(back.ScanLine(0), pixels);  // the very same pixels, not a copy
  }
}

TEST_F(PictureFiles, SavedFilesOpenByTheirContents) {
  const TBitmap src = Gradient(21, 13);
  // A JPEG named .jpeg, and a BMP that was given a .jpg name.
  SavePictureFile(src, Path("photo.jpeg"), "jpg");
  // Loading must go by content, so this BMP with a .jpg name opens as a BMP.
  SavePictureFile(src, Path("really-a-bitmap.jpg"), "bmp");
  TBitmap a, b;
  LoadPictureFile(Path("photo.jpeg"), a);
  LoadPictureFile(Path("really-a-bitmap.jpg"), b);
  // The JPEG is lossy, so only its size is checked; the lossless BMP must match pixel for pixel.
  EXPECT_EQ(a.Width(), 21);
  EXPECT_EQ(a.Height(), 13);
  EXPECT_TRUE(b.SamePixels(src));

  TPicture picture;
  picture.LoadFromFile(Path("photo.jpeg"));
  ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 21);
  picture.LoadFromFile(Path("really-a-bitmap.jpg"));
  EXPECT_NE(dynamic_cast<TBitmapImage*>(picture.Graphic()), nullptr);
}

TEST_F(PictureFiles, FilesOfNoKnownTypeAreRefusedAndTheBitmapStays) {
  Write("notes.txt", {'h', 'e', 'l', 'l', 'o'});
  Write("notes.bmp", {'h', 'e', 'l', 'l', 'o'});
  Write("empty.jpg", {});
  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"notes.txt", "\"notes.txt\" is not a picture file that Vemla can open."},
      {"notes.bmp", "Bitmap image is not valid"},
      {"empty.jpg", "JPEG error #"},
      {"missing.jpg", "missing.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TBitmap bmp(2, 2);
    // This pixel marks the target, so any partial load into it is detected.
    bmp.Canvas().SetPixel(1, 0, RGB(9, 8, 7));
    try {
      LoadPictureFile(Path(c.file), bmp);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Canvas().Pixel(1, 0), RGB(9, 8, 7));
  }
  TPicture picture;
  EXPECT_THROW(picture.LoadFromFile(Path("notes.txt")), Exception);
  // A refused load must leave the picture with no graphic at all.
  EXPECT_EQ(picture.Graphic(), nullptr);
  // A save to a type with no registered class is refused.
  EXPECT_THROW(SavePictureFile(Gradient(2, 2), Path("x.tif"), "tif"), Exception);
}

// A stand-in for a format with transparency: 2 x 1, the left pixel opaque red, the right one
// transparent.
class FakeTransparent : public TGraphic {
 public:
  static inline int loads = 0;
  int Width() const override { return 2; }
  int Height() const override { return 1; }
  void LoadFromStream(TStream& stream) override {
    ++loads;
    // Seeking to the end consumes the whole stream without parsing it.
    stream.Seek(0, soEnd);
  }
  void SaveToStream(TStream& stream) override { stream.WriteBuffer(kPngSignature, 8); }
  void Assign(const TBitmap&) override {}
  // Only the left pixel at (x, y) is painted; the right one keeps whatever background the loader
  // gave the bitmap.
  void Draw(TCanvas& canvas, int x, int y) override { canvas.SetPixel(x, y, RGB(255, 0, 0)); }
};

TEST_F(PictureFiles, RegisteredClassIsChosenByContentAndTransparencyShowsTheBrush) {
  TPicture::RegisterFileFormat("png", "Portable Network Graphics",
                               [] { return std::unique_ptr<TGraphic>(new FakeTransparent); });
  EXPECT_EQ(TPicture::FileFormatDescription("PNG"), "Portable Network Graphics");
  // A PNG that was given a .jpg name goes to the PNG class, not to the JPEG decoder.
  Write("shot.jpg", Bytes(kPngSignature, kPngSignature + 8));
  FakeTransparent::loads = 0;
  TBitmap bmp;
  bmp.Canvas().Brush.Color = RGB(0, 0, 255);
  // The test expects the loader to fill the bitmap with its brush colour before drawing, so the
  // undrawn right pixel comes out blue.
  LoadPictureFile(Path("shot.jpg"), bmp);
  EXPECT_EQ(FakeTransparent::loads, 1);
  ASSERT_EQ(bmp.Width(), 2);
  EXPECT_EQ(bmp.Canvas().Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bmp.Canvas().Pixel(1, 0), RGB(0, 0, 255));
  // A fresh bitmap's brush is white.
  TBitmap fresh;
  LoadPictureFile(Path("shot.jpg"), fresh);
  EXPECT_EQ(fresh.Canvas().Pixel(1, 0), clWhite);

  SavePictureFile(bmp, Path("out.png"), "png");
  // The file saved as "png" must contain exactly the 8 bytes FakeTransparent writes.
  EXPECT_EQ(Read("out.png").size(), 8u);
  TPicture::UnregisterFileFormat("png");
  EXPECT_EQ(TPicture::CreateGraphic("png"), nullptr);
  // Once the class is unregistered, the same PNG content matches no registered class, and the load
  // is refused.
  EXPECT_THROW(LoadPictureFile(Path("shot.jpg"), bmp), Exception);
}

TEST_F(PictureFiles, FailedSavesLeaveTheOldFileWhole) {
  const TBitmap src = Gradient(30, 20);
  SavePictureFile(src, Path("keep.jpg"), "jpg");
  const Bytes before = Read("keep.jpg");
  ASSERT_FALSE(before.empty());

  // The encoder fails: nothing is written.
  EXPECT_THROW(SavePictureFile(TBitmap(), Path("keep.jpg"), "jpg"), EJPEGError);
  EXPECT_EQ(Read("keep.jpg"), before);

  // The folder is read-only: the temporary file can't be made.
  std::filesystem::permissions(
      dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  const std::string target = Path("keep.jpg");
  // The save runs as an unprivileged user, because root could write into the read-only folder. The
  // codes are 0 for the expected error naming the file, 1 if the save went through, 2 for the
  // wrong message and 3 for any other exception.
  const int code = RunUnprivileged([&] {
    try {
      SavePictureFile(Gradient(5, 5), target, "bmp");
      return 1;
    } catch (const EFileError& e) {
      return std::string(e.what()).find("keep.jpg") != std::string::npos ? 0 : 2;
    } catch (...) {
      return 3;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read("keep.jpg"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no leftovers
}

}  // namespace
