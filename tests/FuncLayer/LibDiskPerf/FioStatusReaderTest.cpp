/*
 * Feeds short JSON status texts to FioStatusReader::read and checks the figures that come back for
 * the direction chosen by the second argument. A text that parses but holds no figures gives an
 * empty record, while one that does not parse gives no value.
 */
#include "FuncLayer/LibDiskPerf/FioStatusReader.h"

#include <gtest/gtest.h>

namespace {

const char* kStatus = R"({"jobs": [{"jobname": "x",
  "read": {"bw_bytes": 104857600, "iops": 25600.5, "clat_ns": {"mean": 312000.0}},
  "write": {"bw_bytes": 52428800, "iops": 12800.0, "clat_ns": {"mean": 2500000.0}}}]})";

TEST(FioStatusReader, FiguresOfTheStepsDirection) {
  const auto read = FioStatusReader::read(kStatus, false);
  ASSERT_TRUE(read);
  // Bytes per second are divided by 1048576, so 104857600 gives 100. The delay goes from
  // nanoseconds to milliseconds: 312000 becomes 0.312.
  EXPECT_DOUBLE_EQ(read->speed, 100.0);
  EXPECT_DOUBLE_EQ(read->iops, 25600.5);
  EXPECT_DOUBLE_EQ(read->delay, 0.312);
  const auto write = FioStatusReader::read(kStatus, true);
  EXPECT_DOUBLE_EQ(write->speed, 50.0);
  EXPECT_DOUBLE_EQ(write->delay, 2.5);
}

TEST(FioStatusReader, EmptyMissingAndBrokenDocuments) {
  EXPECT_TRUE(FioStatusReader::read(R"({"jobs": [{"read": {"bw_bytes": 0, "iops": 0}}]})", false)->empty());
  EXPECT_TRUE(FioStatusReader::read(R"({"fio version": "fio-3.33"})", false)->empty());
  const auto iopsOnly = FioStatusReader::read(R"({"jobs": [{"read": {"iops": 3}}]})", false);
  EXPECT_FALSE(iopsOnly->empty());  // speed 0 with operations still counts
  // Without clat_ns the delay is 0 and the read does not fail.
  EXPECT_DOUBLE_EQ(iopsOnly->delay, 0.0);
  EXPECT_FALSE(FioStatusReader::read("{\"jobs\": [", false));
  EXPECT_FALSE(FioStatusReader::read("fio: failed", false));
  // The last job counts.
  const auto last = FioStatusReader::read(
      R"({"jobs": [{"read": {"iops": 1}}, {"read": {"iops": 9}}]})", false);
  EXPECT_DOUBLE_EQ(last->iops, 9.0);
}

}  // namespace
