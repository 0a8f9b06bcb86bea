// Runs the seatbook programs as real processes against the two data files in a temporary
// directory of their own, alone, in sequence and many at once, and compares their messages; and
// their command line: -h/--help and a standard output that cannot be written.
#include "cli_checks.h"
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace demo_test;

const std::string seats = "plane_reserve";
const std::string rooms = "hotel_reserve";

struct program_info {
    const char *name;
    std::string prefix;
    int seat_full_status;     // exit status when no seat is left
    std::string opened_first; // the data file that it opens first
    std::string locked_first; // the data file that it locks first
};

const program_info programs[] = {
    {"seatbook", "", 1, seats, seats},
    {"seatbook-one", "1:", 1, seats, seats},
    {"seatbook-two", "2:", 2, rooms, seats},
    {"seatbook-hold-one", "1:", 1, seats, seats},
    {"seatbook-hold-two", "2:", 1, rooms, rooms},
};
const program_info &base = programs[0];

const std::string &locked_second(const program_info &p) {
    return p.locked_first == seats ? rooms : seats;
}

// Exit status when the file has no place left (or its new count cannot be written).
int full_status(const program_info &p, const std::string &file) {
    return file == seats ? p.seat_full_status : 1;
}

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void put_counts(const temp_dir &dir, const std::string &seat_text, const std::string &room_text) {
    write_file(dir.file(seats), seat_text);
    write_file(dir.file(rooms), room_text);
}

// One message as the program writes it: prefix, pid, text, newline.
std::string message(const program_info &p, pid_t pid, const std::string &text) {
    return p.prefix + std::to_string(pid) + " " + text + "\n";
}

std::string messages(const program_info &p, pid_t pid, const std::vector<std::string> &texts) {
    std::string all;
    for (const auto &t : texts)
        all += message(p, pid, t);
    return all;
}

child_process start_in(const temp_dir &dir, const program_info &p) {
    run_options opts;
    opts.cwd = dir.path;
    return start_program({bin_path(p.name)}, opts);
}

// Runs p once in dir and checks its messages (pid included), its status and that it wrote
// nothing on standard output.
void expect_run(const temp_dir &dir, const program_info &p, const std::vector<std::string> &texts,
                int status) {
    child_process child = start_in(dir, p);
    pid_t pid = child.pid;
    run_result r = finish_program(child, "", 60);
    EXPECT_TRUE(r.exited && r.exit_code == status) << p.name << ": " << describe(r) << "\n"
                                                   << r.err;
    EXPECT_EQ(r.err, messages(p, pid, texts)) << p.name;
    EXPECT_EQ(r.out, "") << p.name;
}

void expect_counts(const temp_dir &dir, const std::string &seat_text, const std::string &room_text,
                   const std::string &context) {
    EXPECT_EQ(read_file(dir.file(seats)), seat_text) << context;
    EXPECT_EQ(read_file(dir.file(rooms)), room_text) << context;
}

// Runs body(i) for i in [0, n) in threads of its own and waits for all of them: the slow
// variants spend most of their time asleep, so independent cases share the wait.
void concurrently(size_t n, const std::function<void(size_t)> &body) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < n; ++i)
        threads.emplace_back(body, i);
    for (auto &t : threads)
        t.join();
}

struct timed_line {
    double at;  // seconds since the watch's start time
    size_t who; // index of the child that wrote it
    std::string text;
};

// Reads the children's standard error line by line, noting when each line arrived, until all
// of them have closed it (they have ended), `seconds` have passed, or stop(lines) holds.
std::vector<timed_line>
watch(std::vector<child_process> &children, double start, double seconds,
      const std::function<bool(const std::vector<timed_line> &)> &stop = nullptr,
      std::vector<timed_line> lines = {}) {
    std::vector<std::string> partial(children.size());
    double deadline = now() + seconds;
    while (now() < deadline && !(stop && stop(lines))) {
        std::vector<pollfd> fds;
        std::vector<size_t> owner;
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].err_fd >= 0) {
                fds.push_back({children[i].err_fd, POLLIN, 0});
                owner.push_back(i);
            }
        }
        if (fds.empty())
            break;
        poll(fds.data(), fds.size(), 50);
        for (size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].revents == 0)
                continue;
            char buf[4096];
            ssize_t got = read(fds[k].fd, buf, sizeof buf);
            size_t who = owner[k];
            if (got <= 0) {
                if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    close(children[who].err_fd);
                    children[who].err_fd = -1;
                }
                continue;
            }
            partial[who].append(buf, static_cast<size_t>(got));
            for (size_t nl; (nl = partial[who].find('\n')) != std::string::npos;) {
                lines.push_back({now() - start, who, partial[who].substr(0, nl + 1)});
                partial[who].erase(0, nl + 1);
            }
        }
    }
    return lines;
}

