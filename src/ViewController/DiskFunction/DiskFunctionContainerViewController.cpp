/*
 * Builds the heading screens for a selected disk, a selected volume and a feature button. The two
 * device constructors keep the shared record, turn it into a name and a detail line, and pass both
 * to build(), which fills and places the labels. The labels are made in the initialiser lists, so
 * they exist before build() runs. FeatureScreen makes its one label itself.
 */
#include "ViewController/DiskFunction/DiskFunctionContainerViewController.h"

#include "App/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Tools/ByteFormat.h"

namespace {

constexpr int kWidth = 940;
constexpr int kHeight = 720;
constexpr int kMargin = 32;

// A missing value becomes an empty text, so the detail line keeps its separators around it.
QString text(const std::optional<std::string>& s) { return QString::fromStdString(s.value_or("")); }

QString sizeText(int64_t bytes) {
  const FormattedBytes f = formatBytes(bytes);
  return f.value + QLatin1Char(' ') + rawValue(f.unit);
}

// Sizes above 14 are bold: 20 gives a bold title, 13 a regular detail line. The parent owns the
// label.
QLabel* heading(QWidget* parent, double size, const char* colour) {
  auto* label = new QLabel(parent);
  label->setFont(size > 14 ? sfProBoldFont(size) : sfProFont(size));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
  return label;
}

}  // namespace

DiskFunctionContainerViewController::DiskFunctionContainerViewController(std::shared_ptr<const UIDiskEntry> diskEntry,
                                                                         DiskType diskType, QWidget* parent)
    : vc::kit::View(parent),
      diskEntry_(std::move(diskEntry)),
      diskType_(diskType),
      title_(heading(this, 20, AppConstants::blackColorHex)),
      detail_(heading(this, 13, AppConstants::grayColorHex2)) {
  // The record must not be null. It is read through the member because the parameter has been
  // moved from.
  const UIDiskEntry& d = *diskEntry_;
  build(text(d.diskName), text(d.diskIdentifier) + QStringLiteral(" · ") + sizeText(d.diskSize) +
                              QStringLiteral(" · ") + localize(d.isExternal ? "External" : "Internal"));
}

// diskEntry_ stays null here, as volumeEntry_ does in the other constructor.
DiskFunctionContainerViewController::DiskFunctionContainerViewController(
    std::shared_ptr<const UIVolumeEntry> volumeEntry, DiskType diskType, QWidget* parent)
    : vc::kit::View(parent),
      volumeEntry_(std::move(volumeEntry)),
      diskType_(diskType),
      title_(heading(this, 20, AppConstants::blackColorHex)),
      detail_(heading(this, 13, AppConstants::grayColorHex2)) {
  const UIVolumeEntry& v = *volumeEntry_;
  build(text(v.volumeName), text(v.diskIdentifier) + QStringLiteral(" · ") + sizeText(v.totalSize) +
                                QStringLiteral(" · ") + text(v.filesystemName));
}

void DiskFunctionContainerViewController::build(const QString& name, const QString& detail) {
  setGeometry(0, 0, kWidth, kHeight);
  title_->setText(name);
  detail_->setText(detail);
  // Both labels are 940 - 2 * 32 = 876 wide.
  title_->setGeometry(kMargin, 56, kWidth - 2 * kMargin, 28);
  detail_->setGeometry(kMargin, 88, kWidth - 2 * kMargin, 20);
}

FeatureScreen::FeatureScreen(const QString& feature, QWidget* parent) : vc::kit::View(parent), feature_(feature) {
  setGeometry(0, 0, kWidth, kHeight);
  QLabel* title = heading(this, 20, AppConstants::blackColorHex);
  title->setText(feature);
  title->setGeometry(kMargin, 56, kWidth - 2 * kMargin, 28);
}
