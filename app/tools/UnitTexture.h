// The texture window: one of fifteen textures overlaid on the picture at a chosen strength. The
// list is list-only, so every choice names a whole texture; a texture that can't be loaded is
// reported once and leaves the window as it was, on the texture shown before.
#pragma once

#include "app/EffectRecords.h"
#include "app/tools/ToolForm.h"

class TFlatComboBox;
class TQorvShadowButton;
class TtovTracker;

class TFormTexture : public TToolForm {
  Q_OBJECT

 public:
  static constexpr int kTextures = 15;
  // The names in the list, in order; texture N is "source/texture/<name>.ssl".
  static const char* const kTextureNames[kTextures];

  TFormTexture();

  TtovTracker* TrackBar1 = nullptr;
  TFlatComboBox* ComboBox1 = nullptr;
  TQorvShadowButton* QorvShadowButton1 = nullptr;  // Default
  TQorvShadowButton* QorvShadowButton2 = nullptr;  // OK
  TQorvShadowButton* QorvShadowButton3 = nullptr;  // Cancel

  // The opener (menu and preview panel): nothing without a picture.
  static void Open();

  void TrackBar1ChangedValue(TtovTracker* Sender, int Value);
  void ComboBox1Change();
  void QorvShadowButton1Click();
  void QorvShadowButton2Click();
  void QorvShadowButton3Click();

  // The texture the preview shows (an index into kTextureNames).
  int Shown() const { return shown_; }

 protected:
  void FormShow() override;

 private:
  // The record's settings with the texture Index (0 to 14).
  static TEffectSettings Settings(int Index);
  // Texture Index overlaid on BackupBmp into EffectBmp, the caption and the slider reset, and the
  // preview shown. False, or an exception, with everything as it was when the texture could not
  // be used (it has been reported).
  bool Choose(int Index);
  // A choice from the list: on failure the list goes back to the texture shown.
  void ChooseFromList(int Index);
  int shown_ = 0;
};

extern TFormTexture* FormTexture;
