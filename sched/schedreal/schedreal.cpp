// schedreal: a task list run by the real kernel, with a trace of who really ran when.
//
// Every task of the list (schedsim's format, "n ARRIVAL NAME LENGTH PRIORITY [FREQ TIME]")
// becomes a child process. All of them are bound to one processor (sched_setaffinity), so that
// they compete for it, or with --cpus to several, among which the kernel moves them; they run
// under the kernel's policy chosen with --policy (sched_setscheduler): other
// (the default), batch or idle, where the priority field is the nice value (setpriority), or the
// real-time fifo or rr, where a smaller priority number gets a higher real-time priority. Each
// child sleeps until its arrival, then burns exactly LENGTH units of processor time in a busy
// loop, sleeping TIME units after every FREQ units of it as if it waited for a disk. The loop
// reads a monotonic clock and its own processor-time clock over and over: when more than a tenth
// of a unit (at least 50 microseconds) passes between two looks, something else had the
// processor meanwhile, and a stretch of running ends; it ends too where the processor that the
// loop finds itself on (sched_getcpu) changes. The children write their stretches
// into memory that they share with schedreal; nothing is printed while they run. At the end
// schedreal prints a trace in schedsim's form, times in units from the start: who arrived, one
// line per stretch that a task ran, its I/O, the time no task of the list ran as idle, the end
// and the two averages (turnaround = end - arrival, waiting = turnaround - length - I/O time).
// schedview draws it, beside schedsim's model of the same list. On several processors each
// stretch names its processor, no idle is shown, and a "#" line counts the migrations.
//
// Usage: schedreal [--policy other|batch|idle|fifo|rr] [--unit MICROSECONDS] [--cpus LIST] [FILE]
//        (no FILE, or -: standard input; fifo and rr need CAP_SYS_NICE or root)
// Try:   taskgen -n 3 -l 150-300 -r 0 > even.txt; schedreal even.txt > even-other.txt;
//        schedsim -a -p rr -q 100 even.txt > even-model.txt; schedview even-model.txt
//        even-other.txt; then, as root, schedreal -p rr even.txt > even-rr.txt and compare it too
#include "common.h"
#include "schedreal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const size_t MAX_TASKS = 1000;

struct policy_choice {
    const char *name;
    int policy;
    bool realtime;
};
static const policy_choice policies[] = {{"other", SCHED_OTHER, false},
                                         {"batch", SCHED_BATCH, false},
                                         {"idle", SCHED_IDLE, false},
                                         {"fifo", SCHED_FIFO, true},
                                         {"rr", SCHED_RR, true}};

struct options {
    const policy_choice *policy = &policies[0];
    long unit_us = 1000;
    std::vector<int> cpus; // in increasing order; none given: the processor schedreal starts on
    const char *file = nullptr;
};

// The memory that schedreal shares with the tasks' processes: the start time, then one record
// per task, then the stretches of all tasks.
struct shared_start {
    int64_t start_ns; // CLOCK_MONOTONIC at time 0 of the run; 0 until the run starts
    int64_t finished; // how many tasks have burnt all their time
};

// A run while the tasks' processes exist.
struct real_run {
    std::vector<real_task> tasks;
    std::vector<pid_t> pids; // 0: not started, or reaped
    void *shared = nullptr;
    size_t shared_size = 0;
    shared_start *start = nullptr;
    task_record *records = nullptr;
    stretch *stretches = nullptr;
    int go = -1;             // write end of the pipe on which the processes wait for the start
    int done = -1;           // write end of the pipe on which they wait, finished, for the end
    int64_t rr_slice_ns = 0; // rr: the kernel's round-robin slice
};

// Ends a run: kills every task's process that is left, by its pid, reaps them, and releases the
// shared memory. errno is as it was, for the message that may follow.
static void end_run(real_run *run) {
    int error = errno;
    for (pid_t pid : run->pids)
        if (pid > 0)
            kill(pid, SIGKILL);
    for (pid_t &pid : run->pids)
        if (pid > 0) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid = 0;
        }
    for (int *fd : {&run->go, &run->done})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    if (run->shared != nullptr)
        munmap(run->shared, run->shared_size);
    run->shared = nullptr;
    errno = error;
}

