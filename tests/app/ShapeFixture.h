// The main window with the windows that change the picture's shape driven to OK: a crop by a
// band drawn on its preview, a new size, a free rotation. Used by the tests of what the windows
// that show the picture as it was opened make of those changes.
#pragma once

#include "app/tools/UnitCrop.h"
#include "app/tools/UnitRotateFree.h"
#include "app/tools/UnitSize.h"
#include "controls/TFlatCheckBoxUnit.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "tests/app/AppFixture.h"

class ShapeFixture : public AppFixture {
 protected:
  // A band from one preview point to another, then OK. On a picture that fits the preview the
  // band's corners are picture pixels.
  void CropByBand(QPoint from, QPoint to) {
    Trigger("Crop1");
    ASSERT_TRUE(FormCrop && FormCrop->isVisible());
    FormCrop->imgToumingMouseDown(from.x(), from.y());
    FormCrop->imgToumingMouseMove(to.x(), to.y());
    FormCrop->imgToumingMouseUp(to.x(), to.y());
    FormCrop->QorvShadowButton2->Click();
    QApplication::processEvents();
    ASSERT_FALSE(FormCrop->isVisible());
  }

  void ResizeTo(int w, int h) {
    Trigger("Resize1");
    ASSERT_TRUE(FormSize && FormSize->isVisible());
    FormSize->CheckBoxPreserveRatio->SetChecked(false);
    FormSize->SpinEditIntegerWidth->SetValue(w);
    FormSize->SpinEditIntegerHeight->SetValue(h);
    FormSize->QorvShadowButton2->Click();
    QApplication::processEvents();
    ASSERT_FALSE(FormSize->isVisible());
  }

  void RotateFreeBy(int angle, TColor background, bool adjustSize) {
    Trigger("Rotatefree1");
    ASSERT_TRUE(FormRotatefree && FormRotatefree->isVisible());
    FormRotatefree->CheckBoxAdjustSize->SetChecked(adjustSize);
    FormRotatefree->ColorComboBox1->SetValue(background);
    FormRotatefree->SpinEditInteger1->SetValue(angle);
    FormRotatefree->QorvShadowButton2->Click();
    QApplication::processEvents();
    ASSERT_FALSE(FormRotatefree->isVisible());
  }
};