std::string text_of(const std::vector<timed_line> &lines, size_t who) {
    std::string all;
    for (const auto &l : lines)
        if (l.who == who)
            all += l.text;
    return all;
}

bool still_running(const child_process &c) {
    return c.err_fd >= 0; // standard error stays open until the process ends
}

// Holds an exclusive lock on a file from the test process (close-on-exec, so no child inherits
// it) until the end of the scope.
struct held_lock {
    int fd;
    explicit held_lock(const std::string &path) : fd(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd, 0) << path;
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~held_lock() {
        close(fd);
    }
    held_lock(const held_lock &) = delete;
    held_lock &operator=(const held_lock &) = delete;
};

// True when another process holds a lock on path (a free lock is taken and at once let go).
bool locked_by_other(const std::string &path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return busy;
}

TEST(Seatbook, SequentialRunsLowerBothCountsUntilNoneIsLeft) {
    // Two places in the file locked first and one in the other: the first run takes both, the
    // second takes one but finds none in the other file (the first stays taken), the third
    // finds none in the first file.
    concurrently(std::size(programs), [](size_t i) {
        const program_info &p = programs[i];
        const std::string &first = p.locked_first, &second = locked_second(p);
        temp_dir dir;
        write_file(dir.file(first), "2\n");
        write_file(dir.file(second), "1\n");
        expect_run(dir, p, {"reserve " + first, "reserve " + second}, 0);
        EXPECT_EQ(read_file(dir.file(first)) + read_file(dir.file(second)), "1\n0\n") << p.name;
        expect_run(dir, p, {"reserve " + first, "cannot reserve " + second},
                   full_status(p, second));
        expect_counts(dir, "0\n", "0\n", std::string(p.name) + " run 2");
        expect_run(dir, p, {"cannot reserve " + first}, full_status(p, first));
        expect_counts(dir, "0\n", "0\n", std::string(p.name) + " run 3");
    });
}

TEST(Seatbook, RewriteKeepsTheOldLinesTailAndOnlyTheFirstLineCounts) {
    struct rewrite_case {
        std::string before, after;
    };
    const rewrite_case cases[] = {
        {"10\n", "9\n\n"},
        {"10", "9\n"},
        {" +7 seats\n", "6\n7 seats\n"},
        {"3\n0\n", "2\n0\n"},
        {"2147483647\n", "2147483646\n"}, // the largest int is still a count
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("seat file \"" + c.before + "\"");
        temp_dir dir;
        put_counts(dir, c.before, "5\n");
        expect_run(dir, base, {"reserve " + seats, "reserve " + rooms}, 0);
        expect_counts(dir, c.after, "4\n", "after one run");
    }
    temp_dir dir;
    put_counts(dir, "10\n", "10\n");
    expect_run(dir, base, {"reserve " + seats, "reserve " + rooms}, 0);
    expect_run(dir, base, {"reserve " + seats, "reserve " + rooms}, 0);
    expect_counts(dir, "8\n\n", "8\n\n", "the second run reads the 9 left by the first");
}

TEST(Seatbook, NoPlaceLeftLeavesTheFileUnchanged) {
    struct full_case {
        std::string seat_text, room_text;
        std::vector<std::string> texts;
    };
    const std::vector<std::string> no_seat = {"cannot reserve " + seats};
    const std::vector<std::string> no_room = {"reserve " + seats, "cannot reserve " + rooms};
    const full_case cases[] = {
        {"", "5\n", no_seat},
        {"seats\n5\n", "5\n", no_seat},
        {"\n7\n", "5\n", no_seat},
        {"0\n", "5\n", no_seat},
        {"-4\n", "5\n", no_seat},
        // Too large for an int: no count, rather than the largest int (the real count is lost).
        {"2147483648\n", "5\n", no_seat},
        {"99999999999999999999\n", "5\n", no_seat},
        {"3\n", "", no_room},
        {"3\n", "3000000000\n", no_room},
        {"3\n", "none left\n", no_room},
        {"3\n", "-1\n", no_room},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("seats \"" + c.seat_text + "\", rooms \"" + c.room_text + "\"");
        temp_dir dir;
        put_counts(dir, c.seat_text, c.room_text);
        expect_run(dir, base, c.texts, 1);
        // No rollback: a seat taken before the room failed stays taken.
        expect_counts(dir, c.texts.size() == 2 ? "2\n" : c.seat_text, c.room_text, "after");
    }
}

