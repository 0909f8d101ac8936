#include "app/tools/ToolForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <new>
#include <vector>

#include "app/Unit1.h"
#include "controls/ShadowBtn2.h"
#include "platform/Services.h"

namespace {

std::vector<TToolForm*>& AllToolForms() {
  static std::vector<TToolForm*> forms;
  return forms;
}

// Watches the main window's window: a click on it while a tool window keeps it disabled brings
// that tool window forward (out of the taskbar too), so the user sees what waits for an answer.
class TMainWindowClicks : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if ((t == QEvent::MouseButtonPress || t == QEvent::NonClientAreaMouseButtonPress) && FormMain &&
        watched == FormMain->windowHandle() && !FormMain->isEnabled())
      TToolForm::BringOpenForward();
    return QObject::eventFilter(watched, event);
  }
};

// One watcher for the life of the application object.
QObject* MainWindowClicks() {
  static QPointer<TMainWindowClicks> watcher;
  if (!watcher) watcher = new TMainWindowClicks(QCoreApplication::instance());
  return watcher;
}

// A box the user types into: a line of numbers or text, a list whose text can be typed (its line
// is part of it), or lines of text.
bool IsTypingBox(const QWidget* w) {
  if (const auto* line = qobject_cast<const QLineEdit*>(w))
    return !line->isReadOnly() && !qobject_cast<const QComboBox*>(line->parentWidget());
  if (const auto* list = qobject_cast<const QComboBox*>(w)) return list->isEditable();
  if (const auto* lines = qobject_cast<const QPlainTextEdit*>(w)) return !lines->isReadOnly();
  return false;
}

}  // namespace

TToolForm::TToolForm()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
  QFont f("Arial");
  f.setPixelSize(11);
  setFont(f);
  AllToolForms().push_back(this);
}

TToolForm::~TToolForm() {
  auto& forms = AllToolForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TToolForm::HideAll() {
  for (TToolForm* f : AllToolForms()) f->hide();
}

void TToolForm::CancelAll() {
  const std::vector<TToolForm*> forms = AllToolForms();
  for (TToolForm* f : forms)
    if (f->isVisible()) f->Close();
}

void TToolForm::BringOpenForward() {
  TToolForm* front = nullptr;
  for (TToolForm* f : AllToolForms()) {
    if (!f->isVisible()) continue;
    if (f->isMinimized()) f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
    f->raise();
    front = f;
  }
  if (front) front->activateWindow();
}

void TToolForm::Show() {
  show();
  raise();
  activateWindow();
}

void TToolForm::showEvent(QShowEvent* event) {
  // Before the window manager sees the window: transient for the main window, so it is kept
  // above it, and never a Qt child of it, which would disable it with the main window.
  if (FormMain && !event->spontaneous()) {
    QWindow* main = FormMain->windowHandle();
    if (windowHandle() && main) {
      windowHandle()->setTransientParent(main);
      main->installEventFilter(MainWindowClicks());
    }
  }
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  FormShow();
  FocusStart();
}

void TToolForm::FocusStart() {
  const auto usable = [this](const QWidget* w) {
    return w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
  };
  QWidget* start = nullptr;
  for (QWidget* w = nextInFocusChain(); w && w != this && !start; w = w->nextInFocusChain())
    if (usable(w) && IsTypingBox(w)) start = w;
  if (!start)
    for (TQorvShadowButton* b : findChildren<TQorvShadowButton*>())
      if (b->Default() && usable(b)) {
        start = b;
        break;
      }
  // The window is not active yet: the focus goes there when it becomes active.
  if (start) start->setFocus(Qt::OtherFocusReason);
}

void TToolForm::Close() {
  closeHandled_ = false;
  close();
  if (!closeHandled_) RunCloseSteps();
}

void TToolForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  RunCloseSteps();
}

void TToolForm::RunCloseSteps() {
  if (closing_) return;
  closing_ = true;
  closeHandled_ = true;
  try {
    FormClose();
  } catch (...) {
    // Restoring the display can only fail for want of memory; the main window is usable again
    // all the same, and the picture shows at the next refit.
  }
  if (FormMain) FormMain->setEnabled(true);
  closing_ = false;
}

