/*
 * Drives one clone through the task module with fake engines and checks the usage reports that
 * come out. The capture exists before the module so that it sees the reports from the first
 * parameter on, and it is emptied once, after the result has been sent. Two disk selections, the
 * start and the result are expected, in that order.
 */
#include "LogicalLayer/InfoLogModule/InfoCollectTaskReports.h"

#include <gtest/gtest.h>

#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "LogicalLayer/TaskModule/FakeEngineTasks.h"
#include "LogicalLayer/TaskModule/ProgressLog.h"
#include "LogicalLayer/TaskModule/TaskModule.h"

namespace {

using nlohmann::json;
using vctest::ReportCapture;

// The task module drives the sending collectors as it drives any.
TEST(TaskReports, ACloneTaskReportsFromSelectionToResult) {
  ReportCapture capture;
  auto engines = std::make_shared<vctest::FakeEngines>();
  uint64_t now = 1000;
  TaskModule::Environment env;
  env.engines = engines->all();
  env.reports = std::make_shared<InfoCollectTaskReports>();
  env.clock = [&now] { return now; };
  TaskModule module(env);
  vctest::ProgressLog log;
  module.setPgCallback(log.callback());

  module.CreateTask(1);
  int64_t err = 0;
  ASSERT_TRUE(module.AddTaskParameter(1, "/dev/disk2", &err));
  ASSERT_TRUE(module.AddTaskParameter(2, "/dev/disk3", &err));
  ASSERT_TRUE(module.AddTaskParameter(3, TaskParam::Flag(true), &err));
  ASSERT_TRUE(module.StartTask(engines->param->GetTaskId()));
  // The run has to deliver its final callback before the clock moves and the end is announced.
  ASSERT_TRUE(log.waitFinals(1));
  // The clock stood at 1000 until now, so the result's time_used is 1042 - 1000 = 42, reported as
  // a string.
  now = 1042;
  module.SendEndInfo(false, "target too small");

  const auto reports = capture.take();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0].activity, "Click_SelectSourceDisk");
  EXPECT_EQ(ReportCapture::attribute(reports[0]), (json{{"disk", "/dev/disk2"}, {"is_system", "false"}}));
  EXPECT_EQ(reports[1].activity, "Click_SelectTargetDisk");
  EXPECT_EQ(reports[2].activity, "Click_StartClone");
  // Parameter 3 was set to true, and the start report words it as "as_source".
  EXPECT_EQ(ReportCapture::attribute(reports[2])["clone_mode"], "as_source");
  EXPECT_EQ(reports[3].activity, "Result_Clone");
  EXPECT_EQ(ReportCapture::attribute(reports[3]), (json{{"source_disk", "/dev/disk2"},
                                                          {"target_disk", "/dev/disk3"},
                                                          {"result", "false"},
                                                          {"error", "target too small"},
                                                          {"time_used", "42"}}));
}

}  // namespace
