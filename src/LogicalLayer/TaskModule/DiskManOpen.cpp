#include "LogicalLayer/TaskModule/DiskManOpen.h"

#include <algorithm>

#include "Platform/SystemLog.h"

DiskManOpen::DiskManOpen(DiskTaskEnvironment env) : DiskManTask(std::move(env), kSuccess) {}

bool DiskManOpen::AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) {
  if (key != 0) return true;
  const auto* points = value.texts();
  if (!points || std::none_of(points->begin(), points->end(), PathExists)) {
    if (errCode) *errCode = kNoMountPoint;
    return false;
  }
  m_mountPointArray = *points;
  return true;
}

DiskManTask::Outcome DiskManOpen::Run() {
  for (const auto& path : m_mountPointArray.value_or(std::vector<std::string>{})) {
    if (!PathExists(path)) continue;
    if (!m_env.Workspace().revealFile(path)) vc::SystemLog::write("Failed to open path in Finder: " + path);
  }
  return {kSuccess, false};
}
