/*
 * Builds the shared two-button sheet and sizes it to its description. The constructor makes the
 * widgets and routes both buttons to the virtual clicked; fill then replaces the content and sets
 * the height again.
 */
#include "ViewController/Alert/ConfirmSheetViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Extension/FontExtension.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"

ConfirmSheetViewController::ConfirmSheetViewController(const QFont& buttonFont, QWidget* parent)
    : SheetViewController(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(10);
  icon_ = addIcon(layout);
  title_ = addTitle(layout);
  desc_ = addDescription(layout);
  secondary_ = new BorderButton(this);
  primary_ = new HighLightButton(this);
  stylePrimary(primary_, buttonFont, QStringLiteral("Yes"), true);
  styleSecondary(secondary_, buttonFont, QStringLiteral("No"));
  layout->addSpacing(8);
  addButtonRow(layout, secondary_, primary_);
  // The virtual call happens at click time, when the subclass is fully built, so its override
  // receives it.
  connect(primary_, &FlatButton::clicked, this, [this] { clicked(true); });
  connect(secondary_, &FlatButton::clicked, this, [this] { clicked(false); });
  setPreferredContentSize(QSize(kWidth, kFixedHeight));
}

void ConfirmSheetViewController::fill(const QImage& image, const QString& title, const QString& desc,
                                      const QString& primaryTitle, const QString& secondaryTitle) {
  setIcon(icon_, image);
  title_->setText(title);
  setDescription(desc_, desc);
  primary_->setCustomTitle(primaryTitle);
  secondary_->setCustomTitle(secondaryTitle);
  // The text is measured at the width it will occupy. A description 48 high gives a sheet of 48 +
  // 186 = 234.
  const int h = calculateTextViewHeight(desc, sfProFont(12), contentWidth());
  desc_->setFixedHeight(h);
  setPreferredContentSize(QSize(kWidth, h + kFixedHeight));
}
