// The texture window: one of fifteen textures overlaid on the picture at a chosen strength. The
// box is editable: it opens on the text "Canvas A" with no item chosen, and every change of its
// text (a choice from the list, or typing, which completes to the first name it starts) that names
// one of the textures, whatever its case, loads that texture. A text that names none (a name half
// typed) changes nothing and says nothing: the preview keeps the texture last shown. A texture
// whose file is gone is reported by the resource loader; the window stays open on the texture last
// loaded, while the box and the caption keep the name. OK loads the texture the box names again,
// for the full picture; OK while the box names no texture tells so and leaves the window open.
#pragma once

#include <string>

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

  // The name of the texture the preview shows: the last one that loaded.
  const std::string& Shown() const { return shown_; }

 protected:
  void FormShow() override;

 private:
  // True when Name is one of the textures' names, whatever its case.
  static bool NamesTexture(const std::string& Name);
  // The record's settings with the texture of that name; the resource path is kept in resource_.
  // Throws, saying so, when Name names no texture: the box must not reach other files.
  TEffectSettings Settings(const std::string& Name);
  // The texture the box names overlaid on BackupBmp into EffectBmp, after the caption follows the
  // box and the slider goes back to DefaultLevel; the preview shown. False, or an exception, when
  // the texture could not be used (it has been reported): the preview then shows the texture last
  // loaded at the slider's value.
  bool Choose();
  // Sets the box's text without it counting as a change.
  void SetText(const char* Text);
  std::string shown_;
  std::string resource_;
  // A texture is loading, and the box's text changed meanwhile: loading lets pending events run,
  // queued changes among them, which must not start a second load inside the first.
  bool choosing_ = false;
  bool chooseAgain_ = false;
};

extern TFormTexture* FormTexture;
