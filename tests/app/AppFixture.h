// The main window driven headless, shared by the command, tool-window and preview-panel tests:
// a scratch program folder, fake services with folder and shell answers, and pictures whose
// every pixel differs.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "app/tools/ToolForm.h"
#include "controls/ShadowBtn2.h"
#include "controls/tovTracker.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/Animate.h"
#include "tests/FakeServices.h"
#include "tests/QtTestSupport.h"
#include "tests/TestSupport.h"

// The fakes, with a shell that can be made to fail.
class TCommandServices : public TFakeServices {
 public:
  bool shellWorks = true;

  bool ShellAction(const std::string& verb, const std::string& target) override {
    shellActions.emplace_back(verb, target);
    return shellWorks;
  }
  // Texts of the error messages, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> result;
    for (const Message& m : messages)
      if (m.type == TMsgDlgType::mtError) result.push_back(m.text);
    return result;
  }
};

// A landscape drawn from code: sky, sun, hills, a lake and trees, with enough colour and detail
// for the effects to show.
inline TBitmap Landscape(int w, int h) {
  return PaintBitmap(w, h, [w, h](QPainter& p) {
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(0x3A, 0x78, 0xC8));
    sky.setColorAt(1, QColor(0xF2, 0xC9, 0x8E));
    p.fillRect(0, 0, w, h, sky);
    QRadialGradient sun(w * 0.72, h * 0.28, h * 0.12);
    sun.setColorAt(0, QColor(0xFF, 0xF6, 0xC8));
    sun.setColorAt(1, QColor(0xFF, 0xB0, 0x40, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.72, h * 0.28), h * 0.12, h * 0.12);
    QPainterPath far;
    far.moveTo(0, h * 0.55);
    for (int x = 0; x <= w; x += w / 16) far.lineTo(x, h * (0.45 + 0.06 * std::sin(x * 0.013)));
    far.lineTo(w, h);
    far.lineTo(0, h);
    p.setBrush(QColor(0x5C, 0x7A, 0x5A));
    p.drawPath(far);
    QLinearGradient lake(0, h * 0.68, 0, h);
    lake.setColorAt(0, QColor(0x4C, 0x8C, 0xB8));
    lake.setColorAt(1, QColor(0x1E, 0x40, 0x60));
    p.setBrush(lake);
    p.drawRect(QRectF(0, h * 0.68, w, h * 0.32));
    p.setBrush(QColor(0x2E, 0x5A, 0x2A));
    for (int i = 0; i < 9; ++i) {
      const double x = w * (0.05 + 0.1 * i), base = h * 0.7;
      QPolygonF tree;
      tree << QPointF(x, base - h * (0.18 + 0.03 * (i % 3))) << QPointF(x - w * 0.03, base)
           << QPointF(x + w * 0.03, base);
      p.drawPolygon(tree);
    }
    p.setBrush(QColor(0xC0, 0x30, 0x30));
    p.drawRect(QRectF(w * 0.4, h * 0.6, w * 0.08, h * 0.08));
    p.setBrush(QColor(0x70, 0x30, 0x20));
    QPolygonF roof;
    roof << QPointF(w * 0.39, h * 0.6) << QPointF(w * 0.44, h * 0.54) << QPointF(w * 0.49, h * 0.6);
    p.drawPolygon(roof);
  });
}

// The main window with a tool window drawn over it where it stands, with a plain title bar (the
// offscreen platform draws no frames), saved as a PNG for a person to look at.
inline bool SaveWindowShot(QWidget& main, QWidget& tool, const std::string& file) {
  QPixmap shot = main.grab();
  {
    QPainter p(&shot);
    const QPoint at = tool.geometry().topLeft() - main.geometry().topLeft();
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.fillRect(QRect(at - QPoint(1, 23), QSize(tool.width() + 2, 23)), QColor(0xD8, 0xDC, 0xE0));
    p.drawText(QRect(at - QPoint(-6, 23), QSize(tool.width(), 23)), Qt::AlignVCenter,
               tool.windowTitle());
    p.drawPixmap(at, tool.grab());
    p.drawRect(QRect(at - QPoint(1, 23), QSize(tool.width() + 1, tool.height() + 23)));
  }
  return shot.save(QString::fromStdString(file));
}

