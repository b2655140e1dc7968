// RootRecord: a file of lines that root keeps in a machine folder another
// user owns (".host-devices", ".installed-apps"). The user may remove it or
// put a file of their own in its place, but cannot change root's: a record is
// read only when it is a plain file with one link, owned by root and
// writable by nobody else, so a file of the user's reads as empty.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/FolderFd.h"

namespace vc::RootRecord {

struct Folder {
  FolderFd fd;
  uid_t owner = 0;  // of the machine folder
};

// The machine folder, opened without following a link in its real path.
std::optional<Folder> open(const std::string& machineFolder);

// The record's lines, or none when it is missing or not root's.
std::vector<std::string> lines(const Folder& folder, const std::string& name);
// Replaces the record (a missing one when `lines` is empty); the file is
// owned by whoever writes it, so this needs root's rights on files.
bool write(const Folder& folder, const std::string& name, const std::vector<std::string>& lines);

}  // namespace vc::RootRecord
