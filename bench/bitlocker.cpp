// BitLocker decryption: unlocks a BitLocker volume image with one credential
// and writes the whole decrypted volume to a file, or turns BitLocker off or
// on in place.
//
//   bench_bitlocker IMAGE (--password P | --recovery-password RP |
//                          --startup-key FILE.BEK | --clear-key) --output OUT
//   bench_bitlocker IMAGE (credential as above) --turn-off
//   bench_bitlocker IMAGE --turn-on --password P
//
// --output prints the time the unlock took (key derivation included), then
// as its last line "decrypted BYTES bytes in SECONDS s (MBPS MB/s)" for the
// decryption and writing of the volume alone, and exits 0. A wrong
// credential, or a volume it cannot serve, prints the reason and exits 1
// without creating OUT; bad arguments exit 2. bench/compare_bitlocker.py
// runs it beside dislocker-file.
//
// --turn-off decrypts IMAGE in place into its plain file system (a turn-off
// that was stopped goes on); --turn-on encrypts a plain NTFS IMAGE in place
// with a password and a recovery password, which it prints (a turn-on that
// was stopped goes on with the same password). Both print as their last line
// "turned off BYTES bytes in SECONDS s (MBPS MB/s)" or "turned on ...",
// unlock and key derivation included, and exit 0; on failure they print the
// reason and exit 1 with IMAGE as a volume that still unlocks and reads
// correctly and can be turned off or on again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/BitLockerTurnOn.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "FuncLayer/LibBitLocker/VolumeDevice.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using bitlocker::BitLockerError;
using bitlocker::Credential;

enum class Mode { None, Output, TurnOff, TurnOn };

struct Options {
  std::string image;
  std::optional<Credential> credential;
  std::string output;
  Mode mode = Mode::None;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "bench_bitlocker: %s\n"
               "usage: bench_bitlocker IMAGE (--password P | --recovery-password RP | "
               "--startup-key FILE.BEK | --clear-key) (--output OUT | --turn-off)\n"
               "       bench_bitlocker IMAGE --turn-on --password P\n",
               why);
  return 2;
}

// Options by name: how many values each takes and what it sets. New
// operations add their own entries here.
struct OptionSpec {
  int values;
  std::function<bool(Options&, const char*)> apply;
};

bool setMode(Options& o, Mode mode) {
  if (o.mode != Mode::None) return false;
  o.mode = mode;
  return true;
}

bool setCredential(Options& o, Credential::Kind kind, const char* value) {
  if (o.credential) return false;
  o.credential = Credential{kind, value ? value : ""};
  return true;
}

const std::map<std::string, OptionSpec>& optionTable() {
  static const std::map<std::string, OptionSpec> table = {
      {"--password", {1, [](Options& o, const char* v) { return setCredential(o, Credential::Kind::Password, v); }}},
      {"--recovery-password",
       {1, [](Options& o, const char* v) { return setCredential(o, Credential::Kind::RecoveryPassword, v); }}},
      {"--startup-key",
       {1, [](Options& o, const char* v) { return setCredential(o, Credential::Kind::StartupKey, v); }}},
      {"--clear-key", {0, [](Options& o, const char*) { return setCredential(o, Credential::Kind::ClearKey, nullptr); }}},
      {"--output",
       {1,
        [](Options& o, const char* v) {
          if (!o.output.empty() || !setMode(o, Mode::Output)) return false;
          o.output = v;
          return !o.output.empty();
        }}},
      {"--turn-off", {0, [](Options& o, const char*) { return setMode(o, Mode::TurnOff); }}},
      {"--turn-on", {0, [](Options& o, const char*) { return setMode(o, Mode::TurnOn); }}},
  };
  return table;
}

// Empty text on success, else what is wrong.
std::string parseArguments(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto it = optionTable().find(arg);
    if (it == optionTable().end()) {
      if (arg.rfind("--", 0) == 0) return "unknown option " + arg;
      if (!o.image.empty()) return "more than one image";
      o.image = arg;
      continue;
    }
    const char* value = nullptr;
    if (it->second.values == 1) {
      if (i + 1 >= argc) return arg + " needs a value";
      value = argv[++i];
    }
    if (!it->second.apply(o, value)) return "option " + arg + " given twice, empty or with another operation";
  }
  if (o.image.empty()) return "no image";
  if (!o.credential) return "no credential";
  if (o.mode == Mode::None) return "no --output, --turn-off or --turn-on";
  if (o.mode == Mode::TurnOn && o.credential->kind != Credential::Kind::Password) return "--turn-on needs --password";
  return {};
}

bool pwriteAll(int fd, const uint8_t* data, size_t length, uint64_t offset) {
  while (length) {
    const ssize_t n = ::pwrite(fd, data, length, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

// One thread per core takes chunks in turn, reads them decrypted (a chunk
// of PlainVolume::kChunk is decrypted on the reading thread) and writes
// them at their place, so reading, decrypting and writing all spread over
// the cores.
bool copyPlain(bitlocker::PlainVolume& plain, int out) {
  const uint64_t size = plain.Size();
  const uint64_t chunk = bitlocker::PlainVolume::kChunk;
  const uint64_t chunks = (size + chunk - 1) / chunk;
  std::atomic<uint64_t> next{0};
  std::atomic<bool> ok{true};
  auto worker = [&] {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[chunk]);
    for (uint64_t c = next++; c < chunks && ok; c = next++) {
      const uint64_t at = c * chunk, n = std::min(chunk, size - at);
      if (!plain.ReadAt(buffer.get(), n, at) || !pwriteAll(out, buffer.get(), n, at)) ok = false;
    }
  };
  std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()) - 1);
  for (auto& t : threads) t = std::thread(worker);
  worker();
  for (auto& t : threads) t.join();
  return ok;
}

