// The three frame windows end to end: what each shows on opening, that a click or a setting gives
// the display what the recipe gives run directly, that OK gives the same at full size with one
// undo step, and that Cancel and the close box change nothing; damaged frame files are refused
// with a message and the picture as it was.
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <functional>

#include "app/PictureFiles.h"
#include "app/tools/FrameThumbs.h"
#include "app/tools/UnitFrameAdornment.h"
#include "app/tools/UnitFrameNormal.h"
#include "app/tools/UnitFrameTranparent.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "controls/tovTracker.h"
#include "formats/FramePackage.h"
#include "imaging/PictureFit.h"
#include "imaging/UnitSpecialEffect.h"
#include "platform/qt/Animate.h"
#include "tests/app/AppFixture.h"

namespace {

namespace SE = UnitSpecialEffect;

// Records the document as opened (full picture, display copy, undo count), so each test can check
// a window against that state. Frame helpers run the same recipe directly on a copy, giving
// expected pixels without the window.
class FrameWindowsTest : public AppFixture {
 protected:
  // A picture larger than the picture area, so the display copy is a reduced one.
  void OpenLarge(int w = 1500, int h = 1100) {
    Start();
    OpenPattern(w, h);
    // The snapshots are taken after opening, so every later comparison is against the picture as
    // loaded and fitted.
    fullBefore_ = FullBmp;
    viewBefore_ = ViewBmp;
    states_ = UndoStates();
  }

  // Shadow buttons are pressed through their own Click; other widgets get a real mouse click.
  // Either way, processEvents lets the queued slots and repaints run before the checks.
  void Click(TQorvShadowButton* b) {
    b->Click();
    QApplication::processEvents();
  }
  void Click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }

  // The window is gone, the main window usable, the work copies given back.
  void ExpectClosed(QWidget* form) {
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_FALSE(form_->Animate1()->isVisible());
    // A width of at most 1 means the window has released its backup and effect copies on closing.
    EXPECT_LE(BackupBmp.Width(), 1);
    EXPECT_LE(EffectBmp.Width(), 1);
  }
  // Nothing of the document changed, and the display shows the working picture.
  void ExpectUnchanged() {
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
    EXPECT_EQ(UndoStates(), states_);
    EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_));
  }
  // One undo step more, and the display fitted from the working picture.
  void ExpectApplied(const TBitmap& expected) {
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    EXPECT_EQ(UndoStates(), states_ + 1);
    TBitmap fitted;
    // The expected display is refitted from the working picture to the size the display had
    // before, so the display must follow the applied change.
    MakeDisplayCopy(FullBmp, TSize{viewBefore_.Width(), viewBefore_.Height()}, fitted);
    EXPECT_TRUE(ViewBmp.SamePixels(fitted));
    // Undoing once must restore the picture as opened, which shows the single added step holds the
    // previous picture.
    Trigger("Undo1");
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
  }

  static TBitmap Framed(const TBitmap& b, int n) {
    TBitmap r(b);
    SE::DrawFrame(r, TFormFrameNormal::LoadFrame(std::to_string(n)));
    return r;
  }
  TBitmap Adorned(const TBitmap& b, const std::string& page, const std::string& item,
                  TColor color) {
    TBitmap r(b);
    TFormFrameAdornment::Adornment(r, page, item, color);
    return r;
  }
  static TBitmap Transparent(const TBitmap& b, TColor c, int percent, int transparency,
                             bool round) {
    TBitmap r(b);
    TFormFrameTranparent::FrameOperation(r, c, percent, transparency, round);
    return r;
  }

  TBitmap fullBefore_, viewBefore_;
  int states_ = 0;
};

// ---- Transparent frame ----

