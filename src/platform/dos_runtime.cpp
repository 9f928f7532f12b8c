// The little of a C runtime that the DOS program has: g++ may call memset and memcpy for
// copies and clears even in a freestanding program, and there is no library to link them
// from. cmake/dos.cmake keeps it from turning these loops into calls to themselves.
#include <cstddef>

// Their parameters are the C library's.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
extern "C" void *memset(void *destination, int value, std::size_t size) {
    auto *bytes = static_cast<unsigned char *>(destination);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<unsigned char>(value);
    }
    return destination;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
extern "C" void *memcpy(void *destination, const void *source, std::size_t size) {
    auto *target = static_cast<unsigned char *>(destination);
    const auto *origin = static_cast<const unsigned char *>(source);
    for (std::size_t at = 0; at < size; ++at) {
        target[at] = origin[at];
    }
    return destination;
}
