// RegularFile: the whole of a small plain file named by outside input (a
// key file, a saved key text), read without waiting and without following
// a link.
//
// The file is opened with O_NOFOLLOW and O_NONBLOCK and checked to be a
// regular file before a byte is read, so a named pipe, a device or a socket
// is refused at once instead of blocking the reader or streaming without
// end. Threads: any; no shared state.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vc::RegularFile {

enum class Read { ok, tooLarge, failed, cancelled };

// The file's bytes in `out`. tooLarge, unread, when it holds (or grows to)
// more than `maxBytes`; failed, with errno set, when it cannot be opened or
// read, its last component is a link, or it is not a regular file (EINVAL);
// cancelled when `cancelled` (if given) turns true between reads. `out` is
// empty unless the result is ok.
Read read(const std::string& path, uint64_t maxBytes, std::string& out,
          const std::atomic<bool>* cancelled = nullptr);
// The same for the file `name` (one name, no '/') in the folder open as
// `folder`, reached without following a link.
Read readAt(int folder, const std::string& name, uint64_t maxBytes, std::string& out);

}  // namespace vc::RegularFile
