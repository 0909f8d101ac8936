// The slider of the tool windows: a background, a track, a thumb with the current value written in
// it. Only dragging with the left button changes the value, and every such move is reported
// through onChangedValue; the setters never report.
#pragma once

#include <QWidget>

#include "platform/Colors.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

enum class TttbOrientation { ttbHorizontal = 0, ttbVertical = 1 };

class TtovTracker : public QWidget {
  Q_OBJECT

 public:
  explicit TtovTracker(QWidget* parent = nullptr);
  ~TtovTracker() override;

  // The range keeps Minimum < Maximum and Minimum <= Value <= Maximum. A Minimum at or above
  // Maximum moves Maximum to one above it, and a Maximum at or below Minimum moves Minimum to one
  // below it, so a range can be set in either order.
  int Minimum() const { return minimum_; }
  void SetMinimum(int value);
  int Maximum() const { return maximum_; }
  void SetMaximum(int value);
  // A value outside Minimum..Maximum is ignored.
  int Value() const { return value_; }
  void SetValue(int value);

  TttbOrientation Orientation() const { return orientation_; }
  void SetOrientation(TttbOrientation value);

  // Tiled over the background when it is not empty; the setter copies it.
  const TBitmap& BackBitmap() const { return backBitmap_; }
  void SetBackBitmap(const TBitmap& value);
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor value);
  bool BackBorder() const { return backBorder_; }
  void SetBackBorder(bool value);
  TColor TrackColor() const { return trackColor_; }
  void SetTrackColor(TColor value);
  bool TrackBorder() const { return trackBorder_; }
  void SetTrackBorder(bool value);
  TColor TumbColor() const { return tumbColor_; }
  void SetTumbColor(TColor value);
  // Stored and repaints; the thumb always has its raised frame.
  bool TumbBorder() const { return tumbBorder_; }
  void SetTumbBorder(bool value);
  int TumbWidth() const { return tumbWidth_; }
  void SetTumbWidth(int value);
  // Accepted only when less than the control's height.
  int TumbHeight() const { return tumbHeight_; }
  void SetTumbHeight(int value);
  // Accepted only when less than the control's extent across the track.
  int TrackHeight() const { return trackHeight_; }
  void SetTrackHeight(int value);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool value);
  TColor CaptionColor() const { return captionColor_; }
  void SetCaptionColor(TColor value);
  bool CaptionBold() const { return captionBold_; }
  void SetCaptionBold(bool value);

  // Geometry, in control pixels (right and bottom edges excluded).
  int ThumbPos() const { return thumbPos_; }
  int TrackStart() const { return trackStart_; }
  int TrackEnd() const { return trackEnd_; }
  TRect TrackRect() const { return trackRect_; }
  TRect HitRect() const { return hitRect_; }
  TRect ThumbRect() const { return thumbRect_; }

  // Reports the current value through onChangedValue.
  void DoChangedValue();

 signals:
  void onChangedValue(TtovTracker* sender, int NewValue);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The setters of what only looks different: store and repaint.
  template <class T>
  void StoreAndRepaint(T& field, T value) {
    field = value;
    update();
  }
  // Track limits and rectangles after the thumb's width or height changed.
  void ThumbSizeChanged();
  void CalcTrackLimits();
  void CalcTrackRect();
  void CalcThumbRect();
  void ValueToPos();
  int PosToValue(int pos) const;

  TRect hitRect_;
  TRect trackRect_;
  TRect thumbRect_;
  int thumbPos_ = 0;
  int trackStart_ = 0;
  int trackEnd_ = 0;
  int value_ = 0;
  int minimum_ = 0;
  int maximum_ = 100;
  TColor trackColor_ = clGray;
  TColor tumbColor_ = clSilver;
  TColor backColor_ = clSilver;
  int tumbWidth_ = 20;
  int tumbHeight_ = 16;
  int trackHeight_ = 6;
  bool showCaption_ = true;
  TColor captionColor_ = clBlack;
  bool trackBorder_ = true;
  bool tumbBorder_ = false;
  bool backBorder_ = false;
  bool captionBold_ = false;
  TttbOrientation orientation_ = TttbOrientation::ttbHorizontal;
  TBitmap backBitmap_;
  // A drag is under way: the left button went down on the track, or is held and a move has
  // counted since it went down.
  bool dragging_ = false;
};
