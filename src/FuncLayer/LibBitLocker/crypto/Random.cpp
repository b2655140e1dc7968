/*
 * Fills buffers from getrandom and formats 16 such bytes as a recovery password.
 */
#include "FuncLayer/LibBitLocker/crypto/Random.h"

#include <sys/random.h>

#include <cerrno>

#include "FuncLayer/LibBitLocker/crypto/PassphraseKeys.h"

namespace bitlocker {

bool generate_random_bytes(size_t count, std::vector<uint8_t>& out) {
  out.assign(count, 0);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::getrandom(out.data() + done, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.assign(count, 0);
      return false;
    }
    // getrandom may deliver fewer bytes than asked, so the next round requests only the rest; an
    // interrupted call is simply repeated.
    done += size_t(n);
  }
  return true;
}

std::string generate_recovery_passphrase() {
  std::vector<uint8_t> bytes;
  if (!generate_random_bytes(16, bytes)) return {};
  return recovery_passphrase_from_short(bytes.data());
}

}  // namespace bitlocker
