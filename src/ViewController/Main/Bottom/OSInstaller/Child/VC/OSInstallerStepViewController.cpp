#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerStepViewController.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Platform/Dispatch.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {
constexpr int kMargin = 40;
}

OSInstallerStepViewController::OSInstallerStepViewController(const OSInstallerScreenEnvironment& env, QWidget* parent)
    : vc::kit::View(parent), env_(env.resolved()), gate_(std::make_shared<Gate>(this)) {
  CloneLook::whiteGround(this);
}

OSInstallerStepViewController::~OSInstallerStepViewController() {
  gate_->close();
  observers_.clear();
}

void OSInstallerStepViewController::viewWillDisappear() { observers_.clear(); }

void OSInstallerStepViewController::observe(const char* name, std::function<void(const vc::Notification&)> handler) {
  observers_.push_back(env_.center->addObserver(name, std::move(handler)));
}

void OSInstallerStepViewController::background(std::function<void()> job) {
  vc::Dispatch::global().async(std::move(job));
}

void OSInstallerStepViewController::makeHeader(int current) {
  titleLabel_ = new QLabel(this);
  subTitleLabel_ = new QLabel(this);
  CloneLook::styleLabel(titleLabel_, sfProBoldFont(28), blackColorHex);
  CloneLook::styleLabel(subTitleLabel_, sfProFont(14), grayColorHex);
  subTitleLabel_->setTextFormat(Qt::PlainText);
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(this);
    CloneLook::styleLabel(label, sfProFont(12), i == current ? blackColorHex : grayColorHex);
    progressLabels_.push_back(label);
    if (i == 3) break;
    auto* arrow = new QLabel(QStringLiteral("›"), this);
    CloneLook::styleLabel(arrow, sfProFont(14), grayColorHex);
    arrows_.push_back(arrow);
  }
}

void OSInstallerStepViewController::setHeaderTexts(const char* subtitle) {
  titleLabel_->setText(text("macOS Installer Creator"));
  subTitleLabel_->setText(text(subtitle));
  const char* steps[] = {"Select macOS", "Select USB", "Create Bootable Media", "Done"};
  for (int i = 0; i < 4; ++i) progressLabels_[size_t(i)]->setText(text(steps[i]));
  layoutHeader();
}

void OSInstallerStepViewController::layoutHeader() {
  const int w = width() - 2 * kMargin;
  titleLabel_->setGeometry(kMargin, 44, w, 38);
  subTitleLabel_->setGeometry(kMargin, 88, w, 20);
  CloneLook::layoutStepRow({progressLabels_[0], arrows_[0], progressLabels_[1], arrows_[1], progressLabels_[2],
                            arrows_[2], progressLabels_[3]},
                           kMargin, 122);
}
