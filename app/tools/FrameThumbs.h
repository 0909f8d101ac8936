// What the normal and adornment frame windows share: a picture control that reports clicks, and
// the panel of twelve thumbnails in three rows of four.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "platform/Graphics.h"

class TFlatPanel;

// A picture control: shows its picture stretched over its area; a left click reports onClick.
class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);

  const TBitmap& Picture() const { return picture_; }
  void SetPicture(const TBitmap& Bmp);
  // Loads a picture file; throws when it can't be read.
  void LoadFromFile(const std::string& FileName);
  // Gives the picture's memory back (a 1 x 1 picture).
  void Drop();

 signals:
  void onClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TBitmap picture_;
};

// FlatPanel1 of 433 x 329 at (0, 0) on Parent with Img1 .. Img12, 100 x 100, at x = 2, 112, 220,
// 328 and y = 2, 112, 224, Img1 .. Img4 in the first row.
TFlatPanel* MakeThumbPanel(QWidget* Parent, std::array<TImage*, 12>& Img);