static int64_t clock_ns(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

static void sleep_until(int64_t ns) {
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// In a task's process: writes one stretch into the shared memory. Only this process writes its
// record; schedreal reads it after the process has ended. When the space is full the stretch is
// counted but not kept: nothing is written past the space.
static void note_stretch(task_record *r, stretch *area, int64_t start, int64_t end, int cpu,
                         bool io) {
    std::atomic_ref<int64_t> recorded(r->recorded);
    int64_t n = recorded.load(std::memory_order_relaxed);
    if (n < r->capacity) {
        stretch &s = area[r->first + n];
        std::atomic_ref<int64_t>(s.start_ns).store(start, std::memory_order_relaxed);
        std::atomic_ref<int64_t>(s.end_ns).store(end, std::memory_order_relaxed);
        std::atomic_ref<int64_t>(s.io_after).store(io ? 1 : 0, std::memory_order_relaxed);
        std::atomic_ref<int64_t>(s.cpu).store(cpu, std::memory_order_relaxed);
        recorded.store(n + 1, std::memory_order_release);
    } else {
        std::atomic_ref<int64_t>(r->lost).fetch_add(1, std::memory_order_relaxed);
        std::atomic_ref<int64_t>(r->lost_ns).fetch_add(end - start, std::memory_order_relaxed);
    }
    std::atomic_ref<int64_t>(r->end_ns).store(end, std::memory_order_relaxed);
    if (io)
        std::atomic_ref<int64_t>(r->io_count).fetch_add(1, std::memory_order_relaxed);
}

// In a task's process: burns length units of processor time, with an I/O sleep after every
// io_every units of it, and records every stretch in which it ran and on which processor. The
// loop looks at two clocks again and again, a microsecond or two apart: the monotonic clock
// tells when it runs, the process's processor-time clock how much time the kernel has charged
// to it; and before and after them, which processor it is on. When the kernel has moved it to
// another processor between two looks, its stretch ends there. When more than a gap passes
// between two looks, the loop did not run meanwhile and its stretch ends too. Either
// another process had the processor, and the little that the kernel charged to this one went to
// switching away from it and back (half ends the stretch, half begins the next); or the kernel
// charged the whole pause to this one, as it does for a long interrupt or when the machine
// itself was paused (a virtual machine's processor given to another machine): that is neither
// running nor work done, and is left out of both.
static void burn(const real_task &t, int64_t start, int64_t unit_ns, task_record *r,
                 stretch *area) {
    const int64_t need = t.length * unit_ns;
    const int64_t every = t.io_every * unit_ns;
    const int64_t gap = gap_ns(unit_ns);
    int64_t next_io = every > 0 ? every : INT64_MAX;
    int64_t work = 0;        // processor time spent in the loop
    int on = sched_getcpu(); // the processor of this stretch
    int64_t cpu_last = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    int64_t from = clock_ns(CLOCK_MONOTONIC); // this stretch began
    int64_t last = from;                      // the monotonic clock at the last look
    for (;;) {
        int here = sched_getcpu();
        int64_t now = clock_ns(CLOCK_MONOTONIC);
        int64_t cpu = clock_ns(CLOCK_THREAD_CPUTIME_ID);
        if (sched_getcpu() != here) // moved while it looked: the next look tells when
            continue;
        int64_t charged = cpu - cpu_last;
        if (now - last > gap || here != on) {
            if (charged > gap)
                charged = 0;
            note_stretch(r, area, from - start, last + charged / 2 - start, on, false);
            from = now - (charged - charged / 2);
            on = here;
        }
        work += charged;
        last = now;
        cpu_last = cpu;
        if (work >= need)
            break;
        if (work >= next_io) { // off to I/O: the processor is free for others
            note_stretch(r, area, from - start, last - start, on, true);
            sleep_until(last + t.io_time * unit_ns);
            next_io += every;
            on = sched_getcpu(); // it may wake on another processor
            from = last = clock_ns(CLOCK_MONOTONIC);
            cpu_last = clock_ns(CLOCK_THREAD_CPUTIME_ID);
        }
    }
    note_stretch(r, area, from - start, last - start, on, false);
}

// Waits until schedreal closes the write end of the pipe.
static void wait_for_close(int pipe_read_end) {
    char c;
    while (read(pipe_read_end, &c, 1) < 0 && errno == EINTR) {
    }
}

// The life of a task's process: wait for the start, sleep until its arrival, burn, and wait
// for the end of the run. A task that has finished waits for the others instead of exiting at
// once: tearing a process down takes the processor for a good part of a millisecond, which
// would delay the next task.
[[noreturn]] static void run_task(const real_run *run, size_t i, int go, int done, pid_t parent,
                                  int64_t unit_ns) {
    // If schedreal dies, however it dies, the kernel kills this process too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Its timers fire when they are due, not up to 50 microseconds later: tasks that arrive
    // together wake in the order of their wake-up times below, which is the list's order.
    prctl(PR_SET_TIMERSLACK, 1UL);
    const real_task &t = run->tasks[i];
    // A dry run of the loop first, into a record of its own, and a first write to its shared
    // record: the pages of its code and data are then in place, and the task's first stretch
    // does not begin with page faults.
    task_record dry{0, 1, 0, 0, 0, 0, 0};
    stretch dry_area[1];
    burn({t.name, 0, 0, 0, 0, 0, 0}, clock_ns(CLOCK_MONOTONIC), unit_ns, &dry, dry_area);
    std::atomic_ref<int64_t>(run->records[i].recorded).store(0, std::memory_order_relaxed);
    wait_for_close(go);
    int64_t start = std::atomic_ref<int64_t>(run->start->start_ns).load(std::memory_order_acquire);
    if (start == 0) // schedreal gave up before the start
        _exit(1);
    sleep_until(start + t.arrival * unit_ns + static_cast<int64_t>(i));
    burn(t, start, unit_ns, &run->records[i], run->stretches);
    std::atomic_ref<int64_t>(run->start->finished).fetch_add(1, std::memory_order_release);
    kill(parent, SIGUSR1); // "one more has finished"
    wait_for_close(done);
    _exit(0); // not exit: the stdio buffers and exit handlers are schedreal's
}

// Forks one process per task; each waits on a pipe until schedreal closes its end.
static void start_tasks(real_run *run, int64_t unit_ns) {
    int go[2], done[2];
    if (pipe2(go, O_CLOEXEC) != 0) {
        end_run(run);
        fatal("schedreal", errno, "pipe");
    }
    run->go = go[1];
    if (pipe2(done, O_CLOEXEC) != 0) {
        int error = errno;
        close(go[0]);
        end_run(run);
        fatal("schedreal", error, "pipe");
    }
    run->done = done[1];
    pid_t parent = getpid();
    for (size_t i = 0; i < run->tasks.size(); ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(done[1]);
            run_task(run, i, go[0], done[0], parent, unit_ns);
        }
        if (pid < 0) {
            int error = errno;
            close(go[0]);
            close(done[0]);
            end_run(run);
            fatal("schedreal", error, "fork");
        }
        run->pids[i] = pid;
    }
    close(go[0]);
    close(done[0]);
}

static std::string cpu_list_text(const std::vector<int> &cpus);

// Binds every task's process to the processors of the run and gives it the policy and its
// priority.
static void place_tasks(real_run *run, const options &o) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : o.cpus)
        CPU_SET(cpu, &set);
    const policy_choice &p = *o.policy;
    for (size_t i = 0; i < run->tasks.size(); ++i) {
        pid_t pid = run->pids[i];
        const real_task &t = run->tasks[i];
        if (sched_setaffinity(pid, sizeof set, &set) != 0) {
            end_run(run);
            fatal("schedreal", errno, "--cpus %s: sched_setaffinity",
                  cpu_list_text(o.cpus).c_str());
        }
        sched_param param{};
        param.sched_priority = p.realtime ? t.rt_priority : 0;
        if (sched_setscheduler(pid, p.policy, &param) != 0) {
            end_run(run);
            if (errno == EPERM && p.realtime)
                fatal("schedreal", errno,
                      "--policy %s needs the right to use real-time scheduling (CAP_SYS_NICE or "
                      "root)",
                      p.name);
            fatal("schedreal", errno, "--policy %s: sched_setscheduler", p.name);
        }
        timespec slice{};
        if (p.policy == SCHED_RR && sched_rr_get_interval(pid, &slice) == 0)
            run->rr_slice_ns = static_cast<int64_t>(slice.tv_sec) * 1000000000 + slice.tv_nsec;
        if (!p.realtime && setpriority(PRIO_PROCESS, static_cast<id_t>(pid), t.priority) != 0) {
            end_run(run);
            if (errno == EACCES || errno == EPERM)
                fatal("schedreal", errno,
                      "nice %d (task %s) needs the right to raise a priority (CAP_SYS_NICE or "
                      "root)",
                      t.priority, t.name.c_str());
            fatal("schedreal", errno, "setpriority");
        }
    }
}

