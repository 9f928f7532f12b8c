// The end-to-end harness's own check of a link, folder or FIFO that a row's setup made
// (Expected::as_set_up), with the fault put back: a row whose file is replaced after the
// setup, by another link, folder or FIFO of the same name, must fail, though the program
// converts or refuses as the row says.
#include "support/bitmap_builder.hpp"
#include "support/console_texts.hpp"
#include "support/e2e_harness.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace bitloom::test::e2e {
namespace {

// The failures that running the row reports, caught rather than failing this test.
std::vector<std::string> failures_of(const Case &row) {
    testing::TestPartResultArray results;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        run_case(row);
    }
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i) {
        if (results.GetTestPartResult(i).failed()) {
            failures.emplace_back(results.GetTestPartResult(i).message());
        }
    }
    return failures;
}

// Whether one of the failures says `what`.
bool one_says(const std::vector<std::string> &failures, const std::string &what) {
    return std::any_of(failures.begin(), failures.end(), [&what](const std::string &failure) {
        return failure.find(what) != std::string::npos;
    });
}

// The program run by a shell that first replaces sprite.txt as `replace` says, after the
// setup, as a run that made another file of that name would.
std::vector<std::string> replacing_the_listing(const std::string &replace) {
    return {"/bin/sh", "-c", replace + " && exec \"$@\"", "sh"};
}

const std::string kSprite = sprite_bitmap({{0x3C}, {0x42}});

void link_listing_to_full(const fs::path &folder, const Case & /*row*/) {
    fs::remove(folder / "sprite.txt");
    fs::create_symlink("/dev/full", folder / "sprite.txt");
}

void make_listing_a_folder(const fs::path &folder, const Case & /*row*/) {
    fs::remove(folder / "sprite.txt");
    fs::create_directory(folder / "sprite.txt");
}

void make_listing_a_fifo(const fs::path &folder, const Case & /*row*/) {
    replace_by_fifo(folder / "sprite.txt");
}

// The setup that makes sprite.txt as `made` does, and then, before the program runs, has it
// replaced as `replace` says.
Setup replacing(Setup::Preparation made, const std::string &replace) {
    return Setup().prepared_by(std::move(made)).runs_under(replacing_the_listing(replace));
}

// A row whose program meets that sprite.txt and fails to write its listing there.
Case row_with(const Setup &setup) {
    return row("ListingReplacedAfterTheSetup")
        .input(raw(kSprite))
        .set_up(setup)
        .fails_with(kErrorWriting)
        .listing(kAsSetUp)
        .scratch(kReversed);
}

// Why not elsewhere: a shell of the host replaces the file before the program runs.
constexpr char kLinuxOnly[] = "a host shell replaces the file before the program runs";

TEST(AsSetUp, AcceptsWhatTheSetupMade) {
    if (target_system() != kLinux) {
        GTEST_SKIP() << kLinuxOnly;
    }
    for (const auto made : {link_listing_to_full, make_listing_a_folder, make_listing_a_fifo}) {
        const auto setup = replacing(made, "true");
        EXPECT_TRUE(failures_of(row_with(setup)).empty());
    }
}

// A file the setup made, replaced by another of the same kind before the program runs, and
// what the check says of it.
struct Replacement {
    const char *name;
    void (*made)(const fs::path &, const Case &);
    const char *replace;
    const char *says;
};

const Replacement kReplacements[] = {
    {"LinkToAnotherTarget", link_listing_to_full, "ln -sfn /dev/null sprite.txt",
     "not the link the setup made"},
    {"AnotherFolder", make_listing_a_folder, "mv sprite.txt old && mkdir sprite.txt && rmdir old",
     "not the file the setup made"},
    {"FolderWithOtherEntries", make_listing_a_folder, "mkdir sprite.txt/more",
     "not the folder the setup made"},
    {"AnotherFifo", make_listing_a_fifo, "mv sprite.txt old && mkfifo sprite.txt && rm old",
     "not the file the setup made"},
};

class AsSetUpRefuses : public testing::TestWithParam<Replacement> {};

TEST_P(AsSetUpRefuses, TheFileThatReplacedTheSetupsOwn) {
    if (target_system() != kLinux) {
        GTEST_SKIP() << kLinuxOnly;
    }
    const Replacement &replacement = GetParam();
    const auto setup = replacing(replacement.made, replacement.replace);
    EXPECT_TRUE(one_says(failures_of(row_with(setup)), replacement.says));
}

INSTANTIATE_TEST_SUITE_P(Replacements, AsSetUpRefuses, testing::ValuesIn(kReplacements),
                         [](const testing::TestParamInfo<Replacement> &param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace bitloom::test::e2e
