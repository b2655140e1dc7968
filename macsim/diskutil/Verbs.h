// Verbs: the diskutil verbs, one function each; `args` are the words after
// the verb (after "apfs" and the APFS verb for the APFS verbs). Each returns
// the exit status and has written its own output.
#pragma once

#include <string>
#include <vector>

#include "Platform/Plist.h"
#include "core/ToolContext.h"

namespace macsim::Verbs {

using Args = std::vector<std::string>;

int list(ToolContext& ctx, const Args& args);
int info(ToolContext& ctx, const Args& args);
int listFilesystems(ToolContext& ctx, const Args& args);
int apfsList(ToolContext& ctx, const Args& args);
int apfsListVolumeGroups(ToolContext& ctx, const Args& args);

int mount(ToolContext& ctx, const Args& args);
int unmount(ToolContext& ctx, const Args& args);
int mountDisk(ToolContext& ctx, const Args& args);
int unmountDisk(ToolContext& ctx, const Args& args);
int eject(ToolContext& ctx, const Args& args);
int rename(ToolContext& ctx, const Args& args);
int eraseVolume(ToolContext& ctx, const Args& args);
int eraseDisk(ToolContext& ctx, const Args& args);
int partitionDisk(ToolContext& ctx, const Args& args);

int apfsAddVolume(ToolContext& ctx, const Args& args);
int apfsDeleteVolume(ToolContext& ctx, const Args& args);
int apfsEraseVolume(ToolContext& ctx, const Args& args);
int apfsEncryptVolume(ToolContext& ctx, const Args& args);
int apfsSetPassphraseHint(ToolContext& ctx, const Args& args);
int apfsLockVolume(ToolContext& ctx, const Args& args);
int apfsUnlockVolume(ToolContext& ctx, const Args& args);

// Shared by the verbs: "-plist" present (and removed from `args`).
bool takeFlag(Args& args, const std::string& flag);
// The passphrase written to standard input ("-stdinpassphrase"), less one closing line feed.
std::string passphraseFromStdin(ToolContext& ctx);
void printPlist(ToolContext& ctx, const vc::PlistValue& value);
int usage(ToolContext& ctx, const std::string& text);

}  // namespace macsim::Verbs