// Moves schedreal itself off the tasks' processors, when it may run on another, so that its own
// wake-ups (at the end of each process) do not take a processor from the tasks.
static void keep_off(const std::vector<int> &cpus) {
    cpu_set_t others;
    if (sched_getaffinity(0, sizeof others, &others) != 0)
        return;
    for (int cpu : cpus)
        CPU_CLR(cpu, &others);
    if (CPU_COUNT(&others) > 0)
        sched_setaffinity(0, sizeof others, &others);
}

// Sets time 0 a little ahead, enough for every process to wake and set its timer, and lets
// them go: closing the pipe ends the read that each of them waits in.
static void release_tasks(real_run *run) {
    int64_t ahead = 20000000 + 200000 * static_cast<int64_t>(run->tasks.size());
    std::atomic_ref<int64_t>(run->start->start_ns)
        .store(clock_ns(CLOCK_MONOTONIC) + ahead, std::memory_order_release);
    close(run->go);
    run->go = -1;
}

// Waits until every task has finished, then lets their processes exit and reaps them. A signal
// in stops other than these two (Ctrl-C and the like), or a process that fails or is killed,
// ends the run.
static void wait_for_tasks(real_run *run, const sigset_t *stops) {
    size_t running = run->tasks.size();
    int64_t count = static_cast<int64_t>(running);
    while (running > 0) {
        int sig = sigwaitinfo(stops, nullptr);
        if (sig < 0 && errno == EINTR)
            continue;
        if (sig < 0) {
            end_run(run);
            fatal("schedreal", errno, "sigwaitinfo");
        }
        if (sig == SIGUSR1) { // a task has finished: when all have, the run is over
            std::atomic_ref<int64_t> finished(run->start->finished);
            if (run->done >= 0 && finished.load(std::memory_order_acquire) == count) {
                close(run->done);
                run->done = -1;
            }
            continue;
        }
        if (sig != SIGCHLD) {
            end_run(run);
            fatal("schedreal", 0, "%s: every task was stopped", strsignal(sig));
        }
        int status;
        pid_t pid;
        while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
            size_t i = static_cast<size_t>(std::find(run->pids.begin(), run->pids.end(), pid) -
                                           run->pids.begin());
            if (i == run->pids.size())
                continue;
            run->pids[i] = 0;
            --running;
            if (WIFSIGNALED(status) || WEXITSTATUS(status) != 0)
                end_run(run);
            const char *name = run->tasks[i].name.c_str();
            if (WIFSIGNALED(status))
                fatal("schedreal", 0, "task %s (process %d) was killed by signal %d (%s)", name,
                      pid, WTERMSIG(status), strsignal(WTERMSIG(status)));
            if (WEXITSTATUS(status) != 0)
                fatal("schedreal", 0, "task %s (process %d) ended with status %d", name, pid,
                      WEXITSTATUS(status));
        }
    }
}

