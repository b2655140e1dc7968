// RootRecord: a file of lines that root keeps about a user in its own folder
// (RootState::records), never in a folder of the user's. A record is read
// only when it is a plain file with one link, owned by root and writable by
// nobody else.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/FolderFd.h"

namespace vc::RootRecord {

struct Folder {
  FolderFd fd;      // root's records for the owner
  uid_t owner = 0;  // of the machine folder
};

// Root's records for the owner of `machineFolder` (an absolute path: a
// relative one would depend on a working folder), the owner taken from the
// folder opened without following a link in its real path. Nothing when
// this process is not root or anything fails.
std::optional<Folder> open(const std::string& machineFolder);
// Root's records for `owner`.
std::optional<Folder> forOwner(uid_t owner);

// The record's lines, or none when it is missing or not root's.
std::vector<std::string> lines(const Folder& folder, const std::string& name);
// Replaces the record (removes it when `lines` is empty).
bool write(const Folder& folder, const std::string& name, const std::vector<std::string>& lines);

}  // namespace vc::RootRecord
