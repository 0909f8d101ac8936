// TColor (0x00BBGGRR) and the table of system colours.
#pragma once

#include <cstdint>

using TColor = uint32_t;

// System colours are 0x80000000 + index; ColorToRGB resolves them through one table.
constexpr TColor SysColorBase = 0x80000000u;
// Indices into ColorToRGB's table. Index 25 has no name and the table holds black there.
// SysColorCount (31) is the table's length and the bound ColorToRGB checks, so a system colour
// with a low byte of 31 to 255 resolves to 0.
enum TSysColorIndex : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
  SysColorCount = 31,
};

// Plain colours are 0x00BBGGRR, so clRed has its red in the low byte (0x0000FF) and clBlue in the
// third byte (0xFF0000).
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMedGray = 0xA4A0A0;
// clNone and clDefault lack the 0x80000000 bit, so ColorToRGB treats them as plain colours and
// clears the top byte: clNone gives 0xFFFFFF and clDefault gives 0. TCanvas::Pixel returns clNone
// for a point outside the bitmap.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Each system colour is the base plus its index: clBtnFace is 0x8000000F, which ColorToRGB maps
// through table entry 15 to 0xF0F0F0.
constexpr TColor clScrollBar = SysColorBase + COLOR_SCROLLBAR;
constexpr TColor clBackground = SysColorBase + COLOR_BACKGROUND;
constexpr TColor clActiveCaption = SysColorBase + COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = SysColorBase + COLOR_INACTIVECAPTION;
constexpr TColor clMenu = SysColorBase + COLOR_MENU;
constexpr TColor clWindow = SysColorBase + COLOR_WINDOW;
constexpr TColor clWindowFrame = SysColorBase + COLOR_WINDOWFRAME;
constexpr TColor clMenuText = SysColorBase + COLOR_MENUTEXT;
constexpr TColor clWindowText = SysColorBase + COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = SysColorBase + COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = SysColorBase + COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = SysColorBase + COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = SysColorBase + COLOR_APPWORKSPACE;
constexpr TColor clHighlight = SysColorBase + COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = SysColorBase + COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = SysColorBase + COLOR_BTNFACE;
constexpr TColor clBtnShadow = SysColorBase + COLOR_BTNSHADOW;
constexpr TColor clGrayText = SysColorBase + COLOR_GRAYTEXT;
constexpr TColor clBtnText = SysColorBase + COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = SysColorBase + COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = SysColorBase + COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = SysColorBase + COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = SysColorBase + COLOR_3DLIGHT;
constexpr TColor clInfoText = SysColorBase + COLOR_INFOTEXT;
constexpr TColor clInfoBk = SysColorBase + COLOR_INFOBK;
constexpr TColor clHotLight = SysColorBase + COLOR_HOTLIGHT;
constexpr TColor clMenuHighlight = SysColorBase + COLOR_MENUHILIGHT;
constexpr TColor clMenuBar = SysColorBase + COLOR_MENUBAR;

// Resolves a system colour to its RGB value; any other colour is returned with its top byte
// cleared. Take channels only from a resolved colour.
TColor ColorToRGB(TColor color);

// The channels are read straight from the bits, red from the low byte and blue from the third. On
// an unresolved system colour they give bytes of its index: GetRValue(clBtnFace) is 15.
inline uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
inline uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
// Each channel is masked to 8 bits before shifting, so RGB(0x12, 0x34, 0x56) is 0x563412 and
// RGB(256, 0, 0) is 0 with no carry into green.
inline TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
