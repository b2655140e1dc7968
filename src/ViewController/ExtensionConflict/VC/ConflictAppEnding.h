// ConflictAppEnding: ends the programs of an extension conflict list after
// the user chose "Disable them and Continue". Each record names a process
// and the program file it runs; a process is ended only while it still runs
// exactly that program (vc::ProcessEnder), so a reused process id or a
// record that does not name its program never ends anything else. The
// outcome says which were ended, and is written to the system log.
//
// Threads: any thread; blocks while the processes end (a few seconds at
// most for one that ignores the polite request).
#pragma once

#include <string>
#include <vector>

#include "LogicalLayer/NTFSModule/ConflicAppInfo.h"
#include "Platform/ProcessEnder.h"

namespace ConflictAppEnding {

// The record of a process found by `vc::ProcessEnder::processesUsing`.
ConflicAppInfo record(const vc::ProcessIdentity& process);
// Records that do not parse as a process id, or name no absolute program
// file, are not ended (they count as failed).
vc::ProcessEnder::Outcome end(const std::vector<ConflicAppInfo>& list);
// "Ended: Preview (/Applications/Preview.app/...); not ended: ..." for a
// log line or a notice.
std::string summary(const vc::ProcessEnder::Outcome& outcome);

}  // namespace ConflictAppEnding
