// The busy animation "1.avi": a row of dots on the status bar's grey with a highlight that runs
// along it, made here from code.
#pragma once

#include <string>
#include <vector>

#include "platform/Graphics.h"

// Frame size and count: the clip sits in a 200-pixel status-bar panel, and the main window plays
// frames 0 to 20.
constexpr int kBusyClipWidth = 180;
constexpr int kBusyClipHeight = 16;
constexpr int kBusyClipFrames = 21;
constexpr unsigned kBusyClipMicroSecPerFrame = 100000;  // 10 frames per second

std::vector<TBitmap> BusyClipFrames();
// Writes folder + "1.avi"; throws Exception when it can't.
void GenerateBusyClip(const std::string& folder);
