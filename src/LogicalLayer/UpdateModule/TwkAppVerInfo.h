// TwkAppVerInfo: a newer version as the update check found it, for the
// new-version dialog.
#pragma once

#include <string>

struct TwkAppVerInfo {
  static constexpr const char* kDefaultDownloadPage = "https://www.tarnwick.com/volcraft/download/";

  std::string m_strUrl = kDefaultDownloadPage;  // download address
  std::string m_strAppVer = "1.0.0";            // its version
  std::string m_strAppBuild = "Unknown";        // its build
  std::string m_strVerDesc = "Fix Known Bugs.";  // release notes (HTML)
};
