// Cutting the benchmark tool's output into its documents and its messages.
#include "FuncLayer/LibDiskPerf/FioOutputSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The job name holds braces and an escaped quote. They are part of a string and must not change
// the nesting depth or end the document.
const std::string kDocA = "{\n  \"jobs\" : [ { \"jobname\" : \"a}b{\\\"\", \"read\" : { \"iops\" : 1 } } ]\n}";
const std::string kDocB = "{\n  \"jobs\" : [ { \"read\" : { \"iops\" : 2 } } ]\n}";

std::vector<std::string> feedAll(FioOutputSplitter& splitter, const std::vector<std::string>& pieces) {
  std::vector<std::string> documents;
  for (const auto& p : pieces) {
    // One piece may finish no document, one or several, so the returned documents are gathered in
    // order.
    for (auto& d : splitter.feed(p)) documents.push_back(std::move(d));
  }
  return documents;
}

TEST(FioOutputSplitter, DocumentsWhereverThePiecesAreCut) {
  const std::string stream = kDocA + "\n" + kDocB + "\n";
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
  } cases[] = {
      {"two documents in one piece", {stream}},
      {"a document over three pieces", {stream.substr(0, 10), stream.substr(10, 20), stream.substr(30)}},
      {"a piece ending right after a closing brace", {kDocA, "\n" + kDocB + "\n"}},
      {"cut inside a string escape", {stream.substr(0, kDocA.find("\\\"") + 1), stream.substr(kDocA.find("\\\"") + 1)}},
  };
  for (const Case& c : cases) {
    FioOutputSplitter splitter;
    EXPECT_EQ(feedAll(splitter, c.pieces), (std::vector<std::string>{kDocA, kDocB})) << c.what;
    // The line break after each document belongs to neither, so it is kept as text: two documents
    // leave two breaks.
    EXPECT_EQ(splitter.finish(), "\n\n") << c.what;
  }
  // One byte per call forces the nesting, string and escape state to survive from one feed to the
  // next.
  FioOutputSplitter bytewise;
  std::vector<std::string> singles;
  for (char ch : stream) singles.emplace_back(1, ch);
  EXPECT_EQ(feedAll(bytewise, singles), (std::vector<std::string>{kDocA, kDocB}));
}

TEST(FioOutputSplitter, MessagesBeforeAndBetweenDocumentsAreText) {
  FioOutputSplitter splitter;
  const std::string message = "fio: pid=0, err=21/file:filesetup.c:150, func=unlink, error=Is a directory\n";
  // The brace in {odd} stands in the middle of a message line and must not open a document.
  const auto documents = feedAll(splitter, {message + kDocA + "\nfio: {odd} text\n" + kDocB + "\n"});
  EXPECT_EQ(documents, (std::vector<std::string>{kDocA, kDocB}));
  EXPECT_EQ(splitter.finish(), message + "\nfio: {odd} text\n\n");
  EXPECT_EQ(splitter.finish(), "");  // taken
}

TEST(FioOutputSplitter, AnUnfinishedDocumentIsTextAtTheEnd) {
  FioOutputSplitter splitter;
  // feed returns nothing while braces are open; finish then hands the whole piece back as text.
  EXPECT_TRUE(splitter.feed("{\n \"jobs\" : [ {{{\n").empty());
  EXPECT_EQ(splitter.finish(), "{\n \"jobs\" : [ {{{\n");
  // The next stream starts clean.
  EXPECT_EQ(feedAll(splitter, {kDocB}), std::vector<std::string>{kDocB});
}

TEST(FioOutputSplitter, MemoryStaysBounded) {
  FioOutputSplitter splitter(4096, 1024);
  const std::string chunk(1000, 'x');
  splitter.feed("{\"a\": \"");
  // The opening 7 bytes and 5 * 1000 more exceed the document limit of 4096. That document is
  // dropped, but its end is still found, so kDocB comes out whole.
  for (int i = 0; i < 5; ++i) splitter.feed(chunk);
  EXPECT_EQ(feedAll(splitter, {"\"}\n" + kDocB}), std::vector<std::string>{kDocB});
  // 4000 bytes of messages are cut down to the text limit of 1024.
  for (int i = 0; i < 4; ++i) splitter.feed(std::string(1000, 't'));
  EXPECT_EQ(splitter.finish().size(), 1024u);
  // The limit holds to the byte, the closing brace counted.
  for (size_t size : {4095u, 4096u, 4097u}) {
    FioOutputSplitter exact(4096, 1024);
    // The fixed characters are 7 before and 2 after the filling, hence size - 9: for 4096 that is
    // 4087 letters.
    const std::string document = "{\"a\": \"" + std::string(size - 9, 'x') + "\"}";
    ASSERT_EQ(document.size(), size);
    const auto out = exact.feed(document + "\n");
    EXPECT_EQ(out.size(), size <= 4096 ? 1u : 0u) << size;
  }
}

}  // namespace
