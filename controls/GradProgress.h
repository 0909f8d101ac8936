// A progress bar whose filled part runs through a colour gradient and which can print the
// percentage done. Setting Position paints at once, so a loop that keeps the event loop waiting
// still shows its progress.
#pragma once

#include <QWidget>

#include "platform/Colors.h"
#include "platform/Graphics.h"

enum class TBevelStyleExt { bsLowered, bsRaised, bsNone };
enum class TStyle { gsVertical, gsHorizontal };

class TGradProgress : public QWidget {
  Q_OBJECT

 public:
  explicit TGradProgress(QWidget* parent = nullptr);
  ~TGradProgress() override;

  // A negative value or the current one is ignored; one above MaxValue becomes MaxValue.
  int Position() const { return position_; }
  void SetPosition(int value);
  // Lowering it below Position lowers Position too.
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int value);
  int Step() const { return step_; }
  void SetStep(int value) { step_ = value; }
  // Position := Position + Step.
  void Stepit();

  TColor StartColor() const { return startColor_; }
  void SetStartColor(TColor value);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor value);
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor value);
  bool ShowPercent() const { return showPercent_; }
  void SetShowPercent(bool value);
  TStyle Style() const { return style_; }
  void SetStyle(TStyle value);
  TBevelStyleExt BevelStyle() const { return bevelStyle_; }
  void SetBevelStyle(TBevelStyleExt value);
  // 1..10, and twice it must leave 4 pixels of the width and of the height; else refused.
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  // The percentage's font; the name "Default" is the system's default family.
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& value);

  // Length of the filled part in pixels along the bar, and the text printed.
  int BarLength() const;
  QString PercentText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  // Channels of the start colour and the end's differences from them, system colours resolved.
  int startR_ = 0, startG_ = 0, startB_ = 0;
  int diffR_ = 0, diffG_ = 0, diffB_ = 0;
  TBevelStyleExt bevelStyle_ = TBevelStyleExt::bsLowered;
  int bevelWidth_ = 1;
  TColor startColor_ = clBlue;
  TColor endColor_ = clRed;
  TColor backColor_ = clBtnFace;
  int position_ = 0;
  int maxValue_ = 100;
  int step_ = 1;
  bool showPercent_ = true;
  TStyle style_ = TStyle::gsHorizontal;
  TFont font_;
};
