// Argument checks of the volume and disk operations: the only guard between
// the texts handed down from the device model and the shell command lines.
//
// Pure functions without state; any thread. A missing argument is nullopt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

using TwkArg = std::optional<std::string_view>;

// A whole device identifier of the disk tool: "disk" and digits, optionally
// followed by "s" and digits (disk4, disk4s2), letter case ignored. Nothing
// may precede or follow it: "/dev/disk4" and "disk4; rm -rf ~" fail.
bool checkIdentiferValid(TwkArg identifier);

// The file systems of a whole-disk erase, letter case ignored, whole names only.
bool checkFileSystemValid(TwkArg fileSystem);
// The APFS formats of a new volume: APFS, APFSI, APFSX.
bool checkVolumeFsValid(TwkArg format);
// APM, MBR or GPT; a missing map passes (the command then names none).
bool checkPartionMapValid(TwkArg partitionMap);

// The whole-disk part of a valid identifier, in the argument's letter case
// (disk5 of disk5s2, Disk3 of Disk3s1); nullopt when the identifier is not valid.
std::optional<std::string> getContainerIdetifier(TwkArg identifier);
