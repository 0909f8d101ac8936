// The anti-aliased label: a widget that shows its caption drawn by the anti-aliased text renderer
// with the renderer's effects, over a background colour or picture, or straight over what lies
// behind it.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "imaging/AAFont.h"
#include "platform/Types.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBackGroundMode { bmTiled, bmStretched, bmCenter, bmNormal };

class TAAGraphicControl;

// The label's own parameters. Every writer stores a different value and calls Changed.
class TCustomParam : public TNotifyClass {
 public:
  TCustomParam(TAAGraphicControl* Control, TAANotifyEvent OnChanged);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout Value);
  // Any change of the picture calls Changed.
  TAAPicture& BackGround() { return backGround_; }
  const TAAPicture& BackGround() const { return backGround_; }
  void SetBackGround(const TAAPicture& Value) { backGround_.Assign(Value); }
  TBackGroundMode BackGroundMode() const { return backGroundMode_; }
  void SetBackGroundMode(TBackGroundMode Value);
  bool IsBackEmpty() const { return backGround_.Empty(); }

 protected:
  TAAGraphicControl* Control() const { return control_; }

 private:
  TAlignment alignment_ = taLeftJustify;
  bool transparent_ = false;
  TTextLayout layout_ = tlTop;
  TAAGraphicControl* control_;
  TAAPicture backGround_;
  TBackGroundMode backGroundMode_ = bmCenter;
};

class TAAFontEffect : public TCustomParam {
 public:
  using TCustomParam::TCustomParam;

  // The renderer's quality and effect.
  TAAQuality Quality() const;
  void SetQuality(TAAQuality Value);
  TAAEffect& FontEffect();
  void SetFontEffect(const TAAEffect& Value);  // assigns, then Changed
  // The label's own Color.
  TColor BackColor() const;
  void SetBackColor(TColor Value);

  void Assign(const TAAFontEffect& Source);
};

class TAAGraphicControl : public QWidget {
 public:
  using TControlEvent = std::function<void(TAAGraphicControl* Sender)>;
  using TMouseEvent = std::function<void(TAAGraphicControl* Sender, Qt::MouseButton Button,
                                         Qt::KeyboardModifiers Shift, int X, int Y)>;
  using TMouseMoveEvent =
      std::function<void(TAAGraphicControl* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

  explicit TAAGraphicControl(QWidget* Parent = nullptr);
  ~TAAGraphicControl() override;

  TAAFontEx& AAFont() { return *aaFont_; }
  const TAAFontEx& AAFont() const { return *aaFont_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& Value);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& Value);
  TColor Color() const { return color_; }
  void SetColor(TColor Value);  // also clears ParentColor
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool Value) { parentColor_ = Value; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool Value) { parentFont_ = Value; }
  int Border() const { return border_; }
  void SetBorder(int Value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign Value);
  bool AutoUpdate() const { return autoUpdate_; }
  void SetAutoUpdate(bool Value) { autoUpdate_ = Value; }

  TControlEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // The end of setting up: from now on every change re-renders.
  void Loaded();
  // The change handler of every parameter: re-renders when the control is loaded, auto-update is
  // on and nothing is being updated.
  void Changed(TNotifyClass* Sender = nullptr);

 protected:
  virtual void PaintCanvas(QPainter& Painter) {}
  virtual void LoadedEffect() { Changed(); }
  virtual void Reset() { update(); }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

  bool destroying_ = false;

 private:
  std::unique_ptr<TAAFontEx> aaFont_;
  bool autoUpdate_ = true;
  int updateCount_ = 0;
  int border_ = 0;
  bool loaded_ = false;
  bool painting_ = false;
  bool resetting_ = false;
  int lastHeight_ = -1;
  int lastWidth_ = -1;
  bool autoSize_ = true;
  TAlign align_ = alNone;
  std::string caption_;
  TFont font_;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  bool parentFont_ = true;
};

class TAALabel : public TAAGraphicControl {
 public:
  explicit TAALabel(QWidget* Parent = nullptr);
  ~TAALabel() override;

  TAAFontEffect& Effect() { return effect_; }
  void SetEffect(const TAAFontEffect& Value) { effect_.Assign(Value); }
  // The rendered picture of the label (not used while Transparent).
  const TBitmap& Buffer() const { return buffer_; }

 protected:
  void Reset() override;
  void PaintCanvas(QPainter& Painter) override;

 private:
  // Sizes the control to its text when AutoSize is on, and returns where the text goes.
  TPoint Place(TCanvas& Canvas);
  void DrawBackground(TCanvas& Canvas);
  void DrawText(TCanvas& Canvas, TPoint At);

  TAAFontEffect effect_;
  TBitmap buffer_;
  bool grabbing_ = false;
};
