/*
 * Stacks a warning picture, a wrapping grey text and a button at fixed heights, stretching the
 * first two to the view's width. The text starts out unset here, and the owner writes it through
 * tipsLabel().
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/NoSystemTipsView.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

NoSystemTipsView::NoSystemTipsView(QWidget* parent)
    : vc::kit::View(parent),
      iconView_(new QLabel(this)),
      tipsLabel_(new QLabel(this)),
      refreshButton_(new HighLightButton(this)) {
  iconView_->setPixmap(QPixmap::fromImage(vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(64, 64))));
  iconView_->setAlignment(Qt::AlignCenter);
  CloneLook::styleLabel(tipsLabel_, sfProFont(14), AppConstants::grayColorHex);
  tipsLabel_->setAlignment(Qt::AlignCenter);
  tipsLabel_->setWordWrap(true);
  CloneLook::stylePrimary(refreshButton_, sfProFont(13), QStringLiteral("Refresh"));
  // The handler is looked up at the time of the click, so the owner may install or replace it
  // after construction; with none set, a click does nothing.
  connect(refreshButton_, &HighLightButton::clicked, this, [this] { refreshButtonClicked(); });
}

void NoSystemTipsView::resizeEvent(QResizeEvent*) {
  iconView_->setGeometry(0, 10, width(), 64);
  tipsLabel_->setGeometry(0, 86, width(), 44);
  // Measured from the bottom edge, unlike the parts above: at a height of 200 the button runs from
  // 148 to 180.
  refreshButton_->setGeometry((width() - 120) / 2, height() - 52, 120, 32);
}

void NoSystemTipsView::refreshButtonClicked() {
  if (refreshButtonClickHandler) refreshButtonClickHandler();
}
