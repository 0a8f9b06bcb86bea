// Runs a program in a child process with piped standard streams and a time-out.
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Runs programs with execve behind three pipes and gathers their output and ending into a
// run_result. start_program forks and hands back the parent's pipe ends. finish_program then feeds
// the input, drains both outputs in one poll loop, enforces the deadline and reaps the child,
// leaving -1 in the pid and descriptors. run_program and kill_program are built on it. The other
// helpers build paths, pin a thread to one processor and split text.
extern char **environ;

namespace demo_test {

// Built by appending, not with operator+: GCC 12 warns falsely (array-bounds) about the
// temporary strings of a + chain when the headers come precompiled.
static std::string joined(const char *folder, const std::string &name) {
    std::string path = folder;
    path += '/';
    path += name;
    return path;
}

std::string bin_path(const std::string &program) {
    return joined(DEMO_BIN_DIR, program);
}

std::string test_bin_path(const std::string &program) {
    return joined(DEMO_TEST_DIR, program);
}

std::string source_path(const std::string &relative) {
    return joined(DEMO_SOURCE_DIR, relative);
}

static double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// An inherited entry is dropped when its name is listed in unset_env or is set by env, so a
// replaced name does not appear twice: with "A=1" inherited and "A=2" in env, only "A=2" is left.
// A name in both lists ends up set.
static std::vector<std::string> child_environment(const run_options &opts) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const auto &u : opts.unset_env)
            drop = drop || u == name;
        for (const auto &s : opts.env)
            drop = drop || s.substr(0, s.find('=')) == name;
        if (!drop)
            env.push_back(entry);
    }
    env.insert(env.end(), opts.env.begin(), opts.env.end());
    return env;
}

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged until
// execve. The closing null marks the end of the list.
static std::vector<char *> c_strings(std::vector<std::string> &v) {
    std::vector<char *> out;
    for (auto &s : v)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

child_process start_program(const std::vector<std::string> &argv, const run_options &opts) {
    // A child that stops reading must not kill the test with SIGPIPE; the child gets the
    // default disposition back before exec.
    signal(SIGPIPE, SIG_IGN);
    // All allocation happens before fork. In the child of a threaded process it could hang on a
    // lock that another thread held at the fork.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = child_environment(opts);
    std::vector<char *> c_args = c_strings(args);
    std::vector<char *> c_env = c_strings(env);

    int in[2], out[2], err[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile; a stray write end
    // there would hold back the end of file.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        // A blocked-signal mask survives exec, so the program is given an empty one.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0)
            _exit(126);
        execve(c_args[0], c_args.data(), c_env.data());
        const char msg[] = "test support: execve failed\n";
        (void)!write(2, msg, sizeof msg - 1);
        // _exit skips the exit handlers and the buffered output that the child copied from the
        // test.
        _exit(127);
    }
    // The parent must drop the child's ends: while it held out[1] or err[1] itself, reading the
    // other end would never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return {};
    }
    // With a blocking write, a large input could deadlock: the test stuck on a full input pipe,
    // the child on a full output pipe that nobody drains.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    return {pid, in[1], out[0], err[0]};
}

