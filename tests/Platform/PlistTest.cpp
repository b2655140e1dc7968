/*
 * Exercises the property list value type and its XML and binary readers and writers. The first
 * tests drive PlistValue by itself: lookups that miss, conversions between types, copies, moves
 * and changes in place. The later ones send values through toXml() or toBinary() and back through
 * parse(), or feed parse() handwritten documents. plistSample() supplies a nested value, and
 * comparing with a fresh call of it shows whether a change leaked into the wrong copy. Writers
 * report failure as an empty string, parse() as an empty result.
 */
#include <gtest/gtest.h>
#include <locale.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Plist.h"
#include "support/PlistSamples.h"
#include "support/TempDir.h"

using vc::PlistArray;
using vc::PlistData;
using vc::PlistDate;
using vc::PlistDict;
using vc::PlistValue;
namespace Plist = vc::Plist;

namespace {

std::string xmlDoc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         body + "\n</plist>\n";
}

using vctest::plistSample;

}  // namespace

// A key that is missing and a value that is no dictionary give the same answers, so callers can
// look up without checking the type first. find() and string() can tell a missing key apart;
// integer() and boolean() cannot, since 0 and false are also real values.
TEST(PlistValue, MissingKeysReadAsTheEmptyForms) {
  PlistValue dict;
  dict.set("present", "x");
  const PlistValue notDict("text");
  // The cast gives both pointers one type; a braced list of PlistValue* and const PlistValue*
  // would not deduce.
  for (const PlistValue* v : {static_cast<const PlistValue*>(&dict), &notDict}) {
    EXPECT_FALSE(v->has("missing"));
    EXPECT_EQ(v->find("missing"), nullptr);
    EXPECT_EQ(v->string("missing"), std::nullopt);
    EXPECT_EQ(v->integer("missing"), 0);
    EXPECT_FALSE(v->boolean("missing"));
    EXPECT_TRUE(v->array("missing").empty());
    EXPECT_TRUE(v->dict("missing").empty());
  }
}

TEST(PlistValue, TypedViewsOfOtherTypes) {
  struct Case {
    PlistValue v;
    std::optional<std::string> text;
    int64_t integer;
    bool boolean;
  };
  // Text is not converted: "7" reads as integer 0. Reals drop their fraction toward zero, so -2.9
  // gives -2, and 1e300 stops at the int64_t limit, because a plain cast of a value out of range
  // is undefined in C++. NaN reads as integer 0 yet boolean true.
  const Case cases[] = {
      {PlistValue("7"), "7", 0, false},
      {PlistValue(""), "", 0, false},
      {PlistValue(7), std::nullopt, 7, true},
      {PlistValue(0), std::nullopt, 0, false},
      {PlistValue(-2.9), std::nullopt, -2, true},
      {PlistValue(1e300), std::nullopt, std::numeric_limits<int64_t>::max(), true},
      {PlistValue(-1e300), std::nullopt, std::numeric_limits<int64_t>::min(), true},
      {PlistValue(std::numeric_limits<double>::quiet_NaN()), std::nullopt, 0, true},
      {PlistValue(true), std::nullopt, 1, true},
      {PlistValue(PlistArray{PlistValue(1)}), std::nullopt, 0, false},
      {PlistValue(), std::nullopt, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.string(), c.text);
    EXPECT_EQ(c.v.integer(), c.integer);
    EXPECT_EQ(c.v.boolean(), c.boolean);
  }
  EXPECT_TRUE(PlistValue("x").dict().empty());
  EXPECT_TRUE(PlistValue(1).array().empty());
}

TEST(PlistValue, CopiesNeverShareMutableState) {
  PlistValue original = plistSample();
  PlistValue copy = original;
  // The change is made three levels down, so the test fails if a copy duplicates the outer
  // dictionary but still shares the list or the dictionary inside it.
  copy.mutableDict()["list"].mutableArray()[3].set("Größe", PlistValue(99));
  copy.set("added", true);
  EXPECT_EQ(original, plistSample());
  EXPECT_EQ(original.array("list")[3].integer("Größe"), -5);
  EXPECT_EQ(copy.array("list")[3].integer("Größe"), 99);

  PlistValue nested = original.array("list")[3];  // a copy of a child
  nested.set("名前", "changed");
  EXPECT_EQ(original.array("list")[3].string("名前"), "ディスク «Ω» & <tag> 😀");
}

