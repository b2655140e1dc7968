// The floors of the source tree: a folder reads only the folders below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "file: #include line" for every file under src/<folder> that includes a
// header from one of `forbidden` (folders of src/).
std::vector<std::string> includesOf(const std::string& folder, const std::vector<std::string>& forbidden) {
  std::vector<std::string> found;
  const fs::path root = fs::path(VC_SOURCE_DIR) / "src";
  const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/)");
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      for (const std::string& f : forbidden) {
        if (m[1] == f) found.push_back(fs::relative(entry.path(), root).string() + ": " + line);
      }
    }
  }
  return found;
}

TEST(Floors, NoFloorBelowTheShellReadsItsHeaders) {
  for (const char* folder : {"Shared", "Extension", "Tools", "View", "Kit", "Platform", "FuncLayer", "LogicalLayer",
                             "DiskOperations"}) {
    EXPECT_EQ(includesOf(folder, {"App"}), std::vector<std::string>{}) << folder;
  }
}

TEST(Floors, TheFunctionLayerKnowsTheNtfsServerOnlyThroughItsService) {
  EXPECT_EQ(includesOf("FuncLayer", {"mac_ntfs"}), std::vector<std::string>{});
}

}  // namespace
