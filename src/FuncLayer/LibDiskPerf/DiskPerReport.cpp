/*
 * Builds the speed-test workbook from a stored task and its four step results. InitReportParams
 * stores the data, then SaveReportToFile creates the workbook, lets three writers fill fixed rows
 * (1 to 8 base information, 9 to 12 settings, 13 to 17 results), closes it and reports the
 * outcome. The writers share one column grid, with labels on the left and three columns for each
 * step. Missing data does not stop a report; it shows as blanks, zeros or dashes.
 */
#include "FuncLayer/LibDiskPerf/DiskPerReport.h"

#include <xlsxwriter.h>

#include <cstdlib>
#include <ctime>

#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"
#include "fmt/format.h"

namespace {

struct Formats {
  lxw_format* title;
  lxw_format* outline;
  lxw_format* tableHeader;
  lxw_format* content;
};

// The two align calls do not replace each other: one sets the horizontal and the other the
// vertical alignment. A border of 0 leaves the format without one.
lxw_format* InitFormat(lxw_workbook* book, uint8_t align, double size, bool bold, uint8_t border) {
  lxw_format* format = workbook_add_format(book);
  format_set_align(format, align);
  format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
  format_set_font_size(format, size);
  if (bold) format_set_bold(format);
  if (border) format_set_border(format, border);
  return format;
}

// Sheet rows count from 1 and columns A=0 here, as in the layout.
void cell(lxw_worksheet* sheet, int row, int firstColumn, int lastColumn, const std::string& text, lxw_format* f) {
  // The library refuses to merge a single cell, so a range must span at least two columns. Row 3
  // with columns 3 to 15 becomes D3:P3.
  worksheet_merge_range(sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(firstColumn),
                        static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(lastColumn), text.c_str(), f);
}

std::string localTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // The buffer must hold the longest format used, the date with time and zone offset, which takes
  // about 25 characters.
  char text[64] = "";
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

// Strips the line end the tool prints, since the values are set in the middle of a line of text.
std::string swVers(const char* option) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("sw_vers");
  spec.args = {option};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = std::chrono::seconds(60);
  std::string out = vc::ProcessRunner::shared().run(spec).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The order is that of steps 1 to 4 and must match both forStep() and the Results array.
const char* kStepTitles[] = {"Sequential Read", "Random Read", "Sequential Write", "Random Write"};

void writeBaseInfo(lxw_worksheet* sheet, const Formats& f, const std::optional<DiskPerfTaskParam>& param) {
  cell(sheet, 1, 0, 15, DiskPerReport::kSheetTitle, f.title);
  cell(sheet, 2, 0, 15, "BaseInfo", f.outline);
  // The volume stays blank when there is no task or the task has no entry.
  const std::string volume = param && param->diskPerfEntry ? param->diskPerfEntry->getFormatedInfo() : "";
  const std::pair<const char*, std::string> rows[] = {
      {"OS", DiskPerReport::GetMacOSMainInfo()},
      {"Driver Path", volume},
      {"Test Data", param ? param->strTestDataLen : ""},
      {"Block Size", param ? param->strTestDataBlockLen : ""},
      {"Report Date", DiskPerReport::GetCurrentDateTime()},
      {"Reported By", DiskPerReport::kReportedBy},
  };
  // The six rows fill sheet rows 3 to 8. Another one would land on row 9, where the settings title
  // is merged.
  int row = 3;
  for (const auto& [label, value] : rows) {
    cell(sheet, row, 0, 2, label, f.content);
    cell(sheet, row++, 3, 15, value, f.content);
  }
}

void writeStepHeader(lxw_worksheet* sheet, const Formats& f, int row) {
  cell(sheet, row, 0, 3, "", f.tableHeader);
  // Step 0 takes columns 4 to 6 (E to G) and step 3 columns 13 to 15 (N to P), ending flush with
  // the titles.
  for (int step = 0; step < 4; ++step) cell(sheet, row, 4 + 3 * step, 6 + 3 * step, kStepTitles[step], f.tableHeader);
}

void writeSettings(lxw_worksheet* sheet, const Formats& f, const std::optional<DiskPerfTaskParam>& param) {
  cell(sheet, 9, 0, 15, "Settings", f.outline);
  writeStepHeader(sheet, f, 10);
  cell(sheet, 11, 0, 3, "Queue Size", f.tableHeader);
  cell(sheet, 12, 0, 3, "Worker Threads", f.tableHeader);
  // Stands in when there is no task, so the queue and thread cells print 0.
  const DiskPerfDetectParam none{{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  const DiskPerfDetectParam& used = param ? param->usedParam() : none;
  for (int step = 0; step < 4; ++step) {
    // forStep() counts from 1, the loop and the Results array from 0.
    cell(sheet, 11, 4 + 3 * step, 6 + 3 * step, fmt::format("{}", used.forStep(step + 1).iQueueSize), f.content);
  }
  for (int step = 0; step < 4; ++step) {
    cell(sheet, 12, 4 + 3 * step, 6 + 3 * step, fmt::format("{}", used.forStep(step + 1).iThreadCount), f.content);
  }
}

void writeResults(lxw_worksheet* sheet, const Formats& f, const DiskPerReport::Results& results) {
  cell(sheet, 13, 0, 15, "Result", f.outline);
  writeStepHeader(sheet, f, 14);
  cell(sheet, 15, 0, 3, "Speed (MB/s)", f.tableHeader);
  cell(sheet, 16, 0, 3, "IOPS (Times/s)", f.tableHeader);
  cell(sheet, 17, 0, 3, "Delay  (ms)", f.tableHeader);
  for (int step = 0; step < 4; ++step) {
    const auto& r = results[step];
    const int first = 4 + 3 * step, last = 6 + 3 * step;
    // Two decimals are kept: 512.346 prints as 512.35.
    cell(sheet, 15, first, last, r ? fmt::format("{:.2f}", r->dSpeed) : "- -", f.content);
    cell(sheet, 16, first, last, r ? fmt::format("{:.2f}", r->dIops) : "- -", f.content);
    cell(sheet, 17, first, last, r ? fmt::format("{:.2f}", r->dDelay) : "- -", f.content);
  }
}

}  // namespace

// Keeps copies, so the caller's objects may go away before the save. A save without this call
// still writes a report, with no task data and dashes as results.
void DiskPerReport::InitReportParams(const std::optional<DiskPerfTaskParam>& param, const Results& results) {
  curTaskParam = param;
  results_ = results;
}

bool DiskPerReport::SaveReportToFile(const std::optional<std::string>& folder, const SaveCallback& callback) {
  pSaveReportCallBack = callback;
  if (!folder) return false;
  vc::Paths::makeFolders(*folder);  // a failure shows as a failed close
  const std::string path = fmt::format("{}/{}_{}.xlsx", *folder, kSheetTitle, localTime("%Y%m%d%H%M%S"));
  bool written = false;
  if (lxw_workbook* book = workbook_new(path.c_str())) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, kSheetTitle);
    // The initialisers follow the field order of Formats: title, outline, tableHeader, content.
    const Formats f{InitFormat(book, LXW_ALIGN_CENTER, 18, true, LXW_BORDER_MEDIUM_DASH_DOT_DOT),
                    InitFormat(book, LXW_ALIGN_LEFT, 16, true, 0), InitFormat(book, LXW_ALIGN_LEFT, 14, true, 0),
                    InitFormat(book, LXW_ALIGN_CENTER, 14, false, 0)};
    writeBaseInfo(sheet, f, curTaskParam);
    writeSettings(sheet, f, curTaskParam);
    writeResults(sheet, f, results_);
    // Closing writes the file and frees the workbook with its sheet and formats, so none of these
    // pointers may be used afterwards. Write errors surface here.
    written = workbook_close(book) == LXW_NO_ERROR;
  }
  // Called after the close, so on success the file is complete when the callback opens it.
  if (pSaveReportCallBack) pSaveReportCallBack(DiskPerfReportsSaveResult{written, path});
  return written;
}

std::string DiskPerReport::GetMacOSMainInfo() {
  const std::string version = swVers("-productVersion");
  long major = 0, minor = 0, patch = 0;
  // Parts missing from the version keep their 0: "13.6" reads as 13, 6 and 0, and the line ends in
  // 13.6.0.
  std::sscanf(version.c_str(), "%ld.%ld.%ld", &major, &minor, &patch);
  return fmt::format("Version {} (Build {}) {}.{}.{}", version, swVers("-buildVersion"), major, minor, patch);
}

std::string DiskPerReport::GetCurrentDateTime() { return localTime("%Y-%m-%d %H:%M:%S %z"); }
