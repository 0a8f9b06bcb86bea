// Runs longlist, longlist-link and longlist-dir on files whose status the test sets itself (type,
// mode, owner, size, modification time) and compares every line byte for byte.
#include "test_support.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace demo_test;

const uid_t no_user = 4000123; // an owner id without a user-database entry
const std::string long_target = [] {
    std::string t;
    for (int i = 0; i < 150; i++)
        t += "a/";
    return t; // 300 characters
}();

time_t utc(int year, int month, int day, int hour, int minute) {
    struct tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return timegm(&tm);
}

// 4 March 2021, 9:07 UTC: the listing shows "Mar  4  9: 7" in UTC.
time_t pinned_time() {
    return utc(2021, 3, 4, 9, 7);
}

void pin(const std::string &path, uid_t uid = 0, time_t when = pinned_time()) {
    ASSERT_EQ(lchown(path.c_str(), uid, 0), 0) << path;
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string root_name() {
    struct passwd *pw = getpwuid(0);
    return pw != nullptr ? std::string(pw->pw_name) : "0";
}

// The size column of a directory, whose size depends on the file system: taken by the test.
std::string size_column(const std::string &path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    char buf[32];
    snprintf(buf, sizeof buf, "%7lld ", static_cast<long long>(st.st_size));
    return buf;
}

std::string links_column(const std::string &path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    char buf[32];
    snprintf(buf, sizeof buf, "%3llu ", static_cast<unsigned long long>(st.st_nlink));
    return buf;
}

// The directory "top" of a temporary directory, holding one file of every kind; all with the
// pinned time and owner root unless noted.
struct fixture {
    temp_dir base;
    std::string top = base.file("top");
    std::string root = root_name();
    std::string date = "Mar  4  9: 7 ";
    std::string file(const std::string &name) const {
        return top + "/" + name;
    }
    fixture() {
        mkdir(top.c_str(), 0755);
        write_file(file("file"), "hello\n");
        chmod(file("file").c_str(), 0644);
        write_file(file("setuid"), "");
        chmod(file("setuid").c_str(), 04755);
        mkfifo(file("fifo").c_str(), 0600);
        symlink("file", file("link").c_str());
        symlink(long_target.c_str(), file("longlink").c_str());
        write_file(file("nobody"), "hello\n");
        chmod(file("nobody").c_str(), 0644);
        int fd = open(file("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        EXPECT_EQ(ftruncate(fd, 3221225477LL), 0) << "a sparse file of 3 GiB";
        close(fd);
        mkdir(file("sub").c_str(), 0755);
        symlink("sub", file("dirlink").c_str());
        for (const char *name :
             {"file", "setuid", "fifo", "link", "longlink", "sparse", "sub", "dirlink", "."})
            pin(file(name));
        pin(file("nobody"), no_user);
        chmod(base.path.c_str(), 0750);
        pin(base.path);
    }
    run_result run(const std::string &program, const std::vector<std::string> &args,
                   const std::string &tz = "UTC") const {
        std::vector<std::string> argv = {bin_path(program)};
        argv.insert(argv.end(), args.begin(), args.end());
        run_options opts;
        opts.cwd = top;
        opts.env = {"TZ=" + tz, "LC_ALL=C"};
        return run_program(argv, "", opts);
    }
    // The line that every program prints for name up to (not including) the name column.
    std::string head(const std::string &name) const {
        std::string path = file(name);
        if (name == "file" || name == "link")
            return "-rw-r--r--   1 " + root + "       6 " + date;
        if (name == "setuid")
            return "-rwxr-xr-x   1 " + root + "       0 " + date;
        if (name == "fifo")
            return " rw-------   1 " + root + "       0 " + date;
        if (name == "longlink")
            return "lrwxrwxrwx   1 " + root + "     300 " + date;
        if (name == "nobody")
            return "-rw-r--r--   1 4000123       6 " + date;
        if (name == "sparse")
            return "-rw-r--r--   1 " + root + " 3221225477 " + date;
        if (name == "sub" || name == ".")
            return "drwxr-xr-x " + links_column(path) + root + " " + size_column(path) + date;
        if (name == "..")
            return "drwxr-x--- " + links_column(path) + root + " " + size_column(path) + date;
        ADD_FAILURE() << "no expected line for " << name;
        return "";
    }
};

void expect_lines(const run_result &r, const std::string &out) {
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
}

TEST(LonglistLink, ShowsEveryKindOfFileAndLinksWithTheirWholeTarget) {
    fixture f;
    for (const char *name : {"file", "setuid", "fifo", "nobody", "sparse", "sub"}) {
        SCOPED_TRACE(name);
        expect_lines(f.run("longlist-link", {name}), f.head(name) + name + " \n");
    }
    expect_lines(f.run("longlist-link", {"link"}),
                 "lrwxrwxrwx   1 " + f.root + "       4 " + f.date + "link -> file \n");
    expect_lines(f.run("longlist-link", {"longlink"}),
                 f.head("longlink") + "longlink -> " + long_target + " \n");
    // The name column shows the path as it was typed.
    expect_lines(f.run("longlist-link", {"./sub/../file"}), f.head("file") + "./sub/../file \n");
}

TEST(Longlist, FollowsLinksAndShowsTheLinksName) {
    fixture f;
    for (const char *name : {"file", "setuid", "fifo", "nobody", "sparse", "sub"}) {
        SCOPED_TRACE(name);
        expect_lines(f.run("longlist", {name}), f.head(name) + name + "\n");
    }
    expect_lines(f.run("longlist", {"link"}), f.head("file") + "link\n");
    expect_lines(f.run("longlist", {"dirlink"}), f.head("sub") + "dirlink\n");
}

TEST(LonglistDir, APathThatIsNotADirectoryGetsOneLine) {
    fixture f;
    expect_lines(f.run("longlist-dir", {"file"}), f.head("file") + "file\n");
    // A link to a directory is listed as a link, not walked.
    expect_lines(f.run("longlist-dir", {"dirlink"}),
                 "lrwxrwxrwx   1 " + f.root + "       3 " + f.date + "dirlink -> sub \n");
}

TEST(Listing, TimeIsLocalTimeWithBlankPaddedHourAndMinute) {
    fixture f;
    // Two hours east of UTC in a zone given by its rule alone (no zone database needed).
    std::string line = f.run("longlist", {"file"}, "XYZ-2").out;
    EXPECT_EQ(line, "-rw-r--r--   1 " + f.root + "       6 Mar  4 11: 7 file\n");
    // Late on the 31st of December in the zone: the day and the month roll over with the hour.
    pin(f.file("file"), 0, pinned_time() - 9 * 3600 - 7 * 60 - 3600 * 24 * 63 + 23 * 3600);
    EXPECT_EQ(f.run("longlist", {"file"}, "XYZ-2").out,
              "-rw-r--r--   1 " + f.root + "       6 Jan  1  1: 0 file\n");
}

// Lines of a directory listing, sorted: the records come in no particular order.
std::multiset<std::string> line_set(const std::string &out) {
    auto lines = split_lines(out);
    return {lines.begin(), lines.end()};
}

TEST(LonglistDir, ListsEveryRecordIncludingDotAndDotDot) {
    fixture f;
    // Listed from its parent, so every entry must be resolved inside the listed directory.
    run_options opts;
    opts.cwd = f.base.path;
    opts.env = {"TZ=UTC"};
    run_result r = run_program({bin_path("longlist-dir"), "top"}, "", opts);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    std::multiset<std::string> expected = {
        f.head(".") + ".",
        f.head("..") + "..",
        f.head("file") + "file",
        f.head("setuid") + "setuid",
        f.head("fifo") + "fifo",
        f.head("nobody") + "nobody",
        f.head("sparse") + "sparse",
        f.head("sub") + "sub",
        "lrwxrwxrwx   1 " + f.root + "       4 " + f.date + "link -> file ",
        f.head("longlink") + "longlink -> " + long_target + " ",
        "lrwxrwxrwx   1 " + f.root + "       3 " + f.date + "dirlink -> sub ",
    };
    EXPECT_EQ(line_set(r.out), expected);
}

TEST(LonglistDir, EmptyDirectoryGivesDotAndDotDotOnly) {
    fixture f;
    ASSERT_EQ(mkdir(f.file("empty").c_str(), 0755), 0);
    pin(f.file("empty"));
    pin(f.top);
    run_result r = f.run("longlist-dir", {"empty"});
    std::string empty_head =
        "drwxr-xr-x   2 " + f.root + " " + size_column(f.file("empty")) + f.date;
    EXPECT_EQ(line_set(r.out), (std::multiset<std::string>{empty_head + ".", f.head(".") + ".."}));
    EXPECT_EQ(r.err, "");
}

TEST(LonglistDir, ResolvesEntriesInTheListedDirectoryEvenBesideASameNamedSubdirectory) {
    // d holds a file and a subdirectory also named d; d/d holds neither. Resolving an entry in
    // the wrong one of the two shows as a wrong link count or a missing file.
    temp_dir dir;
    ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("d/d").c_str(), 0755), 0);
    write_file(dir.file("d/only-here"), "x");
    chmod(dir.file("d/only-here").c_str(), 0600);
    for (const std::string &path :
         {dir.file("d/d"), dir.file("d/only-here"), dir.file("d"), dir.path})
        pin(path);
    run_options opts;
    opts.cwd = dir.path;
    opts.env = {"TZ=UTC"};
    run_result r = run_program({bin_path("longlist-dir"), "d"}, "", opts);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    std::string root = root_name(), date = "Mar  4  9: 7 ";
    EXPECT_EQ(line_set(r.out),
              (std::multiset<std::string>{
                  "drwxr-xr-x   3 " + root + " " + size_column(dir.file("d")) + date + ".",
                  "drwx------   3 " + root + " " + size_column(dir.path) + date + "..",
                  "drwxr-xr-x   2 " + root + " " + size_column(dir.file("d/d")) + date + "d",
                  "-rw-------   1 " + root + "       1 " + date + "only-here",
              }));
}

TEST(Listing, WrongArgumentCountGivesTheUsageLine) {
    for (const char *program : {"longlist", "longlist-link", "longlist-dir"}) {
        for (const std::vector<std::string> &argv :
             {std::vector<std::string>{bin_path(program)},
              std::vector<std::string>{bin_path(program), "a", "b"}}) {
            SCOPED_TRACE(std::string(program) + " with " + std::to_string(argv.size() - 1));
            run_result r = run_program(argv);
            EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "Usage:% " + bin_path(program) + " filename \n");
        }
    }
}

