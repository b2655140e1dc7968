#include "FuncLayer/LongNameTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/VolumeFixtures.h"
#include "Platform/ProcessRunner.h"
#include "helpers/SweepNames.h"

namespace vctest {
namespace {

enum class Script { Ascii, Latin, Cjk };

// `units` long, ending in ".txt" for a file, never in a blank or a dot
// (which FAT drops).
std::u16string nameOf(Script script, size_t units, bool file) {
  const std::u16string from = script == Script::Ascii   ? u"Holiday photos of the summer 2024 "
                              : script == Script::Latin ? u"Été à Noël, crème brûlée et œufs "
                                                        : u"夏の旅行の写真と日記の記録";
  std::u16string name;
  while (name.size() < units) name += from;
  name.resize(units);
  if (file) name.replace(units - 4, 4, u".txt");
  if (name.back() == u' ' || name.back() == u'.') name.back() = u'x';
  return name;
}

std::vector<TreeEntry> makeTree() {
  const std::u16string folder = nameOf(Script::Latin, 12, false);
  const std::u16string inner = folder + u"/" + nameOf(Script::Cjk, 255, false);
  std::vector<TreeEntry> tree = {{folder, true, {}}, {inner, true, {}}};
  const struct {
    std::u16string parent;
    Script scripts[3];  // of the names of 12, 100 and 255 units
  } places[] = {{u"", {Script::Ascii, Script::Latin, Script::Cjk}},
                {folder + u"/", {Script::Cjk, Script::Ascii, Script::Latin}},
                {inner + u"/", {Script::Latin, Script::Cjk, Script::Ascii}}};
  const size_t units[] = {12, 100, 255}, sizes[] = {3000, 70000, 300000};
  uint32_t seed = 40;
  for (const auto& place : places)
    for (int i = 0; i < 3; ++i)
      tree.push_back({place.parent + nameOf(place.scripts[i], units[i], true), false, patternBytes(sizes[i], ++seed)});
  return tree;
}

vc::ProcessResult run(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  // mtools reads names in the locale's encoding and takes images of any size.
  spec.extraEnv = {"LC_ALL=C.UTF-8", "MTOOLS_SKIP_CHECK=1"};
  return vc::ProcessRunner::shared().run(spec);
}

void writeWhole(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << "cannot make " << path;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0) << "cannot write " << path;
    done += static_cast<size_t>(n);
  }
  ASSERT_EQ(::fsync(fd), 0) << path;
  ASSERT_EQ(::close(fd), 0) << path;
}

std::vector<std::u16string> namesOf(const std::u16string& path) {
  std::vector<std::u16string> names(1);
  for (char16_t u : path) {
    if (u == u'/') {
      names.emplace_back();
    } else {
      names.back() += u;
    }
  }
  return names;
}

