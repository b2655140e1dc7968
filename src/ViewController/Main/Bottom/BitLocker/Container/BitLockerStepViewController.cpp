#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerStepViewController.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Layer.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

namespace {

constexpr int kStageSpacing = 160;  // between the dots' centres
constexpr int kDot = 12;
constexpr const char* kStageOn = "#057AFF";
constexpr const char* kStageOff = "#D6D6D6";

// The line of three dots over the stage captions; stages up to `current`
// are blue.
class StageLine : public QWidget {
 public:
  StageLine(int current, QWidget* parent) : QWidget(parent), current_(current) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor on(colorWithHex(kStageOn)), off(colorWithHex(kStageOff));
    const int y = height() / 2;
    for (int i = 0; i < 2; ++i) {
      p.setPen(QPen(i < current_ ? on : off, 2));
      p.drawLine(QPointF(kDot / 2.0 + i * kStageSpacing + kDot / 2.0 + 4, y),
                 QPointF(kDot / 2.0 + (i + 1) * kStageSpacing - kDot / 2.0 - 4, y));
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
      p.setBrush(i <= current_ ? on : off);
      p.drawEllipse(QRectF(i * kStageSpacing, y - kDot / 2.0, kDot, kDot));
    }
  }

 private:
  int current_;
};

}  // namespace

BitLockerStepViewController::BitLockerStepViewController(QWidget* parent) : vc::kit::View(parent) {
  layer().setBackgroundColor(QColor(Qt::white));
  resize(kWidth, kHeight);
}

void BitLockerStepViewController::showEvent(QShowEvent* event) {
  vc::kit::View::showEvent(event);
  // A window restored or opened again shows the step anew without the
  // wizard having shown it again: its appear code has already run.
  if (appeared_) return;
  appeared_ = true;
  viewWillAppear();
}

void BitLockerStepViewController::hideEvent(QHideEvent* event) {
  // Only the step's own hiding (by the wizard) ends its showing.
  if (isHidden()) appeared_ = false;
  vc::kit::View::hideEvent(event);
}

vc::kit::Scheduler& BitLockerStepViewController::scheduler() const {
  return services_.scheduler ? *services_.scheduler : vc::kit::Scheduler::shared();
}

void BitLockerStepViewController::jump(BitLockerStepType from, BitLockerStepType to) const {
  if (services_.center) postStepJump(NotificationName::bitLockerFunctionContainerPushVC, from, to, *services_.center);
}

void BitLockerStepViewController::returnToEntrance(BitLockerStepType from) const {
  if (services_.resumeDevMonitor) services_.resumeDevMonitor();
  jump(from, BitLockerStepType::BitLockerEntranceVC);
}

bool BitLockerStepViewController::hasRequest() const {
  return services_.manager && services_.manager->currentVolumeData();
}

QString BitLockerStepViewController::volumeName() const {
  auto request = services_.manager ? services_.manager->currentVolumeData() : nullptr;
  if (!request) return {};
  QString name = QString::fromStdString(request->volume);
  while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
  return QFileInfo(name).fileName();
}

QLabel* BitLockerStepViewController::addLabel(const QString& text, const QFont& font, const char* colorHex,
                                              QRect frame, Qt::Alignment alignment) {
  auto* label = new QLabel(text, this);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, QColor(colorWithHex(colorHex)));
  label->setPalette(p);
  label->setAlignment(alignment);
  label->setGeometry(frame);
  return label;
}

void BitLockerStepViewController::addStages(int current, int top, QLabel** confirm, QLabel** turnOff,
                                            QLabel** done) {
  const int lineWidth = 2 * kStageSpacing + kDot;
  const int left = (kWidth - lineWidth) / 2;
  auto* line = new StageLine(current, this);
  line->setGeometry(left, top, lineWidth, kDot + 4);
  QLabel** labels[] = {confirm, turnOff, done};
  const char* texts[] = {"Confirm", "Turn off", "Done"};
  for (int i = 0; i < 3; ++i) {
    const int centre = left + kDot / 2 + i * kStageSpacing;
    QFont font = sfProFont(12);
    *labels[i] = addLabel(localize(texts[i]), font, AppConstants::blackColorHex,
                          QRect(centre - 60, top + kDot + 10, 120, 16), Qt::AlignCenter);
  }
}
