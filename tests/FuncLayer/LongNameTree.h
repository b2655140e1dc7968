// A tree of files whose names have 12, 100 and 255 UTF-16 units (the most
// FAT, exFAT and NTFS take), in ASCII, accented Latin and CJK, in the root,
// in a folder and in a folder of a long name inside it; how each kind of
// writer puts it on a volume, and how mtools and sleuthkit read it back.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vctest {

struct TreeEntry {
  std::u16string path;  // names joined by '/'
  bool folder = false;
  std::string bytes;  // of a file
};

// Folders before what they hold.
const std::vector<TreeEntry>& longNameTree();

// UTF-8 of text in the basic plane (no surrogates).
std::string utf8(const std::u16string& text);

// Through a driver that serves a volume at `at`: folders made, files
// written whole and flushed.
void writeTreeThroughMount(const std::string& at, const std::vector<TreeEntry>& tree);

// With mtools in a UTF-8 locale into the FAT volume that fills `image`;
// `scratch` is a folder for the files on their way in. mtools takes no name
// of more than 260 bytes of UTF-8: such a name is written as an ASCII name of
// as many UTF-16 units, whose long-name slots are then given the real name's
// units, their order and checksum as mtools wrote them.
void writeTreeWithMtools(const std::string& image, const std::vector<TreeEntry>& tree, const std::string& scratch);

// The files of `tree` as mtools reads them (by their long names) in the
// FAT volume that fills `image`, by UTF-8 path; a file it cannot read is
// missing. (sleuthkit drops the 20th slot of a FAT long name: 247 units at
// most.)
std::map<std::string, std::string> treeByMtools(const std::string& image, const std::vector<TreeEntry>& tree);

// The files of `tree` as sleuthkit reads them (fls, icat) in the volume
// that fills `image`, by UTF-8 path; a file it does not list is missing.
std::map<std::string, std::string> treeBySleuthkit(const std::string& image, const std::vector<TreeEntry>& tree);

}  // namespace vctest
