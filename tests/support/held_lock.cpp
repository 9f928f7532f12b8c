/*
 * Places an open file description's write lock on one byte of a file and keeps it until the
 * descriptor is closed.
 */
#include "held_lock.hpp"

#include "platform/hold_byte.hpp"

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace bitloom::test {

HeldLock::HeldLock(const std::filesystem::path &path)
    : descriptor_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    // F_OFD_SETLK requires l_pid to be 0, which the empty braces see to.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(platform::kHoldOffset);
    lock.l_len = 1;
    if (descriptor_ < 0 || fcntl(descriptor_, F_OFD_SETLK, &lock) != 0) {
        throw std::runtime_error("cannot lock " + path.string());
    }
}

HeldLock::~HeldLock() {
    close(descriptor_);
}

} // namespace bitloom::test