// `units` lowercase letters and digits at random: no two such names share
// the 13 units of a long-name slot.
std::u16string placeholder(size_t units) {
  static std::mt19937 random(81);
  std::u16string name;
  while (name.size() < units) name += static_cast<char16_t>(u"abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
  return name;
}

// The 13 units a long-name slot holds, at these bytes of its 32.
constexpr size_t kSlotUnits[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Gives every long-name slot of `from` in the FAT volume `image` the units
// of `to` (as long): the slots are found by their order number and their 13
// units, which no other name shares.
void respell(const std::string& image, const std::u16string& from, const std::u16string& to) {
  ASSERT_EQ(from.size(), to.size());
  const size_t slots = (from.size() + 12) / 13;
  size_t found = 0;
  std::ifstream in(image, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  for (uint64_t at = 0; in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0;
       at += chunk.size()) {
    const size_t got = static_cast<size_t>(in.gcount());
    for (size_t e = 0; e + 32 <= got; e += 32) {
      if (chunk[e + 11] != 0x0F || chunk[e + 12] != 0 || chunk[e + 26] != 0 || chunk[e + 27] != 0) continue;
      std::string slot = chunk.substr(e, 32);
      const size_t order = uint8_t(slot[0]) & 0x1F;
      if (order == 0 || order > slots) continue;
      bool same = true;
      for (size_t i = 0, u = (order - 1) * 13; i < 13 && u < from.size() && same; ++i, ++u)
        same = (uint8_t(slot[kSlotUnits[i]]) | uint8_t(slot[kSlotUnits[i] + 1]) << 8) == from[u];
      if (!same) continue;
      for (size_t i = 0, u = (order - 1) * 13; i < 13 && u < to.size(); ++i, ++u) {
        slot[kSlotUnits[i]] = static_cast<char>(to[u] & 0xFF);
        slot[kSlotUnits[i] + 1] = static_cast<char>(to[u] >> 8);
      }
      writeAt(image, at + e, slot);
      ++found;
    }
  }
  EXPECT_EQ(found, slots) << "the long-name slots of " << utf8(from);
}

}  // namespace

const std::vector<TreeEntry>& longNameTree() {
  static const std::vector<TreeEntry> tree = makeTree();
  return tree;
}

std::string utf8(const std::u16string& text) { return vcsweep::utf8(text); }

void writeTreeThroughMount(const std::string& at, const std::vector<TreeEntry>& tree) {
  for (const TreeEntry& e : tree) {
    const std::string path = at + "/" + utf8(e.path);
    if (e.folder) {
      std::error_code ec;
      ASSERT_TRUE(std::filesystem::create_directory(path, ec)) << ec.message() << ": " << path;
    } else {
      writeWhole(path, e.bytes);
    }
  }
}

void writeTreeWithMtools(const std::string& image, const std::vector<TreeEntry>& tree, const std::string& scratch) {
  // mtools grows a folder by one cluster for a name, too little for the 21
  // slots of a long name in clusters of 16: every folder is grown first by
  // empty files made and deleted.
  std::vector<std::string> grow = {"mcopy", "-i", image};
  std::filesystem::create_directory(scratch + "/fill");
  for (int i = 10; i < 100; ++i) {
    grow.push_back(scratch + "/fill/F" + std::to_string(i));
    writeWhole(grow.back(), "");
  }
  const auto grown = [&](const std::string& folder) {
    grow.push_back(folder + "/");
    const auto made = run(grow), deleted = run({"mdel", "-i", image, folder + "/F*"});
    grow.pop_back();
    EXPECT_TRUE(made.ok() && deleted.ok()) << folder << ": " << made.err << deleted.err;
  };
  grown("::");
  std::map<std::u16string, std::u16string> stand;  // a name too long for mtools -> its stand-in
  for (const TreeEntry& e : tree) {
    std::string target = "::";
    for (const std::u16string& name : namesOf(e.path)) {
      if (utf8(name).size() > 260 && !stand.count(name)) stand[name] = placeholder(name.size());
      target += "/" + utf8(stand.count(name) ? stand[name] : name);
    }
    if (!e.folder) writeWhole(scratch + "/in", e.bytes);
    const auto r = e.folder ? run({"mmd", "-i", image, target}) : run({"mcopy", "-i", image, scratch + "/in", target});
    ASSERT_TRUE(r.ok()) << target << ": " << r.out << r.err;
    if (e.folder) grown(target);
  }
  for (const auto& [name, standIn] : stand) respell(image, standIn, name);
}

std::map<std::string, std::string> treeByMtools(const std::string& image, const std::vector<TreeEntry>& tree) {
  std::map<std::string, std::string> files;
  for (const TreeEntry& e : tree) {
    if (e.folder) continue;
    const std::string path = utf8(e.path);
    const auto read = run({"mcopy", "-n", "-i", image, "::/" + path, "-"});
    if (read.ok()) files[path] = read.out;
  }
  return files;
}

std::map<std::string, std::string> treeBySleuthkit(const std::string& image, const std::vector<TreeEntry>& tree) {
  // "r/r 65-128-2:\tfolder/name": the address icat takes, then the path.
  const ToolOutput listing = runToolStdout({"fls", "-r", "-p", "-u", image});
  EXPECT_EQ(listing.status, 0) << listing.err;
  std::map<std::string, std::string> addresses;
  for (size_t at = 0, end; at < listing.out.size(); at = end + 1) {
    end = listing.out.find('\n', at);
    if (end == std::string::npos) end = listing.out.size();
    const std::string line = listing.out.substr(at, end - at);
    const size_t tab = line.find(":\t");
    if (line.rfind("r/r ", 0) != 0 || tab == std::string::npos) continue;
    addresses.emplace(line.substr(tab + 2), line.substr(4, tab - 4));
  }
  std::map<std::string, std::string> files;
  for (const TreeEntry& e : tree) {
    const auto found = addresses.find(utf8(e.path));
    if (e.folder || found == addresses.end()) continue;
    const ToolOutput read = runToolStdout({"icat", image, found->second});
    EXPECT_EQ(read.status, 0) << read.err;
    files[found->first] = read.out;
  }
  return files;
}

}  // namespace vctest
