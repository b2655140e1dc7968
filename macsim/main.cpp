// macsim: one program standing in for the system tools of the simulated Mac.
// Called as "diskutil", "asr", … (links named after the tools) it acts as that
// tool on the machine folder $MACSIM_ROOT; called as "macsim" it administers
// the machine folder (init, attach, detach, show, refresh).
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/CallLog.h"
#include "core/CallerRefusal.h"
#include "core/Faults.h"
#include "core/RootSide.h"
#include "image/HostTools.h"
#include "image/ScratchFile.h"
#include "machine/Commands.h"
#include "tools/Tools.h"

namespace {

// MACSIM_SLOW_TOOLS=SECONDS: every tool answers only after that long, so a
// test can show that its caller does not wait on a tool. Anything but a
// number above 0 and at most 600 leaves the tools at their own pace.
void answerSlowlyWhenAsked() {
  const char* text = std::getenv("MACSIM_SLOW_TOOLS");
  if (!text || !*text) return;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds > 0 && seconds <= 600)) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

int main(int argc, char** argv) {
  // Device ranges travel in frames of up to 1 MiB, each a fresh buffer:
  // kept on the heap rather than mapped and returned each time, they cost
  // no page faults (which cost most of a block restore's time otherwise).
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  std::string name = argv[0];
  name = name.substr(name.find_last_of('/') + 1);
  std::vector<std::string> args(argv + 1, argv + argc);
  macsim::RootSide::setInvokedPath(argv[0]);
  if (name != "macsim" && !macsim::findTool(name)) name = "macsim";
  const bool tiedStart = name == "macsim" && !args.empty() && args.front() == macsim::HostTools::kTiedExec;
  if (macsim::RootSide::raised() && (name != "macsim" || args.empty() || args.front() != "--machine")) {
    // A user's prompt answered for macsim grants the --machine form and nothing else
    // (attaching a host device stays an administrator's own command). Not the
    // tied start either, whoever the parent is: root's monitor is a macsim of
    // root's whose worker is the user's process, and root's own tool starts
    // carry none of pkexec's variables.
    macsim::CallerRefusal::exitWith("raised for a user, macsim takes only --machine DIR TOOL …", 77);
  }
  if (name == "macsim" && !args.empty() && args.front() == "--machine") {
    std::string why;
    if (!macsim::RootSide::take(args, &why)) macsim::CallerRefusal::exitWith(why, 77);
    std::string tool = args.front().substr(args.front().find_last_of('/') + 1);
    if (!macsim::findTool(tool)) macsim::CallerRefusal::exitWith(args.front() + " is no tool", 64);
    args.front() = tool;
  }
  if (tiedStart) return macsim::HostTools::execTiedToParent(argc, argv);
  if (name == "macsim") {
    if (args.empty() || !macsim::findTool(args.front())) return macsim::Commands::run(args);
    name = args.front();  // "macsim diskutil list" works like "diskutil list"
    args.erase(args.begin());
  }
  answerSlowlyWhenAsked();  // before the machine's lock or any work
  macsim::MachineStore store(macsim::MachineStore::defaultRoot());
  std::string why;
  macsim::RootSide::setCall(name, args);
  if (!macsim::RootSide::enter(store.root(), false, &why)) macsim::CallerRefusal::exitWith(why, 77);
  // Scratch files of a call that was killed go at the next start of any tool.
  macsim::ScratchFile::removeAbandoned(store.scratchFolder());
  macsim::ToolContext ctx(name, args, store);
  bool fault = false;
  int status = 0;
  if (auto answered = macsim::Faults::answer(ctx)) {
    status = *answered;
    fault = true;
  } else {
    status = macsim::findTool(name)(ctx);
  }
  if (store.exists()) macsim::CallLog::append(store.callsFile(), name, args, status, fault);
  return status;
}
