// Control: what the Kit adds to a widget class for the controls that handle
// their own mouse events.
//
// - An enabled flag of its own. A widget Qt disables gets no mouse events at
//   all - they fall through to the widget beneath - while a disabled control
//   of this interface still takes them (showing its disabled look) and
//   keeps them from what lies under it. So the widget stays enabled for Qt
//   and the control reads this flag instead. isEnabled()/setEnabled() hide
//   QWidget's on purpose: call them on the control's own type.
// - A click counter fed from press times (ClickCounter).
// - Its layer painted through LayerScope (see Layer).
//
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "Kit/ClickCounter.h"
#include "Kit/Layer.h"
#include "Kit/Nib.h"

namespace vc::kit {

template <class Base>
class Control : public Base, public NibObject {
 public:
  explicit Control(QWidget* parent = nullptr) : Base(parent) { Layer::paintsItself(this); }

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) {
    enabled_ = enabled;
    enabledChanged();
  }

  Layer& layer() { return Layer::of(this); }

 protected:
  // Runs on every write of the flag, also when it does not change.
  virtual void enabledChanged() { this->update(); }
  ClickCounter& clickCounter() { return clicks_; }

 private:
  bool enabled_ = true;
  ClickCounter clicks_;
};

}  // namespace vc::kit
