/*
 * Makes a folder with a unique name for each object and deletes it with its contents in the
 * destructor, and moves whole files as raw bytes.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vctest {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/vctest-XXXXXX";
  if (char* made = ::mkdtemp(base.data())) {
    path_ = made;
  } else {
    ADD_FAILURE() << "mkdtemp failed";
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // An empty path means mkdtemp failed; a removal that fails lands in ec, not in an exception.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(f) << "cannot write " << path;
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace vctest
