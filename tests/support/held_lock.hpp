#pragma once

#include <filesystem>

namespace bitloom::test {

// An exclusive lock on a file, held as a Linux run holds its own files, for as long as this
// lives: an open file description's lock on the byte every run locks.
class HeldLock {
  public:
    explicit HeldLock(const std::filesystem::path &path);
    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    HeldLock(HeldLock &&) = delete;
    HeldLock &operator=(HeldLock &&) = delete;

  private:
    int descriptor_;
};

} // namespace bitloom::test
