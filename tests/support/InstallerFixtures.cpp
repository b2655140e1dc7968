/*
 * Builds the inputs of an installer download in memory: a distribution file, catalog products, the
 * catalog around them, and a small package with its digest. The XML of a distribution is joined
 * from text, while catalogs are built as plist values and serialized at the end. Packages and
 * digests come from the host's tar and sha1sum, run through the shared process runner.
 */
#include "support/InstallerFixtures.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "Platform/MainThreadWatch.h"
#include "Platform/ProcessRunner.h"

namespace vctest {

// The fields go in unescaped, so a title with an ampersand must arrive already escaped, and
// `strings` may carry whole XML elements. The script sits in CDATA and may use < and & freely, but
// must not contain the CDATA end mark.
std::string distribution(const DistSpec& s) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<installer-gui-script minSpecVersion=\"2\">\n";
  xml += "  <title>" + s.title + "</title>\n";
  if (!s.strings.empty()) xml += "  <localization><strings>" + s.strings + "</strings></localization>\n";
  xml += "  <script><![CDATA[\n" + s.script + "\n]]></script>\n";
  xml += "  <auxinfo><dict><key>BUILD</key><string>" + s.build + "</string><key>VERSION</key><string>" + s.version +
         "</string></dict></auxinfo>\n";
  xml += "  <tags><tag>SUBUNDLE:" + s.bundleId + "</tag></tags>\n";
  xml += "  <pkg-ref id=\"com.apple.pkg.InstallAssistant\">#InstallAssistant.pkg</pkg-ref>\n</installer-gui-script>\n";
  return xml;
}

vc::PlistValue catalogProduct(const std::string& pkgUrl, const std::string& distUrl, double postDate2001,
                              int64_t size, const std::string& digest) {
  vc::PlistValue meta;
  meta.set("InstallAssistantPackageIdentifiers", vc::PlistValue(vc::PlistDict{}));
  vc::PlistValue package;
  package.set("URL", pkgUrl);
  package.set("Size", size);
  package.set("Digest", digest);
  package.set("MetadataURL", pkgUrl + ".pkm");
  // A small second package stands ahead of the main one, so code that simply takes the first entry
  // of Packages gets the wrong one.
  vc::PlistValue info;
  info.set("URL", pkgUrl + ".info");
  info.set("Size", int64_t(10));
  vc::PlistValue product;
  product.set("ExtendedMetaInfo", meta);
  product.set("Packages", vc::PlistValue(vc::PlistArray{info, package}));
  product.set("PostDate", vc::PlistValue(vc::PlistDate{postDate2001}));
  // Starts as an explicit dictionary, so a product with an empty distUrl still has a Distributions
  // key, with nothing in it.
  vc::PlistValue distributions{vc::PlistDict{}};
  if (!distUrl.empty()) distributions.set("English", distUrl);
  product.set("Distributions", distributions);
  return product;
}

std::string catalogOf(const std::vector<std::pair<std::string, vc::PlistValue>>& products) {
  vc::PlistValue all{vc::PlistDict{}};
  for (const auto& [key, product] : products) all.set(key, product);
  vc::PlistValue catalog;
  catalog.set("Products", all);
  return vc::Plist::toXml(catalog);
}

std::string makePackage(const std::string& folder, const std::string& app, const std::string& bundleId,
                        size_t payloadBytes) {
  namespace fs = std::filesystem;
  const fs::path tree = fs::path(folder) / "pkgtree";
  const fs::path contents = tree / "Applications" / (app + ".app") / "Contents";
  fs::create_directories(contents / "SharedSupport");
  std::ofstream(contents / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                            "<key>CFBundleIdentifier</key><string>" + bundleId +
                                                "</string></dict></plist>";
  // The fixed seed gives the same payload on every run, so a test that fails can be repeated with
  // the same bytes.
  std::mt19937 random(7);
  std::string payload(payloadBytes, '\0');
  for (char& c : payload) c = static_cast<char>(random());
  // The temporary stream closes at the end of the statement, so the payload is written out before
  // tar reads it.
  std::ofstream(contents / "SharedSupport" / "SharedSupport.dmg", std::ios::binary) << payload;
  const std::string pkg = (fs::path(folder) / "package.tar").string();
  vc::ProcessSpec spec;
  spec.program = "tar";
  // -C makes the member names start at Applications instead of carrying the test folder's path.
  spec.args = {"--format=ustar", "-C", tree.string(), "-cf", pkg, "Applications"};
  vc::MainThreadWatch::Allowance preparing;  // the test's own fixture
  vc::ProcessRunner::shared().run(spec);
  fs::remove_all(tree);
  std::ifstream in(pkg, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sha1Of(const std::string& bytes) {
  vc::ProcessSpec spec;
  spec.program = "sha1sum";
  spec.stdinData = bytes;
  vc::MainThreadWatch::Allowance preparing;  // the test's own fixture
  auto result = vc::ProcessRunner::shared().run(spec);
  // sha1sum prints 40 hex digits and then a file name; only the digits are kept. No output gives
  // an empty string.
  return result.out.substr(0, 40);
}

}  // namespace vctest
