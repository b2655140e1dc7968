// The hosts file of the machine (Paths::hostsFile()), to which a host-name
// line is added for the moment of each NFS mount.
//
// Every change happens under an flock on "<hosts>.lock" and replaces the file
// whole (temporary file, then rename), so concurrent editors never lose each
// other's lines and a reader never sees half a file.
//
// A line belongs to a host when it has at least two fields (split at every
// single blank) and its last field is the host name exactly.
#pragma once

#include <string>

namespace Internal::HostsFile {

bool contains(const std::string& host);
// Adds "127.0.0.1    <host>". Refuses (false, nothing written) an empty
// host or one with a control character: a line break would add lines.
bool append(const std::string& host);
// Drops every line of the host; the other lines stay as they were. True when
// a line was dropped.
bool remove(const std::string& host);

}  // namespace Internal::HostsFile
