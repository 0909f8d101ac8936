// The normal frame window: twelve picture frames as thumbnails; a click draws that frame round the
// working picture itself (its edge tiles and corners over the picture's border), OK keeps it with
// one undo step, Cancel and the close box put back exactly the picture from before the window
// opened. The frames come from the bundles "source/frame/f1.ssl" .. "f12.ssl", read in memory.
#pragma once

#include <array>
#include <string>

#include "app/tools/ToolForm.h"
#include "formats/FramePackage.h"

class TFlatPanel;
class TImage;
class TQorvShadowButton;

class TFormFrameNormal : public TToolForm {
  Q_OBJECT

 public:
  TFormFrameNormal();

  // The opener (menu and toolbar popup): the thumbnails loaded and frame 1 drawn. Nothing without
  // a picture; nothing but a message when frame 1 can't be drawn.
  static void Open();

  TFlatPanel* FlatPanel1 = nullptr;
  std::array<TImage*, 12> Img{};
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The bundle of frame N ("1" .. "12") read and decoded; throws with a message naming the file.
  static TFramePieces LoadFrame(const std::string& N);
  // Loads the twelve thumbnails "bsmall1.jpg" .. "bsmall12.jpg".
  void LoadThumbnails();
  // Starts a session: BackupBmp holds the unframed working picture until OK or Cancel.
  void BeginFraming();
  // Chooses frame N: the working picture becomes the unframed one with frame N drawn, and the
  // display is rebuilt. False when the frame could not be drawn (reported; the window closed and
  // the picture as it was before the window opened).
  bool ImgClick(const std::string& N);
  // The thumbnails: each calls ImgClick with its own number.
  void Img1Click();
  void Img2Click();
  void Img3Click();
  void Img4Click();
  void Img5Click();
  void Img6Click();
  void Img7Click();
  void Img8Click();
  void Img9Click();
  void Img10Click();
  void Img11Click();
  void Img12Click();
  // The frame last drawn, "" before the first.
  const std::string& Chosen() const { return chosen_; }

  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  bool framing_ = false;  // BackupBmp holds the unframed working picture
  std::string chosen_;
};

extern TFormFrameNormal* FormFrameNormal;
