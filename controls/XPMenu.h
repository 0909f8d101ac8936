// The application-wide flat look: menus drawn with an icon column, a light gradient and a framed
// selection, and standard controls (combo boxes, memos, edits, group boxes, list frames) with flat
// one-pixel frames that light up under the mouse and with the focus.
//
// `TXPMenu` is the component a window carries: it holds the look's settings and the colours
// derived from them. `TXPMenuManager` is the one application style (a proxy over Fusion) that
// paints every window with the settings of the current `TXPMenu`: windows created later get the
// look the moment they are polished, with no hooks and no list of windows to go stale. A widget,
// menu or menu action whose "Tag" property is 999 keeps the standard look.
//
// The unit's code: XPMenu.cpp holds the component, the style's core and the colour functions,
// XPMenuItems.cpp the menu measuring and painting, XPMenuControls.cpp the control restyling.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/Colors.h"
#include "platform/Graphics.h"

class QPainter;
class QAction;

// ---- Colour functions (system colours are resolved before channels are taken) ----

// Each channel moves Percent (capped at 0..100) of the way to 255.
TColor LightenColor(TColor Color, int Percent);
// Red and blue lose Amount, green two less; each channel stays within 0..255.
TColor DarkenColor(TColor Color, int Amount);
// The grey of the channels' mean plus Level, at most 240.
TColor GrayColor(TColor Color, int Level);
// The channel averages; black for an empty list.
TColor MergeColors(std::initializer_list<TColor> Colors);

// Every pixel becomes GrayColor(pixel, Level), respectively LightenColor(pixel, Percent); a run
// of equal pixels is computed once. Alpha is kept.
void GrayBitmap(QImage& Bitmap, int Level);
void DimBitmap(QImage& Bitmap, int Percent);
// Every pixel of Bitmap that is not its bottom-left (background) colour, nor transparent, sets the
// canvas pixel at (X + x, Y + y) to Color.
void DrawBitmapShadow(const QImage& Bitmap, QPainter& Canvas, int X, int Y, TColor Color);
// A small downward arrow of three rows (5, 3 and 1 pixels) from (X, Y).
void DrawArrow(QPainter& Canvas, int X, int Y, TColor Color);
// A thick arrowhead with its point at (X, Y), arms four rows away: Direction 0 points up, 1 down;
// any other Direction draws nothing.
void DrawArrows(QPainter& Canvas, int X, int Y, int Direction, TColor Color);
// A tick three pixels thick whose lower-left end is near (X, Y).
void DrawTick(QPainter& Canvas, int X, int Y, TColor Color);

// ---- What the look applies to ----

enum TXPControl : int {
  xcMainMenu,
  xcPopupMenu,
  xcToolbar,
  xcControlbar,
  xcCombo,
  xcListBox,
  xcEdit,
  xcMaskEdit,
  xcMemo,
  xcRichEdit,
  xcMiscEdit,
  xcCheckBox,
  xcRadioButton,
  xcButton,
  xcBitBtn,
  xcSpeedButton,
  xcUpDown,
  xcPanel,
  xcGroupBox,
  xcTreeView,
  xcListView,
  xcProgressBar,
  xcHotKey
};
enum TXPContainer : int {
  xccForm,
  xccFrame,
  xccToolbar,
  xccCoolbar,
  xccControlbar,
  xccPanel,
  xccScrollBox,
  xccGroupBox,
  xccTabSheet,
  xccPageScroller
};
// Sets as bit masks, bit 0 the first member.
using TXPControls = uint32_t;
using TXPContainers = uint32_t;
constexpr TXPControls XPControlsAll = (1u << 23) - 1;      // 8388607
constexpr TXPContainers XPContainersAll = (1u << 10) - 1;  // 1023
constexpr uint32_t XPBit(int member) {
  return 1u << member;
}

// The widget property that exempts a widget, menu or action from the look (value 999), and for
// controls also their direct children.
inline constexpr const char* XPTagProperty = "Tag";
inline constexpr int XPExemptTag = 999;
int XPTag(const QObject* object);

