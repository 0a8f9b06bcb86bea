// Runs mapcopy and mapcopy-advise on real files and compares the copies byte for byte.
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace demo_test;

const char *const programs[] = {"mapcopy", "mapcopy-advise"};

std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>((i * 131 + seed * 7 + i / 997) & 0xff);
    return s;
}

run_result copy(const std::string &program, const std::string &from, const std::string &to) {
    return run_program({bin_path(program), from, to});
}

void expect_success(const run_result &r) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.out + r.err, "");
}

void expect_failure(const run_result &r, const std::string &err) {
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
}

TEST(Mapcopy, CopiesEqualTheSourceWhateverTheDestinationWas) {
    // Sources of 1 to 3 bytes, under one page, exactly two pages and of many pages; destinations
    // that are new, longer than the source, shorter, and empty.
    const size_t source_sizes[] = {1, 2, 3, 4, 1000, 8192, 300001};
    const std::string old_destinations[] = {"", std::string(400000, 'x'), "yy"};
    for (const char *program : programs) {
        for (size_t n : source_sizes) {
            for (size_t d = 0; d < 4; d++) {
                SCOPED_TRACE(std::string(program) + ", source of " + std::to_string(n) +
                             " bytes, destination " + std::to_string(d));
                temp_dir dir;
                std::string source = pattern(n, static_cast<unsigned>(n + d));
                write_file(dir.file("from"), source);
                if (d > 0)
                    write_file(dir.file("to"), old_destinations[d - 1]);
                expect_success(copy(program, dir.file("from"), dir.file("to")));
                EXPECT_TRUE(read_file(dir.file("to")) == source);
                EXPECT_TRUE(read_file(dir.file("from")) == source);
            }
        }
    }
}

TEST(Mapcopy, NewDestinationHasModeFromTheCreationMask) {
    mode_t old = umask(027);
    for (const char *program : programs) {
        temp_dir dir;
        write_file(dir.file("from"), "abc\n");
        expect_success(copy(program, dir.file("from"), dir.file("to")));
        struct stat st {};
        ASSERT_EQ(stat(dir.file("to").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << program;
    }
    umask(old);
}

TEST(Mapcopy, EmptySourceGivesEmptyDestination) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        temp_dir dir;
        write_file(dir.file("from"), "");
        expect_success(copy(program, dir.file("from"), dir.file("new")));
        EXPECT_TRUE(file_exists(dir.file("new")));
        EXPECT_EQ(read_file(dir.file("new")), "");
        write_file(dir.file("old"), "old contents\n");
        expect_success(copy(program, dir.file("from"), dir.file("old")));
        EXPECT_EQ(read_file(dir.file("old")), "");
    }
}

TEST(Mapcopy, UsageErrorNeedsExactlyTwoNames) {
    for (const char *program : programs) {
        std::string path = bin_path(program);
        std::string usage = "Usage: " + path + " from_file to_file";
        expect_failure(run_program({path}), usage);
        expect_failure(run_program({path, "a"}), usage);
        expect_failure(run_program({path, "a", "b", "c"}), usage);
    }
}

TEST(Mapcopy, FailedOpenEndsTheRun) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        temp_dir dir;
        std::string missing = dir.file("missing");
        expect_failure(copy(program, missing, dir.file("to")),
                       "can't open " + missing + "\n" + strerror(ENOENT) + "\n");
        EXPECT_FALSE(file_exists(dir.file("to")));
        write_file(dir.file("from"), "data\n");
        expect_failure(copy(program, dir.file("from"), "/dev/null/to"),
                       std::string("can't open /dev/null/to\n") + strerror(ENOTDIR) + "\n");
    }
}

TEST(Mapcopy, SameFileIsRefusedAndLeftAlone) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        temp_dir dir;
        std::string data = pattern(10000, 3);
        write_file(dir.file("f"), data);
        std::string other_name = dir.path + "/./f";
        expect_failure(copy(program, dir.file("f"), other_name),
                       dir.file("f") + " and " + other_name + " are the same file\n");
        EXPECT_TRUE(read_file(dir.file("f")) == data);
        write_file(dir.file("tiny"), "ab");
        expect_failure(copy(program, dir.file("tiny"), dir.file("tiny")),
                       dir.file("tiny") + " and " + dir.file("tiny") + " are the same file\n");
        EXPECT_EQ(read_file(dir.file("tiny")), "ab");
    }
}

TEST(Mapcopy, FailedWriteIsReported) {
    // A file-size limit of 512 bytes (with SIGXFSZ ignored) makes writes beyond it fail.
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        temp_dir dir;
        write_file(dir.file("from"), pattern(10000, 5));
        run_result r = run_program({"/bin/sh", "-c",
                                    "trap '' XFSZ; ulimit -f 1 && exec " + bin_path(program) + " " +
                                        dir.file("from") + " " + dir.file("to")});
        expect_failure(r, "can't write " + dir.file("to") + "\n" + strerror(EFBIG) + "\n");
    }
}

// A failed mapping or a failed final truncation ends the run with its own message and status 1.
TEST(Mapcopy, FailedMappingOrTruncationIsReported) {
    const std::string no_device = std::string(strerror(ENODEV)) + "\n";
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        temp_dir dir;
        // A directory opens for reading, but cannot be mapped; the destination is not created.
        expect_failure(copy(program, dir.path, dir.file("to")), "Can't mmap from\n" + no_device);
        EXPECT_FALSE(file_exists(dir.file("to")));
    }
    // /dev/null cannot be mapped (mapcopy), nor truncated after the write (mapcopy-advise).
    temp_dir dir;
    write_file(dir.file("from"), "data\n");
    expect_failure(copy("mapcopy", dir.file("from"), "/dev/null"), "Can't mmap to\n" + no_device);
    expect_failure(copy("mapcopy-advise", dir.file("from"), "/dev/null"),
                   std::string("Can't ftruncate\n") + strerror(EINVAL) + "\n");
}

} // namespace
