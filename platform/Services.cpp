/*
 * Picks the services in force from two unowned pointers, a test's override before the platform's,
 * falling back to one plain instance built on first use; the plain services write messages to the
 * error stream and print only through a handler the application installs.
 */
#include "platform/Services.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/SysUtils.h"

namespace {

TServices* g_override = nullptr;
TServices* g_platform = nullptr;

TPrintHandler& PrintHandler() {
  static TPrintHandler handler;
  return handler;
}

}  // namespace

// Caption and type are ignored; only the text and a newline are written.
void TPlainServices::MessageBox(const std::string& text, const std::string& caption,
                                TMsgDlgType type) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool TPlainServices::PrintPicture(const TBitmap& bmp, const std::string& title,
                                  std::string& error) {
  // An empty handler reports the failure instead of being called, which would throw
  // std::bad_function_call.
  if (!PrintHandler()) {
    error = "Printing is not available in this program.";
    return false;
  }
  return PrintHandler()(bmp, title, error);
}

uint64_t TPlainServices::TotalPhysicalMemory() {
  return ::TotalPhysicalMemory();
}

// Steady-clock milliseconds truncated to 32 bits, as Randomize seeds.
uint32_t TPlainServices::ClockSeed() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void SetPrintHandler(TPrintHandler handler) {
  PrintHandler() = std::move(handler);
}

TServices& Services() {
  static TPlainServices plain;
  if (g_override) return *g_override;
  return g_platform ? *g_platform : plain;
}

void SetServices(TServices* services) {
  g_override = services;
}

void SetPlatformServices(TServices* services) {
  g_platform = services;
}

void ShowMessage(const std::string& text) {
  Services().MessageBox(text, "", TMsgDlgType::mtInformation);
}

void ShowError(const std::string& text) {
  Services().MessageBox(text, "", TMsgDlgType::mtError);
}