TEST(PlistValue, CopiesMayChangeOnOtherThreads) {
  const PlistValue original = plistSample();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&original, t] {
      for (int i = 0; i < 100; ++i) {
        PlistValue mine = original;
        mine.mutableDict()["list"].mutableArray()[3].set("Größe", PlistValue(t));
        EXPECT_EQ(mine.array("list")[3].integer("Größe"), t);
        EXPECT_EQ(original.array("list")[3].integer("Größe"), -5);
      }
    });
  }
  for (auto& t : threads) t.join();
}

// The last other holder lets go on another thread; the change in place that
// follows must be ordered after that thread's reads (checked under tsan).
TEST(PlistValue, ChangeInPlaceAfterAnotherThreadLetGo) {
  PlistValue v = plistSample();
  std::atomic<bool> done{false};
  // The capture copies v on the calling thread, so the second holder exists before the reader
  // starts; mutable lets the lambda overwrite its copy.
  std::thread reader([copy = v, &done]() mutable {
    EXPECT_EQ(copy.integer("max"), std::numeric_limits<int64_t>::max());
    copy = PlistValue();
    // The order has to stay relaxed: release and acquire on done would themselves order the two
    // threads and hide a missing ordering inside PlistValue. For the same reason join() comes
    // after the change.
    done.store(true, std::memory_order_relaxed);
  });
  while (!done.load(std::memory_order_relaxed)) std::this_thread::yield();
  v.set("max", 1);
  reader.join();
  EXPECT_EQ(v.integer("max"), 1);
}

TEST(PlistValue, MovedFromReadsAsEmpty) {
  PlistValue a = plistSample();
  PlistValue b = std::move(a);
  EXPECT_TRUE(b.has("list"));
  EXPECT_TRUE(a.dict().empty());  // NOLINT(bugprone-use-after-move): the contract allows it
  EXPECT_FALSE(a.has("list"));
  a.set("again", 1);
  EXPECT_EQ(a.integer("again"), 1);
}

TEST(PlistValue, MutationTurnsOtherTypesIntoContainers) {
  PlistValue v("text");
  v.set("k", 1);
  EXPECT_TRUE(v.isDict());
  // append() on a dictionary replaces it with an array, so the entry k is dropped and the size is
  // 1, not 2.
  v.append(2);
  EXPECT_TRUE(v.isArray());
  EXPECT_EQ(v.array().size(), 1u);
}

TEST(Plist, IntegersFromXml) {
  // Numbers from 2^63 to 2^64-1 keep their bits, which amounts to subtracting 2^64:
  // 18446744073709551615 becomes -1. The texts for 2^63 and -2^63 therefore read as the same
  // value.
  const std::pair<const char*, int64_t> cases[] = {
      {"-5", -5},
      {"0", 0},
      {"+12", 12},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::numeric_limits<int64_t>::min()},  // bit pattern of 2^63
      {"18446744073709551615", -1},
  };
  for (const auto& [text, expected] : cases) {
    auto v = Plist::parse(xmlDoc(std::string("<integer>") + text + "</integer>"));
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(v->type(), PlistValue::Type::Integer) << text;
    EXPECT_EQ(v->integer(), expected) << text;
  }
}

