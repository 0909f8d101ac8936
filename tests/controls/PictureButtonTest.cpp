/*
 * Checks the picture button by sending it made-up enter, leave, press, release and move events,
 * one step at a time, and checking after each step which picture it shows. A fixture logs the four
 * mouse signals in the order they fire, so each test can also compare the full signal sequence.
 * The tests cover hovering and clicking, dragging out and back in while the button is held, a
 * button with support switched off, and picture setters that keep their own copies.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "controls/ImgBtn.h"
#include "tests/QtTestSupport.h"

namespace {

using TShown = TImgBtn::TShown;

class PictureButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    // At 16 x 16, script points such as (3, 3) fall inside the button, while (20, 3) and (5, -1)
    // fall outside it.
    b.resize(16, 16);
    QObject::connect(&b, &TImgBtn::OnMouseEnter, [this](TImgBtn*) { log.push_back("enter"); });
    QObject::connect(&b, &TImgBtn::OnMouseLeave, [this](TImgBtn*) { log.push_back("leave"); });
    QObject::connect(&b, &TImgBtn::OnMouseDown, [this](TImgBtn*, int x, int y) {
      log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    });
    QObject::connect(&b, &TImgBtn::OnMouseUp, [this](TImgBtn*, int x, int y) {
      log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    });
  }

  // One step of a script: an event and what is shown after it.
  enum Ev { Enter, Leave, Press, Release, DragTo };
  struct Step {
    Ev ev;
    int x, y;
    TShown shown;
  };
  // n counts the steps so that a failed check names the step it came from.
  void Run(const std::vector<Step>& steps) {
    int n = 0;
    for (const Step& s : steps) {
      const QPointF pt(s.x, s.y);
      switch (s.ev) {
        case Enter: {
          QEnterEvent e(pt, pt, pt);
          QApplication::sendEvent(&b, &e);
          break;
        }
        case Leave: {
          QEvent e(QEvent::Leave);
          QApplication::sendEvent(&b, &e);
          break;
        }
        case Press:
        case Release:
        case DragTo: {
          const QEvent::Type t = s.ev == Press     ? QEvent::MouseButtonPress
                                 : s.ev == Release ? QEvent::MouseButtonRelease
                                                   : QEvent::MouseMove;
          // A move changes no button, so its button is NoButton while LeftButton stays held. A
          // release reports LeftButton as the button but nothing left held.
          QMouseEvent e(t, pt, pt, s.ev == DragTo ? Qt::NoButton : Qt::LeftButton,
                        s.ev == Release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(&b, &e);
          break;
        }
      }
      EXPECT_EQ(b.Shown(), s.shown) << "step " << n;
      ++n;
    }
  }

  TImgBtn b;
  std::vector<std::string> log;
};

TEST_F(PictureButtonTest, HoverPressAndRelease) {
  Run({{Enter, 3, 3, TShown::PicUp},
       {Press, 3, 3, TShown::PicDown},
       {Release, 4, 5, TShown::PicUp},
       {Leave, 0, 0, TShown::Pic}});
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "down 3,3", "up 4,5", "leave"}));
}

// The pointer stays grabbed while the button is held, so leaving and coming back are seen in the
// moves; the leave that follows a release outside is not reported twice.
TEST_F(PictureButtonTest, DragOutAndBackWhileHeld) {
  Run({{Enter, 3, 3, TShown::PicUp},
       {Press, 3, 3, TShown::PicDown},
       {DragTo, 20, 3, TShown::Pic},
       {DragTo, 5, 5, TShown::PicDown},
       {DragTo, 5, -1, TShown::Pic},
       {Release, 5, -1, TShown::Pic},
       {Leave, 0, 0, TShown::Pic}});
  // The final Leave event adds nothing, because the drag to (5, -1) already reported leaving.
  EXPECT_EQ(log,
            (std::vector<std::string>{"enter", "down 3,3", "leave", "enter", "leave", "up 5,-1"}));
  EXPECT_FALSE(b.Pressed());
  EXPECT_FALSE(b.MouseInside());
}

TEST_F(PictureButtonTest, UnsupportedIsAPlainPicture) {
  b.SetSupported(false);
  Run({{Enter, 3, 3, TShown::Pic},
       {Press, 3, 3, TShown::Pic},
       {DragTo, 20, 3, TShown::Pic},
       {Release, 3, 3, TShown::Pic},
       {Leave, 0, 0, TShown::Pic}});
  // With support off, not one signal fires, whatever the events.
  EXPECT_TRUE(log.empty());
}

TEST_F(PictureButtonTest, SettingPicShowsItAndPicturesAreCopies) {
  Run({{Enter, 3, 3, TShown::PicUp}});
  TBitmap pic(4, 4);
  b.SetPic(pic);
  EXPECT_EQ(b.Shown(), TShown::Pic);
  // Resizing the source bitmap after SetPic leaves the button's picture 4 wide, so SetPic stored a
  // copy.
  pic.SetSize(9, 9);
  EXPECT_EQ(b.Pic().Width(), 4);
  b.SetPicUp(pic);
  EXPECT_EQ(b.Shown(), TShown::Pic);
  EXPECT_EQ(b.PicUp().Width(), 9);
}

}  // namespace
