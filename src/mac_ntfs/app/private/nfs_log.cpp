/*
 * Keeps one log file and one level for the whole process behind a single mutex. Records are
 * dropped until a successful create and again after close, so logging is allowed at any time.
 */
#include "mac_ntfs/app/private/nfs_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {
std::mutex g_log_mutex;
FILE* g_log_file = nullptr;  // guarded by g_log_mutex
int g_log_level = NFS_INFO;  // guarded by g_log_mutex
}  // namespace

const char* level_to_string(int level) {
  switch (level) {
    case NFS_TRACE: return "TRACE";
    case NFS_DEBUG: return "DEBUG";
    case NFS_INFO: return "INFO";
    case NFS_WARN: return "WARN";
    case NFS_ERROR: return "ERROR";
    case NFS_FATAL: return "FATAL";
    default: return "UNKNOWN";
  }
}

int nfs_logger_create(const std::string& path, int level) {
  std::lock_guard lock(g_log_mutex);
  g_log_level = level;
  // Creating again closes the earlier file first. If the new one cannot be opened, the pointer is
  // null and later records are dropped.
  if (g_log_file) std::fclose(g_log_file);
  // The "e" flag closes the descriptor on exec, so started programs do not inherit the log.
  g_log_file = std::fopen(path.c_str(), "we");
  if (!g_log_file) {
    std::perror("Failed to open log file");
    return -1;
  }
  return 0;
}

void nfs_logger_log(int level, const char* format, ...) {
  std::lock_guard lock(g_log_mutex);
  // With level 2, a record of level 1 is dropped and one of level 3 is written.
  if (!g_log_file || level < g_log_level) return;
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(g_log_file, "%s [%s]: ", stamp, level_to_string(level));
  va_list args;
  va_start(args, format);
  std::vfprintf(g_log_file, format, args);
  va_end(args);
  // Flushed per record, so lines already logged survive a crash of the process.
  std::fflush(g_log_file);
}

void nfs_logger_close() {
  std::lock_guard lock(g_log_mutex);
  if (g_log_file) std::fclose(g_log_file);
  g_log_file = nullptr;
}

int nfs_logger_level() {
  std::lock_guard lock(g_log_mutex);
  return g_log_level;
}
