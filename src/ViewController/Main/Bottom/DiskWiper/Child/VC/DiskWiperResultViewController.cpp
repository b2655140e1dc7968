/*
 * Implements the closing screens of the wiper, one for success and one for failure, on a shared
 * base that builds the icon, title, message and Done button. Each subclass passes its step and
 * icon to the base, sets its title in viewWillAppear() and registers there for the notification
 * that carries the outcome. The message is then composed from that notification's user info: the
 * wipe choice on success, a reason code and perhaps a detail text on failure. Done leads from
 * either screen back to the disk selection step.
 */
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperResultViewController.h"

#include <QLabel>
#include <QTextStream>

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/Model/WipeChoice.h"

using namespace AppConstants;

DiskWiperResultViewController::DiskWiperResultViewController(DiskWiperStepType step, const char* icon,
                                                             const CloneScreenEnvironment& env, QWidget* parent)
    : CloneStepViewController(env, parent),
      iconImageView_(new vc::kit::ImageView(this)),
      titleLabel_(new QLabel(this)),
      messageLabel_(new QLabel(this)),
      doneButton_(new HighLightButton(this)),
      step_(step) {
  iconImageView_->setNamedImage(QString::fromLatin1(icon), vc::kit::Bundle::main());
  CloneLook::styleLabel(titleLabel_, sfProBoldFont(18), blackColorHex);
  titleLabel_->setAlignment(Qt::AlignCenter);
  CloneLook::styleLabel(messageLabel_, sfProFont(13), grayColorHex);
  messageLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  messageLabel_->setWordWrap(true);
  // The message can contain disk names and system texts, so it must not be read as rich text.
  messageLabel_->setTextFormat(Qt::PlainText);
  CloneLook::stylePrimary(doneButton_, sfProFont(13), localize("Done"));
  connect(doneButton_, &HighLightButton::clicked, this, [this] { doneButtonClicked(); });
  resize(940, 720);
}

void DiskWiperResultViewController::resizeEvent(QResizeEvent*) {
  const int w = width();
  // Heights are fixed and only the horizontal centring follows the width: at 940 the icon starts
  // at 410, the message at 210 and the button at 400. The message has 60 points, from 356 to 416,
  // before the button at 450, so a longer text needs both changed.
  iconImageView_->setGeometry((w - 120) / 2, 170, 120, 120);
  titleLabel_->setGeometry(40, 318, w - 80, 26);
  messageLabel_->setGeometry((w - 520) / 2, 356, 520, 60);
  doneButton_->setGeometry((w - 140) / 2, 450, 140, 32);
}

void DiskWiperResultViewController::doneButtonClicked() {
  QTextStream(stdout) << "doneButtonClicked\n";
  // step_ is the step the subclass gave the constructor, so this one handler serves both screens
  // and still names the one being left.
  postStepJump(NotificationName::diskWiperJumpVC, step_, DiskWiperStepType::diskWiperSelectDiskVC, *env_.center);
}

DiskWiperSuccessViewController::DiskWiperSuccessViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : DiskWiperResultViewController(DiskWiperStepType::diskWiperSuccessVC, "icon_external_successful", env, parent) {
  // Replaces the title that the base constructor took from localize() with the one from text().
  doneButton_->setCustomTitle(text("Done"));
}

void DiskWiperSuccessViewController::viewWillAppear() {
  titleLabel_->setText(text("Wipe Successful"));
  observe(NotificationName::diskWiperSuccessed, [this](const vc::Notification& n) {
    const auto* choice = n.get<WipeChoice>(UserInfoKey::wipeChoiceKey);
    // Without a choice there is nothing to name, and the label keeps the text it had.
    if (!choice) return;
    // freeSpace is tested first because it decides the wording whatever the type is: the files
    // were kept, so neither of the other two texts would be true. All three variants carry two
    // placeholders, which the replacements below count on.
    QString message = text(choice->freeSpace ? "The free space of '%@' was wiped with %@ and the last pass read "
                                               "back; its files are as they were."
                           : choice->type == DiskWiperType::wholeDisk
                               ? "'%@' was wiped with %@. Every byte was overwritten and the last pass read back; "
                                 "the disk now holds no partitions."
                               : "'%@' was wiped with %@. Every byte was overwritten and the last pass read back; "
                                 "its file system is gone.");
    // The placeholders are filled by position: the first takes the disk or volume, and the search
    // then finds the second for the method. A translation must keep both in this order. For a
    // volume Backup and the method One Pass Zeros, the English text begins "'Backup' was wiped
    // with One Pass Zeros".
    message.replace(message.indexOf(QLatin1String("%@")), 2, choice->displayName());
    message.replace(message.indexOf(QLatin1String("%@")), 2, env_.text(choice->methodName));
    messageLabel_->setText(message);
  });
}

