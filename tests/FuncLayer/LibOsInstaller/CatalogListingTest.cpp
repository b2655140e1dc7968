// The catalog listing against a loopback catalog: which products are asked
// for and listed, their grouping, progress and the ways a listing ends.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/CatalogServer.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/CatalogListing.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "support/InstallerFixtures.h"

using vctest::CatalogServer;
using vctest::DistSpec;

namespace {

// The identity is answered by fixed callbacks, so what gets listed does not depend on the computer
// running the tests. The scripts below name this board and this model on purpose: changing either
// string here changes which products are excluded or confirmed.
HardwareIdentity testMac() {
  HardwareIdentity id;
  id.boardID = [] { return std::optional<std::string>("Mac-TEST"); };
  id.deviceID = [] { return std::optional<std::string>("J999AP"); };
  id.modelIdentifier = [] { return std::optional<std::string>("MacBookPro99,1"); };
  return id;
}

// What one listing reported, filled by its callbacks while the test waits. `m` guards every field
// during the run. The tests read the fields without it afterwards, which relies on the final
// report being the last callback.
struct Outcome {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<int64_t, MacOsProductList>> results;
  std::vector<std::string> messages;
  std::vector<double> progress;
  bool done = false;
};

// Runs one listing to its end and returns what it reported. `change` is applied after the
// defaults, so it can override any of them. When the wait runs out the test is marked failed, but
// the reports gathered so far are still returned; the callers therefore check the number of
// results before indexing.
std::shared_ptr<Outcome> list(const std::optional<std::string>& address,
                              const std::function<void(CatalogListing::Environment&)>& change = {}) {
  auto out = std::make_shared<Outcome>();
  CatalogListing::Environment env;
  env.catalogAddress = [address] { return address; };
  env.identity = testMac();
  // Below the 30 seconds waited for at the end, so a listing held to this limit reports before the
  // test gives up on it.
  env.limits.total = std::chrono::seconds(10);
  if (change) change(env);
  // The shared_ptr made here is a temporary that the test does not keep, so a listing that works
  // on after `start` has to hold itself. Both callbacks capture `out` by value, so a late one
  // still writes to a live object even after this function returned on a timeout.
  std::make_shared<CatalogListing>(env)->start(
      [out](int64_t code, const std::optional<std::string>& message, const std::optional<MacOsProductList>& products) {
        std::lock_guard lock(out->m);
        // A missing list is stored as an empty one and a missing message as "", which keeps
        // `results` and `messages` in step: the same index means the same report.
        out->results.emplace_back(code, products.value_or(MacOsProductList{}));
        out->messages.push_back(message.value_or(""));
        // A failure that still brings a list, even an empty one, concerns a single distribution
        // and the wait goes on. Success, or a report with no list at all, is the end.
        if (code == OsInstallerCodes::kSuccess || !products) out->done = true;
        out->cv.notify_all();
      },
      [out](int32_t stage, double percent) {
        std::lock_guard lock(out->m);
        EXPECT_EQ(stage, OsInstallerCodes::kStepListQuery);
        out->progress.push_back(percent);
      });
  // The reports may all have come before this lock is taken. The predicate is tested before
  // sleeping, so an earlier notification is not missed.
  std::unique_lock lock(out->m);
  EXPECT_TRUE(out->cv.wait_for(lock, std::chrono::seconds(30), [&] { return out->done; }));
  return out;
}

std::vector<std::string> namesAndVersions(const MacOsProductList& products) {
  std::vector<std::string> out;
  for (const auto& p : products) out.push_back(p->osName.value_or("?") + " " + p->osVersion.value_or("?"));
  return out;
}

}  // namespace

