// The golden fixtures: every bitmap in tests/fixtures, each made by a real encoder, is a row of
// its own, found by name. One with a listing beside it (X.bmp, X.listing) converts to exactly
// that listing, and leaves its word-reversed copy as the scratch file; one without a listing
// is a bitmap of another layout, and is refused. A new case is a new file pair.
#include "support/console_texts.hpp"
#include "support/e2e_harness.hpp"
#include "support/e2e_setups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace bitloom::test::e2e {
namespace {

const fs::path kFixtures = BITLOOM_FIXTURES;

// A row name for a fixture: its file name without the extension, in the letters and digits
// test names may hold.
std::string row_name(const fs::path &bitmap) {
    std::string name = bitmap.stem().string();
    std::replace_if(
        name.begin(), name.end(),
        [](char character) { return std::isalnum(static_cast<unsigned char>(character)) == 0; },
        '_');
    return name;
}

Case fixture_row(const fs::path &bitmap) {
    const fs::path listing = fs::path(bitmap).replace_extension(".listing");
    Case bitmap_row = row(row_name(bitmap))
                          .input(from_fixture(bitmap.filename().string()))
                          .set_up(kPriorOutputs)
                          .scratch(kReversed);
    if (fs::exists(listing)) {
        bitmap_row.succeeds().listing(fixture(listing.filename().string()));
    } else {
        bitmap_row.fails_with(kInvalidFormat).listing(kEmpty);
    }
    return bitmap_row;
}

std::vector<Case> fixture_rows() {
    std::vector<fs::path> bitmaps;
    for (const auto &entry : fs::directory_iterator(kFixtures)) {
        if (entry.path().extension() == ".bmp") {
            bitmaps.push_back(entry.path());
        }
    }
    std::sort(bitmaps.begin(), bitmaps.end());
    std::vector<Case> rows;
    rows.reserve(bitmaps.size());
    for (const fs::path &bitmap : bitmaps) {
        rows.push_back(fixture_row(bitmap));
    }
    return rows;
}

class Fixture : public testing::TestWithParam<Case> {};

TEST_P(Fixture, ConvertsToItsListingOrIsRefused) {
    run_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Fixture, testing::ValuesIn(fixture_rows()),
                         [](const testing::TestParamInfo<Case> &row) { return row.param.name; });

// A listing with no bitmap of its name beside it would be a golden file no row ever compares.
TEST(Fixtures, EveryListingHasItsBitmap) {
    for (const auto &entry : fs::directory_iterator(kFixtures)) {
        if (entry.path().extension() == ".listing") {
            EXPECT_TRUE(fs::exists(fs::path(entry.path()).replace_extension(".bmp")))
                << entry.path().filename();
        }
    }
}

} // namespace
} // namespace bitloom::test::e2e