TEST_F(FrameWindowsTest, TransparentFrameOpensPreviewsEachSettingAndApplies) {
  OpenLarge();
  Trigger("TransparentFrame");
  TFormFrameTranparent* f = FormFrameTranparent;
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->isVisible());
  EXPECT_EQ(f->windowTitle(), "Tranparent Frame");
  // The main window stays disabled while the tool window is open.
  EXPECT_FALSE(form_->isEnabled());
  EXPECT_EQ(f->EditWidth->Value(), 10);
  EXPECT_EQ(f->ComboboxColor->Value(), clWhite);
  EXPECT_FALSE(f->CheckBox1->Checked());
  EXPECT_EQ(f->TrackBar1->Value(), 70);
  EXPECT_EQ(f->TrackBar1->width(), 260);
  // On opening, the preview uses width 10, white, 70 and not round on the display copy only; the
  // full picture is untouched until OK.
  EXPECT_TRUE(ViewBmp.SamePixels(Transparent(viewBefore_, clWhite, 10, 70, false)));
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));

  f->TrackBar1->SetValue(40);
  // The tracker change is sent with DoChangedValue after SetValue. Each later control previews on
  // its setter alone, and every setting builds on the earlier ones.
  f->TrackBar1->DoChangedValue();
  EXPECT_TRUE(ViewBmp.SamePixels(Transparent(viewBefore_, clWhite, 10, 40, false)));
  f->CheckBox1->SetChecked(true);
  EXPECT_TRUE(ViewBmp.SamePixels(Transparent(viewBefore_, clWhite, 10, 40, true)));
  f->ComboboxColor->SetValue(clRed);
  EXPECT_TRUE(ViewBmp.SamePixels(Transparent(viewBefore_, clRed, 10, 40, true)));
  f->EditWidth->SetValue(25);
  EXPECT_TRUE(ViewBmp.SamePixels(Transparent(viewBefore_, clRed, 25, 40, true)));

  // Default puts back the opening values and the opening preview.
  Click(f->QorvShadowButton1);  // Default
  EXPECT_EQ(f->EditWidth->Value(), 10);
  EXPECT_FALSE(f->CheckBox1->Checked());
  EXPECT_TRUE(ViewBmp.SamePixels(Transparent(viewBefore_, clWhite, 10, 70, false)));

  f->ComboboxColor->SetValue(clNavy);
  f->CheckBox1->SetChecked(true);
  f->EditWidth->SetValue(15);
  // Previewing adds no undo step; only OK does.
  EXPECT_EQ(UndoStates(), states_);
  Click(f->QorvShadowButton2);  // OK
  ExpectClosed(f);
  // OK applies the chosen settings (navy, 15, tracker 70, round) to the full picture.
  ExpectApplied(Transparent(fullBefore_, clNavy, 15, 70, true));
}

TEST_F(FrameWindowsTest, TransparentFrameCancelAndCloseBoxChangeNothing) {
  OpenLarge();
  // Pass 0 closes with Cancel, pass 1 with the close box; both must give the same result.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    Trigger("TransparentFrame");
    TFormFrameTranparent* f = FormFrameTranparent;
    ASSERT_TRUE(f->isVisible());
    // Every opening starts from the opening values again.
    EXPECT_EQ(f->TrackBar1->Value(), 70);
    f->CheckBox1->SetChecked(true);
    f->TrackBar1->SetValue(20);
    f->TrackBar1->DoChangedValue();
    if (way == 0)
      Click(f->QorvShadowButton3);
    else
      f->close();
    QApplication::processEvents();
    ExpectClosed(f);
    ExpectUnchanged();
    // Closed, the controls preview nothing.
    f->ComboboxColor->SetValue(clRed);
    EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_));
  }
}

TEST_F(FrameWindowsTest, TransparentFrameWidthTakesDigitsOnlyAndIsClamped) {
  OpenLarge(400, 300);
  Trigger("TransparentFrame");
  TFormFrameTranparent* f = FormFrameTranparent;
  // The key handler takes the character by reference and nulls it to refuse it. Digits, backspace
  // (8) and Enter (13) pass; letters, minus and space are refused.
  for (const auto& [key, passes] :
       {std::pair{QChar('7'), true}, std::pair{QChar(8), true}, std::pair{QChar(13), true},
        std::pair{QChar('a'), false}, std::pair{QChar('-'), false}, std::pair{QChar(' '), false}}) {
    QChar k = key;
    f->EditWidthKeyPress(k);
    EXPECT_EQ(!k.isNull(), passes) << int(key.unicode());
  }
  // Typing 250 is clamped to 100, and the preview uses the clamped width.
  f->EditWidth->setText("250");
  QApplication::processEvents();
  EXPECT_EQ(f->EditWidth->Value(), 100);
  EXPECT_TRUE(ViewBmp.SamePixels(Transparent(viewBefore_, clWhite, 100, 70, false)));
  Click(f->QorvShadowButton3);
}

TEST_F(FrameWindowsTest, TransparentFrameOfWidthZeroLeavesThePicture) {
  OpenLarge(400, 300);
  Trigger("TransparentFrame");
  TFormFrameTranparent* f = FormFrameTranparent;
  // For both corner settings, width 0 shows the picture as it was. Width goes back to 10 between
  // passes, so each pass starts from a drawn frame.
  for (const bool round : {false, true}) {
    f->CheckBox1->SetChecked(round);
    f->ComboboxColor->SetValue(clRed);
    f->EditWidth->SetValue(0);
    EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_)) << round;
    f->EditWidth->SetValue(10);
  }
  f->EditWidth->SetValue(0);
  // OK with width 0 leaves the full picture as it was.
  Click(f->QorvShadowButton2);
  EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
}