TEST(Plist, ReadsADiskToolStyleDocument) {
  auto v = Plist::parse(xmlDoc(R"(<dict>
  <key>AllDisks</key><array><string>disk0</string><string>disk0s1</string></array>
  <key>WholeDisks</key><array><string>disk0</string></array>
  <key>AllDisksAndPartitions</key><array><dict>
    <key>Content</key><string>GUID_partition_scheme</string>
    <key>DeviceIdentifier</key><string>disk0</string>
    <key>Size</key><integer>500107862016</integer>
    <key>OSInternal</key><false/>
    <!-- a comment between entries -->
    <key>Partitions</key><array><dict>
      <key>VolumeName</key><string><![CDATA[EFI <raw>]]></string>
      <key>Size</key><integer>209715200</integer>
    </dict></array>
  </dict></array>
</dict>)"));
  ASSERT_TRUE(v);
  const auto& disk = v->array("AllDisksAndPartitions").at(0);
  EXPECT_EQ(disk.string("Content"), "GUID_partition_scheme");
  EXPECT_EQ(disk.integer("Size"), 500107862016);
  EXPECT_FALSE(disk.boolean("OSInternal"));
  EXPECT_EQ(disk.string("MountPoint"), std::nullopt);
  EXPECT_EQ(disk.array("Partitions").at(0).string("VolumeName"), "EFI <raw>");
  EXPECT_EQ(v->array("WholeDisks").size(), 1u);
}

TEST(Plist, XmlRoundTripKeepsEveryType) {
  PlistValue v = plistSample();
  std::string xml = Plist::toXml(v);
  ASSERT_FALSE(xml.empty());
  // Looks at the text itself, since the round trip alone would also pass if writer and reader
  // shared the same mistake.
  EXPECT_NE(xml.find("<integer>-5</integer>"), std::string::npos);
  auto back = Plist::parse(xml);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
}

TEST(Plist, BinaryRoundTripKeepsEveryType) {
  PlistValue v = plistSample();
  // 12.25 and -86400.75 are exact in a double, so plain equality after the round trip is a fair
  // test of the fraction.
  v.set("fractionalDate", PlistValue(PlistDate{12.25}));
  v.set("fractionBeforeEpoch", PlistValue(PlistDate{-86400.75}));
  std::string bin = Plist::toBinary(v);
  // parse() takes either format, so the header is what shows that toBinary() wrote the binary one.
  ASSERT_EQ(bin.substr(0, 8), "bplist00");
  auto back = Plist::parse(bin);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
}

TEST(Plist, ScalarRootsRoundTrip) {
  for (const PlistValue& v : {PlistValue("only text"), PlistValue(-42), PlistValue(true), PlistValue(3.5),
                              PlistValue(PlistData{"xyz"}), PlistValue(PlistArray{})}) {
    // The result of parse() is compared without unwrapping, so a failed parse shows up as a
    // mismatch.
    EXPECT_EQ(Plist::parse(Plist::toXml(v)), v);
    EXPECT_EQ(Plist::parse(Plist::toBinary(v)), v);
  }
}

TEST(Plist, BinaryUidReadsAsItsXmlForm) {
  // A one-object list holding UID 7, as keyed archives write it.
  std::string bin = std::string("bplist00") + "\x80\x07" + "\x08" +
                    std::string("\0\0\0\0\0\0\x01\x01", 8) + std::string("\0\0\0\0\0\0\0\x01", 8) +
                    std::string(8, '\0') + std::string("\0\0\0\0\0\0\0\x0a", 8);
  // Bytes 0 to 7 are the header, 8 and 9 the UID object, and byte 10 the offset table, whose one
  // entry says 8. The trailer ends with three 8-byte big-endian numbers: 1 object, root object 0,
  // table at 0x0a. The explicit lengths keep zero bytes that would otherwise end the literal.
  auto v = Plist::parse(bin);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->integer("CF$UID"), 7);
}

TEST(Plist, BinaryUtf16KeysAndWideIntegers) {
  // {"é": 2^64-1 as a 16-byte integer}, written by hand as other writers do.
  std::string bin = std::string("bplist00") + std::string("\xD1\x01\x02", 3) + std::string("\x61\x00\xe9", 3) +
                    "\x14" + std::string(8, '\0') + std::string(8, '\xff');
  // The dictionary starts at byte 8, after the header, and takes 3 bytes, so the key is at 11
  // (0x0b); the key takes 3, so the integer is at 14 (0x0e); that takes 1 + 16, which puts this
  // table at 31 (0x1f), the last number in the trailer.
  bin += std::string("\x08\x0b\x0e", 3);  // offsets of the three objects
  bin += std::string("\0\0\0\0\0\0\x01\x01", 8) + std::string("\0\0\0\0\0\0\0\x03", 8) + std::string(8, '\0') +
         std::string("\0\0\0\0\0\0\0\x1f", 8);
  auto v = Plist::parse(bin);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->integer("é"), -1);
}

