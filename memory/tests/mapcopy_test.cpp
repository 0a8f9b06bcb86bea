// Runs mapcopy and mapcopy-advise on real files and compares the copies byte for byte.
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A fifo (with or without data waiting in it) and a file of /proc (length 0, made as it is read)
// have no bytes on disk to map: refused before the destination is opened, whatever it was.
TEST(Mapcopy, SourceThatIsNotARegularFileIsRefused) {
    const std::string refused = "Can't mmap from\n" + std::string(strerror(ENODEV)) + "\n";
    for (const char *program : programs) {
        for (const char *source : {"idle fifo", "fifo with data", "/proc/self/status"}) {
            for (bool existing : {false, true}) {
                SCOPED_TRACE(std::string(program) + ", " + source +
                             (existing ? ", existing destination" : ", new destination"));
                temp_dir dir;
                std::string from = source;
                int fifo = -1; // held open for reading and writing: data stays in the fifo
                if (from != "/proc/self/status") {
                    from = dir.file("fifo");
                    ASSERT_EQ(mkfifo(from.c_str(), 0600), 0) << strerror(errno);
                }
                if (from == dir.file("fifo") && std::string(source) == "fifo with data") {
                    fifo = open(from.c_str(), O_RDWR | O_NONBLOCK);
                    ASSERT_GE(fifo, 0) << strerror(errno);
                    ASSERT_EQ(write(fifo, "waiting\n", 8), 8);
                }
                if (existing)
                    write_file(dir.file("to"), "old contents\n");
                expect_failure(copy(program, from, dir.file("to")), refused);
                if (existing)
                    EXPECT_EQ(read_file(dir.file("to")), "old contents\n");
                else
                    EXPECT_FALSE(file_exists(dir.file("to")));
                if (fifo >= 0) {
                    char buf[16] = {};
                    EXPECT_EQ(read(fifo, buf, sizeof buf), 8);
                    EXPECT_STREQ(buf, "waiting\n");
                    close(fifo);
                }
            }
        }
    }
}

TEST(Mapcopy, FailedSeekIsReportedAsSuch) {
    // A fifo opens for reading and writing without waiting, but has no offset to seek to.
    temp_dir dir;
    write_file(dir.file("from"), "data\n");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0) << strerror(errno);
    expect_failure(copy("mapcopy", dir.file("from"), dir.file("fifo")),
                   "can't lseek " + dir.file("fifo") + "\n" + strerror(ESPIPE) + "\n");
}

// A file system that fills up during the copy. mapcopy reserves the destination's blocks before
// it maps it; without that it dies of SIGBUS halfway, leaving a destination of the source's
// length, mostly zeros. Run in a private mount namespace on a tmpfs of 1 MiB.
TEST(Mapcopy, FullFileSystemLeavesTheDestinationAsItWas) {
    if (access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "unshare (util-linux) is needed for a private mount namespace";
    struct full_case {
        const char *program;
        const char *source; // "big" (2 MB) or "small" (100 kB)
        const char *old;    // the destination's contents before the run; null: no destination
        int status;
    };
    const full_case cases[] = {
        {"mapcopy", "big", nullptr, 1},
        {"mapcopy", "big", "old", 1},
        {"mapcopy", "small", nullptr, 0},
        {"mapcopy-advise", "big", nullptr, 1},
    };
    temp_dir dir;
    const std::string small = pattern(100000, 1), old = pattern(300000, 2);
    write_file(dir.file("big"), pattern(2000000, 3));
    write_file(dir.file("small"), small);
    write_file(dir.file("old"), old);
    ASSERT_EQ(mkdir(dir.file("fs").c_str(), 0700), 0);
    // Every run leaves its status, its messages and (when there is one) a copy of its
    // destination outside the tmpfs, which goes with the namespace.
    std::string script = "mount -t tmpfs -o size=1m tmpfs fs || exit 77\n";
    for (size_t i = 0; i < std::size(cases); i++) {
        const full_case &c = cases[i];
        std::string n = std::to_string(i), to = "fs/to" + n;
        if (c.old != nullptr)
            script += std::string("cp ") + c.old + " " + to + "\n";
        script += bin_path(c.program) + " " + c.source + " " + to + " 2>err" + n +
                  "; echo $? >status" + n + "\n";
        script += "if [ -e " + to + " ]; then cp " + to + " after" + n + "; fi\n";
    }
    run_options in_dir;
    in_dir.cwd = dir.path;
    run_result r = run_program(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script}, "",
        in_dir);
    if (!r.exited || r.exit_code != 0 || !file_exists(dir.file("status0")))
        GTEST_SKIP() << "no tmpfs in a private mount namespace here (" << describe(r)
                     << "): " << r.err;
    for (size_t i = 0; i < std::size(cases); i++) {
        const full_case &c = cases[i];
        std::string n = std::to_string(i), to = "fs/to" + n;
        SCOPED_TRACE(std::string(c.program) + " of " + c.source + " into " +
                     (c.old ? "an existing file" : "a new file"));
        EXPECT_EQ(read_file(dir.file("status" + n)), std::to_string(c.status) + "\n");
        if (c.status == 0) {
            EXPECT_EQ(read_file(dir.file("err" + n)), "");
            EXPECT_TRUE(read_file(dir.file("after" + n)) == small);
            continue;
        }
        EXPECT_EQ(read_file(dir.file("err" + n)),
                  "can't write " + to + "\n" + strerror(ENOSPC) + "\n");
        if (std::string(c.program) == "mapcopy-advise")
            continue; // it writes what fits before the write fails
        if (c.old != nullptr)
            EXPECT_TRUE(file_exists(dir.file("after" + n)) &&
                        read_file(dir.file("after" + n)) == old);
        else
            EXPECT_FALSE(file_exists(dir.file("after" + n)));
    }
}

} // namespace
