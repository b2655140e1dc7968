// Resumed downloads against a loopback server: a refused range (416) starts
// the file anew, so a download ends in the server's bytes or in a failure
// that says why, never in success with bytes nobody vouched for.
#include <gtest/gtest.h>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/InstallerHttp.h"
#include "support/CatalogServer.h"
#include "support/TempDir.h"

using vctest::CatalogServer;

namespace {

std::string bytes(size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + seed * 7919 + (i >> 9)) & 0xff);
  return out;
}

InstallerHttp::Limits quick() {
  InstallerHttp::Limits limits;
  limits.total = limits.stall = limits.connect = std::chrono::seconds(10);
  limits.retryPause = std::chrono::milliseconds(10);
  return limits;
}

}  // namespace

TEST(InstallerDownload, ARefusedRangeStartsTheFileAnew) {
  CatalogServer server;
  const std::string body = bytes(100000, 1);
  server.put("/InstallAssistant.pkg", {body});
  const std::string url = server.url("/InstallAssistant.pkg");
  struct Case {
    const char* what;
    std::string part;
  } cases[] = {
      {"the whole file is already there", body},
      {"an older, longer file", bytes(body.size() + 5000, 2)},
      {"other bytes of the same length", bytes(body.size(), 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vctest::TempDir dir;
    const std::string part = dir / "InstallAssistant.pkg.part";
    vctest::writeFile(part, c.part);
    const auto r = InstallerHttp::download(url, part, quick(), {}, nullptr);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.effectiveUrl, url);  // where the bytes came from is known
    EXPECT_TRUE(vctest::readFile(part) == body);
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.back(), "GET /InstallAssistant.pkg");  // the second request asks for the whole file
  }
}

TEST(InstallerDownload, AServerThatRefusesEveryRequestFailsClearly) {
  CatalogServer server;
  CatalogServer::File refusing;
  refusing.body = bytes(5000, 4);
  refusing.refuseAll = true;
  server.put("/InstallAssistant.pkg", refusing);
  vctest::TempDir dir;
  const std::string part = dir / "InstallAssistant.pkg.part";
  vctest::writeFile(part, bytes(1000, 5));
  const auto r = InstallerHttp::download(server.url("/InstallAssistant.pkg"), part, quick(), {}, nullptr);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.code, -416);
  EXPECT_NE(r.error.find("416"), std::string::npos) << r.error;
}