// ---- Normal frame ----

TEST_F(FrameWindowsTest, NormalFrameOpensOnFrameOneAndEachThumbnailShowsItsOwnFrame) {
  OpenLarge();
  Trigger("NormalFrame");
  TFormFrameNormal* f = FormFrameNormal;
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->isVisible());
  EXPECT_EQ(f->windowTitle(), "Normal Frame");
  EXPECT_FALSE(form_->isEnabled());
  // Thumbnail k must be the file bsmall(k+1).jpg, so the twelve images match their frame numbers.
  for (int k = 0; k < 12; ++k) {
    TBitmap thumb;
    FileToBmp(Path("source/frame/bsmall" + std::to_string(k + 1) + ".jpg"), thumb);
    EXPECT_TRUE(f->Img[k]->Picture().SamePixels(thumb)) << "Img" << k + 1;
  }
  // Two neighbouring thumbnails differ, so the files are not one picture repeated.
  EXPECT_FALSE(f->Img[10]->Picture().SamePixels(f->Img[9]->Picture()));
  // The first frame is drawn on the working picture itself before the window shows.
  EXPECT_EQ(f->Chosen(), "1");
  // Unlike the transparent frame, this window draws frame 1 on the working picture itself. The
  // display is then refitted from it.
  EXPECT_TRUE(FullBmp.SamePixels(Framed(fullBefore_, 1)));
  TBitmap fitted;
  MakeDisplayCopy(FullBmp, TSize{viewBefore_.Width(), viewBefore_.Height()}, fitted);
  EXPECT_TRUE(ViewBmp.SamePixels(fitted));

  // A second frame replaces the first: drawn on the unframed picture.
  Click(f->Img[4]);
  EXPECT_EQ(f->Chosen(), "5");
  // Frame 5 is drawn on the unframed picture, not over frame 1.
  EXPECT_TRUE(FullBmp.SamePixels(Framed(fullBefore_, 5)));
  Click(f->Img[1]);  // the one whose corners reach past its edges
  const TBitmap expected = Framed(fullBefore_, 2);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  // No undo step until OK.
  EXPECT_EQ(UndoStates(), states_);
  Click(f->QorvShadowButton2);  // OK
  ExpectClosed(f);
  ExpectApplied(expected);
}

TEST_F(FrameWindowsTest, NormalFrameCancelAndCloseBoxGiveBackThePictureExactly) {
  OpenLarge();
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    Trigger("NormalFrame");
    TFormFrameNormal* f = FormFrameNormal;
    ASSERT_TRUE(f->isVisible());
    Click(f->Img[7]);
    Click(f->Img[11]);
    ASSERT_FALSE(FullBmp.SamePixels(fullBefore_));
    if (way == 0)
      Click(f->QorvShadowButton3);
    else
      f->close();
    QApplication::processEvents();
    ExpectClosed(f);
    ExpectUnchanged();
    // After closing, every thumbnail is released to a width of 1.
    for (TImage* i : f->Img) EXPECT_EQ(i->Picture().Width(), 1);
  }
}

TEST_F(FrameWindowsTest, NormalFrameOnAPictureSmallerThanItsEdgesCoversItWhole) {
  // The 60 by 40 picture is smaller than frame 4's edges; the frame covers it and the size stays
  // as it was.
  OpenLarge(60, 40);
  Trigger("NormalFrame");
  TFormFrameNormal* f = FormFrameNormal;
  Click(f->Img[3]);  // 56 pixels of edge on every side
  const TBitmap expected = Framed(fullBefore_, 4);
  EXPECT_TRUE(FullBmp.SamePixels(expected));
  EXPECT_EQ(FullBmp.Width(), 60);
  EXPECT_EQ(FullBmp.Height(), 40);
  Click(f->QorvShadowButton2);
  ExpectApplied(expected);
}

