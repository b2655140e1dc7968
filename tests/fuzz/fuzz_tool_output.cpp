// Feeds arbitrary bytes to the readers of what outside tools print.
//
// The first byte picks the reader: 0 a property list (the disk tool's and
// the system's answers), XML or binary; 1 the SMART tool's JSON answer,
// through every record reader; 2 the benchmark tool's output stream, fed in
// pieces of the sizes the second byte gives, each document read as status.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuncLayer/LibDiskHealth/SmartAnswerReader.h"
#include "FuncLayer/LibDiskPerf/FioOutputSplitter.h"
#include "FuncLayer/LibDiskPerf/FioStatusReader.h"
#include "Platform/Plist.h"

namespace {

// A list that reads back must write the same list again.
void propertyList(std::string_view bytes) {
  auto value = vc::Plist::parse(bytes);
  if (!value) return;
  const std::string xml = vc::Plist::toXml(*value);
  (void)vc::Plist::toBinary(*value);
  if (xml.empty()) return;
  auto again = vc::Plist::parse(xml);
  if (!again || vc::Plist::toXml(*again) != xml) __builtin_trap();
}

void smartAnswer(std::string_view text) {
  auto answer = SmartAnswerReader::parse(text);
  if (!answer) return;
  (void)SmartAnswerReader::readSupport(*answer, "disk2");
  (void)SmartAnswerReader::readEnabled(*answer);
  (void)SmartAnswerReader::readSmartInfo(*answer, "disk2");
  (void)SmartAnswerReader::transferMode(*answer);
}

void benchmarkStream(std::string_view bytes) {
  if (bytes.empty()) return;
  const size_t piece = 1 + static_cast<uint8_t>(bytes[0]);
  bytes.remove_prefix(1);
  constexpr size_t kMaxDocument = 4096, kMaxText = 256;
  FioOutputSplitter splitter(kMaxDocument, kMaxText);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    for (const std::string& document : splitter.feed(bytes.substr(at, piece))) {
      if (document.size() > kMaxDocument || document.empty() || document.front() != '{') __builtin_trap();
      (void)FioStatusReader::read(document, true);
      (void)FioStatusReader::read(document, false);
    }
  }
  if (splitter.finish().size() > kMaxText) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      propertyList(rest);
      break;
    case 1:
      smartAnswer(rest);
      break;
    case 2:
      benchmarkStream(rest);
      break;
  }
  return 0;
}
