// CloneStepViewController: what the four step screens of the clone feature
// share. The container tells a step when it is about to be shown and about
// to be hidden; a step observes its notifications only in between, so only
// the shown step reacts. Observers registered with `observe` are removed
// at viewWillDisappear.
//
// Threads: main thread only. Handlers of notifications posted on other
// threads hop to the main thread themselves.
#pragma once

#include <vector>

#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneScreenEnvironment.h"

class CloneStepViewController : public vc::kit::View {
  Q_OBJECT
 public:
  explicit CloneStepViewController(const CloneScreenEnvironment& env, QWidget* parent = nullptr);
  ~CloneStepViewController() override;

  virtual void viewWillAppear() {}
  virtual void viewWillDisappear();
  const CloneScreenEnvironment& environment() const { return env_; }

 protected:
  void observe(const char* name, std::function<void(const vc::Notification&)> handler);
  QString text(const char* english) const { return env_.text(english); }

  CloneScreenEnvironment env_;

 private:
  std::vector<vc::ObserverToken> observers_;
};
