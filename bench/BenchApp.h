// What the benchmark programs that drive the editor's windows share: their start: a headless Qt
// application with the program's Qt platform installed, libvips on one thread and without its
// operation cache (so the peer does the same work every round), and services that answer without a
// person.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vips/vips.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/qt/QtPlatform.h"

inline int RunWindowBenchmarks(int argc, char** argv, TServices* services) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InstallQtPlatform();
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  SetServices(services);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetServices(nullptr);
  vips_shutdown();
  return 0;
}

// The main window, 1400 x 960 and shown, with a W x H picture made by Make open in it: one window
// for the whole program, the picture opened again only when another size is asked for.
inline TFormMain& BenchWindow(int w, int h, TBitmap (*Make)(int, int) = PhotoLike) {
  static TFormMain* form = nullptr;
  static int openW = 0, openH = 0;
  if (!form) {
    form = new TFormMain();
    form->resize(1400, 960);
    form->show();
    QApplication::processEvents();
  }
  if (openW != w || openH != h) {
    const std::string path = "/tmp/vemla-bench-" + std::to_string(getpid()) + "-" +
                             std::to_string(w) + "x" + std::to_string(h) + ".bmp";
    SavePictureFile(Make(w, h), path, "bmp");
    form->Loadfile(path);
    std::remove(path.c_str());
    openW = w;
    openH = h;
  }
  return *form;
}
