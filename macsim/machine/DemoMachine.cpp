// The demo machine of MachineFactory::buildDemo.
#include <sys/stat.h>

#include <filesystem>

#include "image/DiskFormatter.h"
#include "image/DiskProber.h"
#include "image/ImageFile.h"
#include "machine/DemoFiles.h"
#include "machine/MachineFactory.h"
#include "model/ApfsRecords.h"
#include "model/Guid.h"
#include "model/Mounter.h"
#include "model/PartitionPlanner.h"
#include "model/Personalities.h"
#include "model/SmartRecord.h"

namespace macsim::MachineFactory {
namespace {

namespace fs = std::filesystem;
// Being constexpr, a product such as 60 * MiB is a constant expression, which lets it initialise
// the signed Extra::used inside braces without a narrowing error.
constexpr uint64_t MiB = 1 << 20;

// The callers fill this by position, so the order of the fields matters: two bools and then four
// strings. An unknown medium is "" and not null, because newDisk assigns these pointers to
// strings.
struct DiskLook {
  bool internal;
  bool removable;
  const char* bus;
  const char* mediaName;
  const char* medium;
  const char* smart;
};

// Creates the image file first and adds the disk to the machine only if that worked. The returned
// pointer leads into m.disks, so adding another disk may invalidate it; keep the id for later use.
Disk* newDisk(Machine& m, const MachineStore& store, const std::string& file, uint64_t size, const DiskLook& look,
              std::string* why) {
  std::string path = store.root() + "/images/" + file;
  ::mkdir((store.root() + "/images").c_str(), 0755);
  if (!ImageFile::createSparse(path, size)) {
    if (why) *why = "cannot create " + path;
    return nullptr;
  }
  Disk d;
  d.id = "disk" + std::to_string(m.nextDiskNumber());
  // Stored relative to the machine folder; addFiles turns it back into a full path with
  // store.absolute.
  d.image = "images/" + file;
  d.internal = look.internal;
  d.removable = look.removable;
  d.bus = look.bus;
  d.mediaName = look.mediaName;
  d.mediumType = look.medium;
  d.smartStatus = look.smart;
  d.size = size;
  m.disks.push_back(d);
  return &m.disks.back();
}

struct Part {
  Personality fs;
  std::string name, size;
};

// Plans first and writes second: if the planner finds no layout, the image is not touched and
// `why` is left as the planner set it.
bool partition(Machine& m, const MachineStore& store, Disk& disk, const std::string& scheme,
               const std::vector<Part>& parts, std::string* why) {
  std::vector<PlanRequest> requests;
  for (const Part& p : parts) requests.push_back({p.fs, p.name, Text::parseSize(p.size)});
  auto plan = PartitionPlanner::plan(disk.size, scheme, requests, why);
  return plan && DiskFormatter::layout(m, disk, store, scheme, *plan, why);
}

// Turns the one-volume container of the internal disk into a running macOS:
// System at "/", its Data volume, Preboot, Recovery and VM.
void makeSystem(Machine& m, const MachineStore& store, Container& c) {
  ApfsVolume& system = c.volumes.front();
  // Must come before mountPoint is overwritten below, since the old path is what gets unmounted.
  Mounter::unmount(store, system.mountPoint);
  // System and Data get this same id, which pairs them as one volume group. It is kept in a local
  // because the loop needs it after `system` has gone stale.
  std::string group = Guid::random();
  system.roles = {"System"};
  system.sealed = "Yes";
  system.groupUuid = group;
  system.used = 140 * MiB;
  system.mountPoint = "/";
  m.system.bootVolume = system.id;
  ::mkdir((store.root() + "/Applications").c_str(), 0755);  // where installers install
  struct Extra {
    const char* name;
    const char* role;
    int64_t used;
    const char* mountPoint;
  };
  for (const Extra& e : {Extra{"Macintosh HD - Data", "Data", 60 * MiB, "System/Volumes/Data"},
                         Extra{"Preboot", "Preboot", 12 * MiB, "System/Volumes/Preboot"},
                         Extra{"Recovery", "Recovery", 24 * MiB, ""},
                         Extra{"VM", "VM", 1 * MiB, "System/Volumes/VM"}}) {
    ApfsVolume& v = ApfsRecords::addVolume(m, store, c, e.name, false, false);  // `system` is stale from here on
    v.roles = {e.role};
    v.used = e.used;
    v.mountPoint = e.mountPoint;
    if (std::string(e.role) == "Data") v.groupUuid = group;
    // Recovery has an empty mount point, so it gets no folder and stays unmounted. The parent
    // folders are made first because mkdir creates one level at a time.
    if (*e.mountPoint) {
      ::mkdir((store.root() + "/System").c_str(), 0755);
      ::mkdir((store.root() + "/System/Volumes").c_str(), 0755);
      ::mkdir(store.absolute(e.mountPoint).c_str(), 0755);
    }
  }
}

// Gives the same two small files to the FAT and NTFS volumes of a disk. Partitions without a
// volume and the EFI partition are skipped, and other kinds count as success: on the external
// disk, WINDATA and Windows Data are filled while Photos 2024 stays empty.
bool addFiles(const MachineStore& store, Disk& d, std::string* why) {
  std::string image = store.absolute(d.image), scratch = store.scratchFolder();
  DemoFiles::Files files = {{"Read Me.txt", "Files of the simulated Mac's demo disks.\n"},
                            {"notes.txt", "A second small file.\n"}};
  for (const Partition& p : d.partitions) {
    if (!p.volume || p.volume->name == "EFI") continue;
    bool ok = p.volume->kind == "msdos" ? DemoFiles::addToFat(image, p.offset, files, scratch, why)
              : p.volume->kind == "ntfs" ? DemoFiles::addToNtfs(image, p.offset, p.size, files, scratch, why)
                                         : true;
    if (!ok) return false;
  }
  return true;
}

// A FAT32 stick the converter takes (the demo's other FAT32 volumes are
// below its 200 MiB): folders with a few MiB of files, most of it free.
bool addConvertibleDisk(Machine& m, const MachineStore& store, std::string* why) {
  Disk* camera = newDisk(m, store, "camera.img", 600 * MiB,
                         {false, true, "USB", "USB Flash Drive", "", "Not Supported"}, why);
  if (!camera || !partition(m, store, *camera, "MBR", {{Personality("msdos", "FAT32"), "CAMERA", "R"}}, why) ||
      !addFiles(store, *camera, why)) {
    return false;
  }
  DemoFiles::Files files;
  for (int i = 1; i <= 3; ++i) {
    // The sizes differ per picture: 528384 bytes for the first, 532480 for the second and 536576
    // for the third.
    std::string picture(512 * 1024 + i * 4096, '\0');
    // A repeatable pattern that differs between the pictures, so mixed-up contents show. For i = 1
    // the bytes start 7, 38, 69; for i = 2 they start 14, 45, 76.
    for (size_t k = 0; k < picture.size(); ++k) picture[k] = static_cast<char>((k * 31 + i * 7) & 0xff);
    files.push_back({"DCIM/100TRIP/IMG_000" + std::to_string(i) + ".JPG", picture});
  }
  // The additional level makes addToFat create DCIM/100TRIP/Notes below folders it has already
  // made for the pictures.
  files.push_back({"DCIM/100TRIP/Notes/where.txt", "Lake shore, second day.\n"});
  files.push_back({"Documents/Packing list.txt", "Charger, spare cards, rain coat.\n"});
  const Partition& p = camera->partitions.front();
  return DemoFiles::addToFat(store.absolute(camera->image), p.offset, files, store.scratchFolder(), why);
}

// The BitLocker stick: a copy of the one the build encrypted with the
// engine's turn-on (macsim itself stays free of the engine), kept beside the
// programs in macsim-data/.
bool addBitLockerStick(Machine& m, const MachineStore& store, std::string* why) {
  std::error_code ec;
  // The data folder is found from the running program and not from the working directory:
  // /x/bin/macsim leads to /x/macsim-data/bitlocker-stick.img. An error here stays in `ec` and is
  // tested together with the file below.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path from = self.parent_path().parent_path() / "macsim-data" / "bitlocker-stick.img";
  if (ec || !fs::is_regular_file(from)) {
    if (why) *why = "the BitLocker stick's image is missing (" + from.string() + "); build the macsim_links target";
    return false;
  }
  const std::string to = store.root() + "/images/bitlocker-stick.img";
  // The machine works on its own copy, so writes to the stick never reach the built image; a copy
  // already in the folder is replaced.
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
    if (why) *why = "cannot copy the BitLocker stick's image: " + ec.message();
    return false;
  }
  Disk* stick = attach(m, store, to, false, true, "Secure Flash Disk", why);
  if (!stick) return false;
  // attach marks what it adds as not removable, so this has to follow it.
  stick->removable = true;
  return true;
}

}  // namespace

