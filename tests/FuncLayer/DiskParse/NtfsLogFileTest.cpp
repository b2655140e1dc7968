/*
 * Builds NTFS log images in memory and checks which state the judge assigns to each. A blank log
 * is filled with 0xFF, two restart pages and a record signature are laid over it, and a reader
 * callback serves the bytes. The table pairs such logs with expected states, varying the clean
 * flag, the LSN and the damage of each page.
 */
#include "FuncLayer/DiskParse/NtfsLogFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/VolumeFixtures.h"

namespace {

using State = NtfsLogFile::State;
// Also passed to the restart page builder, so the size a page is built for matches the log that
// holds it.
constexpr uint64_t kLog = 2u << 20;
constexpr size_t kPage = vctest::kNtfsRestartPage;

NtfsLogFile::State judge(const std::string& log) {
  return NtfsLogFile::Judge(
      [&](uint64_t offset, uint64_t length, uint8_t* out) {
        // The offset is tested first so that the subtraction cannot wrap below zero.
        if (offset > log.size() || length > log.size() - offset) return false;
        std::memcpy(out, log.data() + offset, length);
        return true;
      },
      log.size());
}

std::string emptyLog() { return std::string(kLog, '\xFF'); }

// A log whose two restart pages are `first` and `second`, followed by a log
// record page.
std::string logWith(const std::string& first, const std::string& second) {
  // Each page must be exactly kPage bytes, or the replacements change the log's length and shift
  // what follows.
  std::string log = emptyLog();
  log.replace(0, kPage, first);
  log.replace(kPage, kPage, second);
  log.replace(2 * kPage, 4, "RCRD");
  return log;
}

std::string page(bool clean, uint64_t lsn, const std::function<void(std::string&)>& change = {}) {
  std::string p = vctest::ntfsRestartPage(kLog, clean, false, lsn);
  if (change) change(p);
  return p;
}

// The newer restart page decides; torn or damaged pages are passed over; a
// log with no sound restart page is not trusted either way.
TEST(NtfsLogFile, TheNewerSoundRestartPageDecides) {
  const std::string torn = vctest::ntfsRestartPage(kLog, true, true);
  // The four bytes become FF FF 00 00: 0xFFFF in the 16-bit field at 0x3C, zero in the one at
  // 0x3E.
  auto noClientInUse = [](std::string& p) { vctest::putLe32(p, 0x30 + 12, 0xFFFF); };  // and flags 0
  // Stored low byte first, this is 0x7FFF, or 32767.
  auto areaTooLong = [](std::string& p) { p[0x30 + 20] = '\xFF', p[0x30 + 21] = '\x7F'; };
  auto checked = [](std::string& p) { p.replace(0, 4, "CHKD"); };
  const struct {
    const char* what;
    std::string log;
    State state;
  } cases[] = {
      {"emptied", emptyLog(), State::Clean},
      {"both clean", logWith(page(true, 0x1000), page(true, 0x1000)), State::Clean},
      {"both with work", logWith(page(false, 0x1000), page(false, 0x1000)), State::NotClean},
      {"newer first, clean", logWith(page(true, 0x2000), page(false, 0x1000)), State::Clean},
      {"newer second, with work", logWith(page(true, 0x1000), page(false, 0x2000)), State::NotClean},
      {"first torn, second with work", logWith(torn, page(false, 0x1000)), State::NotClean},
      {"no client in use", logWith(page(false, 0x1000, noClientInUse), page(false, 0x1000, noClientInUse)),
       State::Clean},
      {"newer page rewritten by a check", logWith(page(true, 0x1000), page(true, 0x2000, checked)), State::NotClean},
      {"restart area past its page", logWith(page(true, 0x1000, areaTooLong), page(true, 0x1000, areaTooLong)),
       State::Unreadable},
      {"both torn", logWith(torn, torn), State::Unreadable},
      {"neither empty nor restart pages", std::string(kLog, '\0'), State::Unreadable},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(judge(c.log), c.state) << c.what;
}

}  // namespace
