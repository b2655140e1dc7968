#include "FuncLayer/LibDiskWiper/DiskWiper.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskWiper/RunningSystemGuard.h"
#include "FuncLayer/Log/OcLog.h"

namespace {

// A device zeroes this much between two looks at the stop flag.
constexpr uint64_t kZeroSlice = 256ull << 20;
constexpr size_t kPage = 4096;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A macOS device name is never taken for a host path, even when the machine
// does not know it.
bool isMacDevicePath(const std::string& path) {
  return path.rfind("/dev/disk", 0) == 0 || path.rfind("/dev/rdisk", 0) == 0 || path.rfind("disk", 0) == 0;
}

uint32_t refusalCode(FreeSpaceMap::Refusal why) {
  switch (why) {
    case FreeSpaceMap::Refusal::NotClean: return DiskWiper::kVolumeNotClean;
    case FreeSpaceMap::Refusal::NotShutDown: return DiskWiper::kWindowsNotShutDown;
    case FreeSpaceMap::Refusal::NeedsCheck: return DiskWiper::kVolumeNeedsCheck;
    case FreeSpaceMap::Refusal::PartitionTable: return DiskWiper::kPartitionedDisk;
    default: return DiskWiper::kNoFreeSpaceMap;
  }
}

}  // namespace

// The areas of a run cut into chunks: piece n is the n-th chunk in target
// order, no piece crosses the end of its area, and every piece but an
// area's last is a whole chunk.
class DiskWiper::Pieces {
 public:
  struct Piece {
    uint64_t offset = 0;
    size_t length = 0;
  };

  Pieces(std::vector<ByteRange> areas, size_t chunk) : areas_(std::move(areas)), chunk_(chunk) {
    std::erase_if(areas_, [](const ByteRange& a) { return a.length == 0; });
    for (const ByteRange& a : areas_) {
      firsts_.push_back(count_);
      count_ += (a.length + chunk_ - 1) / chunk_;
      bytes_ += a.length;
    }
  }

  uint64_t count() const { return count_; }
  uint64_t bytes() const { return bytes_; }
  size_t chunk() const { return chunk_; }
  const std::vector<ByteRange>& areas() const { return areas_; }

  Piece at(uint64_t index) const {
    const size_t area = static_cast<size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), index) - firsts_.begin()) - 1;
    const ByteRange& a = areas_[area];
    const uint64_t inside = (index - firsts_[area]) * chunk_;
    return {a.offset + inside, static_cast<size_t>(std::min<uint64_t>(chunk_, a.length - inside))};
  }

 private:
  std::vector<ByteRange> areas_;
  std::vector<uint64_t> firsts_;  // the index of each area's first piece
  size_t chunk_;
  uint64_t count_ = 0;
  uint64_t bytes_ = 0;
};

// The bytes of one pass, chunk after chunk in order. A pass of one repeated
// byte is made once; any other is made ahead on helper threads into a ring
// of buffers, so writing or reading back a chunk costs about the longer of
// the disk's time and the making.
//
// The writer takes and hands back chunks without a lock or a wake-up, and
// makes a chunk itself when no helper has begun it (a busy machine can keep
// the helpers waiting for a processor); it waits only for a chunk a helper is
// making. Helpers that find the ring full look again a millisecond later.
class DiskWiper::PassChunks {
 public:
  using FillFn = std::function<void(uint64_t offset, uint8_t* out, size_t length)>;

  PassChunks(FillFn fill, const Pieces& pieces, bool constant, unsigned makers)
      : fill_(std::move(fill)), pieces_(pieces), chunk_(pieces.chunk()), count_(pieces.count()) {
    if (constant || count_ <= 1) {
      depth_ = 1;
      ring_.reset(new uint8_t[chunk_]);
      // One byte repeated: the whole chunk, as later pieces may be longer
      // than the first.
      if (constant) fill_(0, ring_.get(), chunk_);
      else if (count_ == 1) fill_(pieces_.at(0).offset, ring_.get(), pieces_.at(0).length);
      return;
    }
    makers = static_cast<unsigned>(std::clamp<uint64_t>(makers, 1, count_));
    depth_ = static_cast<size_t>(std::min<uint64_t>(count_, std::max(8u, 2 * makers)));
    ring_.reset(new uint8_t[depth_ * chunk_]);  // left unset: the helpers touch it first
    ready_.reset(new std::atomic<bool>[depth_]);
    for (size_t i = 0; i < depth_; ++i) ready_[i] = false;
    try {
      for (unsigned i = 0; i < makers; ++i) makers_.emplace_back([this] { Make(); });
    } catch (...) {
      End();
      throw;
    }
  }

