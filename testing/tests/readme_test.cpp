// Checks that the sample sessions in README.md are what the programs really print.
//
// Every fenced block whose info string is "console" is a session: a line starting with
// "prompt> " is a command, the lines after it (up to the next command or the fence) are what it
// prints on standard output and standard error together. Blocks fenced as "text" are
// illustrations only.
//
// Each session runs as the README tells the student to work: in a fresh scratch folder that holds
// a copy of the source tree's examples/, with the build's bin/ folder first on PATH, so that the
// programs are called by their bare names. So a session can neither depend on the checkout's
// files nor leave files in it.
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

using namespace demo_test;

struct session_step {
    int line = 0;
    std::string command;
    std::string expected;
};

std::vector<std::vector<session_step>> console_blocks(const std::string &readme) {
    std::vector<std::vector<session_step>> blocks;
    bool inside = false;
    int number = 0;
    for (const std::string &line : split_lines(readme)) {
        ++number;
        if (!inside && line == "```console") {
            inside = true;
            blocks.emplace_back();
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside && line.rfind("prompt> ", 0) == 0) {
            blocks.back().push_back({number, line.substr(8), ""});
        } else if (inside && !blocks.back().empty()) {
            blocks.back().back().expected += line + "\n";
        }
    }
    return blocks;
}

// The calendar program that the launchers start (Debian package ncal) is missing on some
// machines; a session that runs it, directly or through a launcher, is skipped there.
bool needs_missing_cal(const std::vector<session_step> &block) {
    static const std::regex cal("(^|[^A-Za-z0-9_])cal([^A-Za-z0-9_]|$)");
    if (access("/usr/bin/cal", X_OK) == 0)
        return false;
    for (const session_step &step : block)
        if (std::regex_search(step.command, cal))
            return true;
    return false;
}

// The build's programs first on PATH, as after `export PATH="$PWD/build/bin:$PATH"`.
std::string path_with_build_bin() {
    const char *path = getenv("PATH");
    std::string entry = "PATH=";
    entry += DEMO_BIN_DIR;
    entry += ':';
    entry += path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
    return entry;
}

TEST(Readme, SampleSessionsMatchThePrograms) {
    std::string readme = read_file(source_path("README.md"));
    ASSERT_FALSE(readme.empty());
    auto blocks = console_blocks(readme);
    ASSERT_FALSE(blocks.empty()) << "README.md has no console sessions";
    std::vector<int> skipped;
    for (const auto &block : blocks) {
        if (block.empty())
            continue;
        if (needs_missing_cal(block)) {
            skipped.push_back(block.front().line);
            continue;
        }
        temp_dir dir;
        ASSERT_FALSE(dir.path.empty());
        std::error_code ec;
        std::filesystem::copy(source_path("examples"), dir.file("examples"),
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << "copying examples/: " << ec.message();
        for (const auto &step : block) {
            SCOPED_TRACE("README.md line " + std::to_string(step.line) + ": " + step.command);
            run_options opts;
            opts.cwd = dir.path;
            opts.env = {"LC_ALL=C", "TZ=UTC", "COLUMNS=80", path_with_build_bin()};
            run_result r = run_program({"/bin/sh", "-c", "exec 2>&1; " + step.command}, "", opts);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.out, step.expected);
        }
    }
    if (!skipped.empty()) {
        std::ostringstream lines;
        for (int line : skipped)
            lines << ' ' << line;
        GTEST_SKIP() << "/usr/bin/cal is missing (Debian package ncal): skipped the sessions at "
                        "README.md lines"
                     << lines.str();
    }
}

} // namespace
