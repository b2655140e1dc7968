/*
 * Parses one status document and turns the chosen direction's numbers into display units, reading
 * absent or non-numeric values as 0.
 */
#include "FuncLayer/LibDiskPerf/FioStatusReader.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

double numberOf(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return 0.0;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

bool FioFigures::empty() const { return std::fabs(speed) < 1e-7 && std::fabs(iops) < 1e-7; }

std::optional<FioFigures> FioStatusReader::read(std::string_view document, bool write) {
  // With exceptions off, malformed JSON comes back as a discarded value.
  const nlohmann::json doc = nlohmann::json::parse(document, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  FioFigures figures;
  auto jobs = doc.find("jobs");
  if (jobs == doc.end() || !jobs->is_array()) return figures;
  for (const nlohmann::json& job : *jobs) {
    if (!job.is_object()) continue;
    auto side = job.find(write ? "write" : "read");
    if (side == job.end()) {
      // Clears what an earlier job left, so a last job without this direction yields zeros.
      figures = {};
      continue;
    }
    figures.speed = numberOf(*side, "bw_bytes") / 1024.0 / 1024.0;
    figures.iops = numberOf(*side, "iops");
    auto clat = side->find("clat_ns");
    // Nanoseconds to milliseconds: a mean of 2,500,000 gives 2.5.
    figures.delay = clat == side->end() ? 0.0 : numberOf(*clat, "mean") / 1000.0 / 1000.0;
  }
  return figures;
}