// The colours the painters use, derived from a TXPMenu's settings (all resolved RGB).
struct TXPColors {
  TColor Face = 0;
  TColor IconColumn = 0;
  TColor Selection = 0;
  TColor SelectionBorder = 0;
  TColor SelectionFont = 0;
  TColor CheckedArea = 0;
  TColor CheckedAreaSelected = 0;
  TColor Checked = 0;
  TColor MenuBar = 0;
  TColor Disabled = 0;
  TColor Separator = 0;
  TColor MenuBorder = 0;
  TColor MenuShadow = 0;
  bool DeepDisplay = true;  // 16 or more bits per pixel
  int ColdFacePercent = 16;
  int HotFacePercent = 40;
};

// ---- Menu measuring (a plain function, so its numbers can be checked exactly) ----

struct TMenuItemInfo {
  QString Caption;     // "-" is a separator
  QString ShortCut;    // the shortcut as text; blank: none
  int GlyphWidth = 0;  // 0: no glyph
  int GlyphHeight = 0;
  bool TopLevel = false;  // one of a main menu's own items
  bool HasSubItems = false;
};
// The width and height an item needs with Font (text + "WWW" + shortcut, the icon column, the
// sub-menu arrow); IconWidth is the icon column's width.
QSize MeasureMenuItem(const TMenuItemInfo& Item, const QFont& Font, int IconWidth);
// How much lighter than the icon column column Column (0 at the icon side) of a menu item's
// gradient is, in percent: 1 for the first column, 3 more per column up to column IconWidth + 4,
// 1 more per column beyond, at most 96.
int GradientStep(int Column, int IconWidth);
// What a menu or menu bar gives each item beyond the width the item measures, as the desktop's
// menus do for items their program measures (room for a check mark in a pop-up, spacing in a
// bar): the painting relies on it for the space after the caption and for the sub-menu arrow.
inline constexpr int MenuItemAllowance = 12;

// ---- The component ----

class TXPMenu : public QObject {
  Q_OBJECT

 public:
  // Owner is the window that carries the component (for the main window: its defaults are set
  // by the window, see the table in TFormMain). Registers with the application's manager, making
  // one when there is none.
  explicit TXPMenu(QWidget* Owner);
  ~TXPMenu() override;