TEST_F(FrameWindowsTest, DamagedFrameFilesAreRefusedWithThePictureUnchanged) {
  ProvideResources();
  OpenLarge(800, 600);
  const std::string f3 = Path("source/frame/f3.ssl");
  // The real pieces of frame 3, put together again in damaged ways.
  const std::vector<uint8_t> real = ReadFileBytes(f3, 1 << 24);
  const auto files = ParseFramePackage(real.data(), real.size());
  std::vector<TFramePackageMember> members;
  // Members are renamed 1.ssl to 8.ssl from the first eight parsed files; each damaged case alters
  // one thing in this set.
  for (int k = 0; k < 8; ++k) members.push_back({std::to_string(k + 1) + ".ssl", files[k]});
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  {
    auto m = members;
    // A member name leading out of its folder.
    m[0].Name = "../x";
    cases.push_back({"a name ../x", BuildFramePackage(m)});
    m = members;
    m.push_back(members[0]);
    cases.push_back({"nine members", BuildFramePackage(m)});
    const std::vector<uint8_t> whole = BuildFramePackage(members);
    // The first half of a well-formed package.
    cases.push_back({"a file cut short", {whole.begin(), whole.begin() + whole.size() / 2}});
    // Four zero bytes only.
    cases.push_back({"count 0", {0, 0, 0, 0}});
  }
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    // Each case overwrites f3.ssl, so the last case is what is later copied over f1.ssl.
    WriteFileAtomic(f3, bytes.data(), bytes.size());
    fake_.messages.clear();
    Trigger("NormalFrame");
    TFormFrameNormal* f = FormFrameNormal;
    ASSERT_TRUE(f->isVisible());
    // Img[2] chooses frame 3, the damaged file.
    Click(f->Img[2]);
    // Exactly one error, naming f3.ssl. The window closes and the picture stays as opened.
    ASSERT_EQ(fake_.Errors().size(), 1u);
    EXPECT_NE(fake_.Errors()[0].find("f3.ssl"), std::string::npos) << fake_.Errors()[0];
    ExpectClosed(f);
    ExpectUnchanged();
  }
  // A damaged first frame: the window does not open, the picture stays.
  std::filesystem::copy_file(f3, Path("source/frame/f1.ssl"),
                             std::filesystem::copy_options::overwrite_existing);
  fake_.messages.clear();
  Trigger("NormalFrame");
  EXPECT_EQ(fake_.Errors().size(), 1u);
  EXPECT_FALSE(FormFrameNormal->isVisible());
  EXPECT_TRUE(form_->isEnabled());
  ExpectUnchanged();
}

// The main window closed while the frame is only previewed on the working picture: the preview
// is taken back before the picture is saved.
TEST_F(FrameWindowsTest, ClosingTheMainWindowSavesThePictureWithoutTheFramePreview) {
  Start();
  const std::string path = WritePicture("photo.bmp", Pattern(500, 400));
  Open(path);
  // A change before the frame window opens makes closing ask whether to save.
  Trigger("Negative1");
  const TBitmap changed = FullBmp;
  Trigger("NormalFrame");
  ASSERT_TRUE(FormFrameNormal->isVisible());
  Click(FormFrameNormal->Img[5]);
  ASSERT_FALSE(FullBmp.SamePixels(changed));
  // Queues Yes as the answer to the save question asked while closing.
  fake_.yesNoCancelAnswers.push_back(TModalResult::mrYes);
  form_->close();
  QApplication::processEvents();
  EXPECT_FALSE(FormFrameNormal->isVisible());
  TBitmap saved;
  FileToBmp(path, saved);
  // The saved file holds the negative without the frame preview.
  EXPECT_TRUE(saved.SamePixels(changed));
}

// ---- Adornment ----

TEST_F(FrameWindowsTest, AdornmentOpensOnPageOneHidesMissingItemsAndAppliesTheLastPreview) {
  OpenLarge();
  Trigger("Adornment1");
  TFormFrameAdornment* f = FormFrameAdornment;
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->isVisible());
  EXPECT_EQ(f->windowTitle(), "Adornment frame");
  EXPECT_FALSE(form_->isEnabled());
  // Page and item start at "1" on each opening.
  EXPECT_EQ(AdornmentPage, "1");
  EXPECT_EQ(AdornmentItem, "1");
  EXPECT_EQ(f->ComboboxColor->Value(), clWhite);
  for (TImage* i : f->Img) EXPECT_TRUE(i->isVisible());
  EXPECT_TRUE(ViewBmp.SamePixels(Adorned(viewBefore_, "1", "1", clWhite)));

  // Page 3 shows only seven items; the twelfth thumbnail is hidden.
  Click(f->Label3);
  EXPECT_EQ(AdornmentPage, "3");
  int shown = 0;
  for (TImage* i : f->Img) shown += i->isVisible();
  EXPECT_EQ(shown, 7);
  EXPECT_FALSE(f->Img[11]->isVisible());
  // The page shown changes, not the preview.
  EXPECT_TRUE(ViewBmp.SamePixels(Adorned(viewBefore_, "1", "1", clWhite)));
  // Img[5] previews item 6 of the page shown, page 3.
  Click(f->Img[5]);
  EXPECT_EQ(AdornmentItem, "6");
  EXPECT_TRUE(ViewBmp.SamePixels(Adorned(viewBefore_, "3", "6", clWhite)));

  // Back on page 2, a colour change recolours the adornment of the last preview (page 3, item
  // 6), from the unchanged picture.
  Click(f->Label2);
  f->ComboboxColor->SetValue(clRed);
  EXPECT_TRUE(ViewBmp.SamePixels(Adorned(viewBefore_, "3", "6", clRed)));
  Click(f->Label1);
  f->ComboboxColor->SetValue(clNavy);
  EXPECT_TRUE(ViewBmp.SamePixels(Adorned(viewBefore_, "3", "6", clNavy)));
  // Recolouring adds no undo step.
  EXPECT_EQ(UndoStates(), states_);

  Click(f->QorvShadowButton2);  // OK
  ExpectClosed(f);
  // OK applies the last preview (page 3, item 6) in the last colour, navy.
  ExpectApplied(Adorned(fullBefore_, "3", "6", clNavy));
}

