/*
 * Runs a byte-by-byte state machine whose brace depth, string state and line-start flag live in
 * members, so a document may span several feed calls. Completed documents are returned at once,
 * while text gathers until finish collects it and resets the state.
 */
#include "FuncLayer/LibDiskPerf/FioOutputSplitter.h"

#include <utility>

std::vector<std::string> FioOutputSplitter::feed(std::string_view bytes) {
  std::vector<std::string> done;
  size_t textStart = 0;  // start of a run of text within `bytes`
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (depth_ == 0) {
      if (c == '{' && atLineStart_) {
        addText(bytes.substr(textStart, i - textStart));
        depth_ = 1;
        document_.assign(1, c);
        continue;
      }
      atLineStart_ = c == '\n';
      continue;
    }
    // Counted before the closing brace can hand the document out.
    if (!dropping_) document_.push_back(c);
    // From here the bytes are no longer stored, but braces and strings are still tracked, so the
    // document's end is found and the next one is read normally.
    if (!dropping_ && document_.size() > maxDocument_) {
      addText("(an oversized document was dropped)\n");
      document_.clear();
      dropping_ = true;
    }
    if (inString_) {
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') inString_ = false;
    } else if (c == '"') {
      inString_ = true;
    } else if (c == '{') {
      ++depth_;
    } else if (c == '}' && --depth_ == 0) {
      if (!dropping_) done.push_back(std::move(document_));
      document_.clear();
      dropping_ = false;
      // A "{" right behind a closing brace is text until a newline comes.
      atLineStart_ = false;
      textStart = i + 1;
      continue;
    }
  }
  // Inside a document nothing is left to add: the text before it was saved when it opened.
  if (depth_ == 0) addText(bytes.substr(textStart));
  return done;
}

std::string FioOutputSplitter::finish() {
  if (depth_ > 0 && !dropping_) addText(document_);
  document_.clear();
  depth_ = 0;
  inString_ = escaped_ = dropping_ = false;
  atLineStart_ = true;
  return std::exchange(text_, {});
}

void FioOutputSplitter::addText(std::string_view text) {
  text_.append(text);
  if (text_.size() > maxText_) text_.erase(0, text_.size() - maxText_);
}
