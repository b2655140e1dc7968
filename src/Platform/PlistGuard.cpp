/*
 * Examines property-list bytes before the parsing library gets them, without building a tree. For
 * XML, a single pass over the tags counts open arrays and dictionaries against the depth limit.
 * For binary lists the trailer is validated first, because later reads rely on its sizes; then a
 * walk with its own stack goes from the top object through its references, measuring nesting and
 * weight and refusing cycles. An object reached by several references is walked once, and its
 * stored height and weight are added again at each further use.
 */
#include "Platform/PlistGuard.h"

#include <algorithm>
#include <vector>

namespace vc::PlistGuard {

namespace {

// ---- XML -------------------------------------------------------------------

// Follows the library's tokenizer: a tag name runs to white space, '<' or
// '>'; attributes are skipped to '<' or '>' with double-quoted runs passed
// over; a '/' before '>' marks an empty element. Where we skip more than the
// library, the library has already failed at that point.
class XmlDepthScan {
 public:
  XmlDepthScan(std::string_view s, int maxDepth) : s_(s), max_(maxDepth) {}

  // step() starts just after a '<', so each round moves forward by at least one byte and the scan
  // ends.
  bool run() {
    while ((pos_ = s_.find('<', pos_)) != std::string_view::npos) {
      ++pos_;
      if (!step()) return false;
    }
    return true;
  }

 private:
  // pos_ may equal the size, where substr gives an empty view; past it substr would throw, which
  // is why the skips clamp pos_ to the size.
  bool startsWith(std::string_view t) const { return s_.substr(pos_, t.size()) == t; }

  // Skips an opener and everything up to and including `end`; the search
  // starts after the opener, so "<!-->" does not close itself.
  void skipPast(std::string_view opener, std::string_view end) {
    size_t at = s_.find(end, pos_ + opener.size());
    pos_ = at == std::string_view::npos ? s_.size() : at + end.size();
  }

  // Moves to the first of `stops` outside double quotes (or to the end).
  void findOutsideQuotes(std::string_view stops) {
    // In `a="x>y">` the first '>' is passed over and the second one stops the search. An unclosed
    // quote runs to the end.
    while (pos_ < s_.size() && stops.find(s_[pos_]) == std::string_view::npos) {
      if (s_[pos_] == '"') {
        size_t close = s_.find('"', pos_ + 1);
        if (close == std::string_view::npos) {
          pos_ = s_.size();
          return;
        }
        pos_ = close;
      }
      ++pos_;
    }
  }

  void skipQuotedPast(std::string_view end) {
    while (pos_ < s_.size() && !startsWith(end)) {
      findOutsideQuotes(end.substr(0, 1));
      // The search looks only for the first character of `end`, so a '?' without a following '>'
      // is stepped over and the search goes on.
      if (pos_ < s_.size() && !startsWith(end)) ++pos_;
    }
    pos_ = std::min(s_.size(), pos_ + end.size());
  }

  // A bracketed part such as "<!DOCTYPE plist [...]>" is skipped up to "]>", so a '>' inside it
  // does not end the declaration early.
  void skipDeclaration() {
    findOutsideQuotes("[>");
    if (pos_ < s_.size() && s_[pos_] == '[') {
      skipQuotedPast("]>");
    } else if (pos_ < s_.size()) {
      ++pos_;
    }
  }

  // Comments and CDATA also start with '!', so they must be tested before the general case. Tags
  // inside them are not counted.
  bool step() {
    if (startsWith("!--")) {
      skipPast("!--", "-->");
    } else if (startsWith("![CDATA[")) {
      skipPast("![CDATA[", "]]>");
    } else if (startsWith("!")) {
      skipDeclaration();
    } else if (startsWith("?")) {
      skipQuotedPast("?>");
    } else {
      return element();
    }
    return true;
  }

