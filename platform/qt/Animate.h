// The busy animation control: plays an uncompressed AVI clip (see AviClip.h) in a loop from the
// first frame to StopFrame while Active. A missing or damaged clip leaves it blank, without a
// message: the animation only decorates the work it accompanies.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>

#include "platform/AviClip.h"

class TAnimate : public QWidget {
  Q_OBJECT

 public:
  explicit TAnimate(QWidget* parent = nullptr);

  const std::string& FileName() const { return fileName_; }
  // Loads the clip and shows its first frame; playing goes on with the new clip.
  void SetFileName(const std::string& value);
  bool Active() const { return active_; }
  void SetActive(bool value);
  // The last frame played before the loop starts again (counted from 0); -1, the default, means
  // the clip's last frame. A value beyond the clip plays the whole clip.
  int StopFrame() const { return stopFrame_; }
  void SetStopFrame(int value);

  int FrameCount() const { return clip_.FrameCount(); }
  int CurrentFrame() const { return frame_; }
  // Whether frames are being advanced right now (Active with a clip loaded).
  bool Playing() const { return timer_.isActive(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int LastFrame() const;
  void NextFrame();
  void UpdateTimer();

  std::string fileName_;
  bool active_ = false;
  int stopFrame_ = -1;
  int frame_ = 0;
  TAviClip clip_;
  QTimer timer_;
};