// Builds the disks in a fixed order, which also decides their numbers. The internal disk comes
// first because makeSystem takes the machine's first container. The first failure ends the build
// with `why` passed on, and `m` then still holds the disks added so far.
bool buildDemo(Machine& m, const MachineStore& store, std::string* why) {
  const Personality apfs("apfs"), fat32("msdos", "FAT32"), exfat("exfat"), ntfs("ntfs");
  Disk* internal = newDisk(m, store, "internal.img", 512 * MiB,
                           {true, false, "PCI-Express", "APPLE SSD AP0512M", "ssd", "Verified"}, why);
  if (!internal || !partition(m, store, *internal, "GPT", {{apfs, "Macintosh HD", "R"}}, why)) return false;
  makeSystem(m, store, m.containers.front());
  // The id is copied because the newDisk calls that follow may move the disks and leave `internal`
  // dangling.
  const std::string internalId = internal->id;

  Disk* external = newDisk(m, store, "external.img", 384 * MiB,
                           {false, false, "USB", "USB3.0 Portable SSD", "ssd", "Not Supported"}, why);
  if (!external ||
      !partition(m, store, *external, "GPT",
                 {{fat32, "WINDATA", "64M"}, {exfat, "Photos 2024", "48M"}, {ntfs, "Windows Data", "R"}}, why) ||
      !addFiles(store, *external, why)) {
    return false;
  }
  const std::string externalId = external->id;
  Disk* stick = newDisk(m, store, "stick.img", 64 * MiB,
                        {false, true, "USB", "USB Flash Disk", "", "Not Supported"}, why);
  if (!stick || !partition(m, store, *stick, "MBR", {{fat32, "STICK", "R"}}, why) || !addFiles(store, *stick, why)) {
    return false;
  }
  // The image is sparse, so these 32 GB take up hardly any host space until something is written.
  Disk* large = newDisk(m, store, "usb32.img", 32'000'000'000ull,
                        {false, true, "USB", "USB 3.2 Flash Drive", "", "Not Supported"}, why);
  if (!large || !partition(m, store, *large, "MBR", {{exfat, "USB DRIVE", "R"}}, why)) return false;
  if (!addConvertibleDisk(m, store, why)) return false;
  // SMART: the internal NVMe SSD, and a SATA SSD in a USB case, which answers
  // only through the SAT driver (the disk tool reports no SMART status for
  // it); the stick has none.
  m.findDisk(internalId)->smart = SmartPresets::make("healthy", "NVMe", "APPLE SSD AP0512M");
  m.findDisk(externalId)->smart = SmartPresets::make("healthy", "ATA", "Samsung SSD 860 EVO 500GB");
  // The files changed the bytes: read the volumes' figures again.
  for (Disk& d : m.disks) {
    if (!DiskProber::refresh(m, d, store, why)) return false;
  }
  // Comes after the refresh loop because attach probes the disk it adds by itself.
  return addBitLockerStick(m, store, why);
}

}  // namespace macsim::MachineFactory
