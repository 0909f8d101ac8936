// The controls the tool windows and the batch windows are built from, made one way for all of
// them: the push buttons with a face picture, radio buttons, group boxes, captions, the slider and
// the pictures the windows paint for themselves. Nothing here knows the main window or the
// document.
#pragma once

#include <QStringList>
#include <functional>

#include "platform/Graphics.h"

class QLabel;
class QPainter;
class QWidget;
class TFlatComboBox;
class TFlatGroupBox;
class TFlatRadioButton;
class TQorvShadowButton;
class TtovTracker;

// The dialogs' push button: a 75 x 25 shadow button whose face picture carries the caption
// ("OK", "Cancel", "Default", "Apply"), at (Left, Top) on Parent. "OK" is the window's Default
// button (Enter) and "Cancel" its Cancel button (Escape).
TQorvShadowButton* MakeFaceButton(QWidget* Parent, const char* Name, const char* Caption, int Left,
                                  int Top);
// A flat radio button with its caption at (Left, Top) on Parent, Width wide.
TFlatRadioButton* MakeRadioButton(QWidget* Parent, const char* Name, const char* Caption, int Left,
                                  int Top, int Width);
// A flat group box with its caption, at (Left, Top) on Parent, Width x Height.
TFlatGroupBox* MakeGroup(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top,
                         int Width, int Height);
// A caption of a tool window at (Left, Top) on Parent, sized to its text.
QLabel* MakeToolLabel(QWidget* Parent, const char* Name, const char* Text, int Left, int Top);
// A caption one line high (17 pixels) and Width wide, at (Left, Top) on Parent.
QLabel* MakeToolLabel(QWidget* Parent, const char* Name, const char* Text, int Left, int Top,
                      int Width);
// A drop-down list of Items (nothing chosen yet) at (Left, Top) on Parent, Width wide.
TFlatComboBox* MakeDropDownList(QWidget* Parent, const char* Name, const QStringList& Items,
                                int Left, int Top, int Width);
// The background picture of the tool windows' sliders: a soft silver band, tiled.
TBitmap SliderBackPicture();
// The tool windows' horizontal slider: silver band, grey track, pale thumb 26 x 20 with the value
// as its caption, at (Left, Top) on Parent, W x H, ranging Min..Max and standing at Value.
TtovTracker* MakeToolSlider(QWidget* Parent, const char* Name, int Left, int Top, int W, int H,
                            int Min, int Max, int Value);
// A W x H picture that draw paints with an anti-aliasing painter on a white ground: the faces,
// backgrounds and scroll pictures the windows draw for themselves.
TBitmap PaintBitmap(int W, int H, const std::function<void(QPainter&)>& draw);