// Nine products are offered, seven distributions are fetched and four products remain. Each row
// that drops out fails for a different reason, so a rule that stops working shows up as one extra
// name.
TEST(CatalogListing, ListsTheProductsThatSuitThisMacGroupedByName) {
  CatalogServer server;
  struct Row {
    std::string key;
    DistSpec dist;
    double postDate;
    std::string pkgName = "InstallAssistant.pkg";
    bool english = true;
  };
  DistSpec excludedModel{"macOS Catalina", "10.15.7", "19H2"};
  excludedModel.script = "var nonSupportedModels = ['MacBookPro99,1','MacBookAir5,1',];";
  // Copied after the script is set, so this one carries the same model exclusion and adds a board
  // list holding testMac's board. It must be listed although its model is excluded.
  DistSpec confirmedByBoard = excludedModel;
  confirmedByBoard.build = "19H15";
  confirmedByBoard.script += "\nvar boardIds = ['Mac-OTHER','Mac-TEST'];";
  // The title is a key to be looked up in the strings. It yields "Install Example", and the
  // expected name " Example" shows that "Install" is taken off while the space after it stays.
  DistSpec suTitle{"SU_TITLE", "16.0", "25A1"};
  suTitle.strings = "\"SU_TITLE\" = \"Install Example\";";
  const std::vector<Row> rows = {
      {"011-1", {"macOS Big Sur", "11.7.10", "20G1427"}, 7e8},
      {"011-2", {"macOS Big Sur", "11.6", "20G165"}, 6e8, "InstallESDDmg.pkg"},
      {"013", {"macOS Ventura", "13.6", "22G120"}, 7e8},          // 12 to 15: never on Intel
      {"010-6", {"macOS Catalina", "10.15.6", "19G73"}, 6e8},     // below the floor
      {"010-7a", excludedModel, 6e8},                              // this model is excluded
      {"010-7b", confirmedByBoard, 6.5e8},                         // the board list confirms it
      {"016", suTitle, 8e8},
      {"no-main", {"Other", "11.1", "1"}, 6e8, "Something.pkg"},   // neither asked for nor counted
      {"no-english", {"Other", "11.2", "2"}, 6e8, "InstallAssistant.pkg", false},
  };
  std::vector<std::pair<std::string, vc::PlistValue>> products;
  for (const Row& r : rows) {
    server.put("/" + r.key + ".dist", {vctest::distribution(r.dist)});
    products.emplace_back(r.key, vctest::catalogProduct(server.url("/" + r.key + "/" + r.pkgName),
                                                        r.english ? server.url("/" + r.key + ".dist") : "", r.postDate,
                                                        1234, "abcd"));
  }
  server.put("/catalog", {vctest::catalogOf(products)});

  auto out = list(server.url("/catalog"));
  ASSERT_EQ(out->results.size(), 1u);
  EXPECT_EQ(out->results[0].first, OsInstallerCodes::kSuccess);
  // Within Big Sur, 11.6 comes before 11.7.10 although the rows give them the other way round.
  // Both version and post date rise in that order, so this check does not tell which of them
  // decides it.
  EXPECT_EQ(namesAndVersions(out->results[0].second),
            (std::vector<std::string>{" Example 16.0", "macOS Big Sur 11.6", "macOS Big Sur 11.7.10",
                                      "macOS Catalina 10.15.7"}));
  // Seven distributions asked for, one value each, after each response.
  ASSERT_EQ(out->progress.size(), 7u);
  EXPECT_DOUBLE_EQ(out->progress.back(), 100.0);
  // About 14.29. Were the two "no-" products counted in the total, the first step would be 100 /
  // 9, about 11.11.
  EXPECT_NEAR(out->progress[0], 100.0 / 7, 1e-9);
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.find("no-"), std::string::npos) << request;
  }
  const auto& catalina = out->results[0].second.back();
  // Both Catalina 10.15.7 rows have the same name and version; only the build tells the confirmed
  // one (19H15) from the excluded one (19H2).
  EXPECT_EQ(catalina->buildVer, "19H15");
  EXPECT_EQ(catalina->supportedBoardIDs, (std::vector<std::string>{"Mac-OTHER", "Mac-TEST"}));
  // The script names MacBookPro99,1 first and ends its list with a comma: the order changes, and
  // the comma adds no empty entry.
  EXPECT_EQ(catalina->nonSupportedModels, (std::vector<std::string>{"MacBookAir5,1", "MacBookPro99,1"}));
  const auto& bigSur = out->results[0].second[2];
  EXPECT_EQ(bigSur->downloadUrl, server.url("/011-1/InstallAssistant.pkg"));
  EXPECT_EQ(bigSur->fileSize, 1234);
  EXPECT_EQ(bigSur->digestMd5, "abcd");
  EXPECT_EQ(bigSur->osInstallAppBuddleID, "com.apple.InstallAssistant.Test");
  EXPECT_EQ(bigSur->distributeUrl, server.url("/011-1.dist"));
  ASSERT_TRUE(bigSur->componentsArray);
  EXPECT_EQ(bigSur->componentsArray->size(), 2u);
  EXPECT_TRUE(bigSur->supportedDeviceIDs.empty());
}

TEST(CatalogListing, AFailedDistributionIsReportedAndTheListStillCompletes) {
  CatalogServer server;
  server.put("/a.dist", {vctest::distribution({"macOS Big Sur", "11.6", "20G165"})});
  server.put("/catalog", {vctest::catalogOf({{"a", vctest::catalogProduct(server.url("/a/InstallAssistant.pkg"),
                                                                           server.url("/a.dist"), 6e8, 1, "x")},
                                             {"b", vctest::catalogProduct(server.url("/b/InstallAssistant.pkg"),
                                                                           server.url("/missing.dist"), 6e8, 1, "x")}})});
  auto out = list(server.url("/catalog"));
  ASSERT_EQ(out->results.size(), 2u);
  // Nothing is served at /missing.dist, and the HTTP status comes back negated as the code.
  EXPECT_EQ(out->results[0].first, -404);
  EXPECT_TRUE(out->results[0].second.empty());
  EXPECT_EQ(out->results[1].first, OsInstallerCodes::kSuccess);
  EXPECT_EQ(out->results[1].second.size(), 1u);
}