TEST(Seatbook, MissingFileStopsEveryVariantBeforeAnyLock) {
    // The file that is present is locked by the test: a program that tried to lock it would
    // hang, and the run's time-out would fail the test.
    for (const auto &p : programs) {
        for (const std::string &missing : {seats, rooms}) {
            SCOPED_TRACE(std::string(p.name) + " without " + missing);
            temp_dir dir;
            const std::string present = missing == seats ? rooms : seats;
            write_file(dir.file(present), "5\n");
            held_lock lock(dir.file(present));
            child_process child = start_in(dir, p);
            pid_t pid = child.pid;
            run_result r = finish_program(child, "", 10);
            EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
            EXPECT_EQ(r.err, message(p, pid, "can't open " + missing));
            EXPECT_EQ(read_file(dir.file(present)), "5\n");
            EXPECT_FALSE(file_exists(dir.file(missing)));
        }
        SCOPED_TRACE(std::string(p.name) + " without either file");
        temp_dir dir;
        expect_run(dir, p, {"can't open " + p.opened_first}, 1);
        EXPECT_FALSE(file_exists(dir.file(seats)) || file_exists(dir.file(rooms)));
    }
}

TEST(Seatbook, AFifoOrOneFileUnderBothNamesIsRefusedBeforeAnyLock) {
    // A fifo would be read for ever, and one file under both names would make the hold variants
    // wait for their own lock. The regular file present is locked by the test, so a program that
    // went on to lock it would hang and the run's time-out would fail the test.
    enum kind { FIFO, HARD_LINK, SYMBOLIC_LINK };
    const struct {
        kind what;
        std::string name;  // the fifo, or the link to the other file
        std::string other; // the regular file
    } cases[] = {
        {FIFO, seats, rooms},          {FIFO, rooms, seats},          {HARD_LINK, rooms, seats},
        {SYMBOLIC_LINK, rooms, seats}, {SYMBOLIC_LINK, seats, rooms},
    };
    for (const auto &p : programs) {
        for (const auto &c : cases) {
            const char *what[] = {"a fifo", "a hard link to", "a symbolic link to"};
            SCOPED_TRACE(std::string(p.name) + ": " + c.name + " " + what[c.what] +
                         (c.what == FIFO ? "" : " " + c.other));
            temp_dir dir;
            write_file(dir.file(c.other), "5\n");
            if (c.what == FIFO)
                ASSERT_EQ(mkfifo(dir.file(c.name).c_str(), 0644), 0) << strerror(errno);
            else if (c.what == HARD_LINK)
                ASSERT_EQ(link(dir.file(c.other).c_str(), dir.file(c.name).c_str()), 0);
            else
                ASSERT_EQ(symlink(c.other.c_str(), dir.file(c.name).c_str()), 0);
            // The fifo is named whichever order the files are opened in; of one file under two
            // names, the name opened second.
            const std::string &refused = c.what == FIFO            ? c.name
                                         : p.opened_first == seats ? rooms
                                                                   : seats;
            held_lock lock(dir.file(c.other));
            child_process child = start_in(dir, p);
            pid_t pid = child.pid;
            run_result r = finish_program(child, "", 10);
            EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
            EXPECT_EQ(r.err, message(p, pid, "can't open " + refused));
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(dir.file(c.other)), "5\n");
        }
    }
}

TEST(Seatbook, ThePausesFallBeforeOrAfterTheReserveAsTheVariantSays) {
    // Some time after a program took its first lock, the file locked still holds the old count
    // when the variant pauses before the reserve, and already the new one when it pauses after.
    // The times keep clear of both ends of each pause (a late look only moves towards its end).
    // seatbook itself does not pause.
    const struct {
        const program_info &p;
        double at;        // seconds after the first lock was taken
        std::string file; // the file looked at
        std::string count;
    } cases[] = {
        {programs[1], 0.6, seats, "4\n"}, // seatbook-one: 1 s after the seat reserve
        {programs[2], 2, seats, "5\n"},   // seatbook-two: 4 s before the seat reserve
        {programs[3], 0.6, rooms, "4\n"}, // seatbook-hold-one: 1 s after the room reserve
        {programs[4], 1.5, rooms, "5\n"}, // seatbook-hold-two: 3 s before the room reserve
    };
    concurrently(std::size(cases), [&cases](size_t i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.p.name);
        temp_dir dir;
        put_counts(dir, "5\n", "5\n");
        child_process child = start_in(dir, c.p);
        double limit = now() + 30;
        while (!locked_by_other(dir.file(c.p.locked_first)) && now() < limit)
            usleep(10000);
        double locked = now();
        if (locked >= limit) {
            ADD_FAILURE() << "the first lock was never seen taken";
        } else {
            usleep(static_cast<useconds_t>(c.at * 1e6));
            EXPECT_EQ(read_file(dir.file(c.file)), c.count)
                << c.file << " about " << now() - locked << " s after the first lock";
        }
        kill_program(child);
    });
}

