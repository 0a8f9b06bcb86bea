// schedcheck's reference run. schedcheck does not simulate anything itself: it runs the schedsim
// program that was built beside it, with the student's options and --explain, and reads what it
// prints. The trace gives the slices; the "#" lines give the reason for each decision; the task
// list gives each task's arrival and length, from which the figures follow:
//     response = first run - arrival, turnaround = end - arrival,
//     waiting = turnaround - length - time in I/O.
#include "check_run.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

void check_failed(const char *format, ...) {
    fflush(stdout);
    fputs("schedcheck: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    exit(2);
}

// The task list

// Reads the list the way schedsim does (a 1024-byte fgets buffer, "%c %d %s %d %d" and an
// optional "%d %d"). schedsim has read it first and refused a bad one, so every line that begins
// with 'n' here holds its five fields.
static void read_tasks(const schedsim_options *o, check_run *run) {
    FILE *f = fopen(o->file, "r");
    if (f == nullptr)
        check_failed("%s: %s", o->file, strerror(errno));
    char buf[1024], name[1024], type;
    int number = 0;
    bool at_line_start = true;
    while (fgets(buf, sizeof buf, f) != nullptr) {
        if (at_line_start)
            ++number;
        at_line_start = strchr(buf, '\n') != nullptr;
        if (buf[0] != 'n')
            continue;
        int arrival = 0, length = 0, priority = 0, every = 0, time = 0;
        int fields = sscanf(buf, "%c %d %1023s %d %d %d %d", &type, &arrival, name, &length,
                            &priority, &every, &time);
        if (fields < 5)
            check_failed("%s line %d: not a task line, yet schedsim took it", o->file, number);
        auto known = run->by_name.find(name);
        if (known != run->by_name.end())
            check_failed("%s line %d: the name %s is on line %d too; schedcheck needs a name of "
                         "its own for each task",
                         o->file, number, name, run->tasks[known->second].line);
        // Without -a every task arrives at 0 and does no I/O.
        bool io = o->arrivals && fields == 7 && every > 0;
        check_task t = {
            name, o->arrivals ? arrival : 0, length, io ? every : 0, number, 0, -1, 0, 0, false};
        run->by_name.emplace(t.name, static_cast<int>(run->tasks.size()));
        run->tasks.push_back(t);
    }
    fclose(f);
}

// Running schedsim

// The schedsim program in the folder of this one.
static std::string schedsim_path() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n < 0)
        check_failed("/proc/self/exe: %s", strerror(errno));
    self[n] = '\0';
    char *slash = strrchr(self, '/');
    return std::string(self, slash != nullptr ? static_cast<size_t>(slash - self) : 0) +
           "/schedsim";
}

// Runs path with args (no shell, no PATH search), its standard output into *out and its
// standard error into *err; returns its wait status.
static int run_program(const std::string &path, std::vector<char *> &args, std::string *out,
                       std::string *err) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        check_failed("pipe: %s", strerror(errno));
    pid_t pid = fork();
    if (pid < 0)
        check_failed("fork: %s", strerror(errno));
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY); // it reads the task file, never our input
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (int fd : {null, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd > STDERR_FILENO)
                close(fd);
        execv(path.c_str(), args.data());
        dprintf(STDERR_FILENO, "schedcheck: %s: %s\n", path.c_str(), strerror(errno));
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Both pipes are read as the output comes, so that neither fills up and stops schedsim.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *into[2] = {out, err};
    int open_pipes = 2;
    while (open_pipes > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            check_failed("poll: %s", strerror(errno));
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[1 << 16];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
                continue;
            }
            into[i]->append(buf, static_cast<size_t>(got));
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            check_failed("waitpid: %s", strerror(errno));
    return status;
}

// Reading the trace

[[noreturn]] static void bad_trace(size_t number, const std::string &line) {
    check_failed("cannot read schedsim's output, line %zu: %s", number, line.c_str());
}

// A decimal number at text[*at] ("-" allowed), moving *at past it; false when there is none.
static bool take_number(const std::string &text, size_t *at, long *value) {
    size_t start = *at, i = start;
    if (i < text.size() && text[i] == '-')
        ++i;
    size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digits || i - digits > 10)
        return false;
    *value = strtol(text.c_str() + start, nullptr, 10);
    *at = i;
    return true;
}

// The number that makes up the rest of text from *at, or false.
static bool rest_is_number(const std::string &text, size_t at, long *value) {
    return take_number(text, &at, value) && at == text.size();
}

static int task_of(check_run *run, const std::string &name, size_t number,
                   const std::string &line) {
    auto found = run->by_name.find(name);
    if (found == run->by_name.end())
        bad_trace(number, line);
    return found->second;
}

