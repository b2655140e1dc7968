// FioOutputSplitter: cuts the benchmark tool's output stream into its JSON
// documents and the text between them.
//
// The tool writes one JSON document per status interval and a final report,
// each starting with "{" at the start of a line; its messages ("fio: ...")
// share the pipe. Bytes are fed as they arrive, cut anywhere (inside a
// document, a string or a multi-byte character). A document ends where its
// outermost brace closes, braces inside strings not counting. Everything
// outside documents is text. Memory stays bounded: a "document" that grows
// past its limit (kMaxDocument) is dropped, and only the last kMaxText bytes
// of text are kept. One splitter per stream; not thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class FioOutputSplitter {
 public:
  static constexpr size_t kMaxDocument = 16u << 20;
  static constexpr size_t kMaxText = 64u << 10;

  explicit FioOutputSplitter(size_t maxDocument = kMaxDocument, size_t maxText = kMaxText)
      : maxDocument_(maxDocument), maxText_(maxText) {}

  // The documents completed by `bytes`, in order.
  std::vector<std::string> feed(std::string_view bytes);
  // Ends the stream: an unfinished document counts as text. Returns all
  // text seen since the last call (or since the start) and starts afresh.
  std::string finish();

 private:
  void addText(std::string_view text);

  size_t maxDocument_, maxText_;
  std::string document_;  // the document being read
  std::string text_;
  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool atLineStart_ = true;
  bool dropping_ = false;  // inside an oversized document
};
