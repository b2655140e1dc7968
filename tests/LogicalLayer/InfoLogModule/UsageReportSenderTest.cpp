/*
 * Checks how usage reports travel from a caller through the sender's queue to an HTTP endpoint or
 * a JSON lines file. Most tests send to a loopback server whose replies are scripted, wait for the
 * sender to become idle, then compare the requests that arrived with the sender's counters. The
 * cases cover retries, refusals, a full queue, the user's switch and shutdown. A send must return
 * quickly whatever the server does, so delivery has to happen apart from the caller.
 */
#include "LogicalLayer/InfoLogModule/Sending/UsageReportSender.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "LogicalLayer/ConfigModule/OnlineServicesSettings.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "LogicalLayer/InfoLogModule/Sending/HttpsReportSink.h"
#include "Platform/SystemLog.h"
#include "Platform/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using vctest::LoopbackServer;
using Reply = LoopbackServer::Reply;

constexpr const char* kSwitch = UsageReportSender::kSendUsageReportsKey;

class UsageReportSenderTest : public ::testing::Test {
 protected:
  // Short pauses keep the retry tests well inside their 10 second waits. The attempt and queue
  // limits stay at the sender's defaults unless a test sets them.
  static UsageReportSender::Options fastRetries() {
    UsageReportSender::Options options;
    options.firstRetryDelay = 20ms;
    options.maxRetryDelay = 100ms;
    return options;
  }
  // The timeout is a parameter because some tests need a request to fail quickly and one needs it
  // to outlast the test.
  std::shared_ptr<UsageReportSink> sinkTo(const std::string& url, std::chrono::milliseconds timeout = 5s) {
    HttpsReportSink::Options options;
    options.url = url;
    options.connectTimeout = 1s;
    options.timeout = timeout;
    return std::make_shared<HttpsReportSink>(options);
  }
  // The sender is given the fixture's own defaults, so a test that sets kSwitch there reaches it
  // while it runs.
  std::unique_ptr<UsageReportSender> makeSender(UsageReportSender::Options options = fastRetries(),
                                                std::chrono::milliseconds timeout = 5s) {
    return std::make_unique<UsageReportSender>(sinkTo(server.url("/reports"), timeout), defaults, options);
  }
  static UsageReport report(int n) { return {"Home", "Click_" + std::to_string(n), "", "", 1}; }
  // Gives the activities in the order in which the server holds its requests, so a comparison
  // checks order as well as content.
  std::vector<std::string> activitiesReceived() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(json::parse(r.body)["activity"]);
    return out;
  }
  // Sends one report and says how long the caller was held.
  static std::chrono::nanoseconds timedSend(UsageReportSender& sender, UsageReport r) {
    const auto start = Clock::now();
    sender.send(std::move(r));
    return Clock::now() - start;
  }

  // Senders are locals of the test bodies, so they are destroyed before the server and the
  // defaults they use.
  LoopbackServer server;
  vc::UserDefaults defaults{nullptr};
};

TEST_F(UsageReportSenderTest, AReportArrivesWithTheFieldsOfTheRecord) {
  ASSERT_TRUE(server.listening());
  auto sender = std::shared_ptr<UsageReportSender>(makeSender());
  // HomeInfo takes no sender argument; it reports through the shared one, which must be set before
  // the click.
  UsageReportSender::setShared(sender);
  HomeInfo::sendClickMenuItem("Check for Updates");
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  // The shared sender outlives a test unless it is cleared, and later tests would then report to
  // this fixture's server.
  UsageReportSender::setShared(nullptr);

  ASSERT_EQ(server.requests().size(), 1u);
  const LoopbackServer::Request request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.contentType, "application/json");
  const json body = json::parse(request.body);
  EXPECT_EQ(body["page"], "Home");
  EXPECT_EQ(body["activity"], "Click_MenuItem");
  // The attribute is itself JSON text inside a string field, so it takes a second parse.
  EXPECT_EQ(json::parse(body["attribute"].get<std::string>()), (json{{"menu_item", "Check for Updates"}}));
  EXPECT_EQ(body["source"], "");
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  // The record's time is in seconds since the epoch; 120 seconds of slack absorbs a slow run.
  EXPECT_NEAR(body["time"].get<double>(), static_cast<double>(now), 120);
  EXPECT_EQ(sender->counters().delivered, 1u);
}

