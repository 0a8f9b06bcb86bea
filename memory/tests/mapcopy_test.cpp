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

// Runs program from to under a file-size limit of 512 bytes (with SIGXFSZ ignored), which makes
// writes beyond it fail.
run_result copy_under_size_limit(const std::string &program, const std::string &from,
                                 const std::string &to) {
    return run_program(
        {"/bin/sh", "-c",
         "trap '' XFSZ; ulimit -f 1 && exec " + bin_path(program) + " " + from + " " + to});
}

TEST(Mapcopy, FailedWriteIsReported) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        temp_dir dir;
        write_file(dir.file("from"), pattern(10000, 5));
        run_result r = copy_under_size_limit(program, dir.file("from"), dir.file("to"));
        expect_failure(r, "can't write " + dir.file("to") + "\n" + strerror(EFBIG) + "\n");
        EXPECT_FALSE(file_exists(dir.file("to"))) << "the run created it: it goes";
    }
}

// A symbolic link to a file not there yet: the copy goes into the file that the link names
// (through a chain of links, relative ones read from their own folder), and a copy that fails
// removes that file, which the run created, and keeps the link.
TEST(Mapcopy, LinkToAFileStillToBeMade) {
    struct link_case {
        std::vector<std::pair<std::string, std::string>> links; // name, target
        std::string made;                                       // the file the chain leads to
    };
    const link_case cases[] = {
        {{{"link", "target"}}, "target"},
        {{{"link", "sub/next"}, {"sub/next", "../sub/target"}}, "sub/target"},
    };
    for (const char *program : programs) {
        for (const auto &c : cases) {
            for (bool fails : {false, true}) {
                SCOPED_TRACE(std::string(program) + " through " + std::to_string(c.links.size()) +
                             " link(s)" + (fails ? ", failing" : ""));
                temp_dir dir;
                ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
                for (const auto &[name, target] : c.links)
                    ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0);
                std::string source = pattern(10000, 9);
                write_file(dir.file("from"), source);
                if (fails) {
                    run_result r =
                        copy_under_size_limit(program, dir.file("from"), dir.file("link"));
                    expect_failure(r, "can't write " + dir.file("link") + "\n" + strerror(EFBIG) +
                                          "\n");
                    EXPECT_FALSE(file_exists(dir.file(c.made)));
                } else {
                    expect_success(copy(program, dir.file("from"), dir.file("link")));
                    EXPECT_TRUE(read_file(dir.file(c.made)) == source);
                }
                for (const auto &link : c.links) {
                    struct stat st {};
                    EXPECT_TRUE(lstat(dir.file(link.first).c_str(), &st) == 0 &&
                                S_ISLNK(st.st_mode))
                        << link.first << " is no longer a link";
                }
            }
        }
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
        if (c.old != nullptr)
            EXPECT_TRUE(file_exists(dir.file("after" + n)) &&
                        read_file(dir.file("after" + n)) == old);
        else
            EXPECT_FALSE(file_exists(dir.file("after" + n)));
    }
}

} // namespace