// What the processes recorded, copied out of the shared memory after they have all ended.
static std::vector<measured_task> collect(const real_run *run) {
    std::vector<measured_task> measured(run->tasks.size());
    for (size_t i = 0; i < measured.size(); ++i) {
        task_record &shared = run->records[i];
        task_record r{};
        r.recorded = std::atomic_ref<int64_t>(shared.recorded).load(std::memory_order_acquire);
        r.first = shared.first;
        r.capacity = shared.capacity;
        r.lost = std::atomic_ref<int64_t>(shared.lost).load(std::memory_order_relaxed);
        r.lost_ns = std::atomic_ref<int64_t>(shared.lost_ns).load(std::memory_order_relaxed);
        r.end_ns = std::atomic_ref<int64_t>(shared.end_ns).load(std::memory_order_relaxed);
        r.io_count = std::atomic_ref<int64_t>(shared.io_count).load(std::memory_order_relaxed);
        measured[i].record = r;
        for (int64_t k = 0; k < r.recorded; ++k) {
            stretch &s = run->stretches[r.first + k];
            measured[i].stretches.push_back(
                {std::atomic_ref<int64_t>(s.start_ns).load(std::memory_order_relaxed),
                 std::atomic_ref<int64_t>(s.end_ns).load(std::memory_order_relaxed),
                 std::atomic_ref<int64_t>(s.io_after).load(std::memory_order_relaxed),
                 std::atomic_ref<int64_t>(s.cpu).load(std::memory_order_relaxed)});
        }
    }
    return measured;
}