TEST(Seatbook, ManyCopiesAtOnceGiveEachPlaceExactlyOnce) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        temp_dir dir;
        put_counts(dir, "10\n", "10\n");
        std::vector<child_process> children;
        for (int i = 0; i < 16; ++i)
            children.push_back(start_in(dir, base));
        int reserved = 0, refused = 0;
        for (auto &c : children) {
            pid_t pid = c.pid;
            run_result r = finish_program(c, "", 60);
            if (r.exited && r.exit_code == 0 &&
                r.err == messages(base, pid, {"reserve " + seats, "reserve " + rooms}))
                ++reserved;
            else if (r.exited && r.exit_code == 1 &&
                     r.err == message(base, pid, "cannot reserve " + seats))
                ++refused;
            else
                ADD_FAILURE() << describe(r) << "\n" << r.err;
        }
        EXPECT_EQ(reserved, 10);
        EXPECT_EQ(refused, 6);
        expect_counts(dir, "0\n\n", "0\n\n", "after 16 copies");
    }
}

std::string flock_command() {
    for (const char *path : {"/usr/bin/flock", "/bin/flock"})
        if (access(path, X_OK) == 0)
            return path;
    return "";
}

TEST(Seatbook, WaitsWhileAnotherProgramHoldsTheSeatLock) {
    std::string flock_path = flock_command();
    if (flock_path.empty())
        GTEST_SKIP() << "the flock command (util-linux) is not installed";
    temp_dir dir;
    put_counts(dir, "3\n", "3\n");
    run_options opts;
    opts.cwd = dir.path;
    // The holder keeps the seat lock until its standard input is closed.
    child_process holder =
        start_program({flock_path, seats, "/bin/sh", "-c", "echo locked; read line; exit 0"}, opts);
    std::string said;
    for (double until = now() + 10; said.find('\n') == std::string::npos && now() < until;) {
        pollfd pfd = {holder.out_fd, POLLIN, 0};
        char buf[64];
        if (poll(&pfd, 1, 50) > 0) {
            ssize_t got = read(holder.out_fd, buf, sizeof buf);
            if (got <= 0)
                break;
            said.append(buf, static_cast<size_t>(got));
        }
    }
    ASSERT_EQ(said, "locked\n");

    std::vector<child_process> booker = {start_in(dir, base)};
    pid_t pid = booker[0].pid;
    double start = now();
    auto lines = watch(booker, start, 1.5);
    EXPECT_TRUE(lines.empty()) << lines.front().text;
    EXPECT_TRUE(still_running(booker[0])) << "seatbook did not wait for the lock";
    EXPECT_EQ(read_file(dir.file(seats)), "3\n");

    run_result h = finish_program(holder, "", 10);
    EXPECT_TRUE(h.exited && h.exit_code == 0) << describe(h) << h.err;
    lines = watch(booker, start, 10, nullptr, lines);
    run_result r = finish_program(booker[0], "", 10);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r);
    EXPECT_EQ(text_of(lines, 0), messages(base, pid, {"reserve " + seats, "reserve " + rooms}));
    EXPECT_GE(lines.at(0).at, 1.5);
    expect_counts(dir, "2\n", "2\n", "after the lock was let go");
}

