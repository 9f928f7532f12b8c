// The hosted platform layer against the real file system.
#include "platform/platform.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace bitloom {
namespace {

namespace fs = std::filesystem;

class HostedPlatform : public testing::Test {
  protected:
    // The path is returned by value, so a pointer from c_str() on the result lasts only to the end
    // of the full expression. Keep the string in a variable, as listing is below, to use it for
    // longer.
    std::string path_of(const std::string &name) const { return (folder.path / name).string(); }
    test::ScratchDirectory folder;
};

TEST_F(HostedPlatform, ReportsAFullDiskAtTheWriteThatMetIt) {
    // Unbuffered: the short count comes back from the write itself, not from a later close.
    fs::create_symlink("/dev/full", folder.path / "full");
    // On Linux, /dev/full opens normally and refuses each write with "no space left", so the open
    // has to succeed and the write has to fall short.
    const platform::OutputFile file = platform::create_for_writing(path_of("full").c_str());
    ASSERT_TRUE(platform::is_open(file));
    const unsigned char line[] = "\t.db %00000000\r\n";
    // The -1 leaves out the terminating zero, so 16 bytes are offered.
    EXPECT_LT(platform::write_bytes(file, line, sizeof line - 1), sizeof line - 1);
    platform::close_file(file);
}

TEST_F(HostedPlatform, OpensFilesButNeitherFoldersNorFifos) {
    test::write_file(folder.path / "in.bmp", "BM");
    fs::create_directory(folder.path / "folder.bmp");
    ASSERT_EQ(mkfifo(path_of("fifo.bmp").c_str(), 0600), 0);

    const platform::InputFile file = platform::open_path_for_reading(path_of("in.bmp").c_str());
    ASSERT_TRUE(platform::is_open(file));
    EXPECT_EQ(platform::file_length(file), 2);
    EXPECT_TRUE(platform::close_file(file));
    // The refused opens below return handles that are not open, so there is nothing to close.
    EXPECT_FALSE(platform::is_open(platform::open_path_for_reading(path_of("folder.bmp").c_str())));
    // Opening a FIFO for reading would wait here for a writer that never comes.
    EXPECT_FALSE(platform::is_open(platform::open_path_for_reading(path_of("fifo.bmp").c_str())));
    EXPECT_FALSE(platform::is_open(platform::open_path_for_reading(path_of("none.bmp").c_str())));
}

TEST_F(HostedPlatform, TellsTheSameFileByItsIdentity) {
    test::write_file(folder.path / "sprite.txt", "listing");
    test::write_file(folder.path / "other.txt", "listing");
    // The folder has to exist, because the system looks up sub before it follows the ".." in
    // sub/../sprite.txt.
    fs::create_directory(folder.path / "sub");
    // A relative link target is resolved from the link's own folder, not from the working
    // directory.
    fs::create_symlink("sprite.txt", folder.path / "link.txt");
    fs::create_hard_link(folder.path / "sprite.txt", folder.path / "second.txt");
    const std::string listing = path_of("sprite.txt");
    struct Case {
        std::string path;
        bool same;
    } cases[] = {
        {listing, true},
        {path_of("sub/../sprite.txt"), true},
        {path_of("link.txt"), true},
        {path_of("second.txt"), true},
        {path_of("other.txt"), false}, // the same bytes, another file
        {path_of("none.txt"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::same_file(c.path.c_str(), listing.c_str()), c.same) << c.path;
    }
    // The table has the listing as the second path throughout; here the missing file is second, so
    // a failed lookup on either side means "not the same".
    EXPECT_FALSE(platform::same_file(listing.c_str(), path_of("none.txt").c_str()));
}

} // namespace
} // namespace bitloom
