// The effect preview panel at the right of the main window: three family tabs, a sheet of
// fourteen small pictures with captions (two per row) that a custom scroll thumb moves, and the
// command each picture runs when clicked. With a document the pictures are the effects applied to
// the document's thumbnail; without one they are stock pictures beside the program.
#pragma once

#include <QWidget>

#include "app/ImagePanels.h"
#include "controls/TFlatPanelUnit.h"
#include "platform/Graphics.h"

class QLabel;
class TFormMain;
class TGradientPanel;
class TImgBtn;

// A preview picture: shows its bitmap at its own size and reports clicks. A click is a press and
// a release on the picture: a release alone (the end of a double-click that closed a dialog over
// the panel, a press a pop-up menu took) runs nothing.
class TPreviewImage : public TImageView {
  Q_OBJECT
 public:
  explicit TPreviewImage(QWidget* parent = nullptr) : TImageView(parent) {}
 signals:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

// Dst gets Src's width and height H: the top and bottom 20 rows of Src at its ends and Src's middle
// band tiled between them; a smaller H keeps Src's top rows and puts its bottom 20 rows last.
void TileTrackImage(const TBitmap& Src, TBitmap& Dst, int H);
// The thumb's height for Rows rows of previews: the track shows the visible part of the sheet.
int TrackThumbHeight(int Rows, int Visible, int Track);

class TEffectPreviewPanel : public TFlatPanel {
  Q_OBJECT

 public:
  static constexpr int kEntries = 14;

  TEffectPreviewPanel(TFormMain* owner, QWidget* parent);

  TFlatPanel* FlatPanel4 = nullptr;  // the tab bar
  TGradientPanel* P1 = nullptr;
  TGradientPanel* P2 = nullptr;
  TGradientPanel* P3 = nullptr;
  TFlatPanel* FlatPanel2 = nullptr;  // the window onto the sheet
  TFlatPanel* PanelMove = nullptr;   // the sheet
  TFlatPanel* PL[kEntries] = {};
  TPreviewImage* img[kEntries] = {};
  QLabel* Lb[kEntries] = {};
  TFlatPanel* FlatPanel5 = nullptr;  // the scroll bar
  TImageView* imgLine = nullptr;
  TImgBtn* ImgBtnArrowUp = nullptr;
  TImgBtn* ImgBtnArrowDown = nullptr;
  TImgBtn* ImgBtnTrack = nullptr;

  // Live previews of family 1, 2 or 3 on ThumbSourceBmp (another value only records it), the
  // sheet at its top. Art previews come from the cache while it is fresh.
  void FillLive(int Category);
  // The live previews of the family shown made again after the picture changed: the sheet stays
  // where it was scrolled, so the picture just clicked stays in view.
  void RefreshLive();
  // Stock pictures of family 1, 2 or 3 from "source/thumbnail/".
  void FillStock(int Category);
  // The images at the thumbnail's size, centred in their frames.
  void LayoutLive();
  // The images at the stock size 118 x 88.
  void LayoutStock();
  // Sizes the thumb for Rows rows and sets ScrollRatio.
  void ImgBtnTrackResize(int Rows);
  // The click on picture Index (0 = 1a, 1 = 1b, ... 13 = 7b); ignored while the panel fills.
  void ImgClick(int Index);
  bool Filling() const { return filling_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The wheel over the panel scrolls the sheet.
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ImgBtnTrackMouseDown(int Y);
  void ImgBtnTrackMouseMove(int Y);
  void ImgBtnTrackMouseUp();
  // The thumb to Top, kept on the track, and the sheet with it.
  void MoveThumbTo(int Top);
  void Fill(int Category, bool KeepPlace);
  // The tabs and the thumb for the family; the sheet back at its top unless KeepPlace.
  void BeginFill(int Category, bool KeepPlace);
  void ShowRows(int Category);
  void ArrangeScrollBar();

  TFormMain* owner_;
  bool filling_ = false;
  TBitmap thumbPics_[3];         // the thumb's pictures as made: every resize starts from these
  double wheelThumbPixels_ = 0;  // the wheel's turn not yet made into a whole thumb pixel
};
