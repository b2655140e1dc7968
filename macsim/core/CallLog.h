// CallLog: one line of JSON per tool call in the machine's calls.jsonl:
//   {"tool":"diskutil","argv":["eraseVolume","ExFAT","My Disk","disk4s2"],"exit":0,"time":1700000000.123,"pid":42}
// plus "fault":true when an injected fault answered. Passphrases given on
// the command line are stored as "<redacted>": the log is kept in the clear.
#pragma once

#include <string>
#include <vector>

namespace macsim::CallLog {

void append(const std::string& file, const std::string& tool, const std::vector<std::string>& args, int exitStatus,
            bool fault);
std::vector<std::string> redacted(const std::vector<std::string>& args);

}  // namespace macsim::CallLog
