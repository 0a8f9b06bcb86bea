// A program on a pseudo-terminal of its own, driven by the test through the master side.
#include "pty_driver.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace demo_test {

// Drives a program through the master side of a pseudo-terminal while the test also holds the
// slave side. pty_start opens the pair and forks, pty_send and pty_read work on the master, and
// pty_settings asks the slave. pty_finish drains the output, reaps the program and clears the pid,
// but leaves both sides open until the destructor, so settings can be read afterwards. Time-outs
// use the monotonic clock, which setting the wall clock does not move.
static double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// pid is positive only while the program is unreaped. The test matters: kill with -1 would signal
// every process the user may signal.
pty_child::~pty_child() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (master >= 0)
        close(master);
    if (slave >= 0)
        close(slave);
}

// True means that the fork worked. A failed execv shows up later, as a message on the terminal and
// exit status 127.
bool pty_start(pty_child &child, const std::vector<std::string> &argv, const pty_options &opts) {
    if (openpty(&child.master, &child.slave, nullptr, nullptr, nullptr) != 0)
        return false;
    fcntl(child.master, F_SETFD, FD_CLOEXEC);
    fcntl(child.slave, F_SETFD, FD_CLOEXEC);
    // Read before the fork, so that the program cannot have changed anything yet.
    tcgetattr(child.slave, &child.initial);
    int out = -1;
    if (!opts.stdout_path.empty()) {
        out = open(opts.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0)
            return false;
    }
    std::vector<std::string> args = argv;
    std::vector<char *> c_args;
    for (auto &a : args)
        c_args.push_back(a.data());
    c_args.push_back(nullptr);

    child.pid = fork();
    if (child.pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The order matters: only a session leader without a controlling terminal can take one
        // with TIOCSCTTY.
        setsid();
        ioctl(child.slave, TIOCSCTTY, 0);
        dup2(child.slave, 0);
        // Even with output going to a file, standard error stays on the terminal and is read
        // through the master.
        dup2(out >= 0 ? out : child.slave, 1);
        dup2(child.slave, 2);
        if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0)
            _exit(126);
        execv(c_args[0], c_args.data());
        const char msg[] = "test support: execv failed\n";
        (void)!write(2, msg, sizeof msg - 1);
        _exit(127);
    }
    if (out >= 0)
        close(out);
    return child.pid > 0;
}

bool pty_send(const pty_child &child, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(child.master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The whole text is searched after each read, so an `until` split over two reads is still found.
// With an empty `until`, it normally reads for the full time-out.
std::string pty_read(const pty_child &child, double timeout_seconds, const std::string &until) {
    std::string text;
    double deadline = now_seconds() + timeout_seconds;
    for (;;) {
        if (!until.empty() && text.find(until) != std::string::npos)
            return text;
        double left = deadline - now_seconds();
        if (left <= 0)
            return text;
        pollfd p{child.master, POLLIN, 0};
        // The added millisecond makes up for the cast rounding down: 0.4 ms left would otherwise
        // become a zero wait and a busy loop.
        int ready = poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the time-out is checked above
        char buf[4096];
        ssize_t n = read(child.master, buf, sizeof buf);
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return text; // the terminal is gone
    }
}

bool pty_settings(const pty_child &child, termios &settings) {
    return tcgetattr(child.slave, &settings) == 0;
}

bool pty_wait_settings(const pty_child &child, bool (*ready)(const termios &),
                       double timeout_seconds) {
    double deadline = now_seconds() + timeout_seconds;
    termios t{};
    while (now_seconds() < deadline) {
        if (pty_settings(child, t) && ready(t))
            return true;
        // The settings are sampled about every 10 ms, so a state that comes and goes between two
        // looks can be missed.
        usleep(10000);
    }
    return false;
}

run_result pty_finish(pty_child &child, double timeout_seconds) {
    run_result r;
    if (child.pid <= 0) {
        r.err = "test support: no program on the terminal";
        return r;
    }
    double deadline = now_seconds() + timeout_seconds;
    int status = 0;
    for (;;) {
        // The slave side held by the test keeps the master from reporting an end, so waitpid has
        // to tell when the program is over. Reading between the checks keeps it from blocking on a
        // full terminal buffer.
        r.out += pty_read(child, 0.05);
        pid_t p = waitpid(child.pid, &status, WNOHANG);
        if (p == child.pid)
            break;
        if (p < 0 && errno != EINTR)
            break;
        if (!r.timed_out && now_seconds() > deadline) {
            r.timed_out = true;
            kill(child.pid, SIGKILL);
        }
    }
    // Keeps the destructor from killing a pid that the system may have given to another process.
    child.pid = -1;
    r.exited = WIFEXITED(status);
    r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // What was written just before the end can take a moment to reach the master side.
    for (;;) {
        std::string more = pty_read(child, 0.2);
        // A quiet 0.2 seconds counts as the end of the output.
        if (more.empty())
            break;
        r.out += more;
    }
    return r;
}

bool same_settings(const termios &a, const termios &b) {
    // Comparing field by field leaves out any padding bytes in termios, which a memcmp of the
    // whole struct would include.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace demo_test
