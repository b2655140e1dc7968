/*
 * Keeps one message block of fixed width centred in the panel, with a height measured from its
 * text. Measuring relies on the width that layoutText() gave the text view, so the constructor
 * lays out once before a measurement can happen; each measurement and each resize then lays out
 * again.
 */
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthNotSupportView.h"

#include <cmath>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"
#include "Tools/TextHelper.h"
#include "View/StaticTextViews.h"

DiskHealthNotSupportView::DiskHealthNotSupportView(QWidget* parent) : vc::kit::View(parent) {
  layer().setBackgroundColor(QColor(Qt::white));
  descTextView_ = new NotScrollTextView(this);
  descTextView_->setFont(sfProMediumFont(13));
  QPalette p = descTextView_->palette();
  p.setColor(QPalette::Text, colorWithHex(QString::fromLatin1(AppConstants::blackColorHex)));
  descTextView_->setPalette(p);
  descTextView_->setCustomAlignment(Qt::AlignHCenter);
  descTextView_->setWordWrapMode(QTextOption::WordWrap);
  layoutText();
}

// Only measures `text`; the caller has to write it into descTextView() itself.
void DiskHealthNotSupportView::calculateTextViewHeight(const QString& text) {
  const double needed =
      TextViewHelper::calculateTextViewHeight(QSizeF(0, 0), text, sfProMediumFont(13), descTextView_->width());
  // Rounded up so that a fraction of a point is not lost: a needed height of 31.2 gives 32 + 5 =
  // 37.
  descTextViewHeight_ = static_cast<int>(std::ceil(needed)) + kHeightPadding;
  layoutText();
}

void DiskHealthNotSupportView::layoutText() {
  const int w = kTextWidth;
  descTextView_->setGeometry((width() - w) / 2, (height() - descTextViewHeight_) / 2, w, descTextViewHeight_);
}

void DiskHealthNotSupportView::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  layoutText();
}