TEST(Seatbook, HoldPairBlocksEachOtherUntilKilled) {
    const program_info &one = programs[3], &two = programs[4];
    temp_dir dir;
    put_counts(dir, "2\n", "2\n");
    double start = now();
    std::vector<child_process> pair = {start_in(dir, two)};
    // seatbook-hold-two takes the room lock, then waits 3 s before anything else; within that
    // time seatbook-hold-one is started and takes the seat lock.
    while (!locked_by_other(dir.file(rooms)) && now() - start < 10)
        usleep(20000);
    ASSERT_TRUE(locked_by_other(dir.file(rooms))) << "seatbook-hold-two never took the room lock";
    pair.push_back(start_in(dir, one));
    pid_t two_pid = pair[0].pid, one_pid = pair[1].pid;

    auto both_reserved_one = [](const std::vector<timed_line> &lines) { return lines.size() >= 2; };
    auto lines = watch(pair, start, 20, both_reserved_one);
    // Each has reserved its first place; now each waits for the other's lock, for good.
    lines = watch(pair, start, 3, nullptr, lines);
    EXPECT_EQ(text_of(lines, 0), message(two, two_pid, "reserve " + rooms));
    EXPECT_EQ(text_of(lines, 1), message(one, one_pid, "reserve " + seats));
    EXPECT_TRUE(still_running(pair[0]) && still_running(pair[1]));

    // Both are stopped before either is killed: the end of one releases its lock, and the other,
    // were it still able to run, would take it and go through.
    for (auto &c : pair)
        kill(c.pid, SIGSTOP);
    for (auto &c : pair)
        kill(c.pid, SIGKILL);
    for (auto &c : pair) {
        run_result r = kill_program(c);
        EXPECT_EQ(r.signal, SIGKILL) << describe(r) << " (the pair should have been blocked)";
        EXPECT_EQ(r.err, "");
    }
    // Each reservation made was written before it was reported, so the kill loses neither.
    expect_counts(dir, "1\n", "1\n", "after the kill");
}

TEST(Seatbook, InterruptingOneOfTheDeadlockedPairLetsTheOtherThrough) {
    // Ctrl-C in one terminal: that process ends, its locks with it, and the other one takes the
    // lock that it was waiting for and completes its booking. Each was interrupted in one run.
    const program_info &one = programs[3], &two = programs[4];
    concurrently(2, [&one, &two](size_t interrupted) {
        SCOPED_TRACE(interrupted == 0 ? "seatbook-hold-two interrupted"
                                      : "seatbook-hold-one interrupted");
        temp_dir dir;
        put_counts(dir, "5\n", "5\n");
        double start = now();
        std::vector<child_process> pair = {start_in(dir, two)};
        while (!locked_by_other(dir.file(rooms)) && now() - start < 10)
            usleep(20000);
        if (!locked_by_other(dir.file(rooms))) {
            ADD_FAILURE() << "seatbook-hold-two never took the room lock";
            kill_program(pair[0]);
            return;
        }
        pair.push_back(start_in(dir, one));
        const pid_t pids[2] = {pair[0].pid, pair[1].pid};
        auto both_reserved_one = [](const std::vector<timed_line> &lines) {
            return lines.size() >= 2;
        };
        auto lines = watch(pair, start, 20, both_reserved_one);
        if (lines.size() != 2) {
            ADD_FAILURE() << "the pair did not reach the deadlock";
            for (auto &c : pair)
                kill_program(c);
            return;
        }
        kill(pids[interrupted], SIGINT);
        lines = watch(pair, start, 20, nullptr, lines);
        run_result stopped = finish_program(pair[interrupted], "", 10);
        run_result through = finish_program(pair[1 - interrupted], "", 10);
        EXPECT_EQ(stopped.signal, SIGINT) << describe(stopped);
        EXPECT_TRUE(through.exited && through.exit_code == 0) << describe(through);
        const program_info &other = interrupted == 0 ? one : two;
        EXPECT_EQ(text_of(lines, 1 - interrupted),
                  messages(other, pids[1 - interrupted],
                           {"reserve " + other.locked_first, "reserve " + locked_second(other)}));
        // Three places of four: the interrupted one keeps the place it had, and only that.
        if (interrupted == 0)
            expect_counts(dir, "4\n", "3\n", "after seatbook-hold-two was interrupted");
        else
            expect_counts(dir, "3\n", "4\n", "after seatbook-hold-one was interrupted");
    });
}

