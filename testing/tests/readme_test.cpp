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

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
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
bool is_word_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether "cal" stands in the command as a word of its own (or as part of a launcher's name,
// where a '-' sets it apart: launch-cal).
bool mentions_cal(const std::string &command) {
    for (size_t at = command.find("cal"); at != std::string::npos;
         at = command.find("cal", at + 1)) {
        bool starts = at == 0 || !is_word_char(command[at - 1]);
        bool ends = at + 3 == command.size() || !is_word_char(command[at + 3]);
        if (starts && ends)
            return true;
    }
    return false;
}

bool needs_missing_cal(const std::vector<session_step> &block) {
    if (access("/usr/bin/cal", X_OK) == 0)
        return false;
    for (const session_step &step : block)
        if (mentions_cal(step.command))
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

// A scratch folder as the README has the student make it: a copy of examples/ in it.
bool make_scratch(const temp_dir &dir) {
    std::error_code ec;
    std::filesystem::copy(source_path("examples"), dir.file("examples"),
                          std::filesystem::copy_options::recursive, ec);
    return !dir.path.empty() && !ec;
}

// Runs one session's commands in folder, each in a shell of its own, and compares the output.
void run_session(const std::vector<session_step> &block, const std::string &folder) {
    for (const auto &step : block) {
        SCOPED_TRACE("README.md line " + std::to_string(step.line) + ": " + step.command);
        run_options opts;
        opts.cwd = folder;
        opts.env = {"LC_ALL=C", "TZ=UTC", "COLUMNS=80", path_with_build_bin()};
        run_result r = run_program({"/bin/sh", "-c", "exec 2>&1; " + step.command}, "", opts);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, step.expected);
    }
}

// Runs every session that can run here, each in a fresh scratch folder or all of them one after
// the other in one folder; skips the test (after running the others) when some need cal.
void run_sessions(bool one_folder) {
    std::string readme = read_file(source_path("README.md"));
    ASSERT_FALSE(readme.empty());
    auto blocks = console_blocks(readme);
    ASSERT_FALSE(blocks.empty()) << "README.md has no console sessions";
    temp_dir shared;
    ASSERT_TRUE(make_scratch(shared));
    std::ostringstream skipped;
    for (const auto &block : blocks) {
        if (block.empty())
            continue;
        if (needs_missing_cal(block)) {
            skipped << ' ' << block.front().line;
            continue;
        }
        if (one_folder) {
            run_session(block, shared.path);
        } else {
            temp_dir fresh;
            ASSERT_TRUE(make_scratch(fresh));
            run_session(block, fresh.path);
        }
    }
    if (!skipped.str().empty())
        GTEST_SKIP() << "/usr/bin/cal is missing (Debian package ncal): skipped the sessions at "
                        "README.md lines"
                     << skipped.str();
}

TEST(Readme, SampleSessionsMatchThePrograms) {
    run_sessions(false);
}

// A student follows the README from top to bottom in one scratch folder: no session may trip
// over the files that an earlier one left there.
TEST(Readme, SessionsHoldFollowedInOneFolder) {
    run_sessions(true);
}

} // namespace
