// The four programs that read a task list read it with one reader: each refuses the same bad
// list with the same verdict, "line N: what", after its own name.
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace demo_test;

TEST(TaskListReaders, EveryProgramGivesTheSameVerdict) {
    temp_dir dir;
    // Read as fgets would hand it out, in pieces of 1023 bytes: the first piece of the long line
    // is a whole task line, the second begins with 'n' and so is judged as a task line too.
    std::string long_line = "n 0 B 2 1" + std::string(1023 - 9, ' ') + "nope";
    long_line += std::string(1100 - long_line.size(), 'x');
    ASSERT_EQ(long_line.size(), 1100u);
    const struct {
        const char *what;
        std::string list;
        std::string verdict;
    } lists[] = {
        {"a name twice", "n 0 A 2 1\nn 0 B 2 1\n# C\nn 1 A 2 1\n",
         "line 4: the name is on line 1 too: each task needs a name of its own"},
        {"a line of 1,100 characters", "n 0 A 2 1\n" + long_line + "\n",
         "line 2: want \"n <arrival> <name> <length> <priority>\" with numbers that fit an int"},
        {"a negative arrival", "n 0 A 2 1\n\nn -1 B 2 1\n",
         "line 3: the arrival time must not be negative"},
    };
    // A trace that schedview would draw and schedcheck would grade, were the list good.
    write_file(dir.file("trace"), "0\tA: 2\n2\tend:\n\naverage waiting time = 0\n"
                                  "average turn around time = 2\n");
    std::string list = dir.file("list"), trace = dir.file("trace");
    const struct {
        const char *program;
        std::vector<std::string> args;
        int status; // the program's status for bad input
    } readers[] = {
        {"schedsim", {"-a", list}, 1},
        {"schedcheck", {"-a", list, trace}, 2},
        {"schedview", {"--tasks", list, trace}, 1},
        {"schedreal", {"--unit", "100", list}, 1}, // refused before any task runs
    };
    for (const auto &l : lists) {
        write_file(list, l.list);
        for (const auto &reader : readers) {
            SCOPED_TRACE(std::string(reader.program) + ", " + l.what);
            std::vector<std::string> argv = {bin_path(reader.program)};
            argv.insert(argv.end(), reader.args.begin(), reader.args.end());
            run_result r = run_program(argv);
            EXPECT_TRUE(r.exited && r.exit_code == reader.status) << describe(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string(reader.program) + ": " + l.verdict + "\n");
        }
    }
}

} // namespace
