/*
 * Tests the flat check box and radio button through their shared TFlatCheckControl interface. It
 * covers defaults, onClick reporting, mouse and keyboard handling, radio exclusion by parent and
 * group index, and the colours painted in each state. Each test gets a fresh 300 by 200 parent
 * form, and Make connects onClick of each control to one of four counters chosen when it is built.
 * Send synthesises enter, leave and button events at a local point inside the default 121 by 17
 * control.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "controls/FlatUtilitys.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "tests/QtTestSupport.h"

namespace {

QRgb Rgb(TColor c) {
  // ColorToRGB resolves system colour constants such as clBtnShadow before comparing them with
  // grabbed pixels.
  const TColor r = ColorToRGB(c);
  return qRgb(GetRValue(r), GetGValue(r), GetBValue(r));
}

enum Ev { Enter, Leave, Press, Release, RightPress, RightRelease };

void Send(QWidget* w, Ev ev, int x = 5, int y = 8) {
  const QPointF pt(x, y);
  switch (ev) {
    case Enter: {
      QEnterEvent e(pt, pt, pt);
      QApplication::sendEvent(w, &e);
      return;
    }
    case Leave: {
      QEvent e(QEvent::Leave);
      QApplication::sendEvent(w, &e);
      return;
    }
    default: {
      const bool right = ev == RightPress || ev == RightRelease;
      const bool press = ev == Press || ev == RightPress;
      const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
      // On a press the held buttons include the pressed one, and on a release none, as in real Qt
      // events; the global position comes from mapToGlobal.
      QMouseEvent e(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, pt,
                    w->mapToGlobal(pt), button, press ? button : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  }
}

class FlatCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    form = std::make_unique<QWidget>();
    form->resize(300, 200);
  }
  template <class T>
  T* Make(int clicksIndex = 0) {
    // Controls are owned by the form and deleted with it; tests that make a control per case
    // delete it themselves.
    auto* c = new T(form.get());
    QObject::connect(c, &TFlatCheckControl::onClick,
                     [this, clicksIndex] { ++clicks[clicksIndex]; });
    return c;
  }
  static QImage Render(QWidget* w) {
    // grab renders the widget even though the form is never shown.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<QWidget> form;
  int clicks[4] = {0, 0, 0, 0};
};

TEST_F(FlatCheckTest, Defaults) {
  auto* c = Make<TFlatCheckBox>();
  auto* r = Make<TFlatRadioButton>();
  for (TFlatCheckControl* x :
       {static_cast<TFlatCheckControl*>(c), static_cast<TFlatCheckControl*>(r)}) {
    EXPECT_EQ(x->size(), QSize(121, 17));
    EXPECT_FALSE(x->Checked());
    EXPECT_TRUE(x->ParentColor());
    EXPECT_EQ(x->ColorFocused(), clWhite);
    EXPECT_EQ(x->ColorDown(), 0xC5D6D9u);
    EXPECT_EQ(x->ColorBorder(), 0x8396A0u);
    EXPECT_EQ(x->AdvColorFocused(), 10);
    EXPECT_EQ(x->AdvColorDown(), 10);
    EXPECT_EQ(x->AdvColorBorder(), 50);
    EXPECT_FALSE(x->UseAdvColors());
    EXPECT_FALSE(x->Transparent());
  }
  EXPECT_EQ(c->ColorCheck(), clBlack);
  EXPECT_EQ(r->ColorDot(), clBlack);
  EXPECT_EQ(c->Layout(), checkboxLeft);
  EXPECT_EQ(r->Layout(), radioLeft);
  EXPECT_EQ(r->GroupIndex(), 0);
  // The check box square is 11 by 11 and the radio circle is 10 by 10, both at (1,3). In the right
  // layouts, the box ends at x = 120, one pixel inside the 121 width.
  EXPECT_EQ(c->BoxRect(), Rect(1, 3, 12, 14));
  EXPECT_EQ(r->BoxRect(), Rect(1, 3, 11, 13));
  c->SetLayout(checkboxRight);
  r->SetLayout(radioRight);
  EXPECT_EQ(c->BoxRect(), Rect(109, 3, 120, 14));
  EXPECT_EQ(r->BoxRect(), Rect(110, 3, 120, 13));
  // Tab stops: the check box always, the radio button only while checked.
  EXPECT_TRUE(c->focusPolicy() & Qt::TabFocus);
  EXPECT_FALSE(r->focusPolicy() & Qt::TabFocus);
  r->SetChecked(true);
  EXPECT_TRUE(r->focusPolicy() & Qt::TabFocus);
}

TEST_F(FlatCheckTest, CheckBoxSetterReportsChangesOnly) {
  auto* c = Make<TFlatCheckBox>();
  // Setting the current value reports nothing, while each real change reports, including the
  // change back to false: true then false gives 2.
  c->SetChecked(false);
  EXPECT_EQ(clicks[0], 0);
  c->SetChecked(true);
  c->SetChecked(true);
  EXPECT_EQ(clicks[0], 1);
  c->SetChecked(false);
  EXPECT_EQ(clicks[0], 2);
}

// Mouse scripts and whether each toggles the check box.
TEST_F(FlatCheckTest, CheckBoxMouse) {
  struct Case {
    const char* name;
    std::vector<std::pair<Ev, QPoint>> events;
    bool toggles;
  } cases[] = {
      {"click", {{Enter, {5, 8}}, {Press, {5, 8}}, {Release, {5, 8}}}, true},
      {"press without an enter first", {{Press, {5, 8}}, {Release, {5, 8}}}, true},
      // The pointer is grabbed while held: the control stays hot and a release outside toggles.
      {"release outside", {{Enter, {5, 8}}, {Press, {5, 8}}, {Release, {300, 90}}}, true},
      {"leave while held",
       {{Enter, {5, 8}}, {Press, {5, 8}}, {Leave, {}}, {Release, {300, 90}}},
       true},
      {"release without press", {{Enter, {5, 8}}, {Release, {5, 8}}}, false},
      {"right button", {{Enter, {5, 8}}, {RightPress, {5, 8}}, {RightRelease, {5, 8}}}, false},
  };
  // Each script uses a fresh box, so state left over from one case cannot affect the next. After
  // every script the button must no longer be held.
  for (const Case& c : cases) {
    auto* box = Make<TFlatCheckBox>();
    for (const auto& [ev, pt] : c.events) Send(box, ev, pt.x(), pt.y());
    EXPECT_EQ(box->Checked(), c.toggles) << c.name;
    EXPECT_FALSE(box->MouseDown()) << c.name;
    delete box;
  }
  // After a release outside, the leave that follows makes the control cold.
  auto* box = Make<TFlatCheckBox>();
  Send(box, Enter);
  Send(box, Press);
  Send(box, Leave);
  // Leaving while the button is held keeps the control hot, because the pointer is grabbed.
  EXPECT_TRUE(box->MouseInControl());
  Send(box, Release, 300, 90);
  Send(box, Leave);
  EXPECT_FALSE(box->MouseInControl());
}

TEST_F(FlatCheckTest, DisabledControlsIgnoreTheMouse) {
  auto* c = Make<TFlatCheckBox>();
  auto* r = Make<TFlatRadioButton>(1);
  for (QWidget* w : {static_cast<QWidget*>(c), static_cast<QWidget*>(r)}) {
    w->setEnabled(false);
    Send(w, Enter);
    Send(w, Press);
    Send(w, Release);
  }
  EXPECT_FALSE(c->Checked() || r->Checked());
  EXPECT_FALSE(c->MouseInControl() || r->MouseInControl());
  // Disabling a hot, pressed control makes it cold and released.
  auto* d = Make<TFlatCheckBox>();
  Send(d, Enter);
  Send(d, Press);
  d->setEnabled(false);
  EXPECT_FALSE(d->MouseInControl());
  EXPECT_FALSE(d->MouseDown());
}

TEST_F(FlatCheckTest, SpaceAndAcceleratorToggleTheCheckBox) {
  auto* c = Make<TFlatCheckBox>();
  c->SetCaption("&Keep aspect");
  auto* r = Make<TFlatRadioButton>(1);
  r->SetCaption("&Tiled");
  r->move(0, 40);
  form->show();
  QApplication::setActiveWindow(form.get());
  // Key events reach the controls only once the form is the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  c->setFocus();
  QTest::keyClick(c, Qt::Key_Space);
  EXPECT_TRUE(c->Checked());
  QTest::keyClick(r, Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(r->hasFocus());
  EXPECT_FALSE(r->Checked());  // the accelerator only moves the focus to a radio button
  QTest::keyClick(r, Qt::Key_Space);
  // Space on the focused, unchecked radio button leaves it unchecked as well.
  EXPECT_FALSE(r->Checked());
  QTest::keyClick(r, Qt::Key_K, Qt::AltModifier);
  EXPECT_TRUE(c->hasFocus());
  EXPECT_FALSE(c->Checked());
  // The two reports come from Space checking the box and Alt+K unchecking it; the radio button
  // reported nothing.
  EXPECT_EQ(clicks[0], 2);
  EXPECT_EQ(clicks[1], 0);
}

TEST_F(FlatCheckTest, RadioExclusionByParentAndGroup) {
  QWidget otherForm;
  auto* a1 = Make<TFlatRadioButton>(0);
  auto* a2 = Make<TFlatRadioButton>(1);
  auto* g1 = Make<TFlatRadioButton>(2);
  // a1 and a2 share the form and group 0, g1 is alone in group 1, and b1 sits on another parent.
  g1->SetGroupIndex(1);
  auto* b1 = new TFlatRadioButton(&otherForm);
  QObject::connect(b1, &TFlatCheckControl::onClick, [this] { ++clicks[3]; });
  a1->SetChecked(true);
  g1->SetChecked(true);
  b1->SetChecked(true);
  EXPECT_EQ(clicks[0], 1);
  a2->SetChecked(true);
  EXPECT_FALSE(a1->Checked());
  EXPECT_TRUE(a2->Checked());
  EXPECT_TRUE(g1->Checked());  // another group
  EXPECT_TRUE(b1->Checked());  // another parent
  // Only the newly checked button reports; unchecking reports nothing.
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(clicks[1], 1);
  EXPECT_EQ(clicks[2], 1);
  EXPECT_EQ(clicks[3], 1);
  a2->SetChecked(false);
  EXPECT_EQ(clicks[1], 1);
  // Unchecking the only checked button of a group leaves the group with none checked, and a1 keeps
  // no tab stop.
  EXPECT_FALSE(a1->Checked() || a2->Checked());
  EXPECT_FALSE(a1->focusPolicy() & Qt::TabFocus);
}

TEST_F(FlatCheckTest, RadioReleaseCountsTheBorderAsInside) {
  struct Case {
    QPoint release;
    bool checks;
  } cases[] = {{{5, 8}, true},    {{121, 17}, true}, {{0, 0}, true},
               {{122, 8}, false}, {{5, 18}, false},  {{-1, 8}, false}};
  for (const Case& c : cases) {
    auto* r = Make<TFlatRadioButton>();
    Send(r, Enter);
    Send(r, Press);
    Send(r, Release, c.release.x(), c.release.y());
    EXPECT_EQ(r->Checked(), c.checks) << c.release.x() << "," << c.release.y();
    delete r;
  }
  // Over a checked button nothing changes and nothing is reported.
  auto* r = Make<TFlatRadioButton>(1);
  r->SetChecked(true);
  Send(r, Press);
  Send(r, Release);
  EXPECT_TRUE(r->Checked());
  // The only report is the one from SetChecked; pressing a checked button adds none.
  EXPECT_EQ(clicks[1], 1);
}

TEST_F(FlatCheckTest, BoxFillFollowsTheState) {
  auto* c = Make<TFlatCheckBox>();
  c->SetColor(0xE1EAEB);
  // (10,12) lies inside the 11 by 11 square at (1,3) and clear of its frame.
  const QPoint inBox(10, 12);  // clear of the tick and the frame
  EXPECT_EQ(Render(c).pixel(inBox), Rgb(0xE1EAEB));
  // (1,3) is the top-left of BoxRect, so it shows the ColorBorder default.
  EXPECT_EQ(Render(c).pixel(1, 3), Rgb(0x8396A0));  // frame
  Send(c, Enter);
  EXPECT_EQ(Render(c).pixel(inBox), Rgb(clWhite));
  Send(c, Press);
  EXPECT_EQ(Render(c).pixel(inBox), Rgb(0xC5D6D9));
  Send(c, Release);
  const QImage checked = Render(c);
  EXPECT_EQ(checked.pixel(3, 7), Rgb(clBlack));  // the tick's first line starts at (L+2, T+4)
  EXPECT_EQ(checked.pixel(9, 5), Rgb(clBlack));  // the long stroke starts at (L+8, T+2)
  c->setEnabled(false);
  const QImage disabled = Render(c);
  // When disabled, the tick turns clBtnShadow while the fill keeps the control colour.
  EXPECT_EQ(disabled.pixel(3, 7), Rgb(clBtnShadow));
  EXPECT_EQ(disabled.pixel(inBox), Rgb(0xE1EAEB));

  auto* r = Make<TFlatRadioButton>();
  r->SetColor(0xE1EAEB);
  r->SetChecked(true);
  EXPECT_EQ(Render(r).pixel(5, 7), Rgb(clBlack));  // the dot's middle
  EXPECT_EQ(Render(r).pixel(3, 5), Rgb(0xE1EAEB));
  r->setEnabled(false);
  EXPECT_EQ(Render(r).pixel(5, 7), Rgb(clBtnShadow));
}

TEST_F(FlatCheckTest, DisabledCaptionIsEmbossed) {
  // On a dark face the white highlight copy and the grey shadow copy both stand out; the
  // enabled text colour (black) appears nowhere.
  for (bool enabled : {true, false}) {
    auto* c = Make<TFlatCheckBox>();
    c->SetCaption("Grayscale");
    c->SetColor(RGB(0x50, 0x50, 0x50));
    c->setEnabled(enabled);
    const QImage img = Render(c);
    int light = 0, grey = 0, dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 16; x < img.width(); ++x) {
        const int g = qGray(img.pixel(x, y));
        light += g > 220;
        grey += g >= 0x90 && g <= 0xB0;
        dark += g < 0x30;
      }
    if (enabled) {
      EXPECT_GT(dark, 10);
      EXPECT_EQ(light, 0);
    } else {
      EXPECT_GT(light, 10);
      EXPECT_GT(grey, 10);
      EXPECT_EQ(dark, 0);
    }
  }
}

TEST_F(FlatCheckTest, AdvancedColoursFollowTheParentOnlyWhenAsked) {
  auto* plain = Make<TFlatCheckBox>();
  auto* derived = Make<TFlatCheckBox>();
  plain->SetColorFocused(0x123456);
  derived->SetUseAdvColors(true);
  EXPECT_TRUE(derived->ParentColor());
  QPalette pal = form->palette();
  pal.setColor(QPalette::Window, QColor(0x40, 0x80, 0xC0));
  form->setPalette(pal);
  const TColor parent = RGB(0x40, 0x80, 0xC0);
  // A control without advanced colours keeps its own values whatever the parent palette is.
  EXPECT_EQ(plain->ColorFocused(), 0x123456u);
  EXPECT_EQ(plain->ColorBorder(), 0x8396A0u);
  // The derived colours come from the parent's window colour and each base colour, weighted by the
  // default AdvColor amounts 10, 10 and 50. The last argument is false only for the focused
  // colour.
  EXPECT_EQ(derived->ColorFocused(), FlatUtilitys::CalcAdvancedColor(parent, clWhite, 10, false));
  EXPECT_EQ(derived->ColorDown(), FlatUtilitys::CalcAdvancedColor(parent, 0xC5D6D9, 10, true));
  EXPECT_EQ(derived->ColorBorder(), FlatUtilitys::CalcAdvancedColor(parent, 0x8396A0, 50, true));
}

}  // namespace