// A failed copy gives back every block it took: on a small ext4 file system (an image mounted
// through a loop device in a private mount namespace) the count of free blocks after each failed
// run equals the count before it. An existing sparse destination (data, a hole, data) keeps its
// length and every range that held data; its hole is a hole again. A destination that the run
// created is removed, also when the run reached it through a symbolic link, which stays.
// First with room on the file system, where limits make the runs fail after they took space
// (an address-space limit fails mapcopy's mapping after its reservation; a file-size limit fails
// mapcopy-advise's write half-way); then on the file system filled up.
TEST(Mapcopy, FailedCopyGivesBackTheSpace) {
    if (access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "unshare (util-linux) is needed for a private mount namespace";
    // The destinations fs/to, made by a shell command, and the names left after a failed run:
    // an existing file stays, a file that the run made goes, the links on the way to it stay.
    struct destination {
        const char *setup;
        const char *left;
    };
    const destination sparse = {"printf HEAD >fs/to; truncate -s 20M fs/to; printf TAIL >>fs/to",
                                "to=file "}; // "HEAD", a hole, "TAIL" at 20 MiB
    const destination fresh = {":", ""};
    const destination link = {"ln -s target fs/to", "to=link "};
    const destination chain = {
        "mkdir fs/sub; ln -s sub/next fs/to; ln -s ../sub/target fs/sub/next",
        "to=link sub/next=link "};
    struct space_case {
        const char *program;
        const destination *to;
        const char *limit; // a shell command run before the program, or ""
        std::string err;
        bool full; // run on the filled file system
    };
    const std::string too_large = "can't write fs/to\n" + std::string(strerror(EFBIG)) + "\n";
    const std::string no_space = "can't write fs/to\n" + std::string(strerror(ENOSPC)) + "\n";
    const char *size_limit = "trap '' XFSZ; ulimit -f 16384"; // 8 MiB in blocks of 512 bytes
    std::vector<space_case> cases = {
        {"mapcopy-advise", &sparse, size_limit, too_large, false},
        {"mapcopy-advise", &chain, size_limit, too_large, false},
        {"mapcopy", &sparse, "", no_space, true},
        {"mapcopy-advise", &sparse, "", no_space, true},
        {"mapcopy", &fresh, "", no_space, true},
        {"mapcopy-advise", &fresh, "", no_space, true},
        {"mapcopy", &link, "", no_space, true},
    };
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer cannot start under an address-space limit
    // 16 MiB of source under 28 MiB of address space: one mapping fits, two do not.
    const char *address_limit = "ulimit -v 28672";
    const std::string no_memory = "Can't mmap to\n" + std::string(strerror(ENOMEM)) + "\n";
    cases.insert(cases.begin(), {{"mapcopy", &sparse, address_limit, no_memory, false},
                                 {"mapcopy", &link, address_limit, no_memory, false}});
#endif
    temp_dir dir;
    std::string source = pattern(16 << 20, 4);
    write_file(dir.file("from"), source);
    // Every run leaves, outside the image: its status, its messages, the free blocks before and
    // after it (statvfs, through stat -f), a copy of the destination, and which names exist.
    std::string script = "PATH=$PATH:/usr/sbin:/sbin\n"
                         "command -v mkfs.ext4 >/dev/null || exit 78\n"
                         "truncate -s 32M image && mkfs.ext4 -q -F -m 0 image || exit 78\n"
                         "mkdir fs && mount -o loop image fs || exit 77\n"
                         "free() { sync -f fs; stat -f -c %f fs; }\n"
                         "names() { for f in to target sub/next sub/target; do\n"
                         "  if [ -L fs/$f ]; then printf '%s=link ' $f;\n"
                         "  elif [ -e fs/$f ]; then printf '%s=file ' $f; fi; done; }\n";
    bool filled = false;
    for (size_t i = 0; i < cases.size(); i++) {
        const space_case &c = cases[i];
        std::string n = std::to_string(i);
        if (c.full && !filled) {
            // Leaves 1 MiB free, too little for the source, in 32 pieces, as on a file system
            // long in use: a reservation there takes many pieces, and ext4 needs an extent block
            // of its own to list them, which it keeps when they are freed again.
            script +=
                "fallocate -l $(( $(stat -f -c '%a * %S' fs) - 2097152 )) fs/fill\n"
                "i=0; while [ $i -lt 64 ]; do\n"
                "  head -c 32768 /dev/zero >fs/piece$i 2>/dev/null; i=$((i + 1)); done\n"
                "sync -f fs; i=0; while [ $i -lt 64 ]; do rm fs/piece$i; i=$((i + 2)); done\n";
            filled = true;
        }
        script += std::string(c.to->setup) + "\n";
        script += "[ -f fs/to ] && cp --sparse=always fs/to before" + n + "\n";
        script += "free >free_before" + n + "\n";
        script += "(" + std::string(c.limit) + (*c.limit ? "; " : "") + "exec " +
                  bin_path(c.program) + " from fs/to) 2>err" + n + "; echo $? >status" + n + "\n";
        script += "free >free_after" + n + "\n";
        script += "[ -e fs/to ] && cp --sparse=always fs/to after" + n + "\n";
        script += "names >names" + n + "; rm -rf fs/to fs/target fs/sub\n";
    }
    script += "umount fs\n";
    run_options in_dir;
    in_dir.cwd = dir.path;
    in_dir.timeout_seconds = 120;
    run_result r = run_program(
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script}, "",
        in_dir);
    if (r.exited && r.exit_code == 78)
        GTEST_SKIP() << "mkfs.ext4 (e2fsprogs) is needed for an ext4 image: " << r.err;
    if (!r.exited || r.exit_code != 0 || !file_exists(dir.file("status0")))
        GTEST_SKIP() << "no ext4 image can be mounted here (" << describe(r) << "): " << r.err;
    for (size_t i = 0; i < cases.size(); i++) {
        const space_case &c = cases[i];
        std::string n = std::to_string(i);
        SCOPED_TRACE(std::string(c.program) + " into fs/to after \"" + c.to->setup + "\"" +
                     (*c.limit ? std::string(" under ") + c.limit : "") +
                     (c.full ? " on the full file system" : ""));
        EXPECT_EQ(read_file(dir.file("status" + n)), "1\n");
        EXPECT_EQ(read_file(dir.file("err" + n)), c.err);
        EXPECT_EQ(read_file(dir.file("free_after" + n)), read_file(dir.file("free_before" + n)))
            << "free blocks after the run, against before it";
        EXPECT_EQ(read_file(dir.file("names" + n)), c.to->left);
        if (c.to != &sparse)
            continue;
        std::string before = read_file(dir.file("before" + n));
        std::string after = read_file(dir.file("after" + n));
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(after.size() - 4), "TAIL");
        if (std::string(c.program) == "mapcopy" || c.full) {
            EXPECT_TRUE(after == before) << "the destination changed";
            continue;
        }
        // mapcopy-advise wrote the source over the start: the block that held "HEAD" keeps the
        // source's bytes, and what it wrote into the hole (8 MiB) is a hole again.
        EXPECT_EQ(after.substr(0, 4), source.substr(0, 4)) << "a range that held data was punched";
        EXPECT_EQ(after.find_first_not_of('\0', 4096), after.size() - 4)
            << "what was written into the hole is still there";
    }
}
