// The platform layer for Linux and other POSIX systems, straight over the system calls: a
// file is its descriptor, and nothing is buffered, so a write the system refuses shows in the
// call that made it (and one it fails to store later, at the close). Which file a descriptor
// or a name is, and what it shows, posix_identity.cpp tells.
#include "platform.hpp"

#include "bytes.hpp"
#include "hold_byte.hpp"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bitloom::platform {

namespace {

// What a new file gets before the umask, as any program that writes documents gives.
constexpr mode_t kNewFileMode = 0666;
// No open waits (a FIFO opens at once, for writing only when it has a reader, and is then
// refused by its type), none makes a terminal the process's own, and no descriptor outlives
// the program in a child.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// A file made new: never one that is there, nor the target of a link put in its place.
constexpr int kCreateNew = O_CREAT | O_EXCL | O_NOFOLLOW;
constexpr unsigned char kLineEnd[] = {'\n'};

bool is_regular(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

// The descriptor of a regular file opened with `flags`, or kNoHandle. The type is that of the
// file opened, so a name that changes between two look-ups cannot slip anything else in.
int open_regular(const char *path, int flags) {
    const int descriptor = ::open(path, flags | kOpenFlags, kNewFileMode);
    if (descriptor < 0) {
        return kNoHandle;
    }
    if (!is_regular(descriptor)) {
        ::close(descriptor);
        return kNoHandle;
    }
    return descriptor;
}

// Moves up to `size` bytes, `step` making one call for what is left once `done` are moved,
// and calling again until all are moved, the end of the file is met or a call fails; read()
// and write() may move fewer than asked for before then, or be interrupted. How many moved.
template <typename Step> std::size_t transfer(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = step(done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

// The errors of an open that say this run cannot use the file at all, so that it needs no
// hold: it is not a file this run may write, or cannot be made. Any other (no descriptor free,
// no memory) leaves the run unable to tell.
bool is_unusable(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case ENOSPC:
    case EDQUOT:
    case ETXTBSY:
        return true;
    default:
        return false;
    }
}

// What became of one own file's hold.
enum class Hold { held, not_held, refused };

// Opens an own file for its hold, in the widest access the user has to it, never truncating,
// links followed: its descriptor, or -1 with errno telling why. Where the name is not there
// and `create` says so, a new file is made, so that a name that has appeared meanwhile, a link
// among them, is refused rather than followed; `created` then says so.
int open_for_hold(const char *name, bool create, bool &created) {
    created = false;
    int descriptor = -1;
    for (const int access : {O_RDWR, O_RDONLY, O_WRONLY}) {
        descriptor = ::open(name, access | kOpenFlags);
        if (descriptor >= 0 || (errno != EACCES && errno != EROFS && errno != EISDIR)) {
            break;
        }
    }
    if (descriptor < 0 && errno == ENOENT && create) {
        descriptor = ::open(name, O_RDWR | kCreateNew | kOpenFlags, kNewFileMode);
        created = descriptor >= 0;
    }
    return descriptor;
}

// What a lock that was not granted says: another run holds the file (a conflicting lock), the
// file system keeps no locks at all (an NFS mount without its lock daemon, some FUSE file
// systems, emscripten's), or, for any other failure, nothing the run can go on from.
Hold hold_after_failed_lock(int error) {
    switch (error) {
    case ENOLCK:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case EINVAL:
    // Where no lock can be taken none can be met either: there is no run to see. And a
    // descriptor open for reading only takes no exclusive lock (EBADF): the user cannot write
    // the file, so this run will not either.
    case EBADF:
        return Hold::not_held;
    default:
        return Hold::refused;
    }
}

// Takes an exclusive lock, without waiting, on kHoldOffset of an own file, on a descriptor
// that stays open until the run closes it. It is an open file description's lock, not a
// process's: the run's own later opens and closes of the name leave it alone, and it meets
// both another Linux run's and wine's record lock of a Windows run on that byte.
// `descriptor` is the held file's, or -1.
Hold hold(const char *name, bool create, int &descriptor, bool &created) {
    descriptor = open_for_hold(name, create, created);
    if (descriptor < 0) {
        return is_unusable(errno) ? Hold::not_held : Hold::refused;
    }
    if (!is_regular(descriptor)) {
        ::close(descriptor);
        descriptor = -1;
        return Hold::not_held;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(kHoldOffset);
    lock.l_len = 1;
    int locked = -1;
    do {
        locked = fcntl(descriptor, F_OFD_SETLK, &lock);
    } while (locked != 0 && errno == EINTR);
    return locked == 0 ? Hold::held : hold_after_failed_lock(errno);
}

// Whether descriptors 0, 1 and 2 are all open, each one that was closed now on /dev/null. A
// program started with them closed (bitloom ship.bmp <&- >&-) would otherwise be handed them
// for the first files it opens, the bitmap and the held listing, and write its console into
// the listing. An open gives the lowest free descriptor, so they are taken in order.
bool standard_descriptors_open() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        if (::open("/dev/null", O_RDWR | O_NOCTTY) != descriptor) {
            return false;
        }
    }
    return true;
}

} // namespace

// A write beyond a file-size limit (ulimit -f) would otherwise end the process with SIGXFSZ
// and no message, leaving a cut listing; ignored, the write fails with EFBIG and is reported.
// Likewise a console that is a pipe nobody reads (bitloom ship.bmp | true) would end the run
// with SIGPIPE at its banner; ignored, the console's write fails and the run goes on.
bool prepare_process() {
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    return standard_descriptors_open();
}

const PathChar *first_argument(int argc, char *argv[]) {
    return argc > 1 ? argv[1] : nullptr;
}

InputFile open_for_reading(const char *name) {
    return {open_regular(name, O_RDONLY)};
}

// Read back through the same descriptor, so that it is opened for reading too.
OutputFile create_for_writing(const char *name) {
    return {open_regular(name, O_RDWR | kCreateNew)};
}

OutputFile empty_for_writing(InputFile held) {
    if (ftruncate(held.handle, 0) != 0 || lseek(held.handle, 0, SEEK_SET) != 0) {
        return {kNoHandle};
    }
    return {held.handle};
}

// The kept descriptor is a duplicate of the written one: one open file, whatever its name
// leads to by now.
bool close_keeping_for_reading(OutputFile file, InputFile &kept) {
    kept = {fcntl(file.handle, F_DUPFD_CLOEXEC, 0)};
    const bool closed = ::close(file.handle) == 0;
    return closed && is_open(kept);
}

// A seek, then read() rather than pread(): the end-to-end rows that interrupt or hold a run in
// its reads with strace catch the calls by that name.
std::size_t read_at(InputFile file, FileOffset offset, unsigned char *bytes, std::size_t size) {
    if (offset < 0 || lseek(file.handle, static_cast<off_t>(offset), SEEK_SET) != offset) {
        return 0;
    }
    return transfer(
        size, [&](std::size_t done) { return ::read(file.handle, bytes + done, size - done); });
}

// A full disk or a file-size limit gives a short count, then a failure.
std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    return transfer(
        size, [&](std::size_t done) { return ::write(file.handle, bytes + done, size - done); });
}

