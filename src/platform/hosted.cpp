// The platform layer over the C++ standard library, for Linux and Windows. Files are
// unbuffered file buffers, so that every read and write goes straight to the system and a
// failed write shows in the call that made it.
#include "platform.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>
#endif

namespace bitloom::platform {

namespace {

// A run holds at most two files open at once; the table leaves room to spare.
constexpr int kMaxOpenFiles = 8;

std::filebuf *file_table() {
    static std::filebuf files[kMaxOpenFiles];
    return files;
}

std::filebuf *file_buffer(int handle) {
    if (handle < 0 || handle >= kMaxOpenFiles || !file_table()[handle].is_open()) {
        return nullptr;
    }
    return file_table() + handle;
}

int open_file(const std::filesystem::path &path, std::ios::openmode mode) {
    for (int handle = 0; handle < kMaxOpenFiles; ++handle) {
        std::filebuf &buffer = file_table()[handle];
        if (!buffer.is_open()) {
            buffer.pubsetbuf(nullptr, 0);
            return buffer.open(path, mode | std::ios::binary) != nullptr ? handle : kNoHandle;
        }
    }
    return kNoHandle;
}

// Only a regular file, after following links, is read: a directory opens like a file on
// some systems and then reads as nothing, a FIFO waits for a writer before it opens at all,
// and a device (/dev/null, /dev/zero, NUL) reads as an endless or an empty file that was
// never a bitmap. Each counts as a file that could not be opened.
InputFile open_existing(const std::filesystem::path &path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error))) {
        return {kNoHandle};
    }
    return {open_file(path, std::ios::in)};
}

// Opening a FIFO for writing waits for a reader, for ever if none comes, so a FIFO counts
// as a file that cannot be created. A device such as /dev/full is written like a file.
OutputFile create_file(const std::filesystem::path &path) {
    std::error_code error;
    if (std::filesystem::is_fifo(std::filesystem::status(path, error))) {
        return {kNoHandle};
    }
    return {open_file(path, std::ios::out | std::ios::trunc)};
}

bool close_handle(int handle) {
    std::filebuf *buffer = file_buffer(handle);
    return buffer != nullptr && buffer->close() != nullptr;
}

} // namespace

#if defined(_WIN32)
// The C runtime's narrow argv has already lost what the ANSI code page cannot show; the
// wide command line still holds it. The array lives as long as the process.
const PathChar *first_argument(int /*argc*/, char * /*argv*/[]) {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    return arguments != nullptr && count > 1 ? arguments[1] : nullptr;
}
#else
const PathChar *first_argument(int argc, char *argv[]) {
    return argc > 1 ? argv[1] : nullptr;
}
#endif

InputFile open_path_for_reading(const PathChar *path) {
    return open_existing(path);
}

InputFile open_for_reading(const char *name) {
    return open_existing(name);
}

OutputFile create_for_writing(const char *name) {
    return create_file(name);
}

std::size_t read_bytes(InputFile file, unsigned char *bytes, std::size_t size) {
    std::filebuf *buffer = file_buffer(file.handle);
    if (buffer == nullptr) {
        return 0;
    }
    const std::streamsize count =
        buffer->sgetn(reinterpret_cast<char *>(bytes), static_cast<std::streamsize>(size));
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t write_bytes(OutputFile file, const unsigned char *bytes, std::size_t size) {
    std::filebuf *buffer = file_buffer(file.handle);
    if (buffer == nullptr) {
        return 0;
    }
    const std::streamsize count =
        buffer->sputn(reinterpret_cast<const char *>(bytes), static_cast<std::streamsize>(size));
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

bool seek_to(InputFile file, FileOffset offset) {
    std::filebuf *buffer = file_buffer(file.handle);
    return buffer != nullptr && buffer->pubseekpos(offset) != std::streampos(-1);
}

FileOffset file_length(InputFile file) {
    std::filebuf *buffer = file_buffer(file.handle);
    if (buffer == nullptr) {
        return -1;
    }
    const std::streampos end = buffer->pubseekoff(0, std::ios::end);
    return end == std::streampos(-1) ? -1 : static_cast<FileOffset>(end);
}

bool same_file(const PathChar *path, const char *name) {
    std::error_code error;
    return std::filesystem::equivalent(path, name, error) && !error;
}

bool close_file(InputFile file) {
    return close_handle(file.handle);
}

bool close_file(OutputFile file) {
    return close_handle(file.handle);
}

// On Windows the console stream is in text mode, which ends each line in CR LF. A console
// that cannot be written leaves nobody to tell, so its failures are not reported.
void write_console_line(const char *text) {
    static_cast<void>(std::fputs(text, stdout));
    static_cast<void>(std::fputc('\n', stdout));
}

} // namespace bitloom::platform