TEST(Plist, ValuesThatCannotBeWrittenGiveNothing) {
  PlistValue withNone;
  withNone.set("hole", PlistValue());
  PlistValue tooDeep("leaf");
  for (int i = 0; i < Plist::kMaxDepth + 1; ++i) tooDeep = PlistValue(PlistArray{tooDeep});
  PlistValue farDate(PlistDate{1e12});
  std::vector<PlistValue> unwritable = {PlistValue(), withNone, tooDeep, farDate};
  // Latin-1, a lone continuation byte, an overlong '/', a cut sequence, an
  // encoded surrogate and a code point past U+10FFFF.
  for (const char* bad : {"caf\xe9", "\x80", "\xc0\xaf", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    unwritable.emplace_back(bad);
    PlistValue badKey;
    badKey.set(bad, 1);
    unwritable.push_back(badKey);
  }
  // One unwritable part spoils the whole document: both writers return an empty string instead of
  // leaving the part out.
  for (const PlistValue& v : unwritable) {
    EXPECT_EQ(Plist::toXml(v), "");
    EXPECT_EQ(Plist::toBinary(v), "");
  }
}

TEST(Plist, NestingUpToTheLimitIsRead) {
  std::string open, close;
  for (int i = 0; i < Plist::kMaxDepth; ++i) open += "<array>", close += "</array>";
  auto v = Plist::parse(xmlDoc(open + close));
  ASSERT_TRUE(v);
  int depth = 0;
  // Walks down the first elements and counts arrays: [[[]]] gives 3. The innermost array is empty,
  // so the break ends the loop before the step could make p null and the condition read through
  // it.
  for (const PlistValue* p = &*v; p->isArray(); p = p->array().empty() ? nullptr : &p->array()[0]) {
    ++depth;
    if (p->array().empty()) break;
  }
  EXPECT_EQ(depth, Plist::kMaxDepth);
  EXPECT_FALSE(Plist::parse(xmlDoc("<array>" + open + close + "</array>")));
}

// A locale whose decimal point is a comma, built for the test (none may be
// installed); the calling thread then uses it as the application's would.
TEST(Plist, RealsIgnoreTheUsersNumberFormat) {
  vctest::TempDir dir;
  vctest::writeFile(dir / "comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n");
  std::string make = "localedef -c -i " + dir / "comma.src" + " -f ANSI_X3.4-1968 " + dir / "comma >/dev/null 2>&1";
  (void)std::system(make.c_str());
  // Copied into a string, because setenv() may invalidate the pointer that getenv() returned.
  std::string oldPath = std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "";
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  locale_t comma = nullptr;
  {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler cached;  // the C library keeps every locale it loads for the process
#endif
    comma = ::newlocale(LC_NUMERIC_MASK, "comma", locale_t{});
  }
  oldPath.empty() ? ::unsetenv("LOCPATH") : ::setenv("LOCPATH", oldPath.c_str(), 1);
  if (!comma) GTEST_SKIP() << "cannot build a test locale";
  // uselocale() changes the calling thread alone, so other threads keep their number format.
  locale_t previous = ::uselocale(comma);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 0.75);
  EXPECT_STREQ(probe, "0,75");  // the locale is in force

  // Until the old locale is back nothing may return early, so the results are stored here and the
  // ASSERT comes after. In this locale strtod() would stop at the point and read 0.75 as 0.
  auto read = Plist::parse(xmlDoc("<array><real>0.75</real><real>-1.5e3</real></array>"));
  PlistValue v(PlistArray{PlistValue(0.1), PlistValue(-2.5)});
  auto back = Plist::parse(Plist::toXml(v));
  ::uselocale(previous);
  ::freelocale(comma);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->array().at(0).real(), 0.75);
  EXPECT_EQ(read->array().at(1).real(), -1500.0);
  EXPECT_EQ(back, v);
}

TEST(Plist, WriteXmlFileIsAtomicAndReadable) {
  vctest::TempDir dir;
  std::string path = dir / "com.example.agent.plist";
  vctest::writeFile(path, "old contents");
  PlistValue v;
  v.set("Label", "Agent");
  v.set("ProgramArguments", PlistValue(PlistArray{PlistValue("/opt/app"), PlistValue("loginlaunch")}));
  v.set("RunAtLoad", true);
  ASSERT_TRUE(Plist::writeXmlFile(path, v));
  EXPECT_EQ(Plist::parseFile(path), v);

  EXPECT_FALSE(Plist::writeXmlFile(dir / "missing/folder/x.plist", v));
  EXPECT_FALSE(Plist::writeXmlFile(dir / "none.plist", PlistValue()));
  // The refused write above must not have created its target either.
  EXPECT_FALSE(Plist::parseFile(dir / "none.plist"));
  EXPECT_FALSE(Plist::parseFile(dir.path()));  // a folder
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}
