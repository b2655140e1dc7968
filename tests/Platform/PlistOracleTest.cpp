// Our reader and writer checked against independent implementations:
// plistutil (format conversion) and Python's plistlib (its own parser and
// writer for both formats).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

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

// Paths here come from TempDir and hold no characters the shell treats specially.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Gives the command's standard output without its trailing newlines. The exit status is dropped,
// so a failing command shows up only as missing or different text.
std::string capture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// command -v is the shell's own lookup and exits with 0 only if it finds the name.
bool haveTool(const char* name) { return run(std::string("command -v ") + name) == 0; }

// Two lower-case digits per byte, high half first, as Python's hex() prints them: "Az" gives 417a.
// With a signed char, bytes from 0x80 up would index in front of the digits.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
  return out;
}

// snprintf never writes past buf. The %.6f text of a very large number is cut to 63 characters
// instead.
std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// A text form both sides can print: keys in byte order, texts and data in hex.
std::string canonical(const PlistValue& v) {
  // The last child gets a comma too, just as in the Python helper, or the texts would not match: a
  // dictionary with "a" set to 1 gives {61=i:1,}.
  switch (v.type()) {
    case PlistValue::Type::Dict: {
      std::string out = "{";
      for (const auto& [k, child] : v.dict()) out += hex(k) + "=" + canonical(child) + ",";
      return out + "}";
    }
    case PlistValue::Type::Array: {
      std::string out = "[";
      for (const auto& child : v.array()) out += canonical(child) + ",";
      return out + "]";
    }
    case PlistValue::Type::String: return "s:" + hex(*v.string());
    case PlistValue::Type::Integer: return "i:" + std::to_string(v.integer());
    // 17 significant digits tell any two different doubles apart, so equal texts mean equal
    // values: 0.1 prints as 0.10000000000000001.
    case PlistValue::Type::Real: return "r:" + format("%.17g", v.real());
    case PlistValue::Type::Boolean: return v.boolean() ? "b:1" : "b:0";
    case PlistValue::Type::Data: return "d:" + hex(v.data()->bytes);
    case PlistValue::Type::Date: return "t:" + format("%.6f", v.date()->secondsSince2001);
    case PlistValue::Type::None: return "none";
  }
  return "?";
}

// canon prints one line per file; the other mode writes an XML and a binary file and prints the
// text expected for each, XML first. bool is tested before int because Python's bool is a kind of
// int. Integers from 2**63 up are printed as signed 64-bit values, so 2**64 - 1 becomes i:-1. A
// UID prints as a dictionary with the one key CF$UID, the form our reader must give. It and the
// fractional dates go into the binary file only.
constexpr const char* kPythonHelper = R"PY(
import datetime, plistlib, sys

EPOCH = datetime.datetime(2001, 1, 1)

def canon(v):
    if isinstance(v, bool): return 'b:%d' % v
    if isinstance(v, int): return 'i:%d' % (v - 2**64 if v >= 2**63 else v)
    if isinstance(v, float): return 'r:%.17g' % v
    if isinstance(v, str): return 's:' + v.encode().hex()
    if isinstance(v, bytes): return 'd:' + v.hex()
    if isinstance(v, datetime.datetime): return 't:%.6f' % (v - EPOCH).total_seconds()
    if isinstance(v, plistlib.UID): return '{' + b'CF$UID'.hex() + '=i:%d,}' % v.data
    if isinstance(v, dict):
        keys = sorted(v, key=lambda k: k.encode())
        return '{' + ''.join(k.encode().hex() + '=' + canon(v[k]) + ',' for k in keys) + '}'
    if isinstance(v, list): return '[' + ''.join(canon(x) + ',' for x in v) + ']'
    raise TypeError(type(v))

if sys.argv[1] == 'canon':
    for path in sys.argv[2:]:
        with open(path, 'rb') as f:
            print(canon(plistlib.load(f)))
