// What the installer maker's screen tests share: a macsim demo machine with
// the real device model and a task module whose installer engine downloads
// from a loopback catalog server into a temporary Downloads folder and runs
// the administrator's tools directly; the sidebar's disk list and the
// product store; settings, a centre and a sheet presenter of their own; a
// shown window; and a local-installer dialog answered by the test.
#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../Clone/CloneTestSupport.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "LogicalLayer/TaskModule/OsInstaller/OsInstallerTaskFactory.h"
#include "LogicalLayer/TaskModule/OsInstaller/OsUDiskInstallerMake.h"
#include "Platform/MainThreadWatch.h"
#include "Platform/PrivilegedLauncher.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/Model/OSListDataFetcher.h"
#include "ViewController/Main/Bottom/OSInstaller/Container/OSInstallerScreenEnvironment.h"
#include "support/CatalogServer.h"
#include "support/InstallerFixtures.h"
#include "support/TempDir.h"

namespace vctest {

// Runs the administrator's tools directly: the test is their administrator.
// With `asRoot`, the launcher's own road for root instead, with its checks of
// what root may run.
class DirectLauncher : public vc::PrivilegedLauncher {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override {
    return asRoot ? vc::PrivilegedLauncher::run(spec) : vc::ProcessRunner::shared().run(spec);
  }
  std::atomic<bool> asRoot{false};

 protected:
  bool needsRoot() const override { return true; }
};

class InstallerFixture : public ::testing::Test {
 protected:
  InstallerFixture() : store(nullptr), defaults(store), presenter(defaults) {
    std::filesystem::create_directories(machine.path("Applications"));
    // The demo's flash drive, big enough for an installer.
    stickImage = machine.path("images/usb32.img");
    EXPECT_FALSE(machine.diskNamed("USB 3.2 Flash Drive").empty());
    OsInstallerEnvironment installer;
    installer.reachable = [] { return true; };
    installer.downloader.downloadsFolder = [this] { return downloads.path(); };
    installer.downloader.limits.retryPause = std::chrono::milliseconds(50);
    installer.downloader.writer.launcher = &launcher;
    installer.downloader.writer.afterInstall = std::chrono::milliseconds(0);
    installer.downloader.writer.afterErase = std::chrono::milliseconds(0);
    installer.downloader.writer.beforeTargetCheck = [this] {
      if (beforeErase) beforeErase();
    };
    TaskEngines engines;
    engines.installer = std::make_shared<OsInstallerTaskFactory>(installer, std::chrono::milliseconds(0));
    tasks.SetEngines(engines);
    tasks.SetDeviceModule(device);
    {
      vc::MainThreadWatch::Allowance preparing;  // the first list, read by the test itself
      fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    }
    pkg = makePackage(scratch.path(), "Install macOS Test", "com.apple.InstallAssistant.Test", 300000);
    window.resize(940, 720);
    window.show();
  }
  ~InstallerFixture() override { tasks.WaitForTasksToEnd(std::chrono::seconds(60)); }

  OSInstallerScreenEnvironment env() {
    OSInstallerScreenEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.presenter = &presenter;
    e.taskModule = &tasks;
    e.disks = fetcher;
    e.products = products;
    auto d = device;
    e.deviceModule = [d] { return d; };
    e.reloadProducts = [this] { ++reloads; };
    e.openShutDownCountdown = [] {};
    e.chooseInstaller = [this](QWidget*, const OSInstallerScreenEnvironment::ChoiceHandler& answer) { answer(choice); };
    return e;
  }

  // A catalog product served by the loopback server, from a plain http catalog on this computer.
  std::shared_ptr<MacOsProductEntry> product(const std::string& digest, bool slow = false) {
    server.put("/pkg/InstallAssistant.pkg", {pkg, -1, slow});
    auto p = std::make_shared<MacOsProductEntry>();
    p->osName = "macOS Test";
    p->osVersion = "11.7.10";
    p->buildVer = "20G1427";
    p->downloadUrl = server.url("/pkg/InstallAssistant.pkg");
    p->fileSize = static_cast<int64_t>(pkg.size());
    p->digestMd5 = digest;
    p->osInstallAppBuddleID = "com.apple.InstallAssistant.Test";
    p->catalogUrl = server.url("/catalog");
    return p;
  }

  // The demo's disk of `name`.
  UIDiskEntry diskNamed(const std::string& name) const {
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      if (d.diskName == name) return d;
    ADD_FAILURE() << "no disk named " << name;
    return {};
  }
  // The demo's flash drive that can hold an installer.
  UIDiskEntry bigStick() const {
    UIDiskEntry d = diskNamed("USB 3.2 Flash Drive");
    EXPECT_GE(uint64_t(d.diskSize), OsUDiskInstallerMake::kMinTargetBytes);
    return d;
  }
  std::string volumeName(const std::string& volume) const {
    auto plist = vc::Plist::parse(machine.run("diskutil", {"info", "-plist", volume}).out);
    return plist ? plist->string("VolumeName").value_or("") : "";
  }

  MacsimMachine machine{MacsimMachine::Kind::Demo};
  std::string stickImage;
  vc::UserDefaults store;
  Defaults defaults;
  vc::NotificationCenter center;
  SheetPresenter presenter;
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>();
  TaskModule tasks;
  std::shared_ptr<SidebarDataFetcher> fetcher = std::make_shared<SidebarDataFetcher>(center, defaults);
  std::shared_ptr<OSListDataFetcher> products = std::make_shared<OSListDataFetcher>(center);
  CatalogServer server;
  TempDir downloads, scratch;
  DirectLauncher launcher;
  std::string pkg;
  std::optional<QString> choice;
  // The writer's pause point right before its last look at the target (its thread).
  std::function<void()> beforeErase;
  int reloads = 0;
  QWidget window;
};

}  // namespace vctest
