/*
 * Keeps one token for each observed notification; dropping the tokens when the step is hidden or
 * destroyed ends the observation, so a step has to register its handlers again in each
 * viewWillAppear.
 */
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"

#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

CloneStepViewController::CloneStepViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : vc::kit::View(parent), env_(env.resolved()) {
  CloneLook::whiteGround(this);
}

CloneStepViewController::~CloneStepViewController() { observers_.clear(); }

void CloneStepViewController::viewWillDisappear() { observers_.clear(); }

void CloneStepViewController::observe(const char* name, std::function<void(const vc::Notification&)> handler) {
  observers_.push_back(env_.center->addObserver(name, std::move(handler)));
}