static void close_fd(int &fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The field that does not apply keeps a neutral value: a child killed by SIGKILL gives exited
// false, exit_code -1 and signal 9.
static void record_status(run_result &r, int status) {
    r.exited = WIFEXITED(status);
    r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// The main loop runs until both outputs reach end of file, not merely until the child ends, so
// output still in the pipes after its death is collected too.
run_result finish_program(child_process &child, const std::string &input, double timeout_seconds) {
    run_result r;
    if (child.pid <= 0) {
        r.err = "test support: could not start the program";
        return r;
    }
    size_t written = 0;
    if (input.empty())
        close_fd(child.in_fd);
    double deadline = now_seconds() + timeout_seconds;
    double exited_at = 0;
    bool reaped = false;
    while (child.out_fd >= 0 || child.err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (child.out_fd >= 0)
            fds[n++] = {child.out_fd, POLLIN, 0};
        if (child.err_fd >= 0)
            fds[n++] = {child.err_fd, POLLIN, 0};
        if (child.in_fd >= 0)
            fds[n++] = {child.in_fd, POLLOUT, 0};
        // The 50 ms limit lets the waitpid and deadline checks below run even when the child is
        // silent.
        poll(fds, static_cast<nfds_t>(n), 50);
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == child.in_fd) {
                ssize_t w = write(child.in_fd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                // A full pipe (EAGAIN) is tried again on a later round. Other errors, such as
                // EPIPE from a child that closed its input, end the feeding without failing the
                // run.
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                    close_fd(child.in_fd);
                continue;
            }
            char buf[65536];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            std::string &dest = fds[i].fd == child.out_fd ? r.out : r.err;
            if (got > 0)
                dest.append(buf, static_cast<size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                close_fd(fds[i].fd == child.out_fd ? child.out_fd : child.err_fd);
        }
        int status = 0;
        if (!reaped && waitpid(child.pid, &status, WNOHANG) == child.pid) {
            reaped = true;
            record_status(r, status);
            exited_at = now_seconds();
        }
        // A grandchild that keeps the pipes open must not hold the test for long.
        if (reaped && now_seconds() - exited_at > 2)
            break;
        if (!reaped && now_seconds() > deadline) {
            r.timed_out = true;
            kill(child.pid, SIGKILL);
            // Moving the deadline an hour ahead avoids repeated kills while the loop goes on to
            // drain and reap.
            deadline = now_seconds() + 3600;
        }
    }
    close_fd(child.in_fd);
    close_fd(child.out_fd);
    close_fd(child.err_fd);
    // Reached when both outputs closed before waitpid had seen the child end.
    if (!reaped) {
        int status = 0;
        if (!r.timed_out && now_seconds() > deadline) {
            r.timed_out = true;
            kill(child.pid, SIGKILL);
        }
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        record_status(r, status);
    }
    child.pid = -1;
    return r;
}

// A child that had already ended keeps its own status, as it stays unreaped, and its pid reserved,
// until finish_program.
run_result kill_program(child_process &child) {
    if (child.pid > 0)
        kill(child.pid, SIGKILL);
    return finish_program(child, "", 10);
}

run_result run_program(const std::vector<std::string> &argv, const std::string &input,
                       const run_options &opts) {
    child_process child = start_program(argv, opts);
    // A second write end, kept until the child has ended, so that its input never ends.
    int held =
        opts.stdin_held_open && child.in_fd >= 0 ? fcntl(child.in_fd, F_DUPFD_CLOEXEC, 0) : -1;
    // The duplicate must exist before this call, which closes in_fd at once when input is empty.
    run_result r = finish_program(child, input, opts.timeout_seconds);
    if (held >= 0)
        close(held);
    return r;
}

std::string describe(const run_result &r) {
    // Tested first because a child killed by the time-out normally carries signal 9 as well.
    if (r.timed_out)
        return "timed out";
    if (r.exited)
        return "exit " + std::to_string(r.exit_code);
    return "signal " + std::to_string(r.signal) + " (" + strsignal(r.signal) + ")";
}

one_cpu::one_cpu() {
    CPU_ZERO(&saved);
    if (sched_getaffinity(0, sizeof saved, &saved) != 0)
        return;
    // Finds the lowest allowed processor: with 2 and 3 allowed, first becomes 2. If reading or
    // setting the mask fails, pinned stays false and the destructor changes nothing.
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    pinned = sched_setaffinity(0, sizeof one, &one) == 0;
}

one_cpu::~one_cpu() {
    if (pinned)
        sched_setaffinity(0, sizeof saved, &saved);
}

// Empty lines are kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and "b", and an
// empty text gives no lines.
std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

} // namespace demo_test