  bool element() {
    size_t nameStart = pos_;
    while (pos_ < s_.size() && std::string_view(" \r\n\t<>").find(s_[pos_]) == std::string_view::npos) ++pos_;
    std::string_view name = s_.substr(nameStart, pos_ - nameStart);
    if (pos_ < s_.size() && s_[pos_] != '>') findOutsideQuotes("<>");
    if (pos_ >= s_.size() || s_[pos_] != '>') return true;  // the library fails here
    bool empty = s_[pos_ - 1] == '/';
    // In "<dict/>" the name was read as "dict/" and is cut to "dict"; in "<dict a="b"/>" it
    // already ended at the space and stays whole.
    if (empty) name = name.substr(0, std::min(name.size(), pos_ - nameStart - 1));
    name = name.substr(0, name.find('\0'));  // the library compares C strings
    ++pos_;
    if (name == "/array" || name == "/dict") {
      // Stray closing tags must not push the depth below zero, or later openers could nest deeper
      // than the limit unnoticed.
      depth_ = std::max(0, depth_ - 1);
    } else if (!empty && (name == "array" || name == "dict")) {
      if (++depth_ > max_) return false;
    }
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  int depth_ = 0;
  int max_;
};

// ---- Binary ----------------------------------------------------------------

uint64_t readBigEndian(std::string_view s, uint64_t at, unsigned width) {
  // The caller guarantees that the bytes exist and that `width` is at most 8. The bytes 01 02 read
  // as 258.
  uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

struct Object {
  bool container = false;
  bool dict = false;
  uint64_t payload = 0;    // leaf: bytes carried; container: number of references
  uint64_t refsStart = 0;  // container: where its references begin
};

class BinaryShape {
 public:
  BinaryShape(std::string_view s, int maxDepth, uint64_t maxWeight)
      : s_(s), maxDepth_(maxDepth), maxWeight_(maxWeight) {}

  bool run() { return readTrailer() && walk(); }

 private:
  static constexpr uint64_t kHeader = 8;
  static constexpr uint64_t kTrailer = 32;

  bool readTrailer() {
    // Header and trailer must both fit, so the fixed trailer positions below can be read without
    // further checks.
    if (s_.size() < kHeader + kTrailer || s_.substr(0, 8) != "bplist00") return false;
    uint64_t t = s_.size() - kTrailer;
    offsetSize_ = static_cast<uint8_t>(s_[t + 6]);
    refSize_ = static_cast<uint8_t>(s_[t + 7]);
    count_ = readBigEndian(s_, t + 8, 8);
    top_ = readBigEndian(s_, t + 16, 8);
    table_ = readBigEndian(s_, t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    if (count_ == 0 || top_ >= count_ || table_ < kHeader || table_ >= t) return false;
    uint64_t tableBytes = 0;
    if (__builtin_mul_overflow(count_, uint64_t{offsetSize_}, &tableBytes)) return false;
    // The offset table must end before the trailer. Since each entry takes at least one byte, this
    // also keeps count_, and with it the arrays walk() allocates, below the input size.
    return tableBytes <= t - table_;
  }

  // Reads a length that follows a marker: the low nibble, or for 0xF an
  // integer object of 1, 2, 4 or 8 bytes.
  bool readLength(uint64_t& at, unsigned nibble, uint64_t& length) const {
    if (nibble != 0xF) {
      length = nibble;
      return true;
    }
    if (at >= table_) return false;
    uint8_t m = static_cast<uint8_t>(s_[at]);
    if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return false;
    unsigned width = 1u << (m & 0x0F);
    if (table_ - at - 1 < width) return false;
    length = readBigEndian(s_, at + 1, width);
    // Leaves `at` on the first content byte. For 5F 10 14 the nibble is 0xF, the next marker
    // announces one byte, and the length is 0x14 = 20.
    at += 1 + width;
    return true;
  }

  // Compares by subtraction because at + bytes could wrap around.
  bool fits(uint64_t at, uint64_t bytes) const { return at <= table_ && bytes <= table_ - at; }

  // For numbers the payload is a fixed weight rather than the stored size: a one-byte integer
  // still counts 8. `at` is a copy, so readLength() does not move the caller's position.
  bool leaf(uint64_t at, uint8_t marker, Object& o) const {
    unsigned kind = marker >> 4, nibble = marker & 0x0F;
    uint64_t length = 0;
    switch (kind) {
      case 0x0: o.payload = 1; return nibble == 0x8 || nibble == 0x9;
      case 0x1: o.payload = 8; return nibble <= 4 && fits(at, 1u << nibble);
      case 0x2: o.payload = 8; return (nibble == 2 || nibble == 3) && fits(at, 1u << nibble);
      case 0x3: o.payload = 8; return nibble == 3 && fits(at, 8);
      case 0x8: o.payload = 16; return fits(at, nibble + 1u);  // read as {"CF$UID": n}
      case 0x4:
      case 0x5:
      case 0x6: {
        if (!readLength(at, nibble, length)) return false;
        uint64_t bytes = length;
        // This kind counts two-byte units, so a length of 5 occupies 10 bytes.
        if (kind == 0x6 && __builtin_mul_overflow(length, uint64_t{2}, &bytes)) return false;
        o.payload = bytes;
        return fits(at, bytes);
      }
      default: return false;
    }
  }

  bool inspect(uint64_t index, Object& o) const {
    // The index must be below count_. readTrailer() checked the table's full size, so neither this
    // product nor the read can leave it.
    uint64_t at = readBigEndian(s_, table_ + index * offsetSize_, offsetSize_);
    if (at < kHeader || at >= table_) return false;
    uint8_t marker = static_cast<uint8_t>(s_[at++]);
    unsigned kind = marker >> 4;
    if (kind != 0xA && kind != 0xC && kind != 0xD) return leaf(at, marker, o);
    uint64_t length = 0, refs = 0, bytes = 0;
    if (!readLength(at, marker & 0x0F, length)) return false;
    // A dictionary stores a key and a value reference per entry: a length of 3 means 6 references,
    // the 3 keys first.
    if (__builtin_mul_overflow(length, uint64_t{kind == 0xD ? 2u : 1u}, &refs)) return false;
    // Once this range is checked, walk() can read each reference without testing bounds again.
    if (__builtin_mul_overflow(refs, uint64_t{refSize_}, &bytes) || !fits(at, bytes)) return false;
    o = Object{true, kind == 0xD, refs, at};
    return true;
  }

  // The library aborts (an assertion) when a key's text holds a NUL, which a
  // UTF-16 key can carry.
  bool keyIsSafe(uint64_t index) const {
    uint64_t at = readBigEndian(s_, table_ + index * offsetSize_, offsetSize_);
    if (at < kHeader || at >= table_) return false;
    uint8_t marker = static_cast<uint8_t>(s_[at++]);
    if ((marker >> 4) != 0x6) return true;
    uint64_t units = 0, bytes = 0;
    if (!readLength(at, marker & 0x0F, units)) return false;
    if (__builtin_mul_overflow(units, uint64_t{2}, &bytes) || !fits(at, bytes)) return false;
    for (uint64_t i = 0; i < units; ++i) {
      // Both bytes of one unit must be zero; 00 41 is an ordinary letter.
      if (s_[at + 2 * i] == 0 && s_[at + 2 * i + 1] == 0) return false;
    }
    return true;
  }

  struct Frame {
    uint64_t index;
    Object object;
    uint64_t next = 0;
    uint64_t keys = 0;  // a dictionary's first `keys` references are its keys
    int height = 0;     // tallest child so far
    uint64_t weight = 1;
  };

  // kOpen marks an object still on the stack, so meeting one again means that it contains itself.
  enum : uint8_t { kNew, kOpen, kDone };

  // Adds a finished child to its parent; false when the weight overflows.
  bool add(Frame& parent, int height, uint64_t weight) {
    parent.height = std::max(parent.height, height);
    // Shared objects count at every use: an array with ten references to one 100-byte text weighs
    // 1 + 10 * 101 = 1011, though the file holds the text once.
    parent.weight += weight;
    return parent.weight <= maxWeight_;
  }

  bool enter(uint64_t index, std::vector<Frame>& stack) {
    Object o;
    if (!inspect(index, o)) return false;
    if (!o.container) {
      state_[index] = kDone;
      weight_[index] = 1 + o.payload;
      // The top object may itself be a leaf; it then has no parent and is held against the limit
      // directly.
      return stack.empty() ? weight_[index] <= maxWeight_ : add(stack.back(), 0, weight_[index]);
    }
    if (static_cast<int>(stack.size()) >= maxDepth_) return false;
    state_[index] = kOpen;
    stack.push_back(Frame{index, o});
    if (o.dict) stack.back().keys = o.payload / 2;
    return true;
  }

  bool leave(std::vector<Frame>& stack) {
    Frame f = stack.back();
    stack.pop_back();
    int height = f.height + 1;
    // The stack check in enter() sees only first visits. A finished object reused deeper down is
    // caught here: with a limit of 3, an array around a finished object of height 3 has height 4
    // and is refused.
    if (height > maxDepth_) return false;
    state_[f.index] = kDone;
    // Heights are kept in 16 bits, so maxDepth must not exceed 65535.
    height_[f.index] = static_cast<uint16_t>(height);
    weight_[f.index] = f.weight;
    return stack.empty() || add(stack.back(), height, f.weight);
  }

  bool walk() {
    state_.assign(count_, kNew);
    height_.assign(count_, 0);
    weight_.assign(count_, 0);
    std::vector<Frame> stack;
    // enter() refuses to grow the stack past maxDepth_, so this capacity suffices and a push never
    // moves the frames.
    stack.reserve(static_cast<size_t>(maxDepth_) + 1);  // frames are referenced across pushes
    if (!enter(top_, stack)) return false;
    while (!stack.empty()) {
      Frame& f = stack.back();
      // All references are done; an empty container gets here at once and leaves with height 1.
      if (f.next == f.object.payload) {
        if (!leave(stack)) return false;
        continue;
      }
      bool isKey = f.next < f.keys;
      // `next` advances before the child is entered, so the parent resumes at its following
      // reference.
      uint64_t child = readBigEndian(s_, f.object.refsStart + f.next++ * refSize_, refSize_);
      // The range test must come first, since state_ and keyIsSafe() both use `child` as an index.
      if (child >= count_ || state_[child] == kOpen || (isKey && !keyIsSafe(child))) return false;
      bool ok = state_[child] == kDone ? add(f, height_[child], weight_[child]) : enter(child, stack);
      if (!ok) return false;
    }
    return true;
  }

  std::string_view s_;
  int maxDepth_;
  uint64_t maxWeight_;
  uint8_t offsetSize_ = 0, refSize_ = 0;
  uint64_t count_ = 0, top_ = 0, table_ = 0;
  // These three are indexed by object number; a height or weight means something only once the
  // state is kDone.
  std::vector<uint8_t> state_;
  std::vector<uint16_t> height_;
  std::vector<uint64_t> weight_;
};

}  // namespace

// Only nesting is judged, so malformed XML within the limit also gives true and is left to the
// library to reject.
bool xmlWithinDepth(std::string_view bytes, int maxDepth) { return XmlDepthScan(bytes, maxDepth).run(); }

bool binaryIsSound(std::string_view bytes, int maxDepth, uint64_t maxWeight) {
  return BinaryShape(bytes, maxDepth, maxWeight).run();
}

}  // namespace vc::PlistGuard