FileOffset file_length(InputFile file) {
    const off_t end = lseek(file.handle, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<FileOffset>(end);
}

// The hold's descriptors stay open until the run has written through them, or closes them as
// it ends: the system then lets go of the locks.
bool hold_own_files(const char *listing, const char *scratch, HeldFiles &held) {
    int listing_descriptor = -1;
    int scratch_descriptor = -1;
    bool listing_created = false;
    bool scratch_created = false;
    const bool refused =
        hold(listing, true, listing_descriptor, listing_created) == Hold::refused ||
        hold(scratch, false, scratch_descriptor, scratch_created) == Hold::refused;
    held = {{listing_descriptor}, {scratch_descriptor}, listing_created};
    if (refused) {
        remove_created_listing(listing, held);
    }
    return !refused;
}

void remove_created_listing(const char *listing, const HeldFiles &held) {
    struct stat opened {};
    struct stat named {};
    if (held.listing_created && fstat(held.listing.handle, &opened) == 0 &&
        lstat(listing, &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && named.st_size == 0) {
        static_cast<void>(unlink(listing));
    }
}

// A write that meets a full disk comes back short here.
bool has_room_for(PlannedFile /*first*/, PlannedFile /*second*/) {
    return true;
}

bool close_file(InputFile file) {
    return file.handle != kNoHandle && ::close(file.handle) == 0;
}

bool close_file(OutputFile file) {
    return file.handle != kNoHandle && ::close(file.handle) == 0;
}

// A console that cannot be written leaves nobody to tell, so its failures are not reported.
void write_console_line(const char *text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    static_cast<void>(write_bytes({STDOUT_FILENO}, bytes, text_length(text)));
    static_cast<void>(write_bytes({STDOUT_FILENO}, kLineEnd, sizeof kLineEnd));
}

} // namespace bitloom::platform