else:
    value = {
        'Größe': -(2**63), 'max': 2**64 - 1, 'big': 2**63, 'neg': -5, 'zero': 0,
        'ディスク 😀': ['Ω', '', True, False, [], {}, [[['deep']]]],
        'real': 0.1, 'tiny': -2.5e-300, 'float': 0.75,
        'data': b'\x00\x01\xff binary', 'empty': b'',
        'date': datetime.datetime(2023, 5, 17, 8, 30, 15),
        'old': datetime.datetime(1999, 12, 31, 23, 59, 59),
        'nested': {'a': {'b': {'c': 1}}},
    }
    with open(sys.argv[2], 'wb') as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_XML)
    value['uid'] = plistlib.UID(7)
    value['fraction'] = datetime.datetime(2010, 1, 1, 0, 0, 0, 250000)
    value['fractionBefore'] = datetime.datetime(2000, 12, 31, 23, 59, 58, 250000)
    with open(sys.argv[3], 'wb') as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
    binary = canon(value)
    del value['uid'], value['fraction'], value['fractionBefore']
    print(canon(value))
    print(binary)
)PY";

// Each test gets its own folder with a fresh copy of the helper. A skip in SetUp also keeps the
// test body from running.
class PlistOracle : public testing::Test {
 protected:
  void SetUp() override {
    vctest::writeFile(dir_ / "helper.py", kPythonHelper);
    if (!haveTool("python3")) GTEST_SKIP() << "python3 missing";
  }
  // The / binds tighter than the +, so the helper's path is built first and then joined into the
  // command. The commands below rely on this too.
  std::string python(const std::string& args) { return capture("python3 " + dir_ / "helper.py" + " " + args); }

  vctest::TempDir dir_;
};

using vctest::plistSample;

}  // namespace

TEST_F(PlistOracle, PythonReadsWhatWeWrite) {
  PlistValue v = plistSample();
  vctest::writeFile(dir_ / "ours.xml", Plist::toXml(v));
  PlistValue withFraction = v;
  withFraction.set("fraction", PlistValue(PlistDate{12.25}));  // binary lists keep fractions of a second
  vctest::writeFile(dir_ / "ours.bin", Plist::toBinary(withFraction));
  // The helper prints a line per file and capture drops the last newline, which leaves a single
  // one between the two texts.
  EXPECT_EQ(python("canon " + dir_ / "ours.xml" + " " + dir_ / "ours.bin"),
            canonical(v) + "\n" + canonical(withFraction));
}

TEST_F(PlistOracle, WeReadWhatPythonWrites) {
  std::string expected = python("make " + dir_ / "py.xml" + " " + dir_ / "py.bin");
  auto newline = expected.find('\n');
  // If Python fails there is no second line, and the message then shows what it did print.
  ASSERT_NE(newline, std::string::npos) << expected;
  auto xml = Plist::parseFile(dir_ / "py.xml");
  auto bin = Plist::parseFile(dir_ / "py.bin");
  ASSERT_TRUE(xml);
  ASSERT_TRUE(bin);
  EXPECT_EQ(canonical(*xml), expected.substr(0, newline));
  EXPECT_EQ(canonical(*bin), expected.substr(newline + 1));
}

TEST(PlistOracleTool, PlistutilConvertsBothWays) {
  if (!haveTool("plistutil")) GTEST_SKIP() << "plistutil missing";
  vctest::TempDir dir;
  PlistValue v = plistSample();
  vctest::writeFile(dir / "a.xml", Plist::toXml(v));
  ASSERT_EQ(run("plistutil -i " + dir / "a.xml" + " -o " + dir / "b.bin" + " -f bin"), 0);
  ASSERT_EQ(run("plistutil -i " + dir / "b.bin" + " -o " + dir / "c.xml" + " -f xml"), 0);
  // parseFile reads both formats, so it would not notice if plistutil had merely copied the XML.
  // The magic bytes show that it converted.
  EXPECT_EQ(vctest::readFile(dir / "b.bin").substr(0, 8), "bplist00");
  // An optional without a value never equals v, so a failed parse fails here as well.
  EXPECT_EQ(Plist::parseFile(dir / "b.bin"), v);
  EXPECT_EQ(Plist::parseFile(dir / "c.xml"), v);

  // The other direction: plistutil now gets our binary form instead of our XML.
  vctest::writeFile(dir / "d.bin", Plist::toBinary(v));
  ASSERT_EQ(run("plistutil -i " + dir / "d.bin" + " -o " + dir / "e.xml" + " -f xml"), 0);
  EXPECT_EQ(Plist::parseFile(dir / "e.xml"), v);
}
