// The report workbook of a run that failed in its second step, read back by
// openpyxl, and the file rules.
#include "FuncLayer/LibDiskPerf/DiskPerReport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

// Runs Python with openpyxl to print the cells that have a value as one JSON object, from
// coordinate to value, so blank cells are simply absent. The last argument of parse turns a parse
// error into a discarded value instead of an exception; the caller's is_object check catches that.
nlohmann::json cellsOf(const std::string& path) {
  vc::ProcessSpec spec;
  spec.program = "/usr/bin/python3";
  spec.args = {"-c",
               "import json, sys, openpyxl\n"
               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
               "print(json.dumps({c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}))\n",
               path};
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  EXPECT_TRUE(r.ok()) << r.err;
  return nlohmann::json::parse(r.out, nullptr, false);
}

TEST(DiskPerReport, AFailedRunShowsItsMeasuredStepsAndDashes) {
  vctest::MacsimMachine machine;  // the system the "OS" row describes
  vctest::TempDir dir;
  DiskPerfTaskParam param;
  param.diskPerfEntry = DiskPerfEntry{};
  param.diskPerfEntry->volumeName = "Data";
  // Type 2 selects nvmeSsdParam, so the changed seqWrite pair of 64 and 4 must show up in K11 and
  // K12, while E11 keeps the untouched default of 8.
  param.iUseParamType = 2;
  param.nvmeSsdParam.seqWrite = {64, 4};
  DiskPerReport::Results results;
  results[0] = DiskPerfResult{0, 1, std::nullopt, 1234.5, 0.004, 12};
  results[1] = DiskPerfResult{0, 2, std::nullopt, 0, 0, 0};  // last live values of the failed step
  DiskPerReport report;
  report.InitReportParams(param, results);
  DiskPerfReportsSaveResult first, second;
  ASSERT_TRUE(report.SaveReportToFile(dir / "out", [&](const auto& r) { first = r; }));
  ASSERT_TRUE(report.SaveReportToFile(dir / "out", [&](const auto& r) { second = r; }));
  // Only the part before the last seven characters is compared, so the endings of the two names
  // may differ.
  EXPECT_EQ(first.strReportFilePath.substr(0, first.strReportFilePath.size() - 7),
            second.strReportFilePath.substr(0, second.strReportFilePath.size() - 7));

  const auto cells = cellsOf(first.strReportFilePath);
  ASSERT_TRUE(cells.is_object());
  EXPECT_EQ(cells["D3"], "Version 13.6.1 (Build 22G313) 13.6.1");
  EXPECT_EQ(cells["D4"], "Data, (Internal disk, 0.00 MB, )");
  EXPECT_EQ(cells["D5"], "1GB");
  EXPECT_EQ(cells["D8"], DiskPerReport::kReportedBy);
  EXPECT_EQ(cells["K11"], "64");  // the set the run used
  EXPECT_EQ(cells["K12"], "4");
  EXPECT_EQ(cells["E11"], "8");
  // Figures are stored as text with two decimals: 1234.5 becomes 1234.50 and 0.004 rounds to 0.00.
  EXPECT_EQ(cells["E15"], "1234.50");
  EXPECT_EQ(cells["E16"], "0.00");
  EXPECT_EQ(cells["E17"], "12.00");
  // The failed step still has an entry in results, so its column shows 0.00. Steps three and four
  // have none and show dashes.
  EXPECT_EQ(cells["H15"], "0.00");
  for (const char* c : {"K15", "K16", "K17", "N15", "N16", "N17"}) EXPECT_EQ(cells[c], "- -") << c;
  EXPECT_EQ(cells["A15"], "Speed (MB/s)");
  EXPECT_EQ(cells["A16"], "IOPS (Times/s)");
  EXPECT_EQ(cells["A3"], "OS");
  EXPECT_EQ(cells["A9"], "Settings");
}

TEST(DiskPerReport, FoldersThatAreAbsentOrCannotBeWritten) {
  vctest::TempDir dir;
  DiskPerReport report;
  bool called = false;
  EXPECT_FALSE(report.SaveReportToFile(std::nullopt, [&](const auto&) { called = true; }));
  EXPECT_FALSE(called);
  vctest::writeFile(dir / "a file", "x");
  DiskPerfReportsSaveResult result;
  // Set to true first, so the false seen below must have come from the callback.
  result.bReuslt = true;
  // A folder cannot be created below a regular file. Unlike the call without a folder, this
  // failure does run the callback and gives it the path that was tried.
  EXPECT_FALSE(report.SaveReportToFile(dir / "a file/below", [&](const auto& r) { result = r; }));
  EXPECT_FALSE(result.bReuslt);
  EXPECT_EQ(result.strReportFilePath.rfind(dir / "a file/below/Tarnwick Speed Test Reports_", 0), 0u);
}

}  // namespace
