// SystemCloseButton: the close button with its images built in
// ("icon_system_close_normal", "_hover", "_pressed", looked up by name each
// time one is needed; a missing one shows no image). It works as
// SystemControlButton, but its face never changes with the enabled state;
// a disabled one still does nothing on a click.
//
// Threads: main thread only.
#pragma once

#include "View/SystemControlButton.h"

class SystemCloseButton : public SystemControlButton {
  Q_OBJECT
 public:
  static constexpr const char* kNormalImage = "icon_system_close_normal";
  static constexpr const char* kHoverImage = "icon_system_close_hover";
  static constexpr const char* kPressedImage = "icon_system_close_pressed";

  explicit SystemCloseButton(QWidget* parent = nullptr);

  void awakeFromNib() override {}

 protected:
  void showFace(PointerEvent event) override;
  void enabledChanged() override { update(); }
};
