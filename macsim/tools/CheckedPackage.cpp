/*
 * Digests a package and walks its archive in one pass, as the pieces arrive in order, so it need
 * not be held whole. Each piece feeds the digests of the entire package, then the parser, which
 * digests the application files one by one. The tree digests of the applications come out at the
 * end, once the byte count, a named digest and the archive have all held.
 */
#include "tools/CheckedPackage.h"

#include <algorithm>
#include <cstring>

#include "tools/Pinned.h"

namespace macsim::CheckedPackage {

// "-pkgDigest sha256=ab" gives named["sha256"] = "ab". A later value for the same name replaces
// the earlier one, and a word without "=" is passed over.
std::map<std::string, std::string> namedDigests(const std::vector<std::string>& args) {
  std::map<std::string, std::string> named;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-pkgDigest") continue;
    const size_t eq = args[i + 1].find('=');
    if (eq != std::string::npos) named[args[i + 1].substr(0, eq)] = args[i + 1].substr(eq + 1);
  }
  return named;
}

// Digests are keyed by their length in hex digits, so two names with values of equal length share
// one computation.
Stream::Stream(uint64_t total, const std::map<std::string, std::string>& digests) : total_(total), named_(digests) {
  for (const auto& [name, hex] : digests) {
    if (!kinds_.count(hex.size())) kinds_[hex.size()] = std::make_unique<Digest>(hex.size());
  }
}

// Bytes past total_ are dropped before either reader sees them, which also keeps at_ from passing
// total_.
void Stream::add(const char* bytes, size_t n) {
  n = static_cast<size_t>(std::min<uint64_t>(n, total_ - at_));
  for (auto& [kind, digest] : kinds_) digest->add(bytes, n);
  parse(bytes, n);
}

// Walks the archive as the installer's reader does (PackageArchive::read):
// headers where the last member's blocks end, while a whole block is left.
void Stream::parse(const char* bytes, size_t n) {
  while (n > 0) {
    // The remaining bytes are still counted, because finish requires the whole package to have
    // been read.
    if (ended_ || !refusal_.empty()) {
      at_ += n;
      return;
    }
    if (at_ >= nextHeader_ && at_ < nextHeader_ + PackageArchive::kBlock) {
      if (nextHeader_ + PackageArchive::kBlock > total_) {
        ended_ = true;
        continue;
      }
      // A header may be split between calls; its parts gather in block_ until it is full.
      const size_t take = std::min<size_t>(n, PackageArchive::kBlock - inBlock_);
      std::memcpy(block_ + inBlock_, bytes, take);
      inBlock_ += take;
      at_ += take;
      bytes += take;
      n -= take;
      if (inBlock_ == PackageArchive::kBlock) onHeader();
      continue;
    }
    // A member's data (digested when it is a file of an application), or
    // the padding after it.
    const uint64_t upTo = at_ < dataEnd_ ? dataEnd_ : nextHeader_;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, upTo - at_));
    if (at_ < dataEnd_ && file_) file_->add(bytes, take);
    at_ += take;
    bytes += take;
    n -= take;
    // Padding steps end beyond dataEnd_, so this holds only when the last data byte is taken.
    if (at_ == dataEnd_) endMember();
  }
}

void Stream::endMember() {
  if (reading_ && file_) {
    // file_ is set only for names appFileOf accepts, so app has a value here.
    const auto app = Pinned::appFileOf(reading_->name);
    lines_[app->app].push_back(Pinned::digestLine(app->relative, reading_->size, file_->hex()));
  }
  reading_.reset();
  file_.reset();
}

void Stream::onHeader() {
  inBlock_ = 0;
  PackageArchive::Header h = PackageArchive::header(block_, nextHeader_, total_, members_);
  if (h.kind == PackageArchive::Header::Kind::End) {
    ended_ = true;
    return;
  }
  if (h.kind == PackageArchive::Header::Kind::Refused) {
    refusal_ = h.why;
    return;
  }
  ++members_;
  nextHeader_ = h.next;
  dataEnd_ = h.member.offset + h.member.size;
  if (!h.member.folder && Pinned::appFileOf(h.member.name)) file_ = std::make_unique<Digest>();
  reading_ = std::move(h.member);
  // parse closes a member only after taking bytes, so one without data must be closed here to be
  // recorded.
  if (dataEnd_ == at_) endMember();  // a folder, or an empty file
}

// Call it once, after the last add: the line lists are moved out of lines_. found receives the
// computed digests even when none matches.
std::optional<std::map<std::string, std::string>> Stream::finish(std::string* why, std::vector<std::string>* found) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return std::nullopt;
  };
  if (at_ != total_) return fail("the package was not read whole");
  if (kinds_.empty()) return fail("no digest was named for the package");
  bool matched = false;
  for (auto& [kind, digest] : kinds_) {
    const std::string mine = digest->hex();
    if (found) found->push_back(mine);
    for (const auto& [name, hex] : named_) matched = matched || Digest::sameHex(mine, hex);
  }
  if (!matched) return fail("the package has no digest that was named");
  if (!refusal_.empty()) return fail(refusal_);
  if (members_ == 0) return fail("the package is empty");
  std::map<std::string, std::string> out;
  for (auto& [app, list] : lines_) out[app] = Pinned::treeDigest(std::move(list));
  return out;
}

}  // namespace macsim::CheckedPackage
