// NfsExport: the NFS export of one served volume, by nfs-ganesha (its VFS
// back end over the ntfs-3g mount) with a private rpcbind, both inside the
// NFS app's namespaces. NFS listens on the message's port, the mount
// protocol on the next one (this server cannot share one port between them).
//
// The export's path is a fixed private folder; clients mount it by the
// message's mount point when that text can stand in the server's
// configuration, else by "/export". Where to reach it (the app's process, its
// ports and the export path) is written to "nfs-share-<partition>" in root's
// folder for the user (the app's logs' folder, held by its descriptor from
// before the app entered its own mounts) for tools on this machine that
// join the app's network.
#pragma once

#include <string>

#include "Platform/FolderFd.h"
#include "Platform/MachineFolder.h"
#include "mac_ntfs/app/NfsProtocol.h"
#include "mac_ntfs/nfsapp/Child.h"

class ServedVolume;

class NfsExport {
 public:
  // `machine` (whose NFS mount records say when the export is mounted) and
  // `logs` (root's folder for the user's logs and share files) must outlive
  // the export.
  NfsExport(const nfsproto::MessageMount& message, ServedVolume& volume, const vc::MachineFolder& machine,
            const vc::FolderFd& logs);
  ~NfsExport();
  // A mount-result code: 0 the export answers on its ports. It stops
  // waiting for its servers once a detach told the volume to let go, or
  // once one of the app's programs (the volume's too) ended.
  int32_t start();
  // `detached`: within what an administrator's detach waits for.
  void stop(bool detached = false);
  // The machine lists the NFS mount of this export.
  bool exportMounted() const;
  // The machine's NFS mount of this export was made and then taken off.
  bool exportUnmounted() const;
  // The served file system is in use: a client holds the share, or written
  // data has not reached the partition yet.
  bool busy() const;
  // Its NFS server or rpcbind, once started, has ended.
  bool serverEnded();
  std::string exportPath() const;

 private:
  bool writeConfig(const std::string& path) const;
  bool givesUp();
  std::string partition_;
  std::string mountPoint_;
  int port_;
  ServedVolume& volume_;
  const vc::MachineFolder& machine_;
  const vc::FolderFd& logs_;
  Child rpcbind_;
  Child ganesha_;
  std::string shareFile_;  // its name in logs_
};
