// DeviceCommand: the fixed set of host-tool commands macsim runs on a disk's
// backing (sfdisk, blkid, mmd, mcopy). A command is a verb with checked
// numbers and labels, never a free argument: the tool, its options and its
// script are made here, around the one file the command acts on. That file
// is an image's path, or for root's monitor the device root opened itself,
// handed to the tool as a descriptor ("/dev/fd/3").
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
  enum class Verb { ReadTable, WriteTable, SetType, Delete, Probe, MakeFolder, CopyFile };

  static DeviceCommand readTable();
  // GPT uuids left empty are made when the call is built.
  static DeviceCommand writeTable(const TableInfo& table);
  // `code`: a GPT type GUID, or an MBR type as hex digits ("0c").
  static DeviceCommand setType(int index, const std::string& code);
  static DeviceCommand remove(int index);
  static DeviceCommand probe(uint64_t offset, uint64_t length);
  // In the FAT volume that starts at `offset`: a folder, or a file whose
  // bytes come on the tool's standard input. `target` is "::/a/b".
  static DeviceCommand makeFolder(uint64_t offset, const std::string& target);
  static DeviceCommand copyFile(uint64_t offset, const std::string& target);

  Verb verb() const { return verb_; }
  // "read-table", "write-table", …: the verb's word in a request.
  std::string verbName() const;
  // The tool reads the bytes it copies from its standard input.
  bool takesInput() const { return verb_ == Verb::CopyFile; }

  // Why the command cannot run on a file of `size` bytes (a field out of
  // bounds or of the wrong form); empty when it can.
  std::string refusal(uint64_t size) const;

  struct Call {
    std::string program;  // a bare name, found in the system folders
    std::vector<std::string> args;
    std::optional<std::string> input;  // the tool's script, when it takes one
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
  std::string target_;  // MakeFolder, CopyFile
  TableInfo table_;     // WriteTable
};

}  // namespace macsim
