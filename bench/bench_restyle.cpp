// What the application-wide flat look costs a tool window: making one (constructing it, showing it
// over the main window and its first paint) with the look, and with the look on the controls only,
// against the same with the plain Fusion style. The text window (a combo box and a memo among
// thirty controls) and the size window (a combo box on a panel) are made anew each time; the
// picture open is small (320 x 240) so that the windows' own work, not the picture's, is what is
// measured. The time is the user-interface thread's processor time.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <QPointer>
#include <ctime>

#include "app/Unit1.h"
#include "app/tools/UnitSize.h"
#include "app/tools/UnitText.h"
#include "bench/BenchApp.h"
#include "bench/BenchSupport.h"
#include "controls/XPMenu.h"
#include "tests/FakeServices.h"

namespace {

TFakeServices g_services;

// The user-interface thread's processor time: all of a window's making runs on it, and unlike the
// wall clock it does not count the time other programs on a busy machine take.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Counts the paint events a window and its children receive.
class TPaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

enum TMode { Plain, Look, ControlsOnly };

// The main window with no look (no component: the application has plain Fusion), with the look
// as the main window sets it, or with the look on the controls only (menus left standard).
TFormMain& Window(TMode mode) {
  TFormMain& main = BenchWindow(320, 240);
  const QList<TXPMenu*> looks = main.findChildren<TXPMenu*>();
  if (mode == Plain) {
    qDeleteAll(looks);
  } else {
    TXPMenu* x = looks.isEmpty() ? new TXPMenu(&main) : looks.first();
    x->SetGradient(true);
    x->SetAutoDetect(true);
    TXPControls controls = XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel);
    if (mode == ControlsOnly) controls &= ~XPBit(xcMainMenu) & ~XPBit(xcPopupMenu);
    x->SetXPControls(controls);
    x->SetActive(true);
  }
  QApplication::processEvents();
  return main;
}

template <class TForm>
double MakeWindow(int& paints) {
  const double start = ThreadSeconds();
  auto* w = new TForm();
  TPaintCounter counter;
  w->installEventFilter(&counter);
  w->show();
  QApplication::processEvents();
  const double took = ThreadSeconds() - start;
  paints += counter.paints;
  w->removeEventFilter(&counter);
  w->Close();
  delete w;
  QApplication::processEvents();
  return took;
}

// Each round makes the window without the look, with it, and with it on the controls only, so
// that all three meet the same state of a busy machine; the counters give the mean of each in
// milliseconds and their ratios to the plain one.
template <class TForm>
void CreateToolWindow(benchmark::State& state) {
  int paints = 0;
  // Fonts, icons and caches the first windows fill are not what is compared.
  for (TMode mode : {Plain, Look, ControlsOnly, Plain, Look, ControlsOnly}) {
    Window(mode);
    MakeWindow<TForm>(paints);
  }
  paints = 0;
  double plain = 0, look = 0, controls = 0;
  int rounds = 0;
  for (auto _ : state) {
    Window(Plain);
    if (XPMenuManager) state.SkipWithError("the look is still on");
    const double a = MakeWindow<TForm>(paints);
    Window(Look);
    if (!XPMenuManager) state.SkipWithError("the look is not on");
    const double b = MakeWindow<TForm>(paints);
    Window(ControlsOnly);
    const double c = MakeWindow<TForm>(paints);
    state.SetIterationTime(a + b + c);
    plain += a;
    look += b;
    controls += c;
    ++rounds;
  }
  if (rounds == 0) return;
  state.counters["plain_ms"] = plain * 1000 / rounds;
  state.counters["look_ms"] = look * 1000 / rounds;
  state.counters["controls_look_ms"] = controls * 1000 / rounds;
  state.counters["look_vs_plain"] = look / plain;
  state.counters["controls_vs_plain"] = controls / plain;
  // Each window must have been painted in each round.
  if (paints < 3 * rounds) state.SkipWithError("a window was not painted");
  if (!g_services.messages.empty()) state.SkipWithError(g_services.messages[0].text.c_str());
}

void BM_CreateTextWindow(benchmark::State& state) {
  CreateToolWindow<TFormText>(state);
}
BENCHMARK(BM_CreateTextWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CreateSizeWindow(benchmark::State& state) {
  CreateToolWindow<TFormSize>(state);
}
BENCHMARK(BM_CreateSizeWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, &g_services);
}
