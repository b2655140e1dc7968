#include "mac_ntfs/nfsapp/NfsExport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "mac_ntfs/nfsapp/AppLogs.h"
#include "mac_ntfs/nfsapp/PrivateNetwork.h"
#include "mac_ntfs/nfsapp/ServedVolume.h"

using namespace std::chrono_literals;

namespace {

bool answers(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(uint16_t(port));
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return ok;
}

// Text that can stand inside a quoted value of the server's configuration.
bool plainText(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f || std::string("\"\\$'`{};#").find(char(c)) != std::string::npos) return false;
  }
  return !s.empty() && s[0] == '/';
}

}  // namespace

NfsExport::NfsExport(const nfsproto::MessageMount& message, ServedVolume& volume, const vc::MachineFolder& machine,
                     const vc::FolderFd& logs)
    : partition_(nfsproto::fieldText(message.partition, sizeof message.partition)),
      mountPoint_(nfsproto::fieldText(message.mount_point, sizeof message.mount_point)),
      port_(message.port),
      volume_(volume),
      machine_(machine),
      logs_(logs) {}

NfsExport::~NfsExport() { stop(); }

std::string NfsExport::exportPath() const { return plainText(mountPoint_) ? mountPoint_ : "/export"; }

bool NfsExport::writeConfig(const std::string& path) const {
  std::string work = ServedVolume::kWorkFolder;
  std::string text =
      "NFS_CORE_PARAM {\n"
      "  Protocols = 3;\n"
      "  NFS_Port = " + std::to_string(port_) + ";\n"
      "  MNT_Port = " + std::to_string(port_ + 1) + ";\n"
      "  Enable_NLM = false;\n  Enable_RQUOTA = false;\n  Enable_UDP = false;\n"
      "  mount_path_pseudo = true;\n"
      "}\n"
      "NFS_KRB5 { Active_krb5 = false; }\n"
      "NFSV4 { Graceless = true; RecoveryRoot = \"" + work + "/recovery\"; }\n"
      "EXPORT {\n"
      "  Export_Id = 1;\n"
      "  Path = \"" + volume_.folder() + "\";\n"
      "  Pseudo = \"" + exportPath() + "\";\n"
      "  Protocols = 3;\n  Transports = TCP;\n  Access_Type = RW;\n"
      "  Squash = No_Root_Squash;\n  SecType = sys;\n"
      "  FSAL { Name = VFS; }\n"
      "}\n";
  return vc::AtomicFile::write(path, text);
}

int32_t NfsExport::start() {
  std::string work = ServedVolume::kWorkFolder;
  if (port_ <= 0 || port_ >= 65535 || !vc::Paths::makeFolders(work + "/ganesha") ||
      !vc::Paths::makeFolders(work + "/recovery") || !vc::Paths::makeFolders("/run/rpcbind")) {
    return nfsproto::kExportsFailed;
  }
  std::string config = work + "/ganesha.conf";
  if (!writeConfig(config)) return nfsproto::kExportsFailed;
  if (!rpcbind_.start({"rpcbind", "-w", "-f"})) return nfsproto::kExportsFailed;
  if (!waitUntil(10s, [&] { struct stat s {}; return ::stat("/run/rpcbind.sock", &s) == 0 || givesUp(); }) || givesUp()) {
    return nfsproto::kExportsFailed;
  }
  // The server writes its log to the standard error Child opened safely.
  const std::string logName = AppLogs::partitionLog(partition_);
  if (!ganesha_.start({"ganesha.nfsd", "-F", "-f", config, "-L", logs_ ? "/dev/stderr" : "/dev/null", "-p",
                       work + "/ganesha.pid", "-N", "NIV_EVENT"},
                      &logs_, logName)) {
    return nfsproto::kExportsFailed;
  }
  if (!waitUntil(60s, [&] { return (answers(port_) && answers(port_ + 1)) || givesUp(); }) || givesUp()) {
    ganesha_.stop(2s);
    return nfsproto::kExportsFailed;
  }
  // Written and removed through the folder's descriptor, opened before the app's own mounts hid it.
  if (logs_ && logs_.replaceFile("nfs-share-" + partition_,
                                           "pid=" + std::to_string(privnet::appPid()) + "\nnfsport=" + std::to_string(port_) +
                                               "\nmountport=" + std::to_string(port_ + 1) + "\nexport=" + exportPath() +
                                               "\n")) {
    shareFile_ = "nfs-share-" + partition_;
  }
  return nfsproto::kServed;
}

// A program of the app's started so far (the volume's too) ended, or a
// detach told the app to let go: the start waits for nothing more.
bool NfsExport::givesUp() {
  return volume_.told() || volume_.ntfsEnded() || volume_.windowEnded() || rpcbind_.ended() || ganesha_.ended();
}

void NfsExport::stop(bool detached) {
  if (!shareFile_.empty()) logs_.removeFile(shareFile_);
  shareFile_.clear();
  ganesha_.stop(detached ? 3s : 10s);
  rpcbind_.stop(detached ? 1s : 2s);
}

namespace {

// A line "source<TAB>folder<TAB>options" of the machine's NFS mounts for
// this export: its folder and this export's port.
// The text is the user's, up to its bound: looked at in place, never copied.
bool listed(const std::optional<std::string>& text, const std::string& folder, int port) {
  if (!text) return false;
  const std::string portOption = "port=" + std::to_string(port) + ",";
  for (size_t start = 0; start < text->size();) {
    const size_t end = std::min(text->find('\n', start), text->size());
    const std::string_view line = std::string_view(*text).substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    const size_t tab2 = tab == std::string_view::npos ? tab : line.find('\t', tab + 1);
    if (tab2 == std::string_view::npos) continue;
    if (line.substr(tab + 1, tab2 - tab - 1) == folder && line.find(portOption, tab2) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// The machine's records of NFS mounts are the user's files: read through the
// machine's descriptor, never waiting on one.
bool NfsExport::exportMounted() const {
  return listed(machine_.readFile("nfsmounts", vc::MachineFolder::kMaxFileBytes), mountPoint_, port_);
}

bool NfsExport::exportUnmounted() const {
  return listed(machine_.readFile("nfsunmounts", vc::MachineFolder::kMaxFileBytes), mountPoint_, port_);
}

namespace {

// Connections of NFS clients to `port`: ESTABLISHED lines of the kernel's
// TCP tables of this process's network (the app's own, where only the share
// listens) whose local port it is.
int clientsOn(int port) {
  int count = 0;
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      if (!(fields >> slot >> local >> remote >> state) || state != "01") continue;
      auto colon = local.rfind(':');
      if (colon == std::string::npos) continue;
      if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) ++count;
    }
  }
  return count;
}

}  // namespace

// In use: a client holds the share (its mount of the export keeps a
// connection to the NFS port for as long as it lasts), or written data is
// still on its way to the partition.
bool NfsExport::busy() const { return clientsOn(port_) > 0 || !volume_.settled(); }

bool NfsExport::serverEnded() { return !rpcbind_.running() || !ganesha_.running(); }
