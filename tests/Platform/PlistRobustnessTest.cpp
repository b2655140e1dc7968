// Malformed and hostile property lists: each must give nothing, quickly, with
// no crash, no leak and no output. Run under the asan preset as well.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Plist.h"
#include "support/PlistSamples.h"

using vc::PlistArray;
using vc::PlistData;
using vc::PlistDate;
using vc::PlistValue;
namespace Plist = vc::Plist;

namespace {

// Big-endian, as binary lists store their numbers, and cut to the lowest width bytes: be(258, 2)
// gives 01 02.
std::string be(uint64_t v, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// A binary list from raw objects; references are two bytes wide.
std::string makeBinary(const std::vector<std::string>& objects, uint64_t top = 0) {
  std::string out = "bplist00";
  std::vector<uint64_t> offsets;
  // The comma makes sure the size is read before the object is appended. Offsets count from the
  // start of the file, so object 0 lies at 8, right behind the magic.
  for (const auto& o : objects) offsets.push_back(out.size()), out += o;
  uint64_t table = out.size();
  for (uint64_t off : offsets) out += be(off, 4);
  // The 32-byte trailer: six filler bytes, the width of an offset (4), the width of a reference
  // (2), then the object count, the top object and the table's position in eight bytes each.
  out += std::string(6, '\0') + '\x04' + '\x02' + be(objects.size(), 8) + be(top, 8) + be(table, 8);
  return out;
}

std::string arrayObject(const std::vector<uint64_t>& refs) {
  // The low half of the marker holds a count of up to 14, while 15 says that an integer object
  // with the count follows, here 0x11 for one of two bytes. Two references start with A2, twenty
  // with AF 11 00 14.
  std::string o = refs.size() < 15 ? std::string(1, static_cast<char>(0xA0 | refs.size()))
                                   : std::string("\xAF\x11") + be(refs.size(), 2);
  for (uint64_t r : refs) o += be(r, 2);
  return o;
}

std::string xmlDoc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The parsing library recurses per nesting level when it frees a tree; on a
// small stack any deep input that slipped past our checks would crash here.
void onSmallStack(const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  // pthread_create takes a plain function, so this lambda captures nothing and gets fn through the
  // void pointer. The join below keeps fn valid for as long as the thread uses it.
  auto run = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Holds every kind of value a list can have, and a key outside ASCII, so damage can land in any of
// their encodings.
PlistValue seedValue() {
  PlistValue inner;
  inner.set("Content", "GUID_partition_scheme");
  inner.set("Size", PlistValue(int64_t{500107862016}));
  inner.set("Négatif", PlistValue(-7));
  // The length is needed: read as a C string, this would end at its leading NUL and give no bytes.
  inner.set("Blob", PlistValue(PlistData{std::string("\0\1\2\3", 4)}));
  inner.set("When", PlistValue(PlistDate{600000000}));
  inner.set("Ratio", PlistValue(0.75));
  PlistValue root;
  root.set("AllDisksAndPartitions", PlistValue(PlistArray{inner, inner}));
  root.set("WholeDisks", PlistValue(PlistArray{PlistValue("disk0"), PlistValue(true)}));
  return root;
}

std::vector<std::pair<std::string, std::string>> malformedInputs() {
  std::string xml = Plist::toXml(seedValue());
  std::string bin = Plist::toBinary(seedValue());
  std::string badTable = bin, badOffset = bin, hugeCount = bin, badTop = bin;
  // The trailer is the last 32 bytes: t + 6 has the offset width, t + 8 the object count, t + 16
  // the top object and t + 24 the table's position. Each copy gets one field or table entry
  // damaged while the rest stays valid.
  size_t t = bin.size() - 32;
  badTable.replace(t + 24, 8, be(bin.size() + 100, 8));
  uint64_t table = 0;
  // The position is read back from the trailer because it depends on what the writer put in front
  // of the table.
  for (int i = 0; i < 8; ++i) table = (table << 8) | static_cast<uint8_t>(bin[t + 24 + i]);
  size_t offsetSize = static_cast<uint8_t>(bin[t + 6]);
  badOffset.replace(table, offsetSize, std::string(offsetSize, '\xff'));  // object 0 now lies past the end
  hugeCount.replace(t + 8, 8, be(uint64_t{1} << 60, 8));
  badTop.replace(t + 16, 8, be(1u << 20, 8));
  std::vector<std::string> deep;
  // Array i holds only object i + 1, so 1000 arrays nest inside one another, with the boolean true
  // as object 1000 at the bottom.
  for (int i = 0; i < 1000; ++i) deep.push_back(arrayObject({static_cast<uint64_t>(i + 1)}));
  deep.push_back("\x09");
  std::vector<std::string> laughs;  // each array holds the next one twice: 2^40 nodes when expanded
  for (int i = 0; i < 40; ++i) laughs.push_back(arrayObject({uint64_t(i + 1), uint64_t(i + 1)}));
  laughs.push_back("\x55hello");
  // Inputs with NULs inside are built with explicit lengths, or they would end early. In the NUL
  // key case, D1 is a dictionary with one pair, key object 1 and value object 2, and 62 is a
  // UTF-16 string of two units, "a" and NUL. In "count past the table", 0x13 announces an
  // eight-byte count of 2^62 with no references behind it. The binary cut in half keeps its
  // trailer, which then points past the remaining bytes.
  return {
      {"empty", ""},
      {"garbage", "this is not a property list"},
      {"zero bytes", std::string(64, '\0')},
      {"lone bracket", "<"},
      {"truncated xml", xml.substr(0, xml.size() / 2)},
      {"truncated inside a tag", xml.substr(0, xml.find("<integer>") + 5)},
      {"mismatched tags", xmlDoc("<array><string>a</string></dict>")},
      {"unknown tag", xmlDoc("<dict><key>a</key><frobnicate/></dict>")},
      {"value without key", xmlDoc("<dict><integer>1</integer></dict>")},
      {"unterminated comment", xmlDoc("<array><!-- </array>")},
      {"empty plist", "<plist></plist>"},
      {"bad entity", xmlDoc("<string>&bogus;</string>")},
      {"magic only", "bplist00"},
      {"magic and zeros", "bplist00" + std::string(40, '\0')},
      {"truncated binary", bin.substr(0, bin.size() - 5)},
      {"binary cut in half", bin.substr(0, bin.size() / 2) + bin.substr(bin.size() - 32)},
      {"offset table outside", badTable},
      {"object offset outside", badOffset},
      {"object count overflow", hugeCount},
      {"top object outside", badTop},
      {"self-containing array", makeBinary({arrayObject({0})})},
      {"mutual containment", makeBinary({arrayObject({1}), arrayObject({0})})},
      {"reference out of range", makeBinary({arrayObject({5})})},
      {"count past the table", makeBinary({std::string("\xAF\x13") + be(uint64_t{1} << 62, 8)})},
      {"UTF-16 key holding NUL", makeBinary({std::string("\xD1\0\x01\0\x02", 5), std::string("\x62\0a\0\0", 5), "\x09"})},
      {"deep binary", makeBinary(deep)},
      {"exponential binary", makeBinary(laughs)},
      {"deep xml", xmlDoc(repeat("<array>", 100000) + repeat("</array>", 100000))},
      {"deep unclosed xml", xmlDoc(repeat("<dict><key>k</key>", 100000))},
      // Nesting hidden from a naive scan behind comments, quotes, NULs and empty-looking tags.
      {"deep behind comments", xmlDoc(repeat("<array><!--></array>-->", 100000))},
      {"deep behind instructions", xmlDoc(repeat("<array><?pi \"?></array>\"?>", 100000))},
      {"deep behind attributes", xmlDoc(repeat("<array a=\"/>\">", 100000))},
      {"deep behind NULs", xmlDoc(repeat(std::string("<array\0>", 8), 100000))},
  };
}

}  // namespace

TEST(PlistRobustness, MalformedInputGivesNothing) {
  // Built on the normal stack, so that just the parsing has to fit on the small one.
  auto inputs = malformedInputs();
  // The undamaged seeds must parse, or the refusals below would say nothing about the damage.
  ASSERT_TRUE(Plist::parse(Plist::toXml(seedValue())));
  ASSERT_TRUE(Plist::parse(Plist::toBinary(seedValue())));
  onSmallStack([&] {
    for (const auto& [name, bytes] : inputs) EXPECT_FALSE(Plist::parse(bytes)) << name;
  });
}

TEST(PlistRobustness, LibraryStaysSilent) {
  auto inputs = malformedInputs();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The results are ignored on purpose: a failing EXPECT in here would print into the captured
  // output. The inputs are likewise built before the capture begins.
  for (const auto& [name, bytes] : inputs) (void)Plist::parse(bytes);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A binary date is a double; one far outside 32-bit seconds (or not a number)
// must read as some date or as nothing, never as undefined arithmetic.
TEST(PlistRobustness, BinaryDatesOutsideTheLibraryRangeAreSafe) {
  // The first three are not-a-number, plus infinity and minus infinity.
  for (uint64_t bits : {0x7FF8000000000000ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
                        0x7E37E43C8800759Cull /* 1e300 */, 0xFE37E43C8800759Cull /* -1e300 */}) {
    // A list whose top object is the date itself: marker 0x33, then the eight bytes of the double.
    auto v = Plist::parse(makeBinary({"\x33" + be(bits, 8)}));
    if (v) {
      EXPECT_TRUE(v->date().has_value());
    }
  }
}

// Random damage to valid lists: whatever parses must also write and read back.
TEST(PlistRobustness, RandomDamageNeverCrashes) {
  const std::vector<std::string> seeds = {Plist::toXml(seedValue()), Plist::toBinary(seedValue())};
  const std::vector<std::string> tokens = {"<array>", "</dict>", "<!--", "-->", "\"", "<key>", "\xAF", "\0"};
  // The fixed seed repeats the same damage on every run with the same standard library, so the
  // round number in a failure leads back to its input.
  std::mt19937 rng(20240611);
  int parsed = 0;
  onSmallStack([&] {
    for (int round = 0; round < 6000; ++round) {
      // Even rounds damage the XML form and odd rounds the binary one, 3000 each.
      std::string s = seeds[round % seeds.size()];
      // Gives 0 to n - 1, and 0 for an empty range, where n - 1 would wrap around to a huge
      // number.
      auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n ? n - 1 : 0)(rng); };
      int edits = 1 + static_cast<int>(pick(4));
      // An edit can leave nothing, for instance a resize to 0, and the next one needs at least one
      // byte to work on.
      for (int e = 0; e < edits && !s.empty(); ++e) {
        size_t at = pick(s.size());
        switch (pick(5)) {
          case 0: s[at] = static_cast<char>(pick(256)); break;
          case 1: s.resize(at); break;
          // erase and substr stop at the end of the string, so a count that reaches past it does
          // no harm.
          case 2: s.erase(at, pick(64)); break;
          case 3: s.insert(at, s.substr(pick(s.size()), pick(128))); break;
          default: s.insert(at, tokens[pick(tokens.size())]); break;
        }
      }
      auto v = Plist::parse(s);
      if (!v) continue;
      ++parsed;
      for (const std::string& out : {Plist::toXml(*v), Plist::toBinary(*v)}) {
        // An empty result is passed over. Anything else has to parse again, though it is not
        // compared with v.
        if (!out.empty()) {
          EXPECT_TRUE(Plist::parse(out)) << "round " << round;
        }
      }
    }
  });
  EXPECT_GT(parsed, 0);  // the damage is not so heavy that nothing ever parses
}