TEST(CatalogListing, HostileDistributionsAreReadAndOverLargeAnswersRefused) {
  CatalogServer server;
  vctest::DistSpec hostile{"macOS Big Sur", "11.6", "20G165"};
  // The 1,600,000 quotes pair up into 800,000 empty strings ahead of the one real board. The
  // number must stay even, or the pairing would shift and the board's name would fall outside its
  // quotes.
  hostile.script = "var boardIds = [" + std::string(1600000, '\'') + "'Mac-TEST'];";
  server.put("/hostile.dist", {vctest::distribution(hostile)});
  server.put("/plain.dist", {vctest::distribution({"macOS Big Sur", "11.7.10", "20G1427"})});
  const std::string catalog =
      vctest::catalogOf({{"a", vctest::catalogProduct(server.url("/a/InstallAssistant.pkg"), server.url("/hostile.dist"),
                                                      6e8, 1, "x")},
                         {"b", vctest::catalogProduct(server.url("/b/InstallAssistant.pkg"), server.url("/plain.dist"),
                                                      7e8, 1, "x")}});
  server.put("/catalog", {catalog});

  // As the listing is set up for real, the 1.6 MB distribution is read and listed.
  auto out = list(server.url("/catalog"));
  ASSERT_EQ(out->results.size(), 1u);
  EXPECT_EQ(out->results[0].first, OsInstallerCodes::kSuccess);
  ASSERT_EQ(out->results[0].second.size(), 2u);
  EXPECT_EQ(out->results[0].second[0]->supportedBoardIDs, (std::vector<std::string>{"Mac-TEST"}));

  // A distribution over its bound fails as its request would; the listing goes on.
  out = list(server.url("/catalog"), [](CatalogListing::Environment& env) { env.maxDistributionBytes = 1u << 20; });
  // The bound of 1,048,576 bytes lies under the quotes alone, so only the hostile distribution
  // exceeds it and the plain one is still listed.
  ASSERT_EQ(out->results.size(), 2u);
  EXPECT_EQ(out->results[0].first, InstallerHttp::kTooLarge);
  EXPECT_NE(out->messages[0].find("larger than 1048576 bytes"), std::string::npos) << out->messages[0];
  EXPECT_EQ(out->results[1].first, OsInstallerCodes::kSuccess);
  ASSERT_EQ(out->results[1].second.size(), 1u);
  EXPECT_EQ(out->results[1].second[0]->osVersion, "11.7.10");

  // A catalog over its bound ends the listing.
  out = list(server.url("/catalog"), [&](CatalogListing::Environment& env) { env.maxCatalogBytes = catalog.size() - 1; });
  // The bound was one byte less than the catalog's size, the smallest excess there is.
  ASSERT_EQ(out->results.size(), 1u);
  EXPECT_EQ(out->results[0].first, InstallerHttp::kTooLarge);
  EXPECT_NE(out->messages[0].find("larger than"), std::string::npos) << out->messages[0];
}

// Each case must end in exactly one report. The absent catalog gives the same -404 as an absent
// distribution, but here it is final, since without a catalog there is nothing left to list.
TEST(CatalogListing, EveryListingEnds) {
  CatalogServer server;
  server.put("/not-a-plist", {"hello"});
  server.put("/empty", {vctest::catalogOf({})});
  struct Case {
    std::optional<std::string> address;
    int64_t code;
  } cases[] = {
      {std::nullopt, CatalogListing::kNoCatalogAddress},
      {server.url("/absent"), -404},
      {server.url("/not-a-plist"), CatalogListing::kUnreadableCatalog},
      {server.url("/empty"), OsInstallerCodes::kSuccess},  // nothing to ask for: an empty list
      // Plain http away from this computer is never asked (192.0.2.0/24 answers nobody).
      {std::string("http://192.0.2.7/catalog"), InstallerHttp::kRefusedAddress},
      {std::string("ftp://127.0.0.1/catalog"), InstallerHttp::kRefusedAddress},
  };
  for (const Case& c : cases) {
    auto out = list(c.address);
    ASSERT_EQ(out->results.size(), 1u) << c.address.value_or("(none)");
    EXPECT_EQ(out->results[0].first, c.code) << c.address.value_or("(none)");
  }
}

// Asks the address rule directly, so no request is sent; an empty refusal means the address is
// allowed. The host 127.0.0.1.example.com only begins like a loopback address, so comparing
// prefixes would wrongly let it through.
TEST(CatalogListing, PlainHttpIsFetchedOnlyFromThisComputer) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://catalog.example.com/index.sucatalog", true},
      {"http://127.0.0.1:8080/catalog", true},
      {"http://127.9.9.9/catalog", true},
      {"http://localhost/catalog", true},
      {"http://[::1]:80/catalog", true},
      {"http://catalog.example.com/index.sucatalog", false},
      {"http://127.0.0.1.example.com/catalog", false},
      {"http://10.0.0.1/catalog", false},
      {"file:///etc/passwd", false},
      {"not an address", false},
  };
  for (const Case& c : cases) EXPECT_EQ(InstallerHttp::refusal(c.url).empty(), c.allowed) << c.url;
  EXPECT_NE(InstallerHttp::refusal("http://10.0.0.1/catalog").find("plain http"), std::string::npos);
}
