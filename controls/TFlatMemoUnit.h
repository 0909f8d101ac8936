// The flat multi-line text box: the flat edit's frame and colours around a plain-text editor.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

#include "controls/TFlatEditUnit.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TFlatMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TFlatMemo(QWidget* parent = nullptr);

  TColor ColorFocused() const { return colors_.ColorFocused; }
  void SetColorFocused(TColor Value);
  TColor ColorBorder() const { return colors_.ColorBorder; }
  void SetColorBorder(TColor Value);
  // Setting it clears ParentColor.
  TColor ColorFlat() const { return colors_.ColorFlat; }
  void SetColorFlat(TColor Value);
  bool ParentColor() const { return colors_.ParentColor; }
  void SetParentColor(bool Value);
  int AdvColorFocused() const { return colors_.AdvColorFocused; }
  void SetAdvColorFocused(int Value);
  int AdvColorBorder() const { return colors_.AdvColorBorder; }
  void SetAdvColorBorder(int Value);
  bool UseAdvColors() const { return colors_.UseAdvColors; }
  void SetUseAdvColors(bool Value);

  TAlign Align() const { return FlatUtilitys::GetAlign(this); }
  void SetAlign(TAlign Value) { FlatUtilitys::SetAlign(this, Value); }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  // Lines are wrapped at the right edge (default true).
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);
  // Enter starts a new line (default true); otherwise it is left to the window.
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool Value) { wantReturns_ = Value; }
  // Tab is typed into the text instead of moving the focus (default false).
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool Value);
  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  QStringList Lines() const;
  void SetLines(const QStringList& Value);
  QString Text() const { return toPlainText(); }
  void SetText(const QString& Value) { setPlainText(Value); }

  bool MouseInControl() const { return mouseInControl_; }
  // Focused, or under the mouse while the focus is not in another flat memo.
  bool Highlighted() const;

 signals:
  void onChange();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RedrawBorder();
  void PaintNonClient();

  TFlatEditColors colors_;
  bool mouseInControl_ = false;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  int maxLength_ = 0;
};
