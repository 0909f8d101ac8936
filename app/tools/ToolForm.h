// What every tool window shares: it is a top-level window of its own, transient for the main
// window so the window manager keeps it above it, created on first use and kept; it stands at the
// right edge of the picture area below the toolbar; while it is open the main window is disabled
// and a click on it brings the tool window forward; it previews on the display copy and applies
// to the working picture on OK (Enter) with one undo step; Cancel (Escape) and the close box
// restore the display from the working picture. Every way out re-enables the main window and
// gives the work bitmaps' memory back, failures included.
#pragma once

#include <QWidget>
#include <functional>

#include "app/EffectRecords.h"
#include "app/ToolWidgets.h"  // the controls every tool window is built from
#include "platform/Graphics.h"

class TToolForm : public QWidget {
  Q_OBJECT

 public:
  TToolForm();
  ~TToolForm() override;

  // Shows the window modeless and in front of the others.
  void Show();
  // Cancel and the close box: the close steps run once, also when the window is already hidden.
  void Close();

  // Brings the open tool windows in front of the others, restored when minimised, the last one
  // active: a click on the main window they keep disabled does this.
  static void BringOpenForward();

  // Hides every tool window without running its close steps: the main window is going away.
  static void HideAll();
  // Cancels every open tool window: its close steps run as for Cancel, so a preview made on the
  // working picture itself is taken back before the main window asks to save it or closes.
  static void CancelAll();

  // Every tool window's opener, run only while a picture is open: the busy animation around
  // prepare, which takes the work copies, resets the window and makes the first preview in
  // ViewBmp; then the preview is shown and the window with it. When prepare throws, or returns
  // false because an effect could not run (it has said why), nothing opens: the display shows the
  // working picture again and the work copies give their memory back.
  void Opening(const std::function<bool()>& prepare);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  // Places the window, disables the main window and clears DialogApplied. Windows with more to
  // set up extend it.
  virtual void FormShow();
  // Restores the display unless OK applied, re-enables the main window and shrinks the work
  // bitmaps. Windows with more to reset extend it.
  virtual void FormClose();

  // OK: the window leaves the screen, work changes FullBmp, the display is rebuilt and one undo
  // step pushed; the window then closes. When work throws, FullBmp must be as it was (work on a
  // copy and swap it in); the failure is reported and the window closes as if cancelled.
  // refresh, when given, runs after the undo step: what else shows the new picture (the effect
  // thumbnails, the size in the status bar).
  void ApplyToFullBmp(const std::function<void()>& work,
                      const std::function<void()>& refresh = nullptr);
  // OK of an effect window: ApplyToFullBmp with the effect at slider value Value and Settings, as
  // the preview showed it. An effect that could not run (it has said why) leaves FullBmp as it
  // was, pushes nothing and closes the window as if cancelled.
  void ApplyToFullBmp(const TEffectRecord& Effect, int Value, const TEffectSettings& Settings);
  // Runs a handler of the window (a preview); a failure is reported and closes the window as if
  // cancelled, so the display shows the working picture and the main window is usable again.
  void Guarded(const std::function<void()>& handler);

  // OK takes the window off the screen before the work; a window that sets this stays in view
  // until the work is done.
  bool StaysVisibleOnOk = false;
  // Opening shows ViewBmp, the first preview prepare made, on the main window's display. A window
  // that makes none there (ViewBmp is still the display, or holds the window's own copy) clears
  // this.
  bool PreviewsOnOpening = true;

 private:
  // Where the keyboard starts at every opening, whatever the last one left focused: in the first
  // box to type into (so typing goes there and Enter still reaches OK), else on OK. A clicked
  // button keeps the focus and takes Enter for itself, so a window left with Escape, which clicks
  // Cancel, would otherwise cancel again on Enter at its next opening; and a window whose first
  // control is Default would start there.
  void FocusStart();
  void Abandon();
  // The steps of OK around work, which returns false when it changed nothing.
  void Apply(const std::function<bool()>& work, const std::function<void()>& refresh = nullptr);
  void RunCloseSteps();
  bool closing_ = false;
  bool closeHandled_ = false;
};

// Shows a preview picture in the main window's picture frame (a full-size preview is shown fitted)
// and lets the display repaint once.
void ShowPreview(const TBitmap& Bmp);
// Target := Source changed by make, made on a copy so Target stays whole when make fails. The copy
// is made in ScratchBmp and swapped in: the buffer Target held stays there, and the next preview of
// the same size copies into pages already in use instead of fresh ones. False, with Target as it
// was, when make returns false. Neither Source nor Target may be ScratchBmp; a window that keeps
// its own picture in ScratchBmp does not call this.
bool PreviewOnCopy(const TBitmap& Source, TBitmap& Target,
                   const std::function<bool(TBitmap&)>& make);
// The preview of a variant window: ViewBmp := the effect with Settings on BackupBmp at full
// strength, shown. False, with ViewBmp as it was, when the effect could not run (it has said why).
bool PreviewEffect(const TEffectRecord& Effect, const TEffectSettings& Settings);
// BackupBmp, EffectBmp, AltBackupBmp and ScratchBmp shrink to 1 x 1 pixel.
void ShrinkWorkBitmaps();

// Moves a window that its opener has placed so that its frame lies whole on the available area of
// the screen showing the main window: a window placed by the picture area of a narrow or
// half-hidden main window would otherwise open with its buttons off the screen. A window larger
// than that area keeps its top left corner on it.
void KeepOnScreen(QWidget* Window);