// Helpers: the shared memory, the real-time priorities, the options.

// Maps the memory shared with the processes (MAP_SHARED: they see the same pages after fork).
// A task has room for two stretches a unit of its length and 64 more, at most 2^20: far more
// than the kernel makes (it gives a task a few units at a time); the rest would be counted only.
static void share_memory(real_run *run) {
    size_t count = run->tasks.size();
    std::vector<int64_t> room(count);
    int64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        room[i] = std::min<int64_t>(2 * int64_t{run->tasks[i].length} + 64, int64_t{1} << 20);
        total += room[i];
    }
    size_t records_at = 64; // a cache line for the start time
    size_t stretches_at = records_at + count * sizeof(task_record);
    run->shared_size = stretches_at + static_cast<size_t>(total) * sizeof(stretch);
    void *m = mmap(nullptr, run->shared_size, PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED)
        fatal("schedreal", errno, "shared memory of %zu bytes", run->shared_size);
    run->shared = m;
    char *base = static_cast<char *>(m);
    run->start = reinterpret_cast<shared_start *>(base);
    run->records = reinterpret_cast<task_record *>(base + records_at);
    run->stretches = reinterpret_cast<stretch *>(base + stretches_at);
    int64_t first = 0;
    for (size_t i = 0; i < count; ++i) {
        run->records[i].first = first;
        run->records[i].capacity = room[i];
        first += room[i];
    }
    run->pids.assign(count, 0);
}

// fifo, rr: the smallest priority number gets the highest real-time priority used, each larger
// number the next lower one, and the largest the lowest real-time priority, 1: below the
// kernel's own real-time threads, which go on running when they must.
static void rank_priorities(std::vector<real_task> &tasks, const policy_choice &p) {
    std::vector<int> numbers;
    for (const real_task &t : tasks)
        numbers.push_back(t.priority);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    int lowest = sched_get_priority_min(p.policy), highest = sched_get_priority_max(p.policy);
    int levels = static_cast<int>(numbers.size());
    if (levels > highest - lowest + 1)
        fatal("schedreal", 0,
              "--policy %s: the list has %d different priorities, more than the %d "
              "real-time priorities",
              p.name, levels, highest - lowest + 1);
    for (real_task &t : tasks) {
        int rank = static_cast<int>(std::lower_bound(numbers.begin(), numbers.end(), t.priority) -
                                    numbers.begin());
        t.rt_priority = lowest + levels - 1 - rank;
    }
}

static const char usage_line[] =
    "usage: schedreal [-p other|batch|idle|fifo|rr] [-u MICROSECONDS] [-c LIST] [FILE]";
static const char help_text[] =
    "usage: schedreal [-p other|batch|idle|fifo|rr] [-u MICROSECONDS] [-c LIST] [FILE]\n"
    "Runs the task list (FILE, or standard input) on the real kernel, one process per task on\n"
    "one processor or several, and prints a trace of who ran when in schedsim's form.\n"
    "  -p, --policy POLICY      other (default), batch or idle: the priority field is the nice\n"
    "                           value (-20 to 19); fifo or rr: real-time, a smaller priority\n"
    "                           number first (needs CAP_SYS_NICE or root)\n"
    "  -u, --unit MICROSECONDS  one unit of the task list, 100 to 1000000 (default 1000)\n"
    "  -c, --cpus LIST          the processors the tasks may run on, numbers with commas\n"
    "                           between, like 0,1 (default: the one schedreal starts on)\n"
    "  -h, --help               this text\n"
    "A task line: n ARRIVAL NAME LENGTH PRIORITY [FREQ TIME]; after every FREQ units of\n"
    "running the task sleeps TIME units (I/O); other lines are skipped. The words of\n"
    "schedsim's multiprocessor model after them (ws=, cpus=) are read and not used.\n"
    "On several processors a slice line ends in \" cpu K\", the processor it ran on (a slice\n"
    "ends where the kernel moves its task to another); there are no idle lines, since some\n"
    "processors may be idle while others are busy; a \"# migrations: N\" line counts how often\n"
    "a task's slice is on another processor than its slice before. The end and the averages\n"
    "are as on one: turnaround = end - arrival, waiting = turnaround - length - time in I/O.\n";

