/*
 * Feeds ClickCounter rows of presses from a table and compares the count it returns for each press
 * with the expected one. Every row gets a fresh counter, so no series carries over from one case
 * to the next.
 */
#include "Kit/ClickCounter.h"

#include <gtest/gtest.h>

namespace {

using vc::kit::ClickCounter;

TEST(ClickCounter, CountsPressesThatFollowWithinTheIntervalAndDistance) {
  struct Case {
    const char* what;
    std::vector<std::tuple<unsigned, double, Qt::MouseButton>> presses;  // time, x, button
    std::vector<int> counts;
  };
  const auto L = Qt::LeftButton, R = Qt::RightButton;
  const std::vector<Case> cases = {
      {"single", {{1000, 0, L}}, {1}},
      {"double", {{1000, 0, L}, {1200, 0, L}}, {1, 2}},
      {"triple", {{1000, 0, L}, {1200, 1, L}, {1400, 2, L}}, {1, 2, 3}},
      {"at the interval's end", {{1000, 0, L}, {1400, 0, L}}, {1, 2}},
      {"too slow", {{1000, 0, L}, {1401, 0, L}}, {1, 1}},
      {"too far", {{1000, 0, L}, {1100, 30, L}}, {1, 1}},
      {"other button", {{1000, 0, L}, {1100, 0, R}}, {1, 1}},
      {"series after a pause", {{1000, 0, L}, {1100, 0, L}, {3000, 0, L}, {3100, 0, L}}, {1, 2, 1, 2}},
      {"time going back", {{5000, 0, L}, {4900, 0, L}}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets a longest gap of 400 and a distance of 5: a second press at 1400 after one at 1000
    // still makes a double click, one at 1401 starts again at 1, and so does one 30 away.
    ClickCounter counter(400, 5);
    std::vector<int> got;
    for (auto [t, x, b] : c.presses) got.push_back(counter.press(t, QPointF(x, 0), b));
    EXPECT_EQ(got, c.counts);
    EXPECT_EQ(counter.count(), c.counts.back());
  }
}

}  // namespace
