// Checks that the sample sessions in README.md are what the programs really print.
//
// Every fenced block whose info string is "console" is a session: a line starting with
// "prompt> " is a command, the lines after it (up to the next command or the fence) are what it
// prints on standard output and standard error together. Each block runs in a fresh temporary
// directory in which "examples" leads to the source tree's examples; "build/bin/" in a command
// means the programs of the build under test. Blocks fenced as "text" are illustrations only.
#include "test_support.h"

#include <gtest/gtest.h>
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

std::string with_build_bin(std::string command) {
    const std::string from = "build/bin/";
    const std::string to = std::string(DEMO_BIN_DIR) + "/";
    for (size_t at = command.find(from); at != std::string::npos;
         at = command.find(from, at + to.size()))
        command.replace(at, from.size(), to);
    return command;
}

TEST(Readme, SampleSessionsMatchThePrograms) {
    std::string readme = read_file(source_path("README.md"));
    ASSERT_FALSE(readme.empty());
    auto blocks = console_blocks(readme);
    ASSERT_FALSE(blocks.empty()) << "README.md has no console sessions";
    for (const auto &block : blocks) {
        temp_dir dir;
        ASSERT_EQ(symlink(source_path("examples").c_str(), dir.file("examples").c_str()), 0);
        for (const auto &step : block) {
            SCOPED_TRACE("README.md line " + std::to_string(step.line) + ": " + step.command);
            run_options opts;
            opts.cwd = dir.path;
            opts.env = {"LC_ALL=C", "TZ=UTC", "COLUMNS=80"};
            run_result r = run_program(
                {"/bin/sh", "-c", "exec 2>&1; " + with_build_bin(step.command)}, "", opts);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.out, step.expected);
        }
    }
}

} // namespace
