// A batch run of 100 photo-like 3000 x 2000 JPEGs through the batch windows themselves (resize to
// 800 pixels along the long side, convert to PNG, rotate 90 degrees clockwise), each beside the
// same work on the same files in the same run by ImageMagick (one convert-im6.q16 process per
// file, one thread) and by libvips (in this process, one thread). Our runs also count how often
// the progress bar repainted per file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vips/vips.h>

#include <QApplication>
#include <QEvent>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batch/UnitBathchConvert.h"
#include "app/batch/UnitBathchResize.h"
#include "app/batch/UnitBathchRotate.h"
#include "bench/BenchSupport.h"
#include "controls/GradProgress.h"
#include "controls/TFlatEditUnit.h"
#include "controls/TFlatRadioButtonUnit.h"
#include "controls/TFlatSpinEditUnit.h"
#include "formats/GIFImage.h"
#include "formats/pngimage.h"
#include "platform/JPEG.h"
#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtPlatform.h"
#include "tests/FakeServices.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100;
const std::string kRoot = "/tmp/vemla-bench-batch/";

// The test fakes answer every dialog: the run's final message and the folder opened at its end
// are not part of the measurement. Memory is the machine's own.
class TQuietServices : public TFakeServices {
 public:
  uint64_t TotalPhysicalMemory() override { return ::TotalPhysicalMemory(); }
};

const std::vector<std::string>& Sources() {
  static std::vector<std::string> files;
  if (files.empty()) {
    fs::remove_all(kRoot);
    fs::create_directories(kRoot + "src");
    TMemoryStream jpeg;
    TJPEGImage image;
    image.Assign(PhotoLike(3000, 2000));
    image.SaveToStream(jpeg);
    for (int i = 0; i < kFiles; ++i) {
      files.push_back(kRoot + "src/photo" + std::to_string(i) + ".jpg");
      WriteFileAtomic(files.back(), jpeg.Memory(), static_cast<size_t>(jpeg.Size()));
    }
  }
  return files;
}

std::string FreshFolder(const char* name) {
  const std::string folder = kRoot + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder + "/";
}

// CPU seconds of this process (all its threads) and of its finished children.
double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  }
  return total;
}

// Per file: the wall time and the CPU time of every process and thread doing the work (libvips
// works in a thread of its own, ImageMagick in its processes).
class TPerFile {
 public:
  explicit TPerFile(benchmark::State& state) : state_(state) {}
  void Start() { cpu_ = CpuSeconds(); }
  void Stop() { spent_ += CpuSeconds() - cpu_; }
  ~TPerFile() {
    const double files = double(state_.iterations()) * kFiles;
    state_.counters["wall_ms_per_file"] =
        benchmark::Counter(files / 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state_.counters["cpu_ms_per_file"] = spent_ * 1000 / files;
  }

 private:
  benchmark::State& state_;
  double cpu_ = 0;
  double spent_ = 0;
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// One run of a batch window over the sources into a new folder, per iteration.
void RunWindow(benchmark::State& state, TBatchForm& form, const char* out) {
  TPaintCounter counter;
  form.Progress1->installEventFilter(&counter);
  TPerFile perFile(state);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = FreshFolder(out);
    form.Files = Sources();
    form.Show();
    form.CheckNewfolder->SetChecked(true);
    form.EditFolder->setText(QString::fromStdString(folder));
    state.ResumeTiming();
    perFile.Start();
    form.BtnOKClick();
    perFile.Stop();
    state.PauseTiming();
    if (static_cast<int>(std::distance(fs::directory_iterator(folder), {})) != kFiles)
      state.SkipWithError("not every file was written");
    state.ResumeTiming();
  }
  form.Progress1->removeEventFilter(&counter);
  state.counters["repaints_per_file"] =
      double(counter.paints) / (double(state.iterations()) * kFiles);
}

void BM_VemlaResize800(benchmark::State& state) {
  TFormbatchResize form;
  form.EditSize->SetValue(800);
  RunWindow(state, form, "vemla-resize");
}

void BM_VemlaConvertPng(benchmark::State& state) {
  TFormbatchConvert form;
  form.CheckPNG->SetChecked(true);
  RunWindow(state, form, "vemla-png");
}

void BM_VemlaRotate90(benchmark::State& state) {
  TFormbatchRotate form;
  form.Check90->SetChecked(true);
  RunWindow(state, form, "vemla-rotate");
}

// ---- ImageMagick: one process per file ----

void RunMagick(benchmark::State& state, const char* out, const std::vector<std::string>& args,
               const char* ext) {
  TPerFile perFile(state);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = FreshFolder(out);
    state.ResumeTiming();
    perFile.Start();
    for (const std::string& src : Sources()) {
      std::vector<std::string> argv = {"convert-im6.q16", "-limit", "thread", "1", src};
      argv.insert(argv.end(), args.begin(), args.end());
      argv.push_back(folder + ChangeSuffix(ExtractFileName(src), ext));
      std::vector<char*> cargv;
      for (std::string& a : argv) cargv.push_back(a.data());
      cargv.push_back(nullptr);
      pid_t pid;
      int status = 0;
      if (posix_spawnp(&pid, cargv[0], nullptr, nullptr, cargv.data(), environ) != 0 ||
          waitpid(pid, &status, 0) < 0 || status != 0) {
        state.SkipWithError("convert-im6.q16 failed");
        return;
      }
    }
    perFile.Stop();
  }
}

