#include "controls/TFlatSpinEditUnit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QValidator>
#include <algorithm>
#include <climits>

using namespace FlatUtilitys;

namespace {

// Nothing but an optional leading minus and digits.
bool IsIntegerText(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'-' && i == 0) continue;
    if (text[i] < u'0' || text[i] > u'9') return false;
  }
  return true;
}

// Also stands before pasted and dropped text: what the keys may not type can't come in that way.
class TIntegerValidator : public QValidator {
 public:
  explicit TIntegerValidator(TFlatSpinEditInteger* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int&) const override {
    if (!edit_->EditorEnabled()) return Invalid;
    if (!IsIntegerText(input)) return Invalid;
    return input.isEmpty() || input == u"-" ? Intermediate : Acceptable;
  }

 private:
  TFlatSpinEditInteger* edit_;
};

}  // namespace

TFlatSpinEditInteger::TFlatSpinEditInteger(QWidget* parent) : TCustomFlatEdit(parent) {
  button_ = new TSpinButton(this);
  button_->setObjectName("Button");
  button_->resize(22, 10);
  button_->SetFocusControl(this);
  connect(button_, &TSpinButton::onUpClick, this, [this] { UpClick(); });
  connect(button_, &TSpinButton::onDownClick, this, [this] { DownClick(); });
  setValidator(new TIntegerValidator(this));
  SetValue(0);
  PlaceButton();
}

TFlatSpinEditInteger::~TFlatSpinEditInteger() {
  button_ = nullptr;
}

int TFlatSpinEditInteger::Value() const {
  bool ok = false;
  const int v = text().toInt(&ok, 10);
  return ok ? v : minValue_;
}

int TFlatSpinEditInteger::CheckValue(int value) const {
  if (minValue_ == maxValue_) return value;
  if (value < minValue_) return minValue_;
  if (value > maxValue_) return maxValue_;
  return value;
}

void TFlatSpinEditInteger::SetValue(int Value) {
  setText(QString::number(CheckValue(Value)));
}

namespace {
// Value + step without leaving the range of int.
int Step(int value, long long step) {
  const long long sum = value + step;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}
}  // namespace

void TFlatSpinEditInteger::UpClick() {
  if (isReadOnly()) {
    MessageBeep();
    return;
  }
  SetValue(Step(Value(), increment_));
}

void TFlatSpinEditInteger::DownClick() {
  if (isReadOnly()) {
    MessageBeep();
    return;
  }
  SetValue(Step(Value(), -static_cast<long long>(increment_)));
}

bool TFlatSpinEditInteger::IsValidChar(QChar Key) const {
  const char16_t code = Key.unicode();
  const bool allowed = (code >= u'0' && code <= u'9') || code == u'-';
  if ((code >= 32 || code == 13) && !allowed) return false;
  if (editorEnabled_) return true;
  return code < 32 && code != 8;
}

bool TFlatSpinEditInteger::AcceptTypedChar(QChar key) {
  if (!IsValidChar(key)) {
    MessageBeep();
    return false;
  }
  if (key.unicode() < 32) return true;
  // A minus only in front, and only one.
  QString result = text();
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
  result.replace(start, length, key);
  if (!IsIntegerText(result)) {
    MessageBeep();
    return false;
  }
  return true;
}

void TFlatSpinEditInteger::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    UpClick();
    return;
  }
  if (event->key() == Qt::Key_Down) {
    DownClick();
    return;
  }
  if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) &&
      (!editorEnabled_ || isReadOnly()))
    return;
  TCustomFlatEdit::keyPressEvent(event);
}

void TFlatSpinEditInteger::PlaceButton() {
  if (!button_) return;
  // Beside the text, inside the flat frame.
  button_->setGeometry(width() - button_->width() - 2, 3, button_->width(),
                       std::max(0, height() - 6));
  setTextMargins(0, 0, button_->width() + 3, 0);
}

void TFlatSpinEditInteger::AdjustHeight() {
  const int minHeight = QFontMetrics(font()).height() + 7;
  if (height() < minHeight) resize(width(), minHeight);
}

void TFlatSpinEditInteger::resizeEvent(QResizeEvent* event) {
  TCustomFlatEdit::resizeEvent(event);
  const int minHeight = QFontMetrics(font()).height() + 7;
  if (height() < minHeight) {
    resize(width(), minHeight);
    return;
  }
  PlaceButton();
}

void TFlatSpinEditInteger::focusInEvent(QFocusEvent* event) {
  TCustomFlatEdit::focusInEvent(event);
  if (autoSelect_ && event->reason() != Qt::MouseFocusReason) selectAll();
}

void TFlatSpinEditInteger::focusOutEvent(QFocusEvent* event) {
  // Text that does not read as a number, or one outside the range, gives way to the value it
  // stands for. A context menu or another window taking the focus is no leaving: the user comes
  // back to the text as it was.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
    bool ok = false;
    const int v = text().toInt(&ok, 10);
    if (!ok || CheckValue(v) != v) SetValue(Value());
  }
  TCustomFlatEdit::focusOutEvent(event);
}
