// The POSIX platform layer against the real file system.
#include "platform/platform.hpp"
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace bitloom {
namespace {

namespace fs = std::filesystem;

class HostedPlatform : public testing::Test {
  protected:
    std::string path_of(const std::string &name) const { return (folder.path / name).string(); }

    // A name that is there, as a file that holds bytes or as a link to one, is never created
    // over: it keeps its bytes.
    void expect_kept_on_create(const std::string &name) const {
        EXPECT_FALSE(platform::is_open(platform::create_for_writing(path_of(name).c_str())))
            << name;
        EXPECT_EQ(test::read_file(folder.path / "old.txt"), "old bytes") << name;
    }

    // The file opened by `path` shows sprite.txt's key, or another, as `one_file` says.
    void expect_key(const std::string &path, bool one_file) const {
        const platform::InputFile opened = platform::open_for_reading(path.c_str());
        ASSERT_TRUE(platform::is_open(opened)) << path;
        const platform::FileFacts facts = platform::facts_of(opened);
        const platform::FileFacts listing = platform::facts_of_name(path_of("sprite.txt").c_str());
        ASSERT_TRUE(facts.keyed && facts.volume_known && facts.regular) << path;
        EXPECT_EQ(facts.key.volume, listing.key.volume) << path;
        EXPECT_EQ(facts.key.low == listing.key.low, one_file) << path;
        EXPECT_EQ(facts.length, 7) << path;
        platform::close_file(opened);
    }

    // A new file, written and closed, is read back through the handle kept of it, though
    // another file has taken its name meanwhile.
    void expect_read_back_through_the_kept_handle() const {
        const platform::OutputFile file = platform::create_for_writing(path_of("new.txt").c_str());
        ASSERT_TRUE(platform::is_open(file));
        const unsigned char bytes[] = {'n', 'e', 'w'};
        ASSERT_EQ(platform::write_bytes(file, bytes, sizeof bytes), sizeof bytes);
        platform::InputFile kept{platform::kNoHandle};
        ASSERT_TRUE(platform::close_keeping_for_reading(file, kept));
        fs::rename(folder.path / "new.txt", folder.path / "moved.txt");
        test::write_file(folder.path / "new.txt", "swapped");
        unsigned char read[sizeof bytes] = {};
        EXPECT_EQ(platform::read_at(kept, 0, read, sizeof read), sizeof read);
        EXPECT_EQ(std::string(read, read + sizeof read), "new");
        platform::close_file(kept);
    }

    // Names that lead to no file are absent, but a link to nothing is not known to be: what
    // creating it makes is its target. A folder is there, and no regular file.
    void expect_names_not_there_told() const {
        using platform::Presence;
        EXPECT_EQ(platform::facts_of_name(path_of("none.txt").c_str()).presence, Presence::absent);
        EXPECT_EQ(platform::facts_of_name(path_of("none/x.txt").c_str()).presence,
                  Presence::absent);
        EXPECT_EQ(platform::facts_of_name(path_of("dangling.txt").c_str()).presence,
                  Presence::unknown);
        EXPECT_FALSE(platform::facts_of_name(path_of("sub").c_str()).regular);
    }

    test::ScratchDirectory folder;
};

// Only a new regular file is created: a name that is there already, whatever it is or leads
// to, is a create that failed, and is left as it is. A new file is opened for reading too.
TEST_F(HostedPlatform, CreatesOnlyNewRegularFiles) {
    fs::create_symlink("/dev/full", folder.path / "full");
    fs::create_directory(folder.path / "folder");
    ASSERT_EQ(mkfifo(path_of("fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder.path / "link-to-fifo");
    fs::create_symlink("none", folder.path / "link-to-nothing");
    for (const char *name : {"full", "folder", "fifo", "link-to-fifo", "link-to-nothing"}) {
        EXPECT_FALSE(platform::is_open(platform::create_for_writing(path_of(name).c_str())))
            << name;
    }
    EXPECT_TRUE(fs::is_fifo(folder.path / "fifo"));
    EXPECT_FALSE(fs::exists(folder.path / "none"));
    test::write_file(folder.path / "old.txt", "old bytes");
    fs::create_symlink("old.txt", folder.path / "link-to-old.txt");
    expect_kept_on_create("old.txt");
    expect_kept_on_create("link-to-old.txt");

    expect_read_back_through_the_kept_handle();
}

TEST_F(HostedPlatform, OpensFilesButNeitherFoldersNorFifos) {
    test::write_file(folder.path / "in.bmp", "BM");
    fs::create_directory(folder.path / "folder.bmp");
    ASSERT_EQ(mkfifo(path_of("fifo.bmp").c_str(), 0600), 0);

    const platform::InputFile file = platform::open_for_reading(path_of("in.bmp").c_str());
    ASSERT_TRUE(platform::is_open(file));
    EXPECT_EQ(platform::file_length(file), 2);
    EXPECT_TRUE(platform::close_file(file));
    EXPECT_FALSE(platform::is_open(platform::open_for_reading(path_of("folder.bmp").c_str())));
    // Opening a FIFO for reading would wait here for a writer that never comes.
    EXPECT_FALSE(platform::is_open(platform::open_for_reading(path_of("fifo.bmp").c_str())));
    EXPECT_FALSE(platform::is_open(platform::open_for_reading(path_of("none.bmp").c_str())));
}

// A file's key is the open file's, through `..`, a link or a second name; a file of the same
// bytes has its own. A name that is not there is absent, and one that is a link to nothing is
// not known to be absent: creating it would create the link's target.
TEST_F(HostedPlatform, GivesTheKeyOfTheOpenFile) {
    test::write_file(folder.path / "sprite.txt", "listing");
    test::write_file(folder.path / "other.txt", "listing");
    fs::create_directory(folder.path / "sub");
    fs::create_symlink("sprite.txt", folder.path / "link.txt");
    fs::create_symlink("none.txt", folder.path / "dangling.txt");
    fs::create_hard_link(folder.path / "sprite.txt", folder.path / "second.txt");
    struct Case {
        std::string path;
        bool one_file;
    } cases[] = {
        {path_of("sprite.txt"), true}, {path_of("sub/../sprite.txt"), true},
        {path_of("link.txt"), true},   {path_of("second.txt"), true},
        {path_of("other.txt"), false},
    };
    for (const Case &test_case : cases) {
        ASSERT_NO_FATAL_FAILURE(expect_key(test_case.path, test_case.one_file));
    }
    expect_names_not_there_told();
}

// The name an open file was opened by is the one its links lead to, spelled as it was found.
TEST_F(HostedPlatform, NamesTheOpenFileByWhereItsLinksLead) {
    test::write_file(folder.path / "Ship.BMP", "BM");
    fs::create_symlink("Ship.BMP", folder.path / "link.bmp");
    const platform::InputFile opened = platform::open_for_reading(path_of("link.bmp").c_str());
    ASSERT_TRUE(platform::is_open(opened));
    platform::NameBuffer buffer;
    const char *name = platform::opened_name(opened, path_of("link.bmp").c_str(), buffer);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(fs::path(name), fs::canonical(folder.path / "Ship.BMP"));
    platform::close_file(opened);
}

// The hold belongs to the open file, not to the process: a second hold, as a second run would
// take it, is refused, as are two names of one file; the listing is made, never truncated, and
// removed again by a hold that is refused, never made through a link, and a scratch file that is
// not there is not made.
TEST_F(HostedPlatform, HoldsTheOwnFilesAgainstASecondHold) {
    platform::HeldFiles held{};
    const std::string listing = path_of("sprite.txt");
    const std::string scratch = path_of("sprite.tmp");
    ASSERT_TRUE(platform::hold_own_files(listing.c_str(), scratch.c_str(), held));
    EXPECT_TRUE(fs::exists(listing));
    EXPECT_FALSE(fs::exists(fs::symlink_status(scratch)));
    EXPECT_FALSE(platform::hold_own_files(listing.c_str(), path_of("other.tmp").c_str(), held));

    test::write_file(folder.path / "a.txt", "kept");
    fs::create_hard_link(folder.path / "a.txt", folder.path / "a.tmp");
    EXPECT_FALSE(
        platform::hold_own_files(path_of("a.txt").c_str(), path_of("a.tmp").c_str(), held));
    EXPECT_EQ(test::read_file(folder.path / "a.txt"), "kept");
    test::write_file(folder.path / "b.txt", "kept");
    test::write_file(folder.path / "b.tmp", "kept");
    EXPECT_TRUE(platform::hold_own_files(path_of("b.txt").c_str(), path_of("b.tmp").c_str(), held));
    EXPECT_FALSE(
        platform::hold_own_files(path_of("c.txt").c_str(), path_of("b.tmp").c_str(), held));
    EXPECT_FALSE(fs::exists(folder.path / "c.txt")) << "the listing a refused hold made";
    fs::create_symlink("none.txt", folder.path / "d.txt");
    EXPECT_FALSE(
        platform::hold_own_files(path_of("d.txt").c_str(), path_of("d.tmp").c_str(), held));
    EXPECT_FALSE(fs::exists(folder.path / "none.txt")) << "made through a link to nothing";
}

} // namespace
} // namespace bitloom
