// The widgets of the main window's picture area: the grey image panel that takes double clicks,
// the frame that shows the display copy, and the toolbar's gradient strip.
#pragma once

#include <QWidget>

#include "platform/Graphics.h"

// The image area (PanelBig): grey, reports double clicks on its empty part and its resizes.
class TImagePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TImagePanel(QWidget* parent = nullptr);

 signals:
  void DoubleClicked();
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The frame that carries the shown picture (PanelMain with imgMain): keeps its own copy of the
// picture and stretches it over its area.
class TImageView : public QWidget {
  Q_OBJECT
 public:
  explicit TImageView(QWidget* parent = nullptr);
  void SetPicture(const TBitmap& bmp);
  void Clear();
  const TBitmap& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBitmap picture_;
};

// The toolbar strip: a vertical gradient from silver to white with a grey border line.
class TGradientBar : public QWidget {
  Q_OBJECT
 public:
  explicit TGradientBar(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