int fail(const std::string& why) {
  std::printf("cannot decrypt: %s\n", why.c_str());
  return 1;
}

int failConversion(const char* what, const std::string& why) {
  std::printf("cannot turn %s: %s\n", what, why.c_str());
  return 1;
}

void printRate(const char* what, uint64_t bytes, Clock::time_point start) {
  const double seconds = Seconds(Clock::now() - start).count();
  std::printf("%s %llu bytes in %.3f s (%.1f MB/s)\n", what, static_cast<unsigned long long>(bytes), seconds,
              seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0);
}

// Decrypts the volume in place and puts its file system back.
int turnOff(const Options& o) {
  bitlocker::VolumeDevice device;
  if (!device.open(o.image, nullptr)) return failConversion("off", "cannot open " + o.image + ": " + std::strerror(errno));
  const auto start = Clock::now();
  bitlocker::BitLockerManager engine;
  try {
    engine.SetVolume(device.descriptor(), 0);
    // A turn-off stopped while the file system was being put back.
    if (engine.ResumeConvert2Normal()) {
      printRate("turned off", engine.PhysicalVolumeSize(), start);
      return 0;
    }
    const BitLockerError unlocked = bitlocker::Unlock(engine, *o.credential);
    if (unlocked != BitLockerError::None) return failConversion("off", bitlocker::describe(unlocked));
    engine.LockVolume();
    const int status = engine.GetBitLockerStatus();
    if (status == bitlocker::BitLockerManager::kStatusPausedEncrypting) engine.CancelEncryption();
    engine.Decryption(nullptr, nullptr);
    if (engine.LastConversionEnd() != bitlocker::BitLockerManager::ConversionEnd::Finished) {
      return failConversion("off", bitlocker::describe(engine.LastError()));
    }
    engine.Convert2Normal();
    if (engine.LastConversionEnd() != bitlocker::BitLockerManager::ConversionEnd::Finished) {
      return failConversion("off", bitlocker::describe(engine.LastError()));
    }
  } catch (const volume::VolumeManagerException& e) {
    return failConversion("off", e.what());
  }
  printRate("turned off", engine.PhysicalVolumeSize(), start);
  return 0;
}

// Encrypts a plain NTFS volume in place.
int turnOn(const Options& o) {
  bitlocker::BitLockerTurnOn turnOn(nullptr);
  const auto start = Clock::now();
  if (const BitLockerError e = turnOn.open(o.image); e != BitLockerError::None) {
    return failConversion("on", "cannot open " + o.image + ": " + bitlocker::describe(e));
  }
  if (const BitLockerError e = turnOn.prepare(o.credential->secret); e != BitLockerError::None) {
    return failConversion("on", turnOn.reason(e));
  }
  if (!turnOn.recoveryPassword().empty()) std::printf("recovery password %s\n", turnOn.recoveryPassword().c_str());
  if (const BitLockerError e = turnOn.run(nullptr, nullptr); e != BitLockerError::None) {
    return failConversion("on", turnOn.reason(e));
  }
  printRate("turned on", turnOn.engine()->PhysicalVolumeSize(), start);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::string why = parseArguments(argc, argv, options); !why.empty()) return usage(why.c_str());
  if (options.mode == Mode::TurnOff) return turnOff(options);
  if (options.mode == Mode::TurnOn) return turnOn(options);

  const int fd = ::open(options.image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open " + options.image + ": " + std::strerror(errno));
  bitlocker::BitLockerManager engine;
  try {
    engine.SetVolume(fd, 0);
  } catch (const volume::VolumeManagerException& e) {
    ::close(fd);
    return fail(e.what());
  }

  const auto start = Clock::now();
  const BitLockerError unlocked = bitlocker::Unlock(engine, *options.credential);
  if (unlocked != BitLockerError::None) {
    ::close(fd);
    return fail(bitlocker::describe(unlocked));
  }
  BitLockerError error = BitLockerError::None;
  auto plain = bitlocker::PlainVolume::Open(engine, &error);
  if (!plain) {
    ::close(fd);
    return fail(bitlocker::describe(error));
  }
  const double unlockSeconds = Seconds(Clock::now() - start).count();
  std::printf("unlocked in %.3f s\n", unlockSeconds);

  const int out = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(fd);
    return fail("cannot create " + options.output + ": " + std::strerror(errno));
  }
  const auto decryptStart = Clock::now();
  const bool copied = copyPlain(*plain, out);
  const bool closed = ::close(out) == 0;
  const double seconds = Seconds(Clock::now() - decryptStart).count();
  ::close(fd);
  if (!copied || !closed) {
    ::unlink(options.output.c_str());
    return fail("reading or writing the volume failed");
  }
  const uint64_t bytes = plain->Size();
  std::printf("decrypted %llu bytes in %.3f s (%.1f MB/s)\n", static_cast<unsigned long long>(bytes), seconds,
              seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0);
  return 0;
}
