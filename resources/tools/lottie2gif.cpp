// lottie2gif IN.json OUT.gif: renders every frame of one of our vector
// animations on white and writes it as a looping GIF, so the animated
// pictures exist in both forms from one drawing.
//
// The palette holds the 256 most used colours of all frames (counted on 15-bit
// colours); every pixel takes the nearest entry. Our drawings are flat
// colours with smooth edges, which this keeps well.
#include <rlottie.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Frames composed over white, as 0xRRGGBB.
std::vector<std::vector<uint32_t>> renderFrames(rlottie::Animation& anim, size_t w, size_t h) {
  // Every frame is held uncompressed until the end, w * h * 4 bytes each, because the palette can
  // only be chosen once the pixels of all frames have been counted.
  std::vector<std::vector<uint32_t>> frames;
  std::vector<uint32_t> argb(w * h);
  for (size_t f = 0; f < anim.totalFrame(); ++f) {
    // The buffer is reused for each frame, so it starts fully transparent again; pixels the
    // drawing leaves alone then come out white.
    std::fill(argb.begin(), argb.end(), 0u);
    anim.renderSync(f, rlottie::Surface(argb.data(), w, h, w * 4));
    std::vector<uint32_t> rgb(w * h);
    for (size_t i = 0; i < argb.size(); ++i) {
      uint32_t p = argb[i];  // premultiplied
      // The colour parts are already multiplied by alpha, so white shows through by simply adding
      // 255 - a to each. Half-transparent red 0x80800000 has inv = 127 and becomes 0xFF7F7F. The
      // clamp below keeps a part that goes past 255 from spilling into its neighbour.
      uint32_t a = p >> 24, inv = 255 - a;
      uint32_t r = ((p >> 16) & 0xFF) + inv, g = ((p >> 8) & 0xFF) + inv, b = (p & 0xFF) + inv;
      rgb[i] = (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
    }
    frames.push_back(std::move(rgb));
  }
  return frames;
}

// Keeps the top five bits of each channel, giving an index from 0 to 32767 for the tables in
// makePalette() and indexFrame(). 0xFF8040 gives 31, 16 and 8, so 31744 + 512 + 8 = 32264.
uint32_t key15(uint32_t rgb) { return ((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F); }

std::vector<Rgb> makePalette(const std::vector<std::vector<uint32_t>>& frames) {
  std::vector<uint64_t> count(1 << 15, 0);
  // The sums keep the full 8-bit values, so a palette entry is the mean of the real colours in its
  // group: reds 248 and 255 share a group and give 503 / 2 = 251.
  std::vector<uint64_t> sumR(1 << 15, 0), sumG(1 << 15, 0), sumB(1 << 15, 0);
  for (const auto& f : frames) {
    for (uint32_t p : f) {
      uint32_t k = key15(p);
      ++count[k];
      sumR[k] += (p >> 16) & 0xFF;
      sumG[k] += (p >> 8) & 0xFF;
      sumB[k] += p & 0xFF;
    }
  }
  std::vector<uint32_t> keys;
  // Only groups that were used go on, which also keeps the divisions by count[k] below from
  // dividing by zero.
  for (uint32_t k = 0; k < count.size(); ++k) {
    if (count[k]) keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end(), [&](uint32_t a, uint32_t b) { return count[a] > count[b]; });
  if (keys.size() > 256) keys.resize(256);
  std::vector<Rgb> palette;
  for (uint32_t k : keys) {
    palette.push_back({uint8_t(sumR[k] / count[k]), uint8_t(sumG[k] / count[k]), uint8_t(sumB[k] / count[k])});
  }
  while (palette.size() < 256) palette.push_back({255, 255, 255});
  return palette;
}

// `lut` maps a 15-bit colour to its palette entry, with -1 for one not looked up yet. It is filled
// on demand and kept between frames, so it must only be used with one palette. The first pixel
// seen of a group decides the entry for the whole group.
std::vector<uint8_t> indexFrame(const std::vector<uint32_t>& frame, const std::vector<Rgb>& palette,
                                std::vector<int>& lut) {
  std::vector<uint8_t> out(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) {
    uint32_t p = frame[i];
    uint32_t k = key15(p);
    if (lut[k] < 0) {
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      int best = 0;
      long bestD = -1;
      for (size_t j = 0; j < palette.size(); ++j) {
        long dr = r - palette[j].r, dg = g - palette[j].g, db = b - palette[j].b;
        // Green differences weigh most and blue least: being 10 off costs 400 in green, 300 in red
        // and 200 in blue. On a tie the earlier, more used entry stays.
        long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestD < 0 || d < bestD) bestD = d, best = int(j);
      }
      lut[k] = best;
    }
    out[i] = uint8_t(lut[k]);
  }
  return out;
}

// Variable-width LZW codes packed least significant bit first, as GIF wants.
class BitWriter {
 public:
  // `code` must fit in `width` bits. Fewer than 8 bits wait between calls. Writing 256 and then 5,
  // both 9 bits wide, gives the bytes 0x00 and 0x0B and leaves two bits waiting.
  void put(uint32_t code, int width) {
    acc_ |= uint64_t(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(uint8_t(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  // Pads the last byte with zero bits and gives the buffer away, so it is called once, after the
  // last put().
  std::vector<uint8_t> finish() {
    if (bits_ > 0) bytes_.push_back(uint8_t(acc_ & 0xFF));
    return std::move(bytes_);
  }

 private:
  uint64_t acc_ = 0;
  int bits_ = 0;
  std::vector<uint8_t> bytes_;
};

// `prefix` is the code of the longest run matched so far; a code goes out only when the next pixel
// no longer extends it. Pixels 7, 7, 7 give 256 (clear), 7, 258 (the new entry for 7, 7) and 257
// (end).
std::vector<uint8_t> lzw(const std::vector<uint8_t>& pixels) {
  const int minCode = 8;
  const uint32_t clear = 1u << minCode, end = clear + 1;
  std::map<uint32_t, uint32_t> table;  // (prefix << 8 | byte) -> code
  uint32_t next = end + 1;
  int width = minCode + 1;
  BitWriter out;
  out.put(clear, width);
  if (pixels.empty()) {
    out.put(end, width);
    return out.finish();
  }
  uint32_t prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    uint32_t k = (prefix << 8) | pixels[i];
    auto it = table.find(k);
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    out.put(prefix, width);
    if (next < 4096) {
      table[k] = next++;
      // The reader builds each entry one code later than this side, so the width grows only once
      // `next` has passed the limit: adding entry 511 keeps 9 bits, adding 512 moves to 10.
      if (next > (1u << width) && width < 12) ++width;
    } else {
      // Codes end at 12 bits, so a full table is dropped. The clear code still goes out at the old
      // width, as the reader changes back only after reading it.
      out.put(clear, width);
      table.clear();
      next = end + 1;
      width = minCode + 1;
    }
    // A single pixel value is its own code and needs no table entry, so this also holds right
    // after the table was cleared.
    prefix = pixels[i];
  }
  out.put(prefix, width);
  out.put(end, width);
  return out.finish();
}

void le16(std::vector<uint8_t>& o, unsigned v) {
  o.push_back(uint8_t(v & 0xFF));
  o.push_back(uint8_t(v >> 8));
}

std::vector<uint8_t> encodeGif(const std::vector<std::vector<uint32_t>>& frames, unsigned w, unsigned h,
                               unsigned delayCs) {
  std::vector<Rgb> palette = makePalette(frames);
  std::vector<uint8_t> o = {'G', 'I', 'F', '8', '9', 'a'};
  le16(o, w);
  le16(o, h);
  // The low three bits of 0xF7 are 7, which stands for 2^(7+1) = 256 entries, so makePalette()
  // must fill up to exactly that many.
  o.insert(o.end(), {0xF7, 0, 0});  // global table of 256 colours
  for (const Rgb& c : palette) o.insert(o.end(), {c.r, c.g, c.b});
  // Loop for ever.
  const char* ext = "NETSCAPE2.0";
  o.insert(o.end(), {0x21, 0xFF, 11});
  o.insert(o.end(), ext, ext + 11);
  o.insert(o.end(), {3, 1, 0, 0, 0});
  std::vector<int> lut(1 << 15, -1);
  for (const auto& frame : frames) {
    o.insert(o.end(), {0x21, 0xF9, 4, 0x04});  // keep the frame, no transparency
    le16(o, delayCs);
    o.insert(o.end(), {0, 0});
    o.push_back(0x2C);
    le16(o, 0);
    le16(o, 0);
    le16(o, w);
    le16(o, h);
    o.push_back(0);
    // The minimum code size; it must equal minCode in lzw().
    o.push_back(8);
    std::vector<uint8_t> data = lzw(indexFrame(frame, palette, lut));
    // The data goes out in blocks of at most 255 bytes, each led by its length: 600 bytes become
    // 255, 255 and 90. The zero after the loop ends the list.
    for (size_t i = 0; i < data.size(); i += 255) {
      size_t n = std::min<size_t>(255, data.size() - i);
      o.push_back(uint8_t(n));
      o.insert(o.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    o.push_back(0);
  }
  o.push_back(0x3B);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lottie2gif IN.json OUT.gif\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto anim = rlottie::Animation::loadFromData(json, argv[1], "", false);
  if (!anim || anim->totalFrame() == 0) {
    std::fprintf(stderr, "lottie2gif: %s is no animation\n", argv[1]);
    return 1;
  }
  size_t w = 0, h = 0;
  anim->size(w, h);
  // The upper limit also keeps both sides within the 16 bits that le16() writes.
  if (w == 0 || h == 0 || w > 4096 || h > 4096) {
    std::fprintf(stderr, "lottie2gif: %s has no usable size\n", argv[1]);
    return 1;
  }
  // GIF counts delays in hundredths of a second, rounded here: 30 frames a second give 3.83, cut
  // to 3. A rate below 1 counts as 1, and the call below raises delays under 2 to 2.
  unsigned delayCs = unsigned(100.0 / std::max(1.0, anim->frameRate()) + 0.5);
  std::vector<uint8_t> gif = encodeGif(renderFrames(*anim, w, h), unsigned(w), unsigned(h), std::max(2u, delayCs));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
  if (!out) {
    std::fprintf(stderr, "lottie2gif: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