TEST(Listing, AMissingPathIsReportedWithItsName) {
    fixture f;
    for (const char *program : {"longlist", "longlist-link", "longlist-dir"}) {
        SCOPED_TRACE(program);
        run_result r = f.run(program, {"missing"});
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "missing: No such file or directory\n");
    }
    // longlist follows the link to a target that does not exist.
    ASSERT_EQ(symlink("nowhere", f.file("dangling").c_str()), 0);
    run_result r = f.run("longlist", {"dangling"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "dangling: No such file or directory\n");
}

TEST(LonglistDir, AFailedDirectoryReadIsReported) {
    // A directory removed while it is still open reads as a failure (ENOENT); the test keeps
    // one open and names it through its descriptor.
    temp_dir dir;
    ASSERT_EQ(mkdir(dir.file("gone").c_str(), 0755), 0);
    int fd = open(dir.file("gone").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(rmdir(dir.file("gone").c_str()), 0);
    std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd) + "/.";
    run_result r = run_program({bin_path("longlist-dir"), path});
    close(fd);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, path + ": No such file or directory\n");
}

TEST(LonglistLink, AFailedLinkReadIsReported) {
    // The executable link of a process that has ended but not been reaped cannot be read.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(0);
    siginfo_t info;
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    std::string path = "/proc/" + std::to_string(pid) + "/exe";
    run_result link = run_program({bin_path("longlist-link"), path});
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(link.exited && link.exit_code == 1) << describe(link);
    EXPECT_EQ(link.out, "");
    EXPECT_EQ(link.err, path + ": No such file or directory\n");
}

TEST(Listing, ATimeBeyondTheCalendarDoesNotCrash) {
    // tmpfs keeps a modification time far beyond what a broken-down time can hold.
    struct stat st;
    if (stat("/dev/shm", &st) != 0 || !S_ISDIR(st.st_mode))
        GTEST_SKIP() << "no /dev/shm";
    std::string path = "/dev/shm/longlist-test-" + std::to_string(getpid());
    write_file(path, "");
    chmod(path.c_str(), 0644);
    struct timespec times[2] = {{0, 0}, {static_cast<time_t>(1) << 62, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    bool kept = stat(path.c_str(), &st) == 0 && st.st_mtime == times[1].tv_sec;
    run_result r = run_program({bin_path("longlist-link"), path});
    unlink(path.c_str());
    if (!kept)
        GTEST_SKIP() << "/dev/shm does not keep such a time";
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.out, "-rw-r--r--   1 " + root_name() + "       0 ??? ?? ??:?? " + path + " \n");
}

} // namespace
