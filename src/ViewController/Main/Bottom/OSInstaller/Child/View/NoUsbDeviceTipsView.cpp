/*
 * Shows a disk picture over one line of text, both as wide as the view, so that their centred
 * alignment keeps them in the middle at any width.
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/NoUsbDeviceTipsView.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

NoUsbDeviceTipsView::NoUsbDeviceTipsView(QWidget* parent)
    : vc::kit::View(parent), iconView_(new QLabel(this)), tipsLabel_(new QLabel(this)) {
  iconView_->setPixmap(
      QPixmap::fromImage(vc::kit::Bundle::main().image(QStringLiteral("icon_external_disk"), QSize(96, 96))));
  iconView_->setAlignment(Qt::AlignCenter);
  CloneLook::styleLabel(tipsLabel_, sfProMediumFont(16), AppConstants::blackColorHex);
  tipsLabel_->setAlignment(Qt::AlignCenter);
}

void NoUsbDeviceTipsView::resizeEvent(QResizeEvent*) {
  iconView_->setGeometry(0, 10, width(), 96);
  // The picture's box ends at 10 + 96 = 106, which leaves a gap of 14 above the text.
  tipsLabel_->setGeometry(0, 120, width(), 30);
}
