#include "ViewController/Main/Bottom/Clone/SelectDisk/View/NoAvaialbleDiskView.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

NoAvaialbleDiskView::NoAvaialbleDiskView(QWidget* parent)
    : vc::kit::View(parent), icon_(new vc::kit::ImageView(this)), tips_(new QLabel(this)) {
  icon_->setNamedImage(QStringLiteral("icon_external_disk"), vc::kit::Bundle::main());
  CloneLook::styleLabel(tips_, sfProMediumFont(16), AppConstants::blackColorHex);
  tips_->setAlignment(Qt::AlignCenter);
  resize(kWidth, kHeight);
}

void NoAvaialbleDiskView::resizeEvent(QResizeEvent*) {
  icon_->setGeometry((width() - 80) / 2, 20, 80, 80);
  tips_->setGeometry(0, 116, width(), 24);
}