// Starts the main window in a scratch program folder that sees the build's generated data, with
// the document objects at their start-up values.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ResetDocumentGlobals();
    dir_ = tmp_.Path();
    SetAppFolder(dir_);
    SetServices(&fake_);
    // The generated data beside the test program, seen from the scratch program folder.
    std::filesystem::create_directory_symlink(BuildFolder() + "source", dir_ + "source");
  }

  void TearDown() override {
    form_.reset();
    SetServices(nullptr);
  }

  // The build's generated data, beside the test program.
  static std::string BuildFolder() {
    return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());
  }

  // Gives the scratch program folder its own copy of the generated data, so a test may remove a
  // file from it.
  void ProvideResources() {
    namespace fs = std::filesystem;
    fs::remove(dir_ + "source");
    fs::copy(BuildFolder() + "source", dir_ + "source", fs::copy_options::recursive);
  }

  void Start(int w = 1006, int h = 706) {
    form_ = std::make_unique<TFormMain>();
    form_->resize(w, h);
    form_->show();
    QApplication::processEvents();
  }

  std::string Path(const std::string& name) const { return dir_ + name; }

  std::string WritePicture(const std::string& name, const TBitmap& b,
                           const std::string& type = "bmp") {
    SavePictureFile(b, Path(name), type);
    return Path(name);
  }

  void Open(const std::string& path) {
    fake_.openAnswers.push_back({path});
    form_->Action("Open1")->trigger();
    QApplication::processEvents();
  }

  // Opens a new picture file made of the pattern.
  void OpenPattern(int w, int h, const std::string& name = "photo.bmp") {
    Open(WritePicture(name, Pattern(w, h)));
    ASSERT_TRUE(ImageLoaded);
  }

  void Trigger(const char* name) {
    QAction* a = form_->Action(name);
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
    QApplication::processEvents();
  }

  // Every window a command opens, each named by the command that opens it: the menu item, or for
  // the text window the toolbar button. The batch windows take the open dialog's answer first.
  static constexpr const char* kWindowCommands[] = {
      "Olive",         "Colorfilter1", "Grayscale1",         "Sketch1",       "Printmaking1",
      "Lomo1",         "texture1",     "LightnessDarkness1", "Colorbalance1", "Resize1",
      "Crop1",         "Rotatefree1",  "RecoveryWand",       "NormalFrame",   "TransparentFrame",
      "Adornment1",    "BtnText",      "Comparationwindow1", "Batchresize1",  "Batchrotate1",
      "Batchconvert1", "Batchrename1", "Batchdate1"};
  static bool IsBatchCommand(const std::string& name) { return name.rfind("Batch", 0) == 0; }
  // Runs a command by its menu item or, without one, by its toolbar button.
  void Command(const char* name) {
    if (form_->Action(name)) return Trigger(name);
    auto* b = form_->FlatPanel1()->findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    QApplication::processEvents();
  }

  std::string Status(int i) const { return form_->StatusPanel(i)->text().toStdString(); }
  // States in the ring up to the one shown (undone ones not counted).
  int UndoStates() const { return static_cast<int>(UndoRing.UndoList.size()) - UndoRing.UndoSteps; }

  TTempDir tmp_;
  std::string dir_;
  TCommandServices fake_;
  std::unique_ptr<TFormMain> form_;
};

// A tool window driven end to end over a picture larger than the picture area, so the display
// copy is a reduced one: the document as it was before the window opened, and the checks that
// every way out shares.
class ToolWindowFixture : public AppFixture {
 protected:
  void OpenLarge(int w = 1500, int h = 1100) {
    ProvideResources();
    Start();
    OpenPattern(w, h);
    ASSERT_LT(ViewBmp.Width(), FullBmp.Width());
    fullBefore_ = FullBmp;
    viewBefore_ = ViewBmp;
    states_ = UndoStates();
  }

  // A drag of the slider to value.
  static void MoveSlider(TtovTracker* t, int value) {
    t->SetValue(value);
    t->DoChangedValue();
    QApplication::processEvents();
  }
  static void Click(TQorvShadowButton* b) {
    b->Click();
    QApplication::processEvents();
  }
  // A click with the left button in the middle of a control (a swatch, a label).
  static void ClickOn(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }

  // The window is gone, the main window usable, the work copies given back.
  void ExpectClosed(const QWidget* window) {
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(form_->isEnabled());
    EXPECT_FALSE(form_->Animate1()->isVisible());
    for (const TBitmap* b : {&BackupBmp, &EffectBmp, &AltBackupBmp, &ScratchBmp}) {
      EXPECT_LE(b->Width(), 1);
      EXPECT_LE(b->Height(), 1);
    }
  }

  // The window stands open over a disabled main window.
  void ExpectOpen(const QWidget* window) {
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(form_->isEnabled());
    EXPECT_FALSE(DialogApplied);
  }

  // Nothing of the document changed, and the display shows the working picture.
  void ExpectUnchanged() {
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
    EXPECT_EQ(UndoStates(), states_);
    EXPECT_TRUE(ViewBmp.SamePixels(viewBefore_));
  }

  // After OK: the picture is expected, one undo step was pushed and Undo brings back the picture
  // as it was.
  void ExpectAppliedThenUndo(const TBitmap& expected) {
    EXPECT_TRUE(FullBmp.SamePixels(expected));
    EXPECT_EQ(UndoStates(), states_ + 1);
    EXPECT_TRUE(DialogApplied);
    Trigger("Undo1");
    EXPECT_TRUE(FullBmp.SamePixels(fullBefore_));
  }

  TBitmap fullBefore_, viewBefore_;
  int states_ = 0;
};