TEST_F(FrameWindowsTest, AdornmentCancelAndCloseBoxChangeNothing) {
  OpenLarge();
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    Trigger("Adornment1");
    TFormFrameAdornment* f = FormFrameAdornment;
    ASSERT_TRUE(f->isVisible());
    // Each opening starts on page 1 with adornment 1 in white.
    EXPECT_EQ(AdornmentPage, "1");
    EXPECT_EQ(f->ComboboxColor->Value(), clWhite);
    Click(f->Img[3]);
    f->ComboboxColor->SetValue(clRed);
    if (way == 0)
      Click(f->QorvShadowButton3);
    else
      f->close();
    QApplication::processEvents();
    ExpectClosed(f);
    ExpectUnchanged();
  }
}

TEST_F(FrameWindowsTest, AMissingAdornmentMaskIsReportedWithThePictureUnchanged) {
  ProvideResources();
  OpenLarge(800, 600);
  // Removes item 4's mask on page 1; Img[3] then asks for it.
  std::filesystem::remove(Path("source/frame/adornment/1/4.ssl"));
  Trigger("Adornment1");
  TFormFrameAdornment* f = FormFrameAdornment;
  ASSERT_TRUE(f->isVisible());
  Click(f->Img[3]);
  ASSERT_EQ(fake_.Errors().size(), 1u);
  EXPECT_NE(fake_.Errors()[0].find("4.ssl"), std::string::npos);
  ExpectClosed(f);
  ExpectUnchanged();
}

// ---- The toolbar's frame menu ----

TEST_F(FrameWindowsTest, TheToolbarFrameMenuOffersTheThreeFramesOnceAPictureIsOpen) {
  Start();
  QWidget* button = form_->FlatPanel1()->findChild<QWidget*>("BtnFrame");
  ASSERT_NE(button, nullptr);
  // With no picture open, the frame button shows no menu.
  Click(button);
  EXPECT_FALSE(form_->PopupMenuFrame()->isVisible());
  OpenPattern(300, 200);
  fullBefore_ = FullBmp;
  viewBefore_ = ViewBmp;
  states_ = UndoStates();
  QStringList captions;
  for (QAction* a : form_->PopupMenuFrame()->actions()) captions << a->text();
  // Captions are compared exactly, including the double space.
  EXPECT_EQ(captions, (QStringList{"Normal  frame", "Transparent frame", "Adornment"}));
  // Each entry pairs an action name with a getter that reads the window's global pointer only when
  // called. That happens after the trigger, so a window made by the trigger is found.
  struct Item {
    const char* name;
    std::function<QWidget*()> window;
  } items[] = {{"MenuItem1", [] { return static_cast<QWidget*>(FormFrameNormal); }},
               {"Transparentframe1", [] { return static_cast<QWidget*>(FormFrameTranparent); }},
               {"Adornment", [] { return static_cast<QWidget*>(FormFrameAdornment); }}};
  for (const Item& i : items) {
    SCOPED_TRACE(i.name);
    QAction* a = form_->PopupMenuFrame()->findChild<QAction*>(i.name);
    ASSERT_NE(a, nullptr);
    a->trigger();
    QApplication::processEvents();
    ASSERT_NE(i.window(), nullptr);
    EXPECT_TRUE(i.window()->isVisible());
    i.window()->close();
    QApplication::processEvents();
    // Opening from the menu and closing again leaves the document as it was.
    ExpectUnchanged();
  }
}

}  // namespace