  ~PassChunks() { End(); }

  PassChunks(const PassChunks&) = delete;
  PassChunks& operator=(const PassChunks&) = delete;

  size_t lengthOf(uint64_t index) const { return pieces_.at(index).length; }

  // The next chunk; Release hands it back.
  const uint8_t* Take() {
    if (makers_.empty()) return ring_.get();
    const uint64_t index = taken_.load();
    const size_t slot = index % depth_;
    uint8_t* data = ring_.get() + slot * chunk_;
    if (ready_[slot].load()) return data;
    if (uint64_t unbegun = index; next_.compare_exchange_strong(unbegun, index + 1)) {
      makePiece(index, data);
      return data;
    }
    std::unique_lock lock(mutex_);
    takerWaits_ = true;
    made_.wait(lock, [&] { return ready_[slot].load() || failed_.load(); });
    takerWaits_ = false;
    if (!ready_[slot].load()) throw std::runtime_error("the data of the pass could not be made");
    return data;
  }

  void Release() {
    if (makers_.empty()) return;
    ready_[taken_.load() % depth_] = false;
    ++taken_;
  }

 private:
  // Wakes the writer; taking the lock first means it is not between its
  // check and its sleep.
  void WakeTaker() {
    { std::lock_guard lock(mutex_); }
    made_.notify_all();
  }

  void makePiece(uint64_t index, uint8_t* out) {
    const Pieces::Piece piece = pieces_.at(index);
    fill_(piece.offset, out, piece.length);
  }

  void End() {
    quit_ = true;
    for (auto& t : makers_) t.join();
  }

  // Each helper begins the next chunk not yet begun once its buffer is free.
  void Make() {
    pthread_setname_np(pthread_self(), "wipe-data");
    // A batch thread that wakes does not take the processor from the writer.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    try {
      while (!quit_.load()) {
        uint64_t index = next_.load();
        if (index >= count_) return;
        if (index >= taken_.load() + depth_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        if (!next_.compare_exchange_weak(index, index + 1)) continue;
        makePiece(index, ring_.get() + (index % depth_) * chunk_);
        ready_[index % depth_] = true;
        if (takerWaits_.load()) WakeTaker();
      }
    } catch (const std::exception&) {
      failed_ = true;
      WakeTaker();
    }
  }

  FillFn fill_;
  const Pieces& pieces_;
  size_t chunk_;
  uint64_t count_;
  size_t depth_ = 0;
  std::unique_ptr<uint8_t[]> ring_;
  std::unique_ptr<std::atomic<bool>[]> ready_;
  std::atomic<uint64_t> taken_{0};  // chunks handed back; changed by the writer alone
  std::atomic<uint64_t> next_{0};   // chunks begun
  std::atomic<bool> takerWaits_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::condition_variable made_;
  std::vector<std::thread> makers_;
};

struct DiskWiper::Run {
  std::string target;
  std::vector<WipePass> passes;
  std::vector<std::optional<WipeStream::Key>> keys;
  ProgressFn progress;
  std::unique_ptr<CDiskIO> writer;
  std::unique_ptr<CDiskIO> reader;
  uint64_t bytes = 0;  // of the target
  uint64_t block = 0;  // the target's sector
  DiskWiper::Scope scope = DiskWiper::Scope::Whole;
  std::optional<FreeSpaceMap::FileSystem> fileSystem;
  std::string found;               // what the volume's check found, when it refused it
  std::unique_ptr<Pieces> pieces;  // what each pass overwrites
  int pass = 0;
  double percent = 0;
  double writeSeconds = 0;
  double verifySeconds = 0;
};

DiskWiper::DiskWiper() : DiskWiper(Services{}) {}

DiskWiper::DiskWiper(Services services) : services_(std::move(services)) {
  // Two helpers outrun any disk on the eight-block path; block by block
  // through the library each makes a few hundred MB/s.
  if (services_.streamThreads == 0) {
    services_.streamThreads = WipeStream::Fast() ? 2 : std::clamp(std::thread::hardware_concurrency(), 2u, 7u) - 1;
  }
}

DiskWiper::~DiskWiper() = default;

