// SafeName: names taken from the catalog (file names, the parts of the
// download folder's name) that may become one path component.
#pragma once

#include <optional>
#include <string>

namespace SafeName {

// True for a non-empty name without '/', NUL or "..", that is not "." either.
bool isComponent(const std::string& name);
// The last path component of an address ("…/InstallAssistant.pkg?x=1" gives
// "InstallAssistant.pkg"); nothing when it is not a safe component.
std::optional<std::string> fileNameOfUrl(const std::string& url);

}  // namespace SafeName