// The processors in text, with commas between: "0,1".
static std::string cpu_list_text(const std::vector<int> &cpus) {
    std::string text;
    for (int cpu : cpus) {
        if (!text.empty())
            text += ',';
        text += std::to_string(cpu);
    }
    return text;
}

// Reads --cpus LIST, processor numbers with commas between, into cpus in increasing order; a
// number given twice counts once. False when the list is not in that form.
static bool parse_cpu_list(const char *text, std::vector<int> *cpus) {
    std::string list = text;
    size_t at = 0;
    cpus->clear();
    for (;;) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? comma : comma - at);
        long cpu = 0;
        if (item.empty() || item[0] == '+' || item[0] == '-' ||
            !parse_decimal(item.c_str(), 0, CPU_SETSIZE - 1, &cpu))
            return false;
        cpus->push_back(static_cast<int>(cpu));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    std::sort(cpus->begin(), cpus->end());
    cpus->erase(std::unique(cpus->begin(), cpus->end()), cpus->end());
    return true;
}

static void read_options(int argc, char **argv, options *o) {
    static const option long_options[] = {{"policy", required_argument, nullptr, 'p'},
                                          {"unit", required_argument, nullptr, 'u'},
                                          {"cpus", required_argument, nullptr, 'c'},
                                          {"help", no_argument, nullptr, 'h'},
                                          {nullptr, 0, nullptr, 0}};
    opterr = 0; // the messages below instead of getopt's
    const char *cpus_text = nullptr;
    int c;
    while ((c = getopt_long(argc, argv, "p:u:c:h", long_options, nullptr)) != -1) {
        switch (c) {
        case 'h':
            fputs(help_text, stdout);
            exit(0);
        case 'p':
            o->policy = nullptr;
            for (const policy_choice &p : policies)
                if (strcmp(optarg, p.name) == 0)
                    o->policy = &p;
            if (o->policy == nullptr)
                fatal("schedreal", 0, "--policy %s: want other, batch, idle, fifo or rr\n%s",
                      optarg, usage_line);
            break;
        case 'u':
            if (!parse_decimal(optarg, MIN_UNIT_US, 1000000, &o->unit_us))
                fatal("schedreal", 0, "--unit %s: want microseconds from %ld to 1000000\n%s",
                      optarg, MIN_UNIT_US, usage_line);
            break;
        case 'c':
            if (!parse_cpu_list(optarg, &o->cpus))
                fatal("schedreal", 0,
                      "--cpus %s: want processor numbers from 0 to %d with commas between, "
                      "like 0,1\n%s",
                      optarg, CPU_SETSIZE - 1, usage_line);
            cpus_text = optarg;
            break;
        default:
            if (optopt == 'p' || optopt == 'u' || optopt == 'c')
                fatal("schedreal", 0, "%s needs a value\n%s", argv[optind - 1], usage_line);
            fatal("schedreal", 0, "unknown option: %s\n%s", argv[optind - 1], usage_line);
        }
    }
    if (optind < argc)
        o->file = argv[optind++];
    if (optind < argc)
        fatal("schedreal", 0, "one task list at most, not also %s\n%s", argv[optind], usage_line);
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        fatal("schedreal", errno, "sched_getaffinity");
    if (o->cpus.empty()) {
        int cpu = sched_getcpu();
        if (cpu < 0)
            fatal("schedreal", errno, "sched_getcpu");
        o->cpus.push_back(cpu);
        return;
    }
    std::vector<int> may;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            may.push_back(cpu);
    for (int cpu : o->cpus)
        if (!CPU_ISSET(cpu, &allowed))
            fatal("schedreal", 0,
                  "--cpus %s: %d is not a processor that schedreal may run on (those are %s)",
                  cpus_text, cpu, cpu_list_text(may).c_str());
}

// Where the kernel shows the base slice of its fair scheduler (under cfs, the minimum
// granularity), first found first; debugfs's files are there only where it is mounted.
static const char *const base_slice_files[] = {
    "/sys/kernel/debug/sched/base_slice_ns", "/proc/sys/kernel/sched_base_slice_ns",
    "/sys/kernel/debug/sched/min_granularity_ns", "/proc/sys/kernel/sched_min_granularity_ns"};

