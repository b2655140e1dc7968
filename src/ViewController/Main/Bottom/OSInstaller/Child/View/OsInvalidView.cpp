/*
 * Puts a small red exclamation sign left of a red text, both centred on the view's height by
 * geometry set in resizeEvent.
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OsInvalidView.h"

#include <QLabel>

#include "Extension/FontExtension.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

OsInvalidView::OsInvalidView(QWidget* parent)
    : vc::kit::View(parent), iconImageView_(new QLabel(this)), titleLabel_(new QLabel(this)) {
  iconImageView_->setPixmap(QPixmap::fromImage(CloneLook::sign("#FF453A", QLatin1Char('!')).scaled(14, 14)));
  CloneLook::styleLabel(titleLabel_, sfProFont(12), "#FF453A");
  titleLabel_->setTextFormat(Qt::PlainText);
}

void OsInvalidView::resizeEvent(QResizeEvent*) {
  iconImageView_->setGeometry(0, (height() - 14) / 2, 14, 14);
  // The text starts at 20, 6 past the icon's right edge, and takes the remaining width.
  titleLabel_->setGeometry(20, 0, width() - 20, height());
}
