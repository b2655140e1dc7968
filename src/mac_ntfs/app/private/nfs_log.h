// The NTFS server's own log, "qmx_ntfs.log", apart from the application log.
//
// Free functions over process-wide state so that the server, its threads and
// its partitions all write to one file. Records carry no line break of their
// own: each format supplies it. Writing and closing are serialised.
#pragma once

#include <string>

enum NFS_LOG_LEVEL { NFS_TRACE = 0, NFS_DEBUG = 1, NFS_INFO = 2, NFS_WARN = 3, NFS_ERROR = 4, NFS_FATAL = 5 };

const char* level_to_string(int level);
// 0 opened (emptied); -1 cannot open.
int nfs_logger_create(const std::string& path, int level);
void nfs_logger_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void nfs_logger_close();
int nfs_logger_level();