// For other, batch and idle: the kernel's fair scheduler, eevdf from version 6.6 on and cfs
// before it (schedsim -p eevdf and -p cfs model them), and its base slice where it shows it.
static void print_fair_scheduler(trace_out *out, const options &o) {
    utsname u = {};
    int major = 0, minor = 0;
    if (uname(&u) == 0)
        sscanf(u.release, "%d.%d", &major, &minor);
    bool eevdf = major > 6 || (major == 6 && minor >= 6);
    trace_printf(out, ", the kernel's fair scheduler %s (%s)", eevdf ? "eevdf" : "cfs", u.release);
    for (const char *file : base_slice_files) {
        FILE *f = fopen(file, "r");
        long long ns = 0;
        bool shown = f != nullptr && fscanf(f, "%lld", &ns) == 1 && ns > 0;
        if (f != nullptr)
            fclose(f);
        if (!shown)
            continue;
        long long us = ns / 1000;
        if (us % o.unit_us == 0)
            trace_printf(out, ", base slice %lld us = %lld units (%s)", us, us / o.unit_us, file);
        else
            trace_printf(out, ", base slice %lld us = %.1f units (%s)", us,
                         static_cast<double>(us) / o.unit_us, file);
        return;
    }
    trace_printf(out, ", its base slice not shown here (none of");
    for (const char *file : base_slice_files)
        trace_printf(out, " %s", file);
    trace_printf(out, " can be read)");
}

// The "# " line that opens the trace: how the run was made.
static void print_heading(trace_out *out, const options &o, const real_run &run) {
    trace_printf(out, "# schedreal: policy %s, unit %ld us, %s %s", o.policy->name, o.unit_us,
                 o.cpus.size() > 1 ? "cpus" : "cpu", cpu_list_text(o.cpus).c_str());
    if (run.rr_slice_ns > 0) {
        int64_t us = run.rr_slice_ns / 1000;
        if (us % o.unit_us == 0)
            trace_printf(out, ", the kernel's round-robin slice %lld us = %lld units",
                         static_cast<long long>(us), static_cast<long long>(us / o.unit_us));
        else
            trace_printf(out, ", the kernel's round-robin slice %lld us = %.1f units",
                         static_cast<long long>(us), static_cast<double>(us) / o.unit_us);
    }
    if (!o.policy->realtime)
        print_fair_scheduler(out, o);
    trace_text(out, "\n", 1);
}

int main(int argc, char **argv) {
    options o;
    read_options(argc, argv, &o);
    check_stdout_at_exit("schedreal");
    if ((o.file == nullptr || strcmp(o.file, "-") == 0) && isatty(STDIN_FILENO))
        fputs("reading the task list from the terminal; end it with Ctrl-D\n", stderr);

    real_run run;
    read_real_tasks(o.file, !o.policy->realtime, MAX_TASKS, run.tasks);
    if (run.tasks.empty()) // nothing to run, nothing to report
        return 0;
    if (o.policy->realtime)
        rank_priorities(run.tasks, *o.policy);

    // The signals that schedreal waits for stay blocked until it asks for them: the end of a
    // process, a task that has finished, and those that end a run early (one that the shell
    // told it to ignore stays ignored).
    signal(SIGCHLD, SIG_DFL);
    signal(SIGUSR1, SIG_DFL);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGCHLD);
    sigaddset(&stops, SIGUSR1);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN)
            sigaddset(&stops, sig);
    }
    sigprocmask(SIG_BLOCK, &stops, nullptr);

    const int64_t unit_ns = o.unit_us * 1000;
    share_memory(&run);
    start_tasks(&run, unit_ns);
    place_tasks(&run, o);
    keep_off(o.cpus);
    release_tasks(&run);
    wait_for_tasks(&run, &stops);

    std::vector<measured_task> measured = collect(&run);
    trace_out out;
    trace_open(&out, STDOUT_FILENO);
    print_heading(&out, o, run);
    end_run(&run);
    trace_figures figures;
    std::vector<real_line> lines =
        make_trace(run.tasks, measured, unit_ns, o.cpus.size() > 1, &figures);
    print_trace(&out, run.tasks, measured, unit_ns, lines, figures);
    if (!trace_flush(&out))
        fatal("schedreal", out.error, "stdout");
    trace_close(&out);
    return 0;
}