std::string DiskWiper::CodeText(uint32_t code) {
  switch (code) {
    case kOk: return "The disk was wiped";
    case kOpenFailed: return "Failed to open the disk";
    case kWriteFailed: return "Failed to write the data to disk";
    case kReadFailed: return "Failed to read the data from disk";
    case kVerifyFailed: return "The data read back differs from the data written";
    case kCancelled: return "Operation was cancelled by the user";
    case kRunningSystem: return "The disk of the running system cannot be wiped";
    case kUnmountFailed: return "Failed to unmount the disk";
    case kNoTarget: return "The disk was not found";
    case kUnknownMethod: return "Unknown wipe method";
    case kNoFreeSpaceMap: return "The free space of this volume cannot be read, so nothing was written";
    case kVolumeNotClean:
      return "This volume was not cleanly unmounted or needs a check, so its free space cannot be trusted and "
             "nothing was written. Repair it, or mount it and eject it cleanly, then try again";
    case kPartitionedDisk:
      return "This disk holds a partition table, so nothing was written: its free space is that of its volumes, "
             "and a boot sector in front of the table is left from a volume the disk held before. Wipe the free "
             "space of each volume instead";
    case kNotWholeSectors: return "The size of the disk is not a whole number of its sectors, so nothing was written";
    case kWindowsNotShutDown:
      return "Windows hibernated this volume or did not shut it down fully, so its free space cannot be trusted "
             "and nothing was written. Start Windows and shut it down fully, then try again";
    case kVolumeNeedsCheck:
      return "The files of this volume use clusters that its allocation map calls free, so its free space cannot "
             "be trusted and nothing was written. The volume needs a check: repair it with chkdsk on Windows or "
             "fsck on Linux, then try again";
    default: return "Unknown error";
  }
}

DiskWiper::Result DiskWiper::Wipe(const std::string& target, WipeMethod method, const ProgressFn& progress,
                                  Scope scope) {
  Run run;
  run.target = target;
  run.scope = scope;
  run.passes = WipeMethods::Passes(method);
  run.progress = progress;
  if (run.passes.empty()) return Finish(run, kUnknownMethod);
  try {
    run.keys.resize(run.passes.size());
    const KeySource keys = services_.keys ? services_.keys : KeySource(&WipeStream::RandomKey);
    for (size_t i = 0; i < run.passes.size(); ++i) {
      const auto kind = run.passes[i].kind;
      if (kind == WipePass::Kind::Random || kind == WipePass::Kind::RandomByte) run.keys[i] = keys();
    }
    if (const uint32_t code = Open(run)) return Finish(run, code);
    if (const uint32_t code = ChooseArea(run)) return Finish(run, code);
    const auto start = Clock::now();
    for (size_t i = 0; i < run.passes.size(); ++i) {
      const uint32_t code = run.passes[i].kind == WipePass::Kind::DeviceZero ? ZeroByDevice(run, i) : WritePass(run, i);
      if (code) return Finish(run, code);
      if (run.writer->DiskSync() != 0) return Finish(run, kWriteFailed);
    }
    run.writeSeconds = secondsSince(start);
    return Finish(run, Verify(run));
  } catch (const std::exception& e) {
    OcLog::Error(std::string("wipe failed: ") + e.what());
    return Finish(run, kWriteFailed);
  }
}

uint32_t DiskWiper::Open(Run& run) {
  const vc::DeviceNodes* nodes = services_.nodes;
  const auto window = nodes ? nodes->resolve(run.target) : std::nullopt;
  if (window) {
    const bool protectedTarget = services_.guard ? services_.guard(*window) : RunningSystemGuard::IsProtected(*window);
    if (protectedTarget) return kRunningSystem;
  } else if (isMacDevicePath(run.target)) {
    return kNoTarget;
  }
  run.writer = std::make_unique<CDiskIO>(nodes);
  run.reader = std::make_unique<CDiskIO>(nodes);
  if (!run.reader->OpenForRead(run.target) || !run.writer->OpenForWrite(run.target)) return kOpenFailed;
  // Sectors are powers of two from 512 on; anything else is not a disk.
  const int block = run.reader->GetBlockSize();
  if (block < 512 || (block & (block - 1)) != 0) return kOpenFailed;
  run.block = static_cast<uint64_t>(block);
  if (window) {
    run.bytes = window->length;
  } else {
    struct stat st {};
    if (::stat(run.target.c_str(), &st) != 0) return kNoTarget;
    int err = 0;
    run.bytes = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size)
                                    : run.reader->GetDiskSize(&err) * static_cast<uint64_t>(run.reader->GetBlockSize());
  }
  if (run.bytes == 0) return kNoTarget;
  // A tail shorter than a sector could only be written by growing the file.
  if (run.bytes % run.block != 0) {
    OcLog::Info("wipe of " + run.target + ": " + std::to_string(run.bytes) + " bytes are not whole sectors of " +
                std::to_string(run.block));
    return kNotWholeSectors;
  }
  return kOk;
}

