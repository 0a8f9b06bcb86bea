// Runs lockpool, reads its first passes and checks the pool's bytes, then kills it by pid; and
// makes its locks fail with a locked-memory limit on an unprivileged uid.
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

using namespace demo_test;

const size_t POOL_SIZE = 104857600;

// Reads the child's standard error until it holds n lines or the time is up.
std::string read_lines(child_process &child, size_t n, double seconds) {
    std::string err;
    time_t end = time(nullptr) + static_cast<time_t>(seconds);
    while (split_lines(err).size() < n + (err.empty() || err.back() == '\n' ? 0 : 1) &&
           time(nullptr) < end) {
        pollfd p = {child.err_fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buf[4096];
        ssize_t got = read(child.err_fd, buf, sizeof buf);
        if (got <= 0)
            break;
        err.append(buf, static_cast<size_t>(got));
    }
    return err;
}

// The first and last address of a private mapping of pid that may hold the pool and little more.
bool find_mapping(pid_t pid, unsigned long &begin, unsigned long &end) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (sscanf(line.c_str(), "%lx-%lx", &begin, &end) == 2 && end - begin >= POOL_SIZE &&
            end - begin <= POOL_SIZE + (1 << 20) && line.find(" rw-p ") != std::string::npos)
            return true;
    return false;
}

// After a full pass, the pool, wherever it starts in its mapping, holds 0, 1, ..., 255, 0, ...
void expect_pool_pattern(pid_t pid) {
    unsigned long begin = 0, end = 0;
    ASSERT_TRUE(find_mapping(pid, begin, end)) << "no mapping of 100 MiB";
    int fd = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    std::string bytes(end - begin, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got =
            pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(begin + done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    ASSERT_EQ(done, bytes.size());
    size_t start = 0;
    auto follows = [&](size_t from, size_t n) {
        for (size_t i = 0; i < n; i++)
            if (static_cast<unsigned char>(bytes[from + i]) != i % 256)
                return false;
        return true;
    };
    while (start + POOL_SIZE <= bytes.size() && start < 65536 && !follows(start, 512))
        start++;
    ASSERT_TRUE(start < 65536 && start + POOL_SIZE <= bytes.size()) << "no pattern in the pool";
    EXPECT_TRUE(follows(start, POOL_SIZE)) << "the pool's pattern breaks off";
}

TEST(Lockpool, WritesThePoolPassAfterPass) {
    child_process child = start_program({bin_path("lockpool"), "0"});
    ASSERT_GT(child.pid, 0);
    std::string err = read_lines(child, 3, 60);
    EXPECT_EQ(err.substr(0, 33), "loop     0\nloop     1\nloop     2\n");
    if (err.size() >= 33)
        expect_pool_pattern(child.pid);
    run_result r = kill_program(child);
    EXPECT_EQ(r.signal, SIGKILL) << describe(r);
}

TEST(Lockpool, NeedsAnArgument) {
    run_result r = run_program({bin_path("lockpool")});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, "Usage: " + bin_path("lockpool") + " N\n");
}

TEST(Lockpool, PoolThatCannotBeAllocated) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so an address-space "
                    "limit cannot make the pool's allocation fail";
#endif
    run_result r =
        run_program({"/bin/sh", "-c", "ulimit -v 65536 && exec " + bin_path("lockpool") + " 0"});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
    EXPECT_EQ(r.err, std::string("pool malloc: ") + strerror(ENOMEM) + "\n");
}

// Runs "lockpool 1" under a locked-memory limit of kib KiB. The limit does not bind root, so as
// root the program runs as nobody, from a copy that nobody can reach.
struct limited_lockpool {
    temp_dir dir;
    std::string command;
    bool usable = true;
    explicit limited_lockpool(const std::string &kib) {
        command = "ulimit -l " + kib + " && exec ";
        if (geteuid() == 0) {
            usable = access("/usr/bin/setpriv", X_OK) == 0;
            command += "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
        }
        std::string copy = dir.file("lockpool");
        write_file(copy, read_file(bin_path("lockpool")));
        chmod(dir.path.c_str(), 0755);
        chmod(copy.c_str(), 0755);
        command += copy + " 1";
    }
};

TEST(Lockpool, LockFailsUnderALockedMemoryLimit) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer replaces mlock with a call that does nothing and succeeds";
#endif
    struct limit_case {
        const char *kib;
        std::string err;
    };
    const limit_case cases[] = {
        {"1024", std::string("pool mlock: ") + strerror(ENOMEM) + "\n"},
        {"0", std::string("main mlock: ") + strerror(EPERM) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("ulimit -l ") + c.kib);
        limited_lockpool lp(c.kib);
        if (!lp.usable)
            GTEST_SKIP() << "setpriv (util-linux) is needed to drop root for the limit to bind";
        run_result r = run_program({"/bin/sh", "-c", lp.command});
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Lockpool, LockedPoolStaysResident) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer replaces mlock with a call that does nothing and succeeds";
#endif
    // Root may lock without limit; anyone else needs a limit above the pool and a page.
    rlimit rl{};
    getrlimit(RLIMIT_MEMLOCK, &rl);
    if (geteuid() != 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < POOL_SIZE + 4096)
        GTEST_SKIP() << "the locked-memory limit (ulimit -l) is below 100 MiB and a page";
    child_process child = start_program({bin_path("lockpool"), "1"});
    ASSERT_GT(child.pid, 0);
    std::string err = read_lines(child, 2, 60);
    EXPECT_EQ(err.substr(0, 22), "loop     0\nloop     1\n");
    std::ifstream status("/proc/" + std::to_string(child.pid) + "/status");
    std::string line;
    long locked_kib = -1;
    while (std::getline(status, line))
        if (sscanf(line.c_str(), "VmLck: %ld kB", &locked_kib) == 1)
            break;
    EXPECT_GE(locked_kib, 102400 + 4) << "VmLck of the running lockpool";
    kill_program(child);
}

} // namespace
