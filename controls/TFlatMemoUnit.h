// The flat multi-line text box: the flat edit's frame and colours around a plain-text editor.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

#include "controls/TFlatEditUnit.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TFlatMemo : public TFlatEditFrame<QPlainTextEdit> {
  Q_OBJECT

 public:
  explicit TFlatMemo(QWidget* parent = nullptr);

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

 signals:
  void onChange();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PaintNonClient();

  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  int maxLength_ = 0;
};