TEST_F(UsageReportSenderTest, AJsonLinesFileGetsOneLinePerReport) {
  vctest::TempDir tmp;
  // The test does not create the logs folder, so reading the file back also shows that its parent
  // folder gets made.
  OnlineServicesSettings settings =
      OnlineServicesSettings::fromJson({{"usageReports", {{"sink", "file"}, {"file", tmp / "logs/reports.jsonl"}}}});
  auto sender = UsageReportSender::fromSettings(settings, defaults);
  sender->send({"Clone", "Click_CloneButton", "{\"disk\": \"disk2\"}", "", 7});
  sender->send({"Update", "Info_CheckUpdatesAuto", "", "", 8});
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  const std::string text = vctest::readFile(tmp / "logs/reports.jsonl");
  const size_t split = text.find('\n');
  ASSERT_NE(split, std::string::npos);
  EXPECT_EQ(json::parse(text.substr(0, split)),
            (json{{"time", 7}, {"page", "Clone"}, {"activity", "Click_CloneButton"},
                  {"attribute", "{\"disk\": \"disk2\"}"}, {"source", ""}}));
  // The text after the first newline still carries the second line's own ending, which the JSON
  // parser skips as white space.
  EXPECT_EQ(json::parse(text.substr(split + 1))["activity"], "Info_CheckUpdatesAuto");
}

TEST_F(UsageReportSenderTest, ASlowOrFailingServerNeitherHoldsTheCallerNorLosesTheReport) {
  // Three ways for a first attempt to fail: an answer after 3 s against the 300 ms timeout, a 503
  // and a 429. The script answers index 0 with that reply and later ones with the default, so each
  // case takes two requests and counts one retry and one delivery.
  for (const Reply& first : {Reply{200, "", 3s}, Reply{503}, Reply{429}}) {
    LoopbackServer flaky;
    flaky.setScript([first](const LoopbackServer::Request&, size_t index) { return index == 0 ? first : Reply{}; });
    UsageReportSender sender(sinkTo(flaky.url("/r"), 300ms), defaults, fastRetries());
    EXPECT_LT(timedSend(sender, report(1)), 100ms);
    ASSERT_TRUE(sender.waitUntilIdle(10s));
    EXPECT_EQ(flaky.requests().size(), 2u) << first.status;
    EXPECT_EQ(sender.counters().delivered, 1u);
    EXPECT_EQ(sender.counters().retries, 1u);
  }
}

