// Opening the main window's Effects menu as a person does: the menu pops up and is painted at
// once (the events that show and paint it run at once), once with its items already measured and
// once measuring them again first (as after a change of the look). Target: one frame, 16 ms. The
// peer is the same window with the flat look switched off, so the standard style (Fusion) measures
// and paints.
#include <benchmark/benchmark.h>
#include <vips/vips.h>  // before Qt, whose "signals" glib uses as a name

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include "app/Unit1.h"
#include "bench/BenchApp.h"
#include "controls/XPMenu.h"

namespace {

// Counts the paint events a widget receives, to show the timed work did paint.
class TPaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The main window's Effects menu with the flat look on or off.
QMenu* EffectsMenu(benchmark::State& state, bool flat) {
  TFormMain& form = BenchWindow(640, 480);
  auto* xp = form.findChild<TXPMenu*>("XPMenu1");
  auto* menu = form.findChild<QMenu*>("Effects1");
  if (!xp || !menu) {
    state.SkipWithError("the main window has no Effects menu or no look");
    return nullptr;
  }
  xp->SetActive(flat);
  QApplication::processEvents();
  return menu;
}

void OpenAndPaint(benchmark::State& state, bool flat, bool measure) {
  QMenu* menu = EffectsMenu(state, flat);
  if (!menu) return;
  const QPoint at = menu->parentWidget()->mapToGlobal(QPoint(200, 20));
  TPaintCounter counter;
  menu->installEventFilter(&counter);
  for (auto _ : state) {
    if (measure) {
      QEvent changed(QEvent::StyleChange);  // the items are measured again at the next opening
      QCoreApplication::sendEvent(menu, &changed);
    }
    menu->popup(at);
    QApplication::processEvents();  // shown and painted
    state.PauseTiming();
    menu->hide();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  menu->removeEventFilter(&counter);
  state.counters["menu_w"] = menu->width();
  state.counters["menu_h"] = menu->height();
  state.counters["paints_per_open"] =
      benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
}

void BM_EffectsMenuOpenFlat(benchmark::State& state) {
  OpenAndPaint(state, true, false);
}
BENCHMARK(BM_EffectsMenuOpenFlat)->Unit(benchmark::kMillisecond);

void BM_EffectsMenuOpenFusion(benchmark::State& state) {
  OpenAndPaint(state, false, false);
}
BENCHMARK(BM_EffectsMenuOpenFusion)->Unit(benchmark::kMillisecond);

void BM_EffectsMenuMeasureOpenFlat(benchmark::State& state) {
  OpenAndPaint(state, true, true);
}
BENCHMARK(BM_EffectsMenuMeasureOpenFlat)->Unit(benchmark::kMillisecond);

void BM_EffectsMenuMeasureOpenFusion(benchmark::State& state) {
  OpenAndPaint(state, false, true);
}
BENCHMARK(BM_EffectsMenuMeasureOpenFusion)->Unit(benchmark::kMillisecond);

// The art-effects sub-menu, the longest of the menus (14 items).
void ArtMenu(benchmark::State& state, bool flat) {
  QMenu* effects = EffectsMenu(state, flat);
  if (!effects) return;
  auto* art = effects->parentWidget()->window()->findChild<QMenu*>("Arteffects1");
  const QPoint at = effects->parentWidget()->mapToGlobal(QPoint(300, 60));
  TPaintCounter counter;
  art->installEventFilter(&counter);
  for (auto _ : state) {
    art->popup(at);
    QApplication::processEvents();  // shown and painted
    state.PauseTiming();
    art->hide();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  art->removeEventFilter(&counter);
  state.counters["paints_per_open"] =
      benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
}

void BM_ArtMenuOpenFlat(benchmark::State& state) {
  ArtMenu(state, true);
}
BENCHMARK(BM_ArtMenuOpenFlat)->Unit(benchmark::kMillisecond);

void BM_ArtMenuOpenFusion(benchmark::State& state) {
  ArtMenu(state, false);
}
BENCHMARK(BM_ArtMenuOpenFusion)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWindowBenchmarks(argc, argv, nullptr);
}
