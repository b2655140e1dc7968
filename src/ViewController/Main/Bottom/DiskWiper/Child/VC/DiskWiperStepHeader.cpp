#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperStepHeader.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

DiskWiperStepHeader::DiskWiperStepHeader(QWidget* owner, int stage)
    : title_(new QLabel(owner)), subtitle_(new QLabel(owner)) {
  CloneLook::styleLabel(title_, sfProBoldFont(28), blackColorHex);
  CloneLook::styleLabel(subtitle_, sfProFont(14), grayColorHex);
  subtitle_->setTextFormat(Qt::PlainText);
  for (size_t i = 0; i < stages_.size(); ++i) {
    stages_[i] = new QLabel(owner);
    CloneLook::styleLabel(stages_[i], sfProFont(12), int(i) == stage ? blackColorHex : grayColorHex);
  }
  for (QLabel*& a : arrows_) {
    a = new QLabel(QStringLiteral("›"), owner);
    CloneLook::styleLabel(a, sfProFont(14), grayColorHex);
  }
}

void DiskWiperStepHeader::setTitles(const QString& title, const QString& subtitle,
                                    const std::array<QString, 4>& stages) {
  title_->setText(title);
  subtitle_->setText(subtitle);
  for (size_t i = 0; i < stages_.size(); ++i) stages_[i]->setText(stages[i]);
}

void DiskWiperStepHeader::layout(int left, int width) {
  title_->setGeometry(left, 44, width, 38);
  subtitle_->setGeometry(left, 88, width, 20);
  CloneLook::layoutStepRow({stages_[0], arrows_[0], stages_[1], arrows_[1], stages_[2], arrows_[2], stages_[3]}, left,
                           112);
}