// One line of the trace: a "#" line, a slice, an arrival, an I/O, an idle stretch, the end or an
// average.
static void read_trace_line(check_run *run, const std::string &line, size_t number) {
    long value = 0;
    if (line.empty())
        return;
    if (line[0] == '#') {
        size_t at = 2;
        if (line.compare(0, 2, "# ") == 0 && take_number(line, &at, &value) &&
            line.compare(at, 2, ": ") == 0)
            run->notes.push_back(
                {static_cast<int>(value), run->slices.size(), line.substr(at + 2)});
        else
            run->order.push_back(line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1));
        return;
    }
    static const char wait[] = "average waiting time = ", turn[] = "average turn around time = ";
    if (line.compare(0, sizeof wait - 1, wait) == 0 &&
        rest_is_number(line, sizeof wait - 1, &run->average_wait))
        return;
    if (line.compare(0, sizeof turn - 1, turn) == 0 &&
        rest_is_number(line, sizeof turn - 1, &run->average_turnaround))
        return;
    size_t at = 0;
    if (!take_number(line, &at, &value) || at >= line.size() || line[at] != '\t')
        bad_trace(number, line);
    int time = static_cast<int>(value);
    std::string rest = line.substr(at + 1);
    if (rest == "end:") {
        run->end = time;
        return;
    }
    if (rest.compare(0, 9, "idle for ") == 0 && rest_is_number(rest, 9, &value))
        return;
    // "NAME: ...": a name holds no blank, so the first ": " ends it.
    size_t colon = rest.find(": ");
    if (colon == std::string::npos)
        bad_trace(number, line);
    std::string name = rest.substr(0, colon), what = rest.substr(colon + 2);
    int t = task_of(run, name, number, line);
    if (what == "arrives")
        return;
    if (what.compare(0, 3, "io ") == 0 && rest_is_number(what, 3, &value)) {
        run->tasks[t].io += value;
        if (!run->slices.empty() && run->slices.back().task == t)
            run->slices.back().io_after = true;
        return;
    }
    if (!rest_is_number(what, 0, &value))
        bad_trace(number, line);
    run->slices.push_back({time, static_cast<int>(value), t, name, 0, false});
}

// Each task's figures from the slices, and the sums of the averages.
static void add_figures(check_run *run) {
    for (const check_slice &s : run->slices) {
        check_task &t = run->tasks[s.task];
        if (t.first < 0)
            t.first = s.start;
        t.ran += s.length;
        t.end = s.start + s.length;
    }
    for (check_task &t : run->tasks) {
        t.finished = t.first >= 0 && t.ran == t.length;
        if (t.first >= 0) {
            ++run->ran_count;
            run->total_response += t.first - t.arrival;
        }
        if (t.finished) {
            ++run->finished_count;
            run->total_turnaround += t.end - t.arrival;
            run->total_wait += t.end - t.arrival - t.length - t.io;
        }
    }
}

void make_reference(const schedsim_options *o, char **argv, int options_end, check_run *run) {
    run->o = o;
    std::string path = schedsim_path();
    std::vector<char *> args;
    args.push_back(const_cast<char *>("schedsim"));
    args.push_back(const_cast<char *>("--explain"));
    for (int i = 1; i < options_end; ++i)
        args.push_back(argv[i]);
    args.push_back(const_cast<char *>(o->file));
    args.push_back(nullptr);
    std::string out, err;
    int status = run_program(path, args, &out, &err);
    fputs(err.c_str(), stderr); // a bad task list: schedsim's "schedsim: line N: ..."
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (err.empty() && WIFSIGNALED(status))
            check_failed("%s ended by signal %d", path.c_str(), WTERMSIG(status));
        if (err.empty())
            check_failed("%s ended with status %d", path.c_str(), WEXITSTATUS(status));
        exit(2);
    }

    read_tasks(o, run);
    size_t number = 0;
    for (size_t start = 0; start < out.size(); ++number) {
        size_t newline = out.find('\n', start);
        if (newline == std::string::npos)
            newline = out.size();
        read_trace_line(run, out.substr(start, newline - start), number + 1);
        start = newline + 1;
    }
    add_figures(run);
    // The sums above follow the rules; schedsim's report must agree with them.
    long count = static_cast<long>(run->tasks.size());
    if (count > 0 && (run->total_wait / count != run->average_wait ||
                      run->total_turnaround / count != run->average_turnaround))
        check_failed("schedsim's averages (%ld, %ld) are not those of its trace (%ld, %ld)",
                     run->average_wait, run->average_turnaround,
                     static_cast<long>(run->total_wait / count),
                     static_cast<long>(run->total_turnaround / count));
}
