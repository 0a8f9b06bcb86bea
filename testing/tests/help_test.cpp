// Every program of the build answers -h and --help with its usage on standard output and status
// 0, and does nothing else: nothing on standard error, no file made in its folder, no input read.
// The programs are found by listing the build's bin/ folder, so a new program is checked too.
#include "cli_checks.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace demo_test;

std::vector<std::string> built_programs() {
    std::vector<std::string> names = folder_entries(bin_path(""));
    std::sort(names.begin(), names.end());
    return names;
}

class Help : public testing::TestWithParam<std::string> {};

TEST_P(Help, PrintsTheUsageAndDoesNothingElse) {
    expect_help_only(GetParam());
}

// Each case is named after its program: Help.PrintsTheUsageAndDoesNothingElse/launch_cal.
std::string case_name(const testing::TestParamInfo<std::string> &info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(, Help, testing::ValuesIn(built_programs()), case_name);

// The list itself must not come out empty (a wrong folder would pass every case above).
TEST(HelpPrograms, TheBuildsProgramsAreFound) {
    std::vector<std::string> names = built_programs();
    EXPECT_GE(names.size(), 30u);
    for (const char *known : {"schedsim", "launch-cal", "keypoll", "bbuf-one", "thread-spawn"})
        EXPECT_NE(std::find(names.begin(), names.end(), known), names.end()) << known;
}

} // namespace
