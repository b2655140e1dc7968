#include "FuncLayer/LibDevMan/TwkToolSession.h"

#include "FuncLayer/LibDevMan/TwkDfParser.h"
#include "FuncLayer/LibDevMan/TwkSystemDisk.h"
#include "FuncLayer/Public/TwkShellQuote.h"

TwkToolSession::TwkToolSession(std::shared_ptr<TwkToolRunner> runner)
    : runner_(runner ? std::move(runner) : TwkToolRunner::shared()) {}

TwkToolSession::Pass::Pass(TwkToolSession& session) : session_(session) { ++session_.depth_; }

TwkToolSession::Pass::~Pass() {
  if (--session_.depth_ == 0) session_.forget();
}

void TwkToolSession::forget() {
  df_.reset();
  storage_.reset();
  systems_.reset();
}

// Identifiers come from callers as well as from the tool: quoted unless plain.
std::optional<vc::PlistValue> TwkToolSession::info(const std::string& identifier) {
  if (identifier.empty()) return std::nullopt;
  return runner_->DoCommand("diskutil info -plist " + TwkShellQuote::word(identifier));
}

std::optional<vc::PlistValue> TwkToolSession::listing(const std::string& identifier) {
  if (identifier.empty()) return runner_->DoCommand("diskutil list -plist");
  return runner_->DoCommand("diskutil list -plist " + TwkShellQuote::word(identifier));
}

// Outside a pass nothing is kept: the answer lives until the next call.
const TwkDfTable& TwkToolSession::dfTable() {
  if (!df_ || depth_ == 0) df_ = TwkDfParser::Read(*runner_);
  return *df_;
}

const std::optional<vc::PlistValue>& TwkToolSession::storageReport() {
  if (!storage_ || depth_ == 0) storage_ = runner_->DoCommand("system_profiler SPStorageDataType -xml");
  return *storage_;
}

const std::optional<std::vector<TwkSystemDiskEntry>>& TwkToolSession::systemDisks() {
  if (!systems_ || depth_ == 0) systems_ = TwkSystemDisk(runner_).getAllSystemDiskList();
  return *systems_;
}