TEST(Seatbook, EveryOtherPairRunsThroughAndCopiesOfTwoSerialise) {
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t a = 0; a < std::size(programs); ++a)
        for (size_t b = a; b < std::size(programs); ++b)
            if (!(a == 3 && b == 4)) // the hold pair, which may block for good
                pairs.emplace_back(a, b);
    concurrently(pairs.size(), [&pairs](size_t i) {
        const program_info &a = programs[pairs[i].first], &b = programs[pairs[i].second];
        SCOPED_TRACE(std::string(a.name) + " with " + b.name);
        temp_dir dir;
        put_counts(dir, "5\n", "5\n");
        double start = now();
        std::vector<child_process> pair = {start_in(dir, a), start_in(dir, b)};
        const pid_t pids[2] = {pair[0].pid, pair[1].pid};
        auto lines = watch(pair, start, 90);
        for (size_t k = 0; k < 2; ++k) {
            const program_info &p = k == 0 ? a : b;
            run_result r = finish_program(pair[k], "", 10);
            EXPECT_TRUE(r.exited && r.exit_code == 0) << p.name << ": " << describe(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(
                text_of(lines, k),
                messages(p, pids[k], {"reserve " + p.locked_first, "reserve " + locked_second(p)}));
        }
        expect_counts(dir, "3\n", "3\n", "after both");

        if (&a == &programs[2] && &b == &programs[2] && lines.size() == 4) {
            // The copy that got the seat lock first reports its seat after 7 s; the other one
            // waits at that lock until then and needs 7 s more before its seat message.
            std::vector<timed_line> seat_lines;
            for (const auto &l : lines)
                if (l.text.find(seats) != std::string::npos)
                    seat_lines.push_back(l);
            ASSERT_EQ(seat_lines.size(), 2u);
            EXPECT_NE(seat_lines[0].who, seat_lines[1].who);
            EXPECT_GE(seat_lines[0].at, 6.5);
            EXPECT_GE(seat_lines[1].at - seat_lines[0].at, 6.5);
        }
    });
}

TEST(Seatbook, FailedWriteIsReportedInsteadOfTheReservation) {
    // A file size limit of 0 makes every write to a data file fail with EFBIG (the signal that
    // would come with it is ignored), also for root.
    concurrently(std::size(programs), [](size_t i) {
        const program_info &p = programs[i];
        SCOPED_TRACE(p.name);
        temp_dir dir;
        put_counts(dir, "4\n", "4\n");
        run_options opts;
        opts.cwd = dir.path;
        child_process child = start_program(
            {"/bin/sh", "-c", "ulimit -f 0; trap '' XFSZ; exec \"$0\"", bin_path(p.name)}, opts);
        pid_t pid = child.pid; // exec keeps the shell's pid
        run_result r = finish_program(child, "", 60);
        int status = full_status(p, p.locked_first);
        EXPECT_TRUE(r.exited && r.exit_code == status) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.err, message(p, pid, "can't write " + p.locked_first + ": " + strerror(EFBIG)));
        expect_counts(dir, "4\n", "4\n", "after the failed write");
    });
}

TEST(Seatbook, HelpPrintsTheUsageAndTakesNoLock) {
    for (const auto &p : programs) {
        SCOPED_TRACE(p.name);
        std::string usage = expect_help_only(p.name);
        EXPECT_TRUE(usage.starts_with(std::string("Usage: ") + p.name + " ")) << usage;
        // Beside data files whose locks the test holds: a program that reached for a lock would
        // wait until the run's time-out.
        temp_dir dir;
        put_counts(dir, "5\n", "5\n");
        held_lock seat_lock(dir.file(seats)), room_lock(dir.file(rooms));
        run_options opts;
        opts.cwd = dir.path;
        opts.timeout_seconds = 10;
        run_result r = run_program({bin_path(p.name), "--help"}, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
        expect_counts(dir, "5\n", "5\n", "after --help");
    }
}

TEST(Seatbook, StandardOutputOnAFullDeviceFailsOnlyTheUsage) {
    // The messages go to standard error: with standard output on a full device a run loses
    // nothing and succeeds.
    temp_dir dir;
    put_counts(dir, "5\n", "5\n");
    run_options opts;
    opts.cwd = dir.path;
    run_result r = run_with_full_stdout({bin_path(base.name)}, "", opts);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_TRUE(r.err.ends_with(" reserve " + rooms + "\n")) << r.err;
    expect_counts(dir, "4\n", "4\n", "after a run with standard output on /dev/full");
    // The usage is the one thing that the programs write on standard output.
    for (const auto &p : programs) {
        SCOPED_TRACE(p.name);
        run_result help = run_with_full_stdout({bin_path(p.name), "-h"}, "", opts);
        EXPECT_TRUE(help.exited && help.exit_code == 1) << describe(help);
        EXPECT_EQ(help.err, std::string(p.name) + ": stdout: No space left on device\n");
    }
    expect_counts(dir, "4\n", "4\n", "after -h");
}

} // namespace
