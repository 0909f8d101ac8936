// The pair of small arrow buttons of the spin edit. Each arrow repeats its click while held:
// once at the press, again after 400 ms, then every 100 ms.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "controls/TFlatSpeedButtonUnit.h"

// A flat speed button that clicks at the press and repeats while it stays pressed.
class TTimerSpeedButton : public TFlatSpeedButton {
  Q_OBJECT

 public:
  explicit TTimerSpeedButton(QWidget* parent = nullptr);
  ~TTimerSpeedButton() override;

  bool AllowTimer() const { return allowTimer_; }
  void SetAllowTimer(bool Value) { allowTimer_ = Value; }
  // Set while this is the focused arrow of a focused spin button (drawn with a focus mark).
  bool FocusFlag() const { return focusFlag_; }
  void SetFocusFlag(bool Value);
  // The repeat timer, made at the first press (null before).
  QTimer* RepeatTimer() const { return timer_.get(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool ClickOnRelease() const override { return !allowTimer_; }

 private:
  void TimerExpired();
  // Whether the press that started the repeat still has the mouse.
  bool HoldsMouse() const;

  std::unique_ptr<QTimer> timer_;
  bool allowTimer_ = false;
  bool focusFlag_ = false;
};

class TSpinButton : public QWidget {
  Q_OBJECT

 public:
  explicit TSpinButton(QWidget* parent = nullptr);
  ~TSpinButton() override;

  TTimerSpeedButton* UpButton() const { return upButton_; }
  TTimerSpeedButton* DownButton() const { return downButton_; }
  TTimerSpeedButton* FocusedButton() const { return focusedButton_; }
  // An empty bitmap brings back the built-in arrow.
  const TBitmap& UpGlyph() const;
  void SetUpGlyph(const TBitmap& Value);
  const TBitmap& DownGlyph() const;
  void SetDownGlyph(const TBitmap& Value);
  int UpNumGlyphs() const;
  void SetUpNumGlyphs(int Value);
  int DownNumGlyphs() const;
  void SetDownNumGlyphs(int Value);
  // Where the focus goes when an arrow is pressed (the spin edit).
  QWidget* FocusControl() const { return focusControl_; }
  void SetFocusControl(QWidget* Value) { focusControl_ = Value; }

  // The built-in arrows, drawn on a transparent key colour.
  static TBitmap FlatUpBitmap();
  static TBitmap FlatDownBitmap();

 signals:
  void onUpClick();
  void onDownClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AdjustSize();
  void SetFocusBtn(TTimerSpeedButton* button);
  void ArrowPressed(TTimerSpeedButton* button);
  // Value on the button, or the built-in arrow (one cell, 2 pixels from the outer edge) for an
  // empty Value.
  static void SetArrowGlyph(TTimerSpeedButton* button, const TBitmap& Value, const TBitmap& builtIn,
                            TButtonLayout layout);

  TTimerSpeedButton* upButton_;
  TTimerSpeedButton* downButton_;
  TTimerSpeedButton* focusedButton_;
  QPointer<QWidget> focusControl_;
};
