// SystemTools: where the macOS system tools the application runs live here.
//
// On this machine the tools are the macsim programs (links named after each
// tool in build/macsim-bin). The folder is $VOLCRAFT_TOOLS_DIR, else the
// folder "macsim-bin" beside the folder of the running executable.
//
// Command lines that go through "/bin/sh -c" name their tools bare or with
// their macOS path; shellEnvironment() puts the tools folder first on PATH and
// passes MACSIM_ROOT on, and rewriteMacPaths() maps "/usr/sbin/diskutil" and
// friends to the tools folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc::SystemTools {

// The folder that holds the tool links.
std::string toolsFolder();
// The path to run for a tool named by its macOS name or path:
// "diskutil", "/usr/sbin/diskutil" -> <toolsFolder>/diskutil.
std::string path(std::string_view tool);
// "NAME=value" entries a child needs: PATH with toolsFolder() first, MACSIM_ROOT.
std::vector<std::string> shellEnvironment();
// A shell command line with the macOS paths of the tools ("/usr/sbin/diskutil",
// "/bin/df", …) at the start of a word replaced by their path in toolsFolder()
// (quoted for the shell when the folder holds characters the shell treats
// specially). Nothing else in the line changes.
std::string rewriteMacPaths(std::string_view commandLine);
// The host's own program of that name in its system folders, never one found
// on PATH (macsim's tools come first there); nullopt when there is none.
std::optional<std::string> hostProgram(std::string_view name);
// The macsim program itself (the file the tool links point at), or empty.
std::string macsimProgram();

}  // namespace vc::SystemTools