uint32_t DiskWiper::ChooseArea(Run& run) {
  // Whole sectors only, and at least one: a chunk of a multiple of the
  // sector is also a multiple of 16, as the random stream needs.
  const size_t chunk = static_cast<size_t>(std::max<uint64_t>(services_.chunkBytes / run.block, 1) * run.block);
  if (run.scope == Scope::Whole) {
    run.pieces = std::make_unique<Pieces>(std::vector<ByteRange>{{0, run.bytes}}, chunk);
    return kOk;
  }
  FreeSpaceMap::Refusal why = FreeSpaceMap::Refusal::None;
  const std::optional<FreeSpaceMap> map = FreeSpaceMap::Read(run.reader.get(), run.bytes, &why, &run.found);
  if (!map) return refusalCode(why);
  // A cluster smaller than the device's sector cannot be written alone.
  for (const ByteRange& r : map->free) {
    if (r.offset % run.block != 0 || r.length % run.block != 0 || r.offset + r.length > run.bytes)
      return kNoFreeSpaceMap;
  }
  run.fileSystem = map->fileSystem;
  run.pieces = std::make_unique<Pieces>(map->free, chunk);
  OcLog::Info("wipe of " + run.target + ": the free space of its " + FreeSpaceMap::Name(map->fileSystem) +
              " volume, " + std::to_string(map->freeBytes()) + " bytes in " + std::to_string(map->free.size()) +
              " areas");
  return kOk;
}

void DiskWiper::Fill(const Run& run, size_t index, uint64_t offset, uint8_t* out, size_t length) const {
  const WipePass& pass = run.passes[index];
  switch (pass.kind) {
    case WipePass::Kind::Random:
      WipeStream(*run.keys[index]).Fill(offset, out, length);
      return;
    case WipePass::Kind::RandomByte: std::memset(out, (*run.keys[index])[0], length); return;
    case WipePass::Kind::DeviceZero: std::memset(out, 0, length); return;
    case WipePass::Kind::Pattern: break;
  }
  const size_t period = pass.pattern.size();
  if (period == 1) {
    std::memset(out, pass.pattern[0], length);
    return;
  }
  for (size_t i = 0; i < length; ++i) out[i] = pass.pattern[(offset + i) % period];
}

void DiskWiper::Report(Run& run, int pass, uint64_t unitsDone) {
  // Every pass and the read-back weigh the same.
  const double units = static_cast<double>(run.passes.size() + 1) * static_cast<double>(run.pieces->bytes());
  run.pass = pass;
  // Nothing to overwrite (a full volume's free space) is done at once.
  run.percent = units > 0 ? 100.0 * static_cast<double>(unitsDone) / units : (pass > int(run.passes.size()) ? 100 : 0);
  if (run.progress) run.progress({pass, static_cast<int>(run.passes.size()), run.percent});
}

std::unique_ptr<DiskWiper::PassChunks> DiskWiper::Chunks(const Run& run, size_t index) const {
  // One byte repeated is the same in every chunk.
  const WipePass& pass = run.passes[index];
  const bool constant = pass.kind != WipePass::Kind::Random && pass.pattern.size() <= 1;
  return std::make_unique<PassChunks>(
      [this, &run, index](uint64_t offset, uint8_t* out, size_t length) { Fill(run, index, offset, out, length); },
      *run.pieces, constant, services_.streamThreads);
}

uint32_t DiskWiper::WritePass(Run& run, size_t index) {
  const uint64_t before = index * run.pieces->bytes();
  if (stop_.load()) return kCancelled;  // a stop at a pass's end names that pass
  Report(run, static_cast<int>(index) + 1, before);
  const auto chunks = Chunks(run, index);
  uint64_t done = 0;
  for (uint64_t n = 0; n < run.pieces->count(); ++n) {
    if (stop_.load()) return kCancelled;
    const Pieces::Piece piece = run.pieces->at(n);
    const int64_t wrote = run.writer->WriteAt(piece.offset / run.block, chunks->Take(), piece.length);
    chunks->Release();
    if (wrote != static_cast<int64_t>(piece.length)) return kWriteFailed;
    done += piece.length;
    Report(run, static_cast<int>(index) + 1, before + done);
  }
  return kOk;
}

