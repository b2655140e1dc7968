// AutostartEntry: the desktop entry through which a Linux session starts a
// program when the user logs in ($XDG_CONFIG_HOME/autostart/NAME.desktop),
// this system's form of a login item.
//
// The program's path is quoted in Exec as the desktop entry format asks
// (double quotes; '"', '`', '$' and '\' escaped in them; '%' doubled), then
// escaped once more as a string value, so a path with blanks, quotes or
// shell characters starts that very file and nothing else.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace AutostartEntry {

// The entry's text, or nothing when the name, the program or an argument
// cannot be carried by a desktop entry (not UTF-8, or holding a control
// character).
std::optional<std::string> text(const std::string& name, const std::string& program,
                                const std::vector<std::string>& arguments);

// One word of Exec as it stands in the file: quoted when it holds a
// character the format reserves (always for the program, see text()).
std::string execWord(const std::string& word, bool alwaysQuoted = false);

}  // namespace AutostartEntry
