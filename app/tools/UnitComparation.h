// The comparison window: the picture as it was opened (with the turns and flips made since
// replayed) on the left, the current picture on the right, each fitted into its half. A viewer:
// it changes nothing and is closed with its close box or Escape.
#pragma once

#include "app/tools/ToolForm.h"

class TImagePanel;
class TImageView;

class TFormComparation : public TToolForm {
  Q_OBJECT

 public:
  // The grey border kept round each picture inside its half, so neither touches the window's edge
  // or the other picture.
  static constexpr int kMargin = 8;

  TFormComparation();

  // The opener (menu and toolbar): see Prepare. Nothing without a picture, and nothing but a
  // message without the unedited picture.
  static void Open();

  TImagePanel* PanelBig = nullptr;   // the left half
  TImageView* panelMain = nullptr;   // the unedited picture, fitted and centred in it
  TImagePanel* PanelBig2 = nullptr;  // the right half
  TImageView* PanelMain2 = nullptr;  // the current picture

  // Sizes the window to the main window's picture area, over it, with two equal halves, and
  // fills both. False, with a message, when there is no unedited picture to show.
  bool Prepare();
  // The picture as it was opened, with the geometry commands since replayed on it; false when
  // there is none.
  static bool LoadOriginal(TBitmap& Bmp);

  // Fit Bmp into the left half (EffectBmp) or the right half (BackupBmp) by the main window's
  // rule, inside the margin, and show it.
  void ImgMainResizeA(const TBitmap& Bmp);
  void ImgMainResizeB(const TBitmap& Bmp);

 protected:
  void FormShow() override;
  void FormClose() override;
  // A size the window manager gives the window is split and filled again.
  void resizeEvent(QResizeEvent* event) override;
  // Escape closes the window as its close box does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static void Fit(const TBitmap& Bmp, TImagePanel* Half, TImageView* Inner, TBitmap& Display);
  // Splits the window as it stands into two equal halves and fits both pictures into them. False
  // when there is no unedited picture.
  bool Fill();
  QSize filled_;  // the window size the halves were last filled for
};

extern TFormComparation* FormComparation;
