// OSInstallerStepViewController: what the five step screens of the
// installer maker share. The container tells a step when it is about to be
// shown and about to be hidden; a step observes its notifications only in
// between, so a hand-over posted before the switch reaches nobody.
// Observers registered with `observe` are removed at viewWillDisappear. Each
// step has a gate through which workers post results back to it.
//
// Threads: main thread only. Handlers of notifications posted on other
// threads hop to the main thread themselves.
#pragma once

#include <memory>
#include <vector>

#include "Kit/MainThreadGate.h"
#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerScreenEnvironment.h"

class QLabel;

class OSInstallerStepViewController : public vc::kit::View {
  Q_OBJECT
 public:
  using Gate = vc::kit::MainThreadGate<OSInstallerStepViewController>;

  explicit OSInstallerStepViewController(const OSInstallerScreenEnvironment& env, QWidget* parent = nullptr);
  ~OSInstallerStepViewController() override;

  virtual void viewWillAppear() {}
  virtual void viewWillDisappear();
  const OSInstallerScreenEnvironment& environment() const { return env_; }

 protected:
  void observe(const char* name, std::function<void(const vc::Notification&)> handler);
  QString text(const char* english) const { return env_.text(english); }
  // Runs `job` on a worker, then `done` with its result on this screen's thread while it lives.
  template <class R, class Self>
  void runInBackground(std::function<R()> job, std::function<void(Self&, R)> done);
  // The title, subtitle and the four step names, with step `current` (0 to 3) in black.
  void makeHeader(int current);
  void setHeaderTexts(const char* subtitle);
  void layoutHeader();

  OSInstallerScreenEnvironment env_;
  std::shared_ptr<Gate> gate_;
  QLabel* titleLabel_ = nullptr;
  QLabel* subTitleLabel_ = nullptr;
  std::vector<QLabel*> progressLabels_;

 private:
  void background(std::function<void()> job);
  std::vector<vc::ObserverToken> observers_;
  std::vector<QLabel*> arrows_;
};

template <class R, class Self>
void OSInstallerStepViewController::runInBackground(std::function<R()> job, std::function<void(Self&, R)> done) {
  std::shared_ptr<Gate> gate = gate_;
  background([gate, job = std::move(job), done = std::move(done)] {
    R result = job();
    Gate::post(gate, [done, result = std::move(result)](OSInstallerStepViewController& step) {
      done(static_cast<Self&>(step), result);
    });
  });
}
