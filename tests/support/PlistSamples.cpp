/*
 * Prints property-list values readably in test failures and builds one nested sample that covers
 * the value types and their edge cases.
 */
#include "support/PlistSamples.h"

#include <limits>

namespace vc {

void PrintTo(const PlistValue& value, std::ostream* os) {
  std::string xml = Plist::toXml(value);
  *os << (xml.empty() ? std::string("<a value that cannot be written as XML>") : "\n" + xml);
}

}  // namespace vc

namespace vctest {

using vc::PlistArray;
using vc::PlistValue;

vc::PlistValue plistSample() {
  PlistValue inner;
  inner.set("Größe", PlistValue(int64_t{-5}));
  inner.set("名前", "ディスク «Ω» & <tag> 😀");
  inner.set("empty", PlistValue(vc::PlistDict{}));
  PlistValue list;
  list.append(true);
  list.append(false);
  list.append(PlistValue(PlistArray{}));
  list.append(inner);
  list.append(PlistValue(PlistArray{PlistValue(1), PlistValue(PlistArray{PlistValue("deep")})}));
  PlistValue root;
  root.set("list", list);
  root.set("min", PlistValue(std::numeric_limits<int64_t>::min()));
  root.set("max", PlistValue(std::numeric_limits<int64_t>::max()));
  root.set("minusOne", PlistValue(-1));
  root.set("zero", PlistValue(0));
  root.set("real", PlistValue(0.1));
  // 0.75 is exact in binary while 0.1 above is not, so both an exact and a rounded real get
  // written.
  root.set("float", PlistValue(0.75));
  root.set("negReal", PlistValue(-2.5e-300));
  // The length is given because the text starts with a NUL, where a plain C string would end:
  // three escaped bytes and the seven of " binary" make 10.
  root.set("data", PlistValue(vc::PlistData{std::string("\0\x01\xff binary", 10)}));
  root.set("emptyData", PlistValue(vc::PlistData{}));
  root.set("emptyString", "");
  root.set("date", PlistValue(vc::PlistDate{712345678}));
  // One day before the epoch, in seconds.
  root.set("beforeEpoch", PlistValue(vc::PlistDate{-86400}));
  return root;
}

}  // namespace vctest