void BM_MagickResize800(benchmark::State& state) {
  RunMagick(state, "magick-resize", {"-resize", "800x800", "-quality", "90"}, ".jpg");
}
void BM_MagickConvertPng(benchmark::State& state) {
  // PNG quality 75, its default: zlib level 7 as our writer, with adaptive filters. (Quality 71,
  // level 7 with the Sub filter, writes files 1.8 times as large as ours: not the same work.)
  RunMagick(state, "magick-png", {"-quality", "75"}, ".png");
}
void BM_MagickRotate90(benchmark::State& state) {
  RunMagick(state, "magick-rotate", {"-rotate", "90", "-quality", "90"}, ".jpg");
}

// ---- libvips, one thread ----

template <class Work>
void RunVips(benchmark::State& state, const char* out, const char* ext, Work work) {
  TPerFile perFile(state);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = FreshFolder(out);
    state.ResumeTiming();
    perFile.Start();
    for (const std::string& src : Sources()) {
      const std::string dst = folder + ChangeSuffix(ExtractFileName(src), ext);
      if (!work(src, dst)) {
        state.SkipWithError(vips_error_buffer());
        return;
      }
    }
    perFile.Stop();
  }
}

void BM_VipsResize800(benchmark::State& state) {
  RunVips(state, "vips-resize", ".jpg", [](const std::string& src, const std::string& dst) {
    VipsImage* img = nullptr;
    if (vips_thumbnail(src.c_str(), &img, 800, nullptr)) return false;
    const bool ok = vips_jpegsave(img, dst.c_str(), "Q", 90, nullptr) == 0;
    g_object_unref(img);
    return ok;
  });
}

void BM_VipsConvertPng(benchmark::State& state) {
  RunVips(state, "vips-png", ".png", [](const std::string& src, const std::string& dst) {
    VipsImage* img =
        vips_image_new_from_file(src.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!img) return false;
    const bool ok = vips_pngsave(img, dst.c_str(), "compression", 7, "filter",
                                 VIPS_FOREIGN_PNG_FILTER_SUB, nullptr) == 0;
    g_object_unref(img);
    return ok;
  });
}

void BM_VipsRotate90(benchmark::State& state) {
  RunVips(state, "vips-rotate", ".jpg", [](const std::string& src, const std::string& dst) {
    VipsImage* img = vips_image_new_from_file(src.c_str(), nullptr);
    if (!img) return false;
    VipsImage* turned = nullptr;
    bool ok = vips_rot(img, &turned, VIPS_ANGLE_D90, nullptr) == 0;
    if (ok) {
      ok = vips_jpegsave(turned, dst.c_str(), "Q", 90, nullptr) == 0;
      g_object_unref(turned);
    }
    g_object_unref(img);
    return ok;
  });
}

#define BATCH_BENCHMARK(f) BENCHMARK(f)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()
BATCH_BENCHMARK(BM_VemlaResize800);
BATCH_BENCHMARK(BM_MagickResize800);
BATCH_BENCHMARK(BM_VipsResize800);
BATCH_BENCHMARK(BM_VemlaConvertPng);
BATCH_BENCHMARK(BM_MagickConvertPng);
BATCH_BENCHMARK(BM_VipsConvertPng);
BATCH_BENCHMARK(BM_VemlaRotate90);
BATCH_BENCHMARK(BM_MagickRotate90);
BATCH_BENCHMARK(BM_VipsRotate90);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InstallQtPlatform();
  RegisterPngFormat();
  RegisterGifFormat();
  TQuietServices quiet;
  SetServices(&quiet);
  if (VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetServices(nullptr);
  vips_shutdown();
  fs::remove_all(kRoot);
  return 0;
}
