/*
 * Sends requests to a scripted server on the loopback address and checks how each ends: completed,
 * refused for its URL, stopped by the caller, or cut off by a limit. The URL rule is tested first
 * without a connection. The server records each request it gets, so the tests can also check what
 * was sent or that nothing was.
 */
#include "Platform/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/LoopbackServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vctest::LoopbackServer;

TEST(HttpClient, OnlyHttpsOrLoopbackHttpIsAllowed) {
  const char* const allowed[] = {"https://example.com/report", "HTTPS://Example.com", "http://127.0.0.1:8080/x",
                                 "http://127.9.8.7/", "http://localhost:1/", "http://[::1]:9/"};
  // The third host merely begins like a loopback address but is a name under example.com, so the
  // whole host must be compared. A loopback host does not excuse another scheme either.
  const char* const refused[] = {"http://example.com/", "http://192.0.2.1/", "http://127.0.0.1.example.com/",
                                 "ftp://127.0.0.1/", "file:///etc/passwd", "example.com", "", "https://",
                                 "gopher://localhost/"};
  for (const char* url : allowed) EXPECT_TRUE(vc::HttpClient::isAllowedUrl(url)) << url;
  for (const char* url : refused) EXPECT_FALSE(vc::HttpClient::isAllowedUrl(url)) << url;
  // This question looks at the host alone; the scheme plays no part.
  EXPECT_TRUE(vc::HttpClient::isLoopbackUrl("https://localhost/"));
  EXPECT_FALSE(vc::HttpClient::isLoopbackUrl("https://example.com/"));
}

TEST(HttpClient, ARefusedAddressSendsNothing) {
  vc::HttpClient client;
  vc::HttpRequest request;
  request.url = "http://192.0.2.1/never";  // plain http off the machine
  const vc::HttpResponse response = client.perform(request);
  // `refused` is set apart from a failed transfer: the URL was turned down before any connection.
  EXPECT_TRUE(response.refused);
  EXPECT_FALSE(response.completed);
}

TEST(HttpClient, GetAndPostReachTheServer) {
  LoopbackServer server;
  ASSERT_TRUE(server.listening());
  server.setScript([](const LoopbackServer::Request& r, size_t) {
    return LoopbackServer::Reply{r.method == "POST" ? 201 : 200, "got " + r.method + " " + r.path};
  });
  vc::HttpClient client;
  vc::HttpRequest get;
  get.url = server.url("/info");
  const vc::HttpResponse got = client.perform(get);
  EXPECT_TRUE(got.ok());
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "got GET /info");

  vc::HttpRequest post;
  post.method = "POST";
  post.url = server.url("/reports");
  post.body = std::string(5000, 'x');  // past the size where a client would wait for "100 Continue"
  post.contentType = "application/json";
  const auto start = Clock::now();
  const vc::HttpResponse posted = client.perform(post);
  // A client that sits out the customary one-second wait for "100 Continue" would miss this bound.
  EXPECT_LT(Clock::now() - start, 900ms);
  EXPECT_EQ(posted.status, 201);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].body, post.body);
  EXPECT_EQ(server.requests()[1].contentType, "application/json");
}

TEST(HttpClient, TimeLimitsSizeLimitsAndStopsEndARequest) {
  LoopbackServer server;
  server.setScript([](const LoopbackServer::Request& r, size_t) {
    if (r.path == "/big") return LoopbackServer::Reply{200, std::string(4096, 'b')};
    // The answer comes after five seconds, so a request that ends sooner was ended by the client.
    return LoopbackServer::Reply{200, "late", 5s};
  });
  vc::HttpClient client;
  vc::HttpRequest slow;
  slow.url = server.url("/slow");
  slow.timeout = 200ms;
  auto start = Clock::now();
  vc::HttpResponse response = client.perform(slow);
  EXPECT_FALSE(response.completed);
  EXPECT_LT(Clock::now() - start, 3s);

  vc::HttpRequest big;
  big.url = server.url("/big");
  // The answer has 4,096 bytes, so the limit is passed while the body is still arriving.
  big.maxResponseBytes = 1000;
  response = client.perform(big);
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.error, "answer too large");

  std::atomic<bool> go{true};
  slow.timeout = 10s;
  slow.proceed = [&] { return go.load(); };
  std::thread stopper([&] {
    // The third request is this one, after /slow and /big. Waiting for it makes the stop fall
    // while the answer is pending, not before the request is sent.
    server.waitForRequests(3, 5s);
    go = false;
  });
  start = Clock::now();
  response = client.perform(slow);
  stopper.join();
  EXPECT_TRUE(response.stopped);
  // Shorter than both the server's five seconds and the ten-second timeout, so only `proceed` can
  // have ended it.
  EXPECT_LT(Clock::now() - start, 4s);

  const size_t before = server.requests().size();
  vc::HttpRequest never;
  never.method = "POST";
  never.url = server.url("/never");
  // False from the first call: the request must end before the server sees it, which the unchanged
  // count confirms.
  never.proceed = [] { return false; };
  EXPECT_TRUE(client.perform(never).stopped);
  EXPECT_EQ(server.requests().size(), before);
}

}  // namespace