  uint8_t DimLevel() const { return dimLevel_; }
  void SetDimLevel(uint8_t Value) { dimLevel_ = Value; }
  uint8_t GrayLevel() const { return grayLevel_; }
  void SetGrayLevel(uint8_t Value) { grayLevel_ = Value; }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value) { SetColorField(color_, Value); }
  bool DrawMenuBar() const { return drawMenuBar_; }
  void SetDrawMenuBar(bool Value) { drawMenuBar_ = Value; }
  TColor IconBackColor() const { return iconBackColor_; }
  void SetIconBackColor(TColor Value) { SetColorField(iconBackColor_, Value); }
  TColor MenuBarColor() const { return menuBarColor_; }
  void SetMenuBarColor(TColor Value);
  TColor SelectColor() const { return selectColor_; }
  void SetSelectColor(TColor Value) { SetColorField(selectColor_, Value); }
  TColor SelectBorderColor() const { return selectBorderColor_; }
  void SetSelectBorderColor(TColor Value) { SetColorField(selectBorderColor_, Value); }
  TColor SelectFontColor() const { return selectFontColor_; }
  void SetSelectFontColor(TColor Value) { SetColorField(selectFontColor_, Value); }
  TColor DisabledColor() const { return disabledColor_; }
  void SetDisabledColor(TColor Value) { SetColorField(disabledColor_, Value); }
  TColor SeparatorColor() const { return separatorColor_; }
  void SetSeparatorColor(TColor Value) { SetColorField(separatorColor_, Value); }
  TColor CheckedColor() const { return checkedColor_; }
  void SetCheckedColor(TColor Value) { SetColorField(checkedColor_, Value); }
  int IconWidth() const { return iconWidth_; }
  void SetIconWidth(int Value);
  bool DrawSelect() const { return drawSelect_; }
  void SetDrawSelect(bool Value) { drawSelect_ = Value; }
  bool UseSystemColors() const { return useSystemColors_; }
  void SetUseSystemColors(bool Value);
  bool UseDimColor() const { return useDimColor_; }
  void SetUseDimColor(bool Value) { useDimColor_ = Value; }
  // Kept for the settings' sake: the style paints every item, there are no per-item handlers to
  // override.
  bool OverrideOwnerDraw() const { return overrideOwnerDraw_; }
  void SetOverrideOwnerDraw(bool Value) { overrideOwnerDraw_ = Value; }
  bool Gradient() const { return gradient_; }
  void SetGradient(bool Value) { gradient_ = Value; }
  bool FlatMenu() const { return flatMenu_; }
  void SetFlatMenu(bool Value) { flatMenu_ = Value; }
  bool AutoDetect() const { return autoDetect_; }
  void SetAutoDetect(bool Value) { autoDetect_ = Value; }
  TXPContainers XPContainers() const { return xpContainers_; }
  void SetXPContainers(TXPContainers Value);
  TXPControls XPControls() const { return xpControls_; }
  void SetXPControls(TXPControls Value);
  bool Active() const { return active_; }
  void SetActive(bool Value);
  bool DisableSubclassing() const { return disableSubclassing_; }
  void SetDisableSubclassing(bool Value);

  QWidget* Owner() const { return owner_; }
  // The drawing colours, derived again first when a setting changed since the last call.
  const TXPColors& Colors();
  void InitColors();
  // The component's font as the painters use it (the family through the font substitutes).
  const QFont& MenuFont() const;
  // MeasureMenuItem with the component's font and icon column, remembered per item: a menu bar
  // measures its items again on every change of a menu's state (each tool window that opens
  // disables the main window and with it every menu).
  QSize MeasureItem(const TMenuItemInfo& Item) const;
  // The menu font's line height.
  int MenuFontHeight() const;

 private:
  void SetColorField(TColor& Field, TColor Value);
  // Repaints every widget the look reaches (a setting that changes what is restyled).
  void Restyle();
  void ForgetMeasures();

  QPointer<QWidget> owner_;
  uint8_t dimLevel_ = 30;
  uint8_t grayLevel_ = 10;
  TFont font_;
  TColor color_ = clBtnFace;
  bool drawMenuBar_ = false;
  TColor iconBackColor_ = clBtnFace;
  TColor menuBarColor_ = clBtnFace;
  TColor selectColor_ = clHighlight;
  TColor selectBorderColor_ = clHighlight;
  TColor selectFontColor_ = clMenuText;
  TColor disabledColor_ = clInactiveCaption;
  TColor separatorColor_ = clBtnFace;
  TColor checkedColor_ = clHighlight;
  int iconWidth_ = 24;
  bool drawSelect_ = true;
  bool useSystemColors_ = true;
  bool useDimColor_ = false;
  bool overrideOwnerDraw_ = false;
  bool gradient_ = false;
  bool flatMenu_ = false;
  bool autoDetect_ = false;
  TXPContainers xpContainers_ = XPContainersAll;
  TXPControls xpControls_ = XPControlsAll;
  bool active_ = false;
  bool disableSubclassing_ = false;

  TXPColors colors_;
  bool colorsChanged_ = true;
  // Derived from font_ and iconWidth_ on first use; dropped when either changes.
  mutable std::optional<QFont> menuFont_;
  mutable int menuFontHeight_ = -1;
  mutable QHash<QString, QSize> measured_;
};

// ---- The application style ----

class TXPMenuManager : public QProxyStyle {
  Q_OBJECT

 public:
  // Made by CreateXPMenuManager and installed as the application's style.
  TXPMenuManager();
  ~TXPMenuManager() override;

