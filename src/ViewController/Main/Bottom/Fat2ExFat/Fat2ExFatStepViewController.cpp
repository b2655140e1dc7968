#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatStepViewController.h"

#include <QLabel>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Extension/ColorExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/Layer.h"
#include "Platform/Dispatch.h"

Fat2ExFatStepViewController::Fat2ExFatStepViewController(QWidget* parent) : vc::kit::View(parent) {
  layer().setBackgroundColor(QColor(Qt::white));
  resize(kWidth, kHeight);
}

Fat2ExFatStepViewController::~Fat2ExFatStepViewController() { observers_.clear(); }

void Fat2ExFatStepViewController::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  // A window restored or opened again shows the step anew without the
  // container having shown it again: its appear code has already run.
  if (appeared_) return;
  appeared_ = true;
  changeTextDisplay();
  observe(NotificationName::languageChanged, [this](const vc::Notification&) { changeTextDisplay(); });
  viewWillAppear();
}

void Fat2ExFatStepViewController::hideEvent(QHideEvent* event) {
  // Only the step's own hiding (by the container) ends its showing, not a
  // minimised or closed window.
  if (isHidden()) {
    appeared_ = false;
    observers_.clear();
  }
  vc::kit::View::hideEvent(event);
}

void Fat2ExFatStepViewController::observe(const char* name, std::function<void(const vc::Notification&)> handler) {
  if (!services_.center) return;
  // The posters post on the main thread; the observer runs in the post.
  observers_.push_back(services_.center->addObserver(name, std::move(handler)));
}

void Fat2ExFatStepViewController::jump(Fat2ExFatStepType from, Fat2ExFatStepType to) const {
  if (services_.center) postStepJump(NotificationName::fat2ExFatAskDiskFunctionContainerPushVC, from, to, *services_.center);
}

void Fat2ExFatStepViewController::returnToEntrance(Fat2ExFatStepType from) const {
  if (services_.resumeDevMonitor) services_.resumeDevMonitor();
  jump(from, Fat2ExFatStepType::diskFunctionEntranceVC);
}

vc::kit::Scheduler& Fat2ExFatStepViewController::scheduler() const {
  return services_.scheduler ? *services_.scheduler : vc::kit::Scheduler::shared();
}

void Fat2ExFatStepViewController::runInBackground(std::function<void()> job) const {
  if (services_.background) services_.background(std::move(job));
  else vc::Dispatch::global().async(std::move(job));
}

QString Fat2ExFatStepViewController::text(const QString& english) const {
  const Defaults& defaults = services_.defaults ? *services_.defaults : Defaults::standard();
  return localize(english, defaults, vc::kit::Bundle::main());
}

QString Fat2ExFatStepViewController::text(const char* english) const { return text(QString::fromUtf8(english)); }

QLabel* Fat2ExFatStepViewController::addLabel(const QFont& font, const char* colorHex, Qt::Alignment alignment) {
  auto* label = new QLabel(this);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, QColor(colorWithHex(colorHex)));
  label->setPalette(p);
  label->setAlignment(alignment);
  return label;
}