DiskWiperFailedViewController::DiskWiperFailedViewController(const CloneScreenEnvironment& env, QWidget* parent)
    : DiskWiperResultViewController(DiskWiperStepType::diskWiperFailedVC, "icon_external_failed", env, parent) {
  doneButton_->setCustomTitle(text("Done"));
}

void DiskWiperFailedViewController::viewWillAppear() {
  titleLabel_->setText(text("The wipe did not complete"));
  // The general text is set before the observer is registered, so it stays in place when the
  // notification has no reason, or one that no branch below handles.
  messageLabel_->setText(text("The disk may still hold some of its former data. Wipe it again to erase it."));
  // A wipe refused before its first write: wiping again would be refused
  // again, so the message says why and what to do instead.
  observe(NotificationName::diskWiperFailed, [this](const vc::Notification& n) {
    const int64_t* reason = n.get<int64_t>(UserInfoKey::diskWiperFailedReasonKey);
    if (!reason) return;
    // Reasons arrive as negated DiskWiper codes, so a code of 7 would come as -7. Each constant is
    // widened to a signed 64-bit value before the minus is applied, which keeps the comparison
    // independent of the constant's own type.
    if (*reason == -int64_t(DiskWiper::kVolumeNotClean)) {
      messageLabel_->setText(text("Nothing was written: this volume was not cleanly unmounted, so its free space "
                                  "cannot be trusted. Repair it, or mount it and eject it cleanly, then try again."));
    } else if (*reason == -int64_t(DiskWiper::kWindowsNotShutDown)) {
      messageLabel_->setText(text("Nothing was written: Windows hibernated this volume or did not shut it down "
                                  "fully, so its free space cannot be trusted. Start Windows and shut it down "
                                  "fully, then try again."));
    } else if (*reason == -int64_t(DiskWiper::kVolumeNeedsCheck)) {
      messageLabel_->setText(text("Nothing was written: files of this volume use clusters that its allocation map "
                                  "calls free. The volume needs a check: repair it with chkdsk or fsck, then try "
                                  "again."));
    } else if (*reason == -int64_t(DiskWiper::kNoFreeSpaceMap)) {
      messageLabel_->setText(text("Nothing was written: the free space of this volume cannot be read."));
    } else if (*reason == -int64_t(DiskWiper::kPartitionedDisk)) {
      messageLabel_->setText(text("Nothing was written: this disk holds a partition table, so its free space is "
                                  "that of its volumes. Wipe the free space of each volume instead."));
    } else if (*reason == -int64_t(DiskWiper::kNotWholeSectors)) {
      // The last of the refusals that report nothing written. The branch after it is for a write
      // that failed midway or at the start, so it makes no such promise; it also needs the detail
      // text, and without one the general message stays.
      messageLabel_->setText(text("Nothing was written: the size of this disk is not a whole number of its "
                                  "sectors."));
    } else if (const auto* detail = n.get<QString>(UserInfoKey::diskWiperFailedDetailKey);
               detail && *reason == -int64_t(DiskWiper::kWriteFailed)) {
      // The system's words, as it gave them.
      messageLabel_->setText(text("The disk did not take a write (%@), so it may still hold some of its former "
                                  "data. Check the disk and its connection, then wipe it again.")
                                 .replace(QStringLiteral("%@"), *detail));
    }
  });
}