  void AddXPMenu(TXPMenu* X);
  void RemoveXPMenu(TXPMenu* X);
  // The first registered component, in registration order, that is active, allows restyling and
  // is not Old.
  TXPMenu* FindActiveXPMenu(TXPMenu* Old) const;
  // Hands the look to another registered component (or to none) when Old goes.
  void ReassignSubclasses(TXPMenu* Old);
  bool Empty() const { return xpMenus_.empty(); }
  // The component whose look the application shows; null when none.
  TXPMenu* Current() const { return current_; }
  // The component that paints widget: a component carried by the widget's own window, else the
  // current one; null when the look does not apply (none active, or exempt by "Tag").
  TXPMenu* XPMenuFor(const QWidget* widget) const;
  // Repaints every widget (after a setting changed).
  void RepaintAll();

  // Menus: the items of menu bars and menus, the menus' background, and the metrics that put
  // the items against the menu's frame and the bar's items side by side.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  // The component that paints the menu bar or menu widget (a menu belongs to the window of the
  // bar or widget it opens from); null when the look does not apply to it: none active, the kind
  // of menu left out of XPControls, or a menu bar with "Tag" 999.
  TXPMenu* XPMenuForMenu(const QWidget* widget) const;
  // Controls: a qualifying control gets its restyler when it is polished.
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;

 private:
  std::vector<QPointer<TXPMenu>> xpMenus_;
  QPointer<TXPMenu> current_;
};

// The application's manager while one exists. Written by CreateXPMenuManager and the manager's
// destructor; read by TXPMenu and the painters.
extern TXPMenuManager* XPMenuManager;
// Makes the manager and installs it as the application's style, unless it exists.
void CreateXPMenuManager();

// ---- Control restyling ----

// The kind of standard control the look can restyle (a TXPControl), or -1 for a widget it never
// touches. The flat controls that paint their own flat frames (flat edits and spin edits, flat
// check boxes, radio buttons, group boxes, panels and speed buttons) are not restyled; the flat
// combo boxes and the flat memo are, over their own painting.
int XPControlKind(const QWidget* Control);
// The kind of container a parent counts as (a TXPContainer), or -1 when controls on it are left
// alone: a window is a form, a plain layout widget or a flat panel a panel, a stacked or tab page
// a tab sheet, a scroll area's contents a scroll box.
int XPContainerKind(const QWidget* Parent);
// Whether X restyles Control now: Control's kind and its parent's container kind are in X's sets,
// neither carries the exempt "Tag", and Control is not part of a pop-up (menus, combo lists).
bool XPRestyles(TXPMenu* X, const QWidget* Control);

// What the style puts on a control it may restyle: an event filter owned by the control, so it
// goes with the control and holds no pointer that could outlive what it points at. The control
// paints first; then, while a TXPMenu's look reaches it, the filter paints the flat frame, button
// and caption over it with that component's colours. It tracks the mouse, the focus, the left
// button and the space bar and repaints the control when one of them changes.
class TControlSubClass : public QObject {
  Q_OBJECT

 public:
  // Installs itself on Control; use Attach, which never installs a second one.
  explicit TControlSubClass(QWidget* Control);

  // The restyler on Control, made when there is none.
  static TControlSubClass* Attach(QWidget* Control);
  // The restyler on Control, or null.
  static TControlSubClass* Of(const QWidget* Control);
  // Takes the restyler off Control (it paints itself alone again).
  static void Detach(QWidget* Control);

  QWidget* Control() const { return control_; }
  bool MouseInControl() const { return mouseInControl_; }
  bool LButtonDown() const { return lButtonDown_; }
  bool SpaceDown() const { return spaceDown_; }
  bool Focused() const { return focused_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Asks for a repaint of the control (the painting happens in its next paint event).
  void Paint();
  // Paints over what the control painted, with X's colours.
  void ControlSubClass(TXPMenu& X);
  void PaintCombo(QPainter& Canvas, const TXPColors& C);
  void PaintEdit(QPainter& Canvas, const TXPColors& C);
  void PaintGroupBox(QPainter& Canvas, const TXPColors& C);
  void PaintListControl(QPainter& Canvas, const TXPColors& C);

  QWidget* control_;
  bool mouseInControl_ = false;
  bool lButtonDown_ = false;
  bool spaceDown_ = false;
  bool focused_ = false;
};
