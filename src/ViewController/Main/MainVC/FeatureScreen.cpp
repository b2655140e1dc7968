/*
 * Builds a fixed 940 by 720 page whose one child label shows the feature title as given, 876 wide
 * so that both side margins are 32.
 */
#include "ViewController/Main/MainVC/FeatureScreen.h"

#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"

FeatureScreen::FeatureScreen(const QString& feature, QWidget* parent) : vc::kit::View(parent), feature_(feature) {
  setGeometry(0, 0, 940, 720);
  auto* title = new QLabel(this);
  title->setFont(sfProBoldFont(20));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(AppConstants::blackColorHex)));
  title->setText(feature);
  title->setGeometry(32, 56, 940 - 64, 28);
}
