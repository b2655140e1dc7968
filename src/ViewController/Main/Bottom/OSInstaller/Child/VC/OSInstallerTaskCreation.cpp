// The USB step's choice of a disk, the erase confirmation and the making of
// the installer task.
#include <filesystem>

#include "App/ListHolders.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/CreateInstallUDisk.h"
#include "Kit/Bundle.h"
#include "Platform/DeviceNodes.h"
#include "LogicalLayer/InfoLogModule/InstallerCreatorInfo.h"
#include "LogicalLayer/TaskModule/OsInstaller/OsUDiskInstallerMake.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Tools/ByteFormat.h"
#include "Tools/MessageInfo.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectUSBViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OsInvalidView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBDeviceViewItem.h"

#include <QLabel>

namespace {

// The task's own words for the same refusals.
QString noLongerAttached() { return MessageInfo::getOSInstallerErrorInfoDetailMessage(OsUDiskInstallerMake::kTargetGone); }
QString replaced() { return MessageInfo::getOSInstallerErrorInfoDetailMessage(OsUDiskInstallerMake::kTargetReplaced); }

QString diskText(const UIDiskEntry& disk) {
  const FormattedBytes size = formatBytes(disk.diskSize);
  return QStringLiteral("%1 (%2 %3)")
      .arg(QString::fromStdString(disk.diskName.value_or(disk.diskIdentifier.value_or(""))), size.value,
           rawValue(size.unit));
}

}  // namespace

void OSInstallerSelectUSBViewController::refuse(const QString& reason) {
  isShowOSInvalidView(true);
  osInvalidView_->titleLabel()->setText(reason);
}

void OSInstallerSelectUSBViewController::clickedSelectButton(USBDeviceViewItem* item) {
  if (creating_ || alert_) return;
  const UIDiskEntry entry = item ? item->entry() : (diskEntries_.empty() ? UIDiskEntry{} : diskEntries_.front());
  if (!entry.diskIdentifier) return;
  // A new choice: the refusal of the last one no longer applies.
  isShowOSInvalidView(false);
  diskIdentifier_ = QStringLiteral("/dev/") + QString::fromStdString(*entry.diskIdentifier);
  curDiskEntry_ = entry;
  InstallerCreatorInfo::sendClickSelectTargetDisk(entry.diskName.value_or(""), entry.diskSize);
  // What the task would refuse anyway is told before anything is asked.
  if (uint64_t(std::max<int64_t>(entry.diskSize, 0)) < OsUDiskInstallerMake::kMinTargetBytes) {
    return refuse(env_.text(MessageInfo::getOSInstallerErrorInfoDetailMessage(OsUDiskInstallerMake::kTargetTooSmall)));
  }
  // The medium behind the card is read now, so that Yes acts on this very
  // medium; a folder must be an installer application. Both on a worker.
  creating_ = true;
  const bool online = osInstallerType_ == OSInstallerType::online;
  const std::string path = localInstallerPath_.toStdString();
  runInBackground<Choice, OSInstallerSelectUSBViewController>(
      [online, path, entry] {
        Choice choice;
        choice.installer = online || !std::filesystem::is_directory(path) || CreateInstallUDisk::installerAppBundleId(path);
        choice.identity = TargetDiskIdentity::read(entry, vc::DeviceNodes::shared());
        return choice;
      },
      [entry](OSInstallerSelectUSBViewController& self, Choice choice) {
        self.creating_ = false;
        if (!choice.installer) return self.refuse(self.text("This file not macOS installer"));
        if (!choice.identity) return self.refuse(self.env_.text(noLongerAttached()));
        self.confirmErase(entry, *choice.identity);
      });
}

void OSInstallerSelectUSBViewController::confirmErase(const UIDiskEntry& disk, const TargetDiskIdentity& identity) {
  auto* alert = new AlertViewController;
  QPointer<AlertViewController> sheet(alert);
  QString message = text("All data on %@ will be erased to create the installer. Do you want to continue?");
  message.replace(QStringLiteral("%@"), diskText(disk));
  alert->configure({vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(96, 96)), text("Warning"),
                    message, text("Erase"), text("Cancel")},
                   [this, sheet](AlertViewController::ButtonType button) {
                     if (!sheet) return;
                     env_.presenter->dismiss(sheet.data());
                     if (button == AlertViewController::ButtonType::sure) createTask();
                   });
  alert_ = alert;
  confirmed_ = identity;
  env_.presenter->present(alert, this);
}