void TToolForm::FormShow() {
  if (FormMain) {
    // The right edge on the picture area's right edge, 50 pixels below the toolbar.
    move(FormMain->x() + FormMain->PanelBig()->width() - frameGeometry().width(),
         FormMain->y() + FormMain->FlatPanel1()->height() + 50);
    KeepOnScreen(this);
    FormMain->setEnabled(false);
  }
  DialogApplied = false;
}

void TToolForm::FormClose() {
  if (FormMain) {
    if (!DialogApplied && ImageShown) FormMain->ImgMainResize(FullBmp);
    FormMain->setEnabled(true);
  }
  ShrinkWorkBitmaps();
}

void TToolForm::Opening(const std::function<bool()>& prepare) {
  if (!ImageLoaded || !FormMain) return;
  FormMain->BusyOn();
  bool prepared = false;
  try {
    prepared = prepare();
  } catch (...) {
    FormMain->ImgMainResize(FullBmp);
    ShrinkWorkBitmaps();
    throw;
  }
  if (!prepared) {
    FormMain->ImgMainResize(FullBmp);
    ShrinkWorkBitmaps();
    FormMain->BusyOff();
    return;
  }
  if (PreviewsOnOpening) ShowPreview(ViewBmp);
  Show();
  FormMain->BusyOff();
  ProcessMessages();
}

void TToolForm::Abandon() {
  DialogApplied = false;
  Close();
}

void TToolForm::Guarded(const std::function<void()>& handler) {
  if (!FormMain) return;
  FormMain->Guard([&] {
    try {
      handler();
    } catch (...) {
      Abandon();
      throw;
    }
  });
}

void TToolForm::ApplyToFullBmp(const std::function<void()>& work,
                               const std::function<void()>& refresh) {
  Apply(
      [&] {
        work();
        return true;
      },
      refresh);
}

void TToolForm::ApplyToFullBmp(const TEffectRecord& Effect, int Value,
                               const TEffectSettings& Settings) {
  Apply([&] { return ApplyEffectAt(Effect, FullBmp, Value, Settings); });
}

void TToolForm::Apply(const std::function<bool()>& work, const std::function<void()>& refresh) {
  Guarded([&] {
    FormMain->BusyOn();
    DialogApplied = true;
    if (!StaysVisibleOnOk) setVisible(false);
    ProcessMessages();
    if (!work()) {
      Abandon();
      FormMain->BusyOff();
      return;
    }
    FormMain->ImgMainResize(FullBmp);
    FormMain->SetUndoRedo();
    if (refresh) refresh();
    ShrinkWorkBitmaps();
    Close();
    FormMain->BusyOff();
  });
}

void ShowPreview(const TBitmap& Bmp) {
  if (FormMain) FormMain->ShowView(Bmp);
  ProcessMessages();
}

bool PreviewOnCopy(const TBitmap& Source, TBitmap& Target,
                   const std::function<bool(TBitmap&)>& make) {
  ScratchBmp.Assign(Source);
  if (!make(ScratchBmp)) return false;
  Target.Swap(ScratchBmp);
  return true;
}

bool PreviewEffect(const TEffectRecord& Effect, const TEffectSettings& Settings) {
  if (!PreviewOnCopy(BackupBmp, ViewBmp, [&](TBitmap& b) { return Effect.Operation(b, Settings); }))
    return false;
  ShowPreview(ViewBmp);
  return true;
}

void ShrinkWorkBitmaps() {
  for (TBitmap* b : {&BackupBmp, &EffectBmp, &AltBackupBmp, &ScratchBmp}) {
    try {
      b->SetSize(1, 1);
    } catch (const std::bad_alloc&) {
      b->SetSize(0, 0);
    }
  }
}

void KeepOnScreen(QWidget* Window) {
  const QScreen* screen = FormMain ? FormMain->screen() : Window->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = Window->frameGeometry();
  // Right and bottom first, so a window larger than the area keeps its top left corner on it.
  int left = std::min(frame.left(), area.right() + 1 - frame.width());
  int top = std::min(frame.top(), area.bottom() + 1 - frame.height());
  left = std::max(left, area.left());
  top = std::max(top, area.top());
  if (left != frame.left() || top != frame.top())
    Window->move(Window->pos() + QPoint(left - frame.left(), top - frame.top()));
}