TEST_F(UsageReportSenderTest, AReportWaitsOutADeadServerUntilItComesBack) {
  // Nothing listens on this port yet, so the first attempts fail to connect rather than get an
  // HTTP status.
  const int port = LoopbackServer::deadPort();
  UsageReportSender::Options options;
  options.firstRetryDelay = 200ms;
  options.maxRetryDelay = 200ms;
  // With 200 ms between attempts, 50 attempts leave about 10 seconds for the server to appear
  // before the report would be given up.
  options.maxAttempts = 50;
  UsageReportSender sender(sinkTo("http://127.0.0.1:" + std::to_string(port) + "/r"), defaults, options);
  EXPECT_LT(timedSend(sender, report(1)), 100ms);
  const auto deadline = Clock::now() + 10s;
  while (sender.counters().retries == 0 && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_GE(sender.counters().retries, 1u);
  // The server takes the port only after a retry has been counted, which proves that the report
  // failed at least once before it was delivered.
  LoopbackServer revived(port);
  ASSERT_TRUE(revived.listening());
  ASSERT_TRUE(sender.waitUntilIdle(10s));
  EXPECT_EQ(revived.requests().size(), 1u);
  EXPECT_EQ(sender.counters().delivered, 1u);
}

TEST_F(UsageReportSenderTest, ARefusedReportIsNotTriedAgainAndAttemptsAreBounded) {
  server.replyAlways(400, "bad");
  auto sender = makeSender();
  sender->send(report(1));
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  // A 400 is final: one request, counted as rejected and not as abandoned.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(sender->counters().rejected, 1u);

  server.replyAlways(500, "down");
  sender->send(report(2));
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  // One request is left from the refused report. The 500 is retried up to the default limit of
  // five attempts, which makes six in all, and then the report counts as abandoned.
  EXPECT_EQ(server.requests().size(), 1u + 5u);
  EXPECT_EQ(sender->counters().abandoned, 1u);
}

TEST_F(UsageReportSenderTest, AFullQueueDropsTheOldestAndSaysSo) {
  // The last field of the reply holds the answer back until release() is called; here that applies
  // to the first request only.
  server.setScript([](const LoopbackServer::Request&, size_t index) { return Reply{200, "", 0ms, index == 0}; });
  vc::SystemLog::Capture log;
  UsageReportSender::Options options = fastRetries();
  // Report 0 is in flight and takes no place in the queue. Reports 1, 2 and 3 fill it, 4 pushes
  // out 1 and 5 pushes out 2, so two are dropped and 3, 4 and 5 remain.
  options.queueLimit = 3;
  auto sender = makeSender(options);
  sender->send(report(0));
  ASSERT_TRUE(server.waitForRequests(1, 10s));  // report 0 is stuck at the server
  for (int n = 1; n <= 5; ++n) EXPECT_LT(timedSend(*sender, report(n)), 100ms);
  EXPECT_EQ(sender->counters().dropped, 2u);
  server.release();
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  EXPECT_EQ(activitiesReceived(), (std::vector<std::string>{"Click_0", "Click_3", "Click_4", "Click_5"}));
  // The log gives one total for both drops, not a line for each with a count of one.
  EXPECT_TRUE(log.contains("dropped 2 oldest reports"));
}

TEST_F(UsageReportSenderTest, TurnedOffReportsSendNothing) {
  defaults.set(kSwitch, false);
  auto sender = makeSender();
  for (int n = 0; n < 3; ++n) sender->send(report(n));
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  EXPECT_TRUE(server.requests().empty());
  // Reports sent while the switch is off are counted as discarded, so they can be told from lost
  // ones.
  EXPECT_EQ(sender->counters().discarded, 3u);

  defaults.set(kSwitch, true);  // and the switch works both ways
  sender->send(report(3));
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  EXPECT_EQ(activitiesReceived(), std::vector<std::string>{"Click_3"});
}

TEST_F(UsageReportSenderTest, TurningReportsOffDropsWhatWaits) {
  server.setScript([](const LoopbackServer::Request&, size_t index) { return Reply{200, "", 0ms, index == 0}; });
  auto sender = makeSender();
  sender->send(report(0));
  ASSERT_TRUE(server.waitForRequests(1, 10s));
  sender->send(report(1));
  sender->send(report(2));
  defaults.set(kSwitch, false);
  // The counter is read straight after the switch changes, with no wait between, so the queue must
  // be emptied by the time set() returns.
  EXPECT_GE(sender->counters().discarded, 2u);  // the two waiting, and the one in flight once it is stopped
  server.release();
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  sender->send(report(3));
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  EXPECT_EQ(activitiesReceived(), std::vector<std::string>{"Click_0"});  // only what had already left
}

TEST_F(UsageReportSenderTest, TurningReportsOffEndsARetryPause) {
  server.replyAlways(503, "");
  UsageReportSender::Options options;
  // The pause asked for is far longer than the 5 seconds allowed below, so the sender can only
  // become idle in time if the switch cuts the pause short.
  options.firstRetryDelay = 30s;
  auto sender = makeSender(options);
  sender->send(report(0));
  ASSERT_TRUE(server.waitForRequests(1, 10s));
  const auto start = Clock::now();
  defaults.set(kSwitch, false);
  ASSERT_TRUE(sender->waitUntilIdle(10s));
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(server.requests().size(), 1u);
  // The report that was waiting for its second attempt is the one discarded.
  EXPECT_EQ(sender->counters().discarded, 1u);
}

TEST_F(UsageReportSenderTest, WithoutASinkNothingIsQueued) {
  auto sender = UsageReportSender::fromSettings(OnlineServicesSettings{}, defaults);
  sender->send(report(1));
  // A zero wait succeeds only if the sender is idle already, so the report cannot have been queued
  // even briefly.
  EXPECT_TRUE(sender->waitUntilIdle(0ms));
  EXPECT_EQ(sender->counters().accepted, 0u);
  // An https sink with a plain-http address off the machine is no sink either.
  auto refused = UsageReportSender::fromSettings(
      OnlineServicesSettings::fromJson({{"usageReports", {{"sink", "https"}, {"url", "http://192.0.2.1/r"}}}}),
      defaults);
  refused->send(report(2));
  EXPECT_EQ(refused->counters().accepted, 0u);
}

TEST_F(UsageReportSenderTest, StoppingTheSenderEndsADeliveryInProgress) {
  server.setScript([](const LoopbackServer::Request&, size_t) { return Reply{200, "", 0ms, true}; });
  // No reply is ever released and the request may last 60 seconds, so a destructor that waited for
  // the transfer would overrun the 5 second limit.
  auto sender = makeSender(fastRetries(), 60s);
  sender->send(report(0));
  sender->send(report(1));
  ASSERT_TRUE(server.waitForRequests(1, 10s));
  const auto start = Clock::now();
  sender.reset();
  EXPECT_LT(Clock::now() - start, 5s);
  // Report 1 was still queued at shutdown; it is let go and not sent on the way out.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