void OSInstallerSelectUSBViewController::createTask() {
  // The confirmed medium, and no other: the disk of that identifier in the
  // list as it is now must show the same name and size, and its node must
  // still lead to the same image or device (the list may lag behind a swap).
  const std::string id = diskIdentifier_.mid(5).toStdString();
  const auto now = offeredDisks(env_.disks->latestDiskList());
  const auto found = std::find_if(now.begin(), now.end(), [&](const UIDiskEntry& d) { return d.diskIdentifier == id; });
  if (found == now.end()) return refuse(env_.text(noLongerAttached()));
  if (found->diskName.value_or("") != confirmed_.name || found->diskSize != confirmed_.size) {
    return refuse(env_.text(replaced()));
  }
  curDiskEntry_ = *found;
  const bool online = osInstallerType_ == OSInstallerType::online;
  const int64_t type = online ? 4 : 5;
  const TaskParam source = online ? TaskParam::Product(osProductEntry_) : TaskParam(localInstallerPath_.toStdString());
  // The usage report, as the product or the file tells it; the file is read on the worker.
  const std::string package = online ? (osProductEntry_ ? osProductEntry_->downloadUrl.value_or("") : "")
                                     : localInstallerPath_.toStdString();
  const int64_t knownSize = online && osProductEntry_ ? osProductEntry_->fileSize : -1;
  const std::string version = online ? (osProductEntry_ ? osProductEntry_->osVersion.value_or("") : "") : "Unknown";
  const std::string diskName = found->diskName.value_or("");
  const int64_t diskSize = found->diskSize;
  auto report = [package, knownSize, version, diskName, diskSize] {
    std::error_code ec;
    const int64_t size = knownSize >= 0 ? knownSize : int64_t(std::filesystem::file_size(package, ec));
    InstallerCreatorInfo::sendClickStartCreate(package, ec ? 0 : size, version, diskName, diskSize);
  };
  creating_ = true;
  TaskModule* tasks = env_.taskModule;
  const std::string disk = diskIdentifier_.toStdString();
  const UIDiskEntry listed = *found;
  const TargetDiskIdentity confirmed = confirmed_;
  runInBackground<Creation, OSInstallerSelectUSBViewController>(
      [report, tasks, type, source, disk, listed, confirmed] {
        const std::optional<TargetDiskIdentity> current = TargetDiskIdentity::read(listed, vc::DeviceNodes::shared());
        if (!current) return Creation{0, noLongerAttached()};
        if (*current != confirmed) return Creation{0, replaced()};
        report();
        return makeTask(*tasks, type, source, disk, confirmed);
      },
      [](OSInstallerSelectUSBViewController& self, Creation creation) { self.created(creation); });
}

OSInstallerSelectUSBViewController::Creation OSInstallerSelectUSBViewController::makeTask(TaskModule& tasks,
                                                                                        int64_t type,
                                                                                        const TaskParam& source,
                                                                                        const std::string& disk,
                                                                                        const TargetDiskIdentity& confirmed) {
  Creation creation;
  creation.taskId = tasks.CreateTask(uint64_t(type));
  int64_t codes[4] = {0, 0, 0, 0};
  const bool accepted[4] = {
      tasks.AddTaskParameter(7, TaskParam::Number(type), &codes[0]),
      tasks.AddTaskParameter(type == 5 ? 9 : 8, source, &codes[1]),
      tasks.AddTaskParameter(10, TaskParam(disk), &codes[2]),
      tasks.AddTaskParameter(49, TaskParam::Identity(std::make_shared<const TargetDiskIdentity>(confirmed)), &codes[3])};
  for (int i = 0; i < 4; ++i) {
    if (accepted[i]) continue;
    creation.refusal = MessageInfo::getOSInstallerErrorInfoDetailMessage(codes[i]);
    // A refused task never runs: the disks it took are given back at once.
    tasks.RemoveTaskParameterById(creation.taskId, "");
    break;
  }
  return creation;
}

void OSInstallerSelectUSBViewController::created(const Creation& creation) {
  creating_ = false;
  taskId_ = creation.taskId;
  if (creation.refusal) return refuse(env_.text(*creation.refusal));
  isShowOSInvalidView(false);
  env_.center->post(NotificationName::osInstallerJumpVC,
                    {{UserInfoKey::fromIndex, OSInstallerStepType::osInstallerSelectUSBVC},
                     {UserInfoKey::toIndex, OSInstallerStepType::osInstallerCloningVC}});
  const bool online = osInstallerType_ == OSInstallerType::online;
  vc::UserInfo info{{UserInfoKey::taskIdKey, taskId_},
                    {UserInfoKey::osInstallerOsNameKey, osName_},
                    {UserInfoKey::targetDiskEntryKey, curDiskEntry_},
                    {UserInfoKey::osInstallerIsOnlineKey, online},
                    {UserInfoKey::osInstallerTypeKey, osInstallerType_}};
  if (online) info[UserInfoKey::curOsEntryKey] = osProductEntry_;
  else info[UserInfoKey::curPkgPathKey] = localInstallerPath_;
  env_.center->post(NotificationName::osInstallerSelectUSBSendTaskIdToCloningVC, std::move(info));
}