uint32_t DiskWiper::ZeroByDevice(Run& run, size_t index) {
  const uint64_t before = index * run.pieces->bytes();
  if (stop_.load()) return kCancelled;
  Report(run, static_cast<int>(index) + 1, before);
  uint64_t done = 0;
  for (const ByteRange& area : run.pieces->areas()) {
    for (uint64_t offset = area.offset, end = area.offset + area.length; offset < end;) {
      if (stop_.load()) return kCancelled;
      const uint64_t length = std::min(kZeroSlice, end - offset);
      if (run.writer->ZeroRange(offset, length) != 0) {
        OcLog::Info("the device cannot zero a range; zeros are written instead");
        run.passes[index] = WipePass::Bytes({0x00});
        return WritePass(run, index);
      }
      offset += length;
      done += length;
      Report(run, static_cast<int>(index) + 1, before + done);
    }
  }
  return kOk;
}

uint32_t DiskWiper::Verify(Run& run) {
  const auto start = Clock::now();
  const uint64_t before = run.passes.size() * run.pieces->bytes();
  const int pass = static_cast<int>(run.passes.size()) + 1;
  // Page-aligned, so that the disk's own reads land in it without a copy.
  const size_t room = (run.pieces->chunk() + kPage - 1) / kPage * kPage;
  const std::unique_ptr<uint8_t, decltype(&std::free)> read(static_cast<uint8_t*>(std::aligned_alloc(kPage, room)),
                                                           &std::free);
  if (!read) return kReadFailed;
  if (stop_.load()) return kCancelled;
  Report(run, pass, before);
  // What the disk holds, not what the cache kept of the writes.
  run.reader->ReadFromDevice(true);
  // The last pass is made again while the disk is read.
  const auto expected = Chunks(run, run.passes.size() - 1);
  uint64_t done = 0;
  for (uint64_t n = 0; n < run.pieces->count(); ++n) {
    if (stop_.load()) return kCancelled;
    const Pieces::Piece piece = run.pieces->at(n);
    const int64_t got = run.reader->ReadAt(piece.offset / run.block, read.get(), piece.length);
    if (got != static_cast<int64_t>(piece.length)) return kReadFailed;
    const bool same = std::memcmp(expected->Take(), read.get(), piece.length) == 0;
    expected->Release();
    if (!same) {
      OcLog::Error("wipe: the read-back differs in the chunk at byte " + std::to_string(piece.offset));
      return kVerifyFailed;
    }
    done += piece.length;
    Report(run, pass, before + done);
  }
  run.verifySeconds = secondsSince(start);
  return kOk;
}

DiskWiper::Result DiskWiper::Finish(Run& run, uint32_t code) {
  Result result;
  result.code = code;
  result.passReached = run.pass;
  result.passes = static_cast<int>(run.passes.size());
  result.percent = run.percent;
  result.targetBytes = run.bytes;
  result.bytes = run.pieces ? run.pieces->bytes() : run.bytes;
  result.scope = run.scope;
  if (run.fileSystem) result.fileSystem = FreeSpaceMap::Name(*run.fileSystem);
  result.writeSeconds = run.writeSeconds;
  result.verifySeconds = run.verifySeconds;
  result.keys = std::move(run.keys);
  // A write the disk failed, at the write or at a flush, says so in the system's words; so does a read.
  if (code == kWriteFailed && run.writer && run.writer->WriteError() != 0) {
    result.writeError = std::strerror(run.writer->WriteError());
    if (run.found.empty()) run.found = run.writer->WriteErrorText();
  }
  if (code == kReadFailed && run.reader && run.reader->ReadError() != 0 && run.found.empty()) {
    run.found = run.reader->ReadErrorText();
  }
  run.writer.reset();  // closing announces the change to the machine
  run.reader.reset();
  result.text = CodeText(code);
  if (code != kOk && !run.found.empty()) result.text += " (" + run.found + ")";
  if (code != kOk && run.pass > 0) {
    char where[160];
    if (run.pass > result.passes) {
      std::snprintf(where, sizeof where, " (while reading back, at %.1f%% of the wipe)", run.percent);
    } else {
      std::snprintf(where, sizeof where, " (in pass %d of %d, at %.1f%% of the wipe)", run.pass, result.passes,
                    run.percent);
    }
    result.text += where;
  }
  OcLog::Info("wipe of " + run.target + ": " + result.text);
  return result;
}
