// The adornment frame window: a decorative shape painted over the picture in a chosen colour
// through a grey mask stretched to the picture (white: the colour, black: the picture). Three
// pages of up to twelve adornments, each page a folder "source/frame/adornment/<page>/" of
// thumbnails "N.jpg" and masks "N.ssl".
#pragma once

#include <QLabel>
#include <array>
#include <string>

#include "app/tools/ToolForm.h"

class TFlatColorComboBox;
class TFlatPanel;
class TImage;
class TQorvShadowButton;

class TFormFrameAdornment : public TToolForm {
  Q_OBJECT

 public:
  TFormFrameAdornment();

  // The opener (menu and toolbar popup): white, page 1 and its first adornment previewed. Nothing
  // without a picture; nothing but a message when that adornment can't be drawn.
  static void Open();

  TFlatPanel* FlatPanel1 = nullptr;
  std::array<TImage*, 12> Img{};
  QLabel* Label4 = nullptr;  // "Color"
  TFlatColorComboBox* ComboboxColor = nullptr;
  QLabel* LabelPrevious = nullptr;  // "Page"
  QLabel* Label1 = nullptr;         // page links "1", "2", "3"
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The page folder, "source/frame/adornment/<Page>/".
  static std::string PageFolder(const std::string& Page);
  // Colours Bmp through the mask of adornment Item on Page; throws with a message naming the
  // file when the mask can't be read.
  static void Adornment(TBitmap& Bmp, const std::string& Page, const std::string& Item,
                        TColor Color);

  // Shows page PageLabel's caption: its thumbnails, the missing ones hidden.
  void PageNumberClick(QLabel* PageLabel);
  // The page links: each calls PageNumberClick with its own label.
  void Label1Click();
  void Label2Click();
  void Label3Click();
  // Previews adornment N of the page shown on the display copy, from BackupBmp. False when it
  // could not (reported; the window closed and the display rebuilt from the working picture).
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
  void ComboboxColorChange();
  // The page of the last preview (its item is AdornmentItem).
  const std::string& PreviewPage() const { return previewPage_; }

  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

  // Opening: previews stay off while the opener sets the colour.
  bool opening_ = false;

 protected:
  void FormShow() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Previews adornment Item of Page on the display copy.
  bool Preview(const std::string& Page, const std::string& Item);

  std::string previewPage_;
  // The mask of the last preview, kept so a colour change does not read it again.
  std::string maskKey_;
  TBitmap mask_;
};

extern TFormFrameAdornment* FormFrameAdornment;
