// DeviceCommand: the fixed set of host-tool commands macsim runs on a disk's
// backing (sfdisk, blkid, mmd, mcopy). A command is a verb with checked
// numbers and labels, never a free argument: the tool, its options and its
// script are made here, around the one file the command acts on. That file
// is an image's path, or for root's monitor the device root opened itself,
// handed to the tool as a descriptor ("/dev/fd/3").
//
// copy-files copies every file of a staging image (a FAT volume holding
// only files in its top folder, the tool's standard input, known to mcopy
// as drive "s:" through kStagingConfig in the tool's working folder) into
// one folder of the volume, in one run: the files' names travel inside the
// image, never as a file of the copier's.
//
// The worker sends a command to the monitor as text parts (encode, decode);
// the monitor checks it again (refusal) before it builds the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/PartitionTable.h"

namespace macsim {

class DeviceCommand {
 public:
  enum class Verb { ReadTable, WriteTable, SetType, Delete, Probe, MakeFolder, CopyFile, CopyFiles };

  // Folders one make-folder makes at most.
  static constexpr size_t kMaxFolders = 256;
  // mtools' configuration naming drive "s:" for copy-files: its file name
  // in the tool's working folder, and its fixed text.
  static constexpr char kStagingConfig[] = "staging-drive.conf";
  static constexpr char kStagingDrive[] = "drive s: file=\"/dev/fd/0\"\n";

  static DeviceCommand readTable();
  // GPT uuids left empty are made when the call is built.
  static DeviceCommand writeTable(const TableInfo& table);
  // `code`: a GPT type GUID, or an MBR type as hex digits ("0c").
  static DeviceCommand setType(int index, const std::string& code);
  static DeviceCommand remove(int index);
  static DeviceCommand probe(uint64_t offset, uint64_t length);
  // In a FAT volume that starts at `offset`: folders (at most kMaxFolders,
  // a parent before its children), or a file whose bytes come on the
  // tool's standard input. A target is "::/a/b".
  static DeviceCommand makeFolders(uint64_t offset, const std::vector<std::string>& targets);
  static DeviceCommand makeFolder(uint64_t offset, const std::string& target) { return makeFolders(offset, {target}); }
  static DeviceCommand copyFile(uint64_t offset, const std::string& target);
  // The files of a staging image on standard input into `folder` ("::/a/b", or "::/").
  static DeviceCommand copyFiles(uint64_t offset, const std::string& folder);

  Verb verb() const { return verb_; }
  // "read-table", "write-table", …: the verb's word in a request.
  std::string verbName() const;
  // The tool reads the bytes it copies from its standard input.
  bool takesInput() const { return verb_ == Verb::CopyFile || verb_ == Verb::CopyFiles; }
  // The volume a folder or copy command acts in, and the places in it it
  // names (the folders made, the file's name, the folder copied into).
  uint64_t volumeOffset() const { return offset_; }
  const std::vector<std::string>& targets() const { return targets_; }

  // Why the command cannot run on a file of `size` bytes (a field out of
  // bounds or of the wrong form); empty when it can.
  std::string refusal(uint64_t size) const;

  struct Call {
    std::string program;  // a bare name, found in the system folders
    std::vector<std::string> args;
    std::optional<std::string> input;  // the tool's script, when it takes one
    std::vector<std::string> env;       // "NAME=value" the tool needs
  };
  // The tool's run on `file`.
  Call call(const std::string& file) const;

  std::vector<std::string> encode() const;
  // Nothing when the parts are not exactly a command of the set.
  static std::optional<DeviceCommand> decode(const std::vector<std::string>& parts);

 private:
  explicit DeviceCommand(Verb verb) : verb_(verb) {}

  Verb verb_;
  uint64_t offset_ = 0, length_ = 0;
  int index_ = 0;
  std::string code_;    // SetType
  std::vector<std::string> targets_;  // MakeFolder, CopyFile, CopyFiles
  TableInfo table_;     // WriteTable
};

}  // namespace macsim
