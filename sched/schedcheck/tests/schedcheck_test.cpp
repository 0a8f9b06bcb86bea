// Runs schedcheck on answers written by hand, on schedsim's own output and on answers rewritten
// from it with figures computed here from the rules, on answers broken on purpose, and on
// malformed answers and task lists.
#include "cli_checks.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>

namespace {

using namespace demo_test;

// schedcheck ARGS TASKS ANSWER, with the two files made from text in a fresh folder. The files are
// named tasks.txt and answer.txt, which the messages show.
run_result schedcheck(const std::vector<std::string> &args, const std::string &tasks,
                      const std::string &answer) {
    // The folder belongs to this call and is made anew each time, so no answer or task list of an
    // earlier case can be read by mistake. It must stay in scope until run_program has returned,
    // since the program opens both files there.
    temp_dir dir;
    write_file(dir.file("tasks.txt"), tasks);
    write_file(dir.file("answer.txt"), answer);
    run_options opts;
    opts.cwd = dir.path;
    std::vector<std::string> argv = {bin_path("schedcheck")};
    // The options go before the two file names here. That they may also follow the files is tested
    // apart, in SchedsimsOwnOutputIsARightAnswer.
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("tasks.txt");
    argv.push_back("answer.txt");
    return run_program(argv, "", opts);
}

// Runs schedsim on the task list and gives back what it printed, from which the tests build right
// answers. A run that fails is recorded as a test failure, but the result is still returned and
// the caller goes on with it, because the fatal ASSERT macros of GoogleTest cannot be used in a
// function that returns a value.
run_result schedsim(const std::vector<std::string> &args, const std::string &tasks) {
    temp_dir dir;
    write_file(dir.file("tasks.txt"), tasks);
    std::vector<std::string> argv = {bin_path("schedsim")};
    argv.insert(argv.end(), args.begin(), args.end());
    // A full path does here, unlike in schedcheck above, because no test compares schedsim's
    // messages with a fixed text.
    argv.push_back(dir.file("tasks.txt"));
    run_result r = run_program(argv);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    return r;
}

// Both halves are needed: the exit code means something just when the program ended by itself. On
// a failure both output streams are shown, since the reason can be in the verdict on standard
// output or in a refusal on standard error.
void expect_status(const run_result &r, int status) {
    EXPECT_TRUE(r.exited && r.exit_code == status) << describe(r) << "\n" << r.out << r.err;
}

// Right answers written by hand

const std::string jobs = "n 0 job1 100 1\nn 0 job2 50 2\nn 0 job3 200 3\n";
// P2 and P3 have the same length, 30, so sorting by length leaves their order to the tie, which
// the sjf case below depends on. Changing either length would take that tie away.
const std::string procs = "n 0 P1 240 3\nn 0 P2 30 1\nn 0 P3 30 2\n";
// B and C arrive together while A runs. A preemptive policy such as stcf leaves A at 10 with 90
// units to go, while sjf runs A on to 100, so one list tells the two behaviours apart.
const std::string late_shorts = "n 0 A 100 1\nn 10 B 10 1\nn 10 C 10 1\n";

// One answer that must be accepted: the options and task list that define the run, the answer's
// text, and the exact line expected on standard output. The verdict says which parts the answer
// held, so it also shows that no part was silently passed over.
struct right_case {
    std::vector<std::string> options;
    std::string tasks;
    std::string answer;
    std::string verdict;
};

TEST(Schedcheck, AnswersWrittenByHandAreRight) {
    // The averages are whole numbers, cut off after the division by the number of tasks. In the
    // first case the waiting times are 130 + 80 + 150 = 360, and 360 / 3 = 120; the turnarounds
    // are 230 + 130 + 350 = 710, and 710 / 3 gives 236. In the second, job2 alone finishes, so
    // waiting is 80 / 3 = 26 and turnaround 130 / 3 = 43, while all three responses count: 210 / 3
    // = 70.
    const right_case cases[] = {
        // Round robin, quantum 80: job3's last two slices written as one stretch.
        {{},
         jobs,
         "0 job1 80\n80 job2 50\n130 job3 80\n210 job1 20\n230 job3 120\n\n"
         "job1 0 230 130\njob2 80 130 80\njob3 130 350 150\n"
         "average waiting time = 120\naverage turn around time = 236\n"
         "average response time = 70\n",
         "all right: the timeline, the figures of 3 tasks and the averages\n"},
        // fifo with a quantum: job1 and job3 never finish ("-"), yet count in the averages.
        {{"-p", "fifo"},
         jobs,
         "# my answer\n0 job1 80\n80 job2 50\n130 job3 80\n"
         "job1 0 - -\njob2 80 130 80\njob3 130 - -\n"
         "average waiting time = 26\naverage turnaround time = 43\naverage response time = 70\n",
         "all right: the timeline, the figures of 3 tasks and the averages\n"},
        // sjf to completion: P2 and P3 tie on length, and the sort puts P3 first.
        {{"-p", "sjf", "-q", "0"},
         procs,
         "0 P3 30\n30 P2 30\n60 P1 240\nP1 60 300 60\nP2 30 60 30\nP3 0 30 0\n",
         "all right: the timeline and the figures of 3 tasks\n"},
        // Round robin never runs a task of length 0: it has no figures, yet counts.
        {{},
         "n 0 A 200 1\nn 0 Z 0 2\n",
         "0 A 120\n120 A 80\nA 0 200 0\nZ - - -\naverage waiting time = 0\n"
         "average turn around time = 100\naverage response time = 0\n",
         "all right: the timeline, the figures of 2 tasks and the averages\n"},
        // STCF: B and C arrive at 10 and run before the rest of A.
        {{"-a", "-p", "stcf"},
         late_shorts,
         "0 A 10\n10 B 10\n20 C 10\n30 A 90\nA 0 120 20\nB 0 10 0\nC 10 20 10\n"
         "average turn around time = 50\naverage response time = 3\n",
         "all right: the timeline, the figures of 3 tasks and the averages\n"},
        // SJF on the same tasks: A keeps the processor to its end.
        {{"-a", "-p", "sjf"},
         late_shorts,
         "0 A 100\n100 B 10\n110 C 10\nA 0 100 0\nB 90 100 90\nC 100 110 100\n"
         "average waiting time = 63\naverage turn around time = 103\n",
         "all right: the timeline, the figures of 3 tasks and the averages\n"},
        // MLFQ: the short task arriving at 100 takes the top level and finishes at 120.
        {{"-a", "-p", "mlfq", "-q", "10"},
         "n 0 L 200 1\nn 100 S 20 1\n",
         "0 L 100\n100 S 10\n110 S 10\n120 L 100\nS 0 20 0\nL 0 220 20\n",
         "all right: the timeline and the figures of 2 tasks\n"},
        // Stride, tickets 100, 50, 250, quantum 1: A B C C C A C C.
        {{"-a", "-p", "stride", "-q", "1"},
         "n 0 A 2 100\nn 0 B 1 50\nn 0 C 5 250\n",
         "0 A 1\n1 B 1\n2 C 1\n3 C 2\n5 A 1\n6 C 2\nA 0 6 4\nB 1 2 1\nC 2 8 3\n"
         "average waiting time = 2\naverage turn around time = 5\naverage response time = 1\n",
         "all right: the timeline, the figures of 3 tasks and the averages\n"},
        // fifo with I/O: A leaves for 5 units after every 10 of running; the idle stretches may
        // be written, in either form, or left out; schedsim's own lines are read as well.
        {{"-a", "-p", "fifo"},
         "n 0 A 30 1 10 5\nn 50 B 10 1\n",
         "0\tA: 10\n10\tA: io 5\n10 idle 5\n15 A 10\n25\tidle for 5\n30 A 10\n50\tB: arrives\n"
         "50 B 10\nA 0 40 0\nB 0 10 0\n",
         "all right: the timeline and the figures of 2 tasks\n"},
        // A task of length 0 runs a slice of 0 when it is chosen.
        {{"-a", "-p", "rr", "-q", "10"},
         "n 0 A 20 1\nn 5 Z 0 1\n",
         "0 A 10\n10 Z 0\n10 A 10\nA 0 20 0\nZ 5 5 5\n",
         "all right: the timeline and the figures of 2 tasks\n"},
        // Only the figures, or only the averages.
        {{"-p", "pri", "-q", "0"},
         jobs,
         "job2 100 150 100\njob1 0 100 0\njob3 150 350 150\n",
         "all right: the figures of 3 tasks\n"},
        {{"-p", "pri", "-q", "0"},
         jobs,
         "average waiting time = 83\n",
         "all right: the averages\n"},
    };
    for (const right_case &c : cases) {
        // The cases share one loop and one set of checks, so the task list and the answer are
        // attached to a failure to show which case it was.
        SCOPED_TRACE(c.tasks + c.answer);
        run_result r = schedcheck(c.options, c.tasks, c.answer);
        expect_status(r, 0);
        // The whole output is compared, not searched: a right answer gets this one line and
        // nothing more, and a stray hint or a missing part in the list of what was checked fails
        // the case.
        EXPECT_EQ(r.out, c.verdict);
        EXPECT_EQ(r.err, "");
    }
}

// schedsim prints a timeline and averages but no figures for single tasks, so the verdict expected
// here names the timeline and the averages and leaves the figures out.
TEST(Schedcheck, SchedsimsOwnOutputIsARightAnswer) {
    // Names that look like the trace's other words are read as names.
    const std::string odd_names = "n 0 idle 30 2\nn 0 end 20 1\nn 0 x: 10 3\nn 0 12 5 1\n";
    for (const std::vector<std::string> &options :
         std::vector<std::vector<std::string>>{{}, {"-p", "sjf", "-q", "0"}, {"-a", "-p", "rr"}}) {
        // The three option lists have 0, 4 and 3 entries, so the size alone tells which of them
        // failed.
        SCOPED_TRACE(options.size());
        // The same options and list go to both programs. With other options schedcheck would grade
        // against a different run and the output would rightly be called wrong.
        run_result r = schedcheck(options, odd_names, schedsim(options, odd_names).out);
        expect_status(r, 0);
        EXPECT_EQ(r.out, "all right: the timeline and the averages\n");
    }
    // The options may come after the files, and the answer through standard input.
    temp_dir dir;
    write_file(dir.file("tasks.txt"), jobs);
    std::string trace = schedsim({"-p", "sjf"}, jobs).out;
    // The "-" in the answer's place makes schedcheck read the trace from standard input, and "-p
    // sjf" stands after both names. If options were read just up to the first file name, the run
    // would use the default policy and no longer be the one that wrote the trace.
    run_result r =
        run_program({bin_path("schedcheck"), dir.file("tasks.txt"), "-", "-p", "sjf"}, trace);
    expect_status(r, 0);
    EXPECT_EQ(r.out, "all right: the timeline and the averages\n");
}

// Random workloads: the answer rewritten from schedsim's trace, the figures computed here

struct workload_task {
    // The name is the key that joins a task with its slices and its I/O time in the maps and loops
    // below, so it must be unique in a workload and hold neither blanks nor ": ".
    std::string name;
    // io_every 0 stands for a task without I/O, whose io_time then plays no part. io_time may be 0
    // even when io_every is not: an I/O that takes no time.
    int arrival, length, priority, io_every, io_time;
};

std::string task_list(const std::vector<workload_task> &tasks) {
    std::string text = "# a random workload\n";
    for (const workload_task &t : tasks) {
        text += "n " + std::to_string(t.arrival) + " " + t.name + " " + std::to_string(t.length) +
                " " + std::to_string(t.priority);
        // The two I/O columns are written together or not at all. A task with io_every 10 and
        // io_time 5 ends in " 10 5", as in with_io below.
        if (t.io_every > 0)
            text += " " + std::to_string(t.io_every) + " " + std::to_string(t.io_time);
        text += "\n";
    }
    return text;
}

// A slice as these tests know it, kept apart from the checker's own types so that the expected
// figures do not depend on the code under test.
struct slice {
    int start, length;
    std::string name;
};

// The slices of a trace, "START\tNAME: LENGTH"; the time each task spent in I/O.
std::vector<slice> slices_of(const std::string &trace, std::map<std::string, long> *io) {
    std::vector<slice> slices;
    for (const std::string &line : split_lines(trace)) {
        // The tab ends the start time and the first ": " ends the name: "10\tA: io 5" gives the
        // name "A" and the rest "io 5". A line without both is no slice, arrival or I/O, which
        // leaves out the averages (no tab) and a line such as "25\tidle for 5" (no colon). The
        // generated names T1, T2 and so on hold no colon that could cut them short.
        size_t tab = line.find('\t'), colon = line.find(": ");
        if (line.empty() || line[0] == '#' || tab == std::string::npos ||
            colon == std::string::npos)
            continue;
        std::string name = line.substr(tab + 1, colon - tab - 1), rest = line.substr(colon + 2);
        // The two word forms must be sorted out before the number is read, because std::stoi
        // throws on text such as "arrives". I/O times are added up, since a task may leave for I/O
        // several times: two of 5 units give 10.
        if (rest.rfind("io ", 0) == 0)
            (*io)[name] += std::stol(rest.substr(3));
        else if (rest != "arrives")
            slices.push_back({std::stoi(line.substr(0, tab)), std::stoi(rest), name});
    }
    return slices;
}

// The figures by the rules: response = first run - arrival, turnaround = end - arrival, waiting
// = turnaround - length - time in I/O; "-" for a task that never runs or never finishes. The
// averages are over all tasks, truncated toward zero, each task without the figure adding 0.
std::string figures_of(const std::vector<workload_task> &tasks, bool arrivals,
                       const std::vector<slice> &slices, const std::map<std::string, long> &io) {
    // The figures are worked out again here from the trace and the rules alone, so an error in
    // schedcheck's own sums cannot hide by being made on both sides.
    std::string text;
    long sums[3] = {0, 0, 0};
    for (const workload_task &t : tasks) {
        // A first of -1 means that no slice was seen yet. 0 would not do, because a task can
        // really start at 0.
        long first = -1, end = 0, ran = 0;
        for (const slice &s : slices)
            if (s.name == t.name) {
                if (first < 0)
                    first = s.start;
                // The last slice seen sets the end, so the slices must come in the order they ran.
                // Given the shuffled list that the random test writes, this would yield the end of
                // some earlier slice.
                end = s.start + s.length;
                ran += s.length;
            }
        // Without -a the run takes all tasks as present at 0, whatever the list's arrival column
        // says. A task listed at 25 that first runs at 40 then has response 40, not 15.
        long arrival = arrivals ? t.arrival : 0;
        // The test of first matters for a task of length 0. One that was never chosen has ran 0
        // equal to its length and would otherwise count as finished; one that was given a slice of
        // 0 has a first run and does count.
        bool finished = first >= 0 && ran == t.length;
        long io_time = io.count(t.name) != 0 ? io.at(t.name) : 0;
        // -1 marks a figure that does not exist, which is possible because real ones are 0 or
        // more. With a length of 30, I/O of 10, arrival 0 and end 40, the figures are response 0
        // if it starts at once, turnaround 40 and waiting 40 - 30 - 10 = 0.
        long values[3] = {first >= 0 ? first - arrival : -1, finished ? end - arrival : -1,
                          finished ? end - arrival - t.length - io_time : -1};
        text += t.name;
        for (int i = 0; i < 3; ++i) {
            text += values[i] < 0 ? " -" : " " + std::to_string(values[i]);
            // The marker -1 must not reach the sum: it is raised to 0, so a task without the
            // figure adds nothing but still counts in the divisor below.
            sums[i] += std::max(values[i], 0L);
        }
        text += "\n";
    }
    // The divisor is the number of all tasks, finished or not, and is at least 1, because
    // random_workload makes no empty list.
    long n = static_cast<long>(tasks.size());
    return text + "average response time = " + std::to_string(sums[0] / n) +
           "\naverage turn around time = " + std::to_string(sums[1] / n) +
           "\naverage waiting time = " + std::to_string(sums[2] / n) + "\n";
}

// The slices joined into stretches (the same task, no gap).
std::vector<slice> stretches_of(const std::vector<slice> &slices) {
    // A slice is joined to the one before when the name is the same and it starts where that one
    // ends: A at 0 for 10 and A at 10 for 5 become A at 0 for 15. A gap keeps them apart, and so
    // does a slice of another task between them, even one of length 0. The input must be in the
    // order of the run, as just the last stretch is looked at.
    std::vector<slice> out;
    for (const slice &s : slices)
        if (!out.empty() && out.back().name == s.name &&
            out.back().start + out.back().length == s.start)
            out.back().length += s.length;
        else
            out.push_back(s);
    return out;
}

// Writes one line for each slice and nothing before them, so slice i stands on line i + 1 of the
// answer. The test with swapped stretches counts on this for the line number in the message.
std::string timeline_of(const std::vector<slice> &slices) {
    std::string text;
    for (const slice &s : slices)
        text += std::to_string(s.start) + " " + s.name + " " + std::to_string(s.length) + "\n";
    return text;
}

// The generator comes by reference, so each call goes on in its sequence and gives another
// workload. A copy would give the same workload in every round.
std::vector<workload_task> random_workload(std::mt19937 &random) {
    // Both bounds belong to the range. The standard fixes the numbers of mt19937 but not how the
    // distribution maps them, so another standard library may draw other workloads from the same
    // seed.
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<workload_task> tasks(static_cast<size_t>(draw(1, 7)));
    for (size_t i = 0; i < tasks.size(); ++i) {
        // One task in three, on average, does I/O, so most lists mix tasks with and without it.
        bool io = draw(0, 2) == 0;
        // Lengths start at 0 on purpose, for tasks that finish without running. Priorities stay
        // from 1 to 5 because the number means different things to the policies: stride refuses
        // fewer than 1 ticket, and eevdf takes nice values from -20 to 19. The values in braces
        // are drawn from left to right, so the order of the draws is fixed.
        tasks[i] = {"T" + std::to_string(i + 1), draw(0, 40),         draw(0, 40), draw(1, 5),
                    io ? draw(1, 15) : 0,        io ? draw(0, 10) : 0};
    }
    return tasks;
}

// Tells figures_of whether the arrival column counts. For {"-p", "eevdf"} it is false and all
// arrivals are taken as 0, though the same policy with -a uses them.
bool has_arrivals(const std::vector<std::string> &options) {
    return std::find(options.begin(), options.end(), "-a") != options.end();
}

// The option lists of the random test. Each needs at least two entries, since the test puts
// options[1] in its failure text, and none asks for several processors, whose slice lines and
// figures follow other rules than slices_of and figures_of know.
const std::vector<std::vector<std::string>> every_policy = {
    {"-p", "fifo"},
    {"-p", "sjf", "-q", "0"},
    {"-p", "pri", "-q", "30"},
    {"-q", "10"},
    {"-p", "stcf"},
    {"-a", "-p", "fifo"},
    {"-a", "-p", "sjf"},
    {"-a", "-p", "pri"},
    {"-a", "-p", "rr", "-q", "7"},
    {"-a", "-p", "rr", "-q", "0"},
    {"-a", "-p", "stcf"},
    {"-a", "-p", "mlfq", "-q", "5", "--boost", "50"},
    {"-a", "-p", "mlfq", "--quanta", "3,6,12", "--allot", "2"},
    {"-a", "-p", "lottery", "-q", "4", "--seed", "9"},
    {"-a", "-p", "stride", "-q", "3"},
    {"-a", "-p", "cfs"},
    {"-a", "-p", "cfs", "--latency", "20", "--min-slice", "2"},
    {"-p", "eevdf"},
    {"-a", "-p", "eevdf", "--slice", "4"},
    {"-a", "--arrivals-first", "-p", "mlfq", "-q", "4", "--explain"},
    {"-a", "--arrivals-first", "-p", "rr", "-q", "4"},
};

TEST(Schedcheck, RandomWorkloadsUnderEveryPolicy) {
    // A fixed seed makes a failure come back on the next run. One generator serves all policies,
    // so adding an option list or changing the number of rounds changes the workloads of those
    // that come after.
    std::mt19937 random(20240611);
    for (const std::vector<std::string> &options : every_policy) {
        // Without a slowdown this makes 7 rounds for each option list. Under a slow sanitizer
        // build the division brings the number down, and the 1 in front keeps at least one round.
        for (int round = 0; round < 1 + 6 / sanitizer_slowdown; ++round) {
            std::vector<workload_task> tasks = random_workload(random);
            std::string list = task_list(tasks);
            std::string trace = schedsim(options, list).out;
            SCOPED_TRACE(options[1] + " " + list + trace);

            // schedsim's own output.
            run_result own = schedcheck(options, list, trace);
            // The unchanged trace is tried first. If it fails, the fault is in the reading or the
            // run; if just the rewritten answer below fails, it is in how pieces, order or figures
            // are handled.
            expect_status(own, 0);
            EXPECT_EQ(own.out, "all right: the timeline and the averages\n");

            // The stretches cut again at random and written in a shuffled order, with the
            // figures and averages computed here.
            std::map<std::string, long> io;
            // This call also fills io, which figures_of needs further down, so it must come before
            // the figures are made.
            std::vector<slice> slices = slices_of(trace, &io);
            std::vector<slice> cut;
            // The joined stretches are cut, not the run's own slices, so that the new cuts can
            // fall at places where the run had none and its own cuts can vanish. The answer must
            // still be right, because timelines are compared as stretches.
            for (const slice &s : stretches_of(slices)) {
                int at = s.start, left = s.length;
                // The body runs at least once, so that a stretch of length 0 is kept as one line;
                // a plain while loop would drop it and the answer would lack that task.
                do {
                    // The lower bound is 1 while something is left and 0 for an empty stretch. So
                    // each piece of a longer stretch takes at least one unit and the loop ends. A
                    // stretch at 30 of 9 units may become 30 for 4 and 34 for 5.
                    int piece = std::uniform_int_distribution<int>(std::min(left, 1), left)(random);
                    cut.push_back({at, piece, s.name});
                    at += piece;
                    left -= piece;
                } while (left > 0);
            }
            // Slices of 0 at one instant keep their order: it says which ran first.
            std::vector<slice> zeros;
            // Collected before the shuffle, while cut is still in the order of the run.
            for (const slice &s : cut)
                if (s.length == 0)
                    zeros.push_back(s);
            std::shuffle(cut.begin(), cut.end(), random);
            // Puts the slices of 0 back in their first order, into whatever places the shuffle
            // gave such slices. If Y and then Z ran for 0 units at 10 and the shuffle wrote Z
            // first, this loop writes Y in the earlier place and Z in the later one. The shuffle
            // adds and removes nothing, so zeros has exactly one entry for each such place.
            for (size_t i = 0, z = 0; i < cut.size(); ++i)
                if (cut[i].length == 0)
                    cut[i] = zeros[z++];
            std::string figures = figures_of(tasks, has_arrivals(options), slices, io);
            // The timeline and the figures go into one answer, so both kinds of line must be told
            // apart in the same text.
            run_result rewritten = schedcheck(options, list, timeline_of(cut) + figures);
            expect_status(rewritten, 0);
            EXPECT_EQ(rewritten.out, "all right: the timeline, the figures of " +
                                         std::to_string(tasks.size()) + " task" +
                                         (tasks.size() == 1 ? "" : "s") + " and the averages\n");

            // One figure off by one is named with its right value.
            std::vector<std::string> lines = split_lines(figures);
            // The first tasks.size() lines are the tasks and the three averages follow, so this
            // range picks a task and its index also gives the name for the message.
            size_t which = std::uniform_int_distribution<size_t>(0, tasks.size() - 1)(random);
            std::string &line = lines[which];
            // The last column is the waiting time. With "T2 4 19 7" the changed line reads "T2 4
            // 19 8", and the message must say "T2 waiting: you wrote 8, it is 7".
            size_t cut_at = line.rfind(' ');
            std::string value = line.substr(cut_at + 1);
            // A "-" has no number to add 1 to, so for a task that does not finish this step is
            // left out.
            if (value != "-") {
                line = line.substr(0, cut_at + 1) + std::to_string(std::stol(value) + 1);
                std::string broken;
                for (const std::string &l : lines)
                    broken += l + "\n";
                // The figures are sent without a timeline, so the output starts with the verdict
                // on them.
                run_result off = schedcheck(options, list, broken);
                expect_status(off, 1);
                // The text begins with the heading and goes straight on to the changed value. This
                // shows that the error is found and also that no right figure is reported before
                // it.
                EXPECT_NE(off.out.find("the figures are wrong:\n  " + tasks[which].name +
                                       " waiting: you wrote " +
                                       std::to_string(std::stol(value) + 1) + ", it is " + value +
                                       " = turnaround "),
                          std::string::npos)
                    << off.out;
            }

            // Two neighbouring stretches of different tasks swapped: the wrong task at the
            // first one's start.
            std::vector<slice> stretches = stretches_of(slices);
            // Looks for the first pair of neighbours that can be swapped with a known outcome,
            // tests it and stops. A workload with no such pair, for example one with a single
            // task, goes without this check.
            for (size_t i = 0; i + 1 < stretches.size(); ++i) {
                slice x = stretches[i], y = stretches[i + 1];
                // If the stretch before is also y's, moving y forward can join the two into one
                // longer stretch. The first difference would then be the length of that earlier
                // stretch, not a wrong task at x.start.
                bool joins_before = i > 0 && stretches[i - 1].name == y.name;
                // The same on the other side: x moved back could join a later stretch of its own.
                bool joins_after = i + 2 < stretches.size() && stretches[i + 2].name == x.name;
                // The pair must be two tasks, back to back, both with some length. With a gap
                // between them the swap would also move idle time, and a stretch of 0 would leave
                // the other task at the same start.
                if (x.name == y.name || x.start + x.length != y.start || x.length == 0 ||
                    y.length == 0 || joins_before || joins_after)
                    continue;
                // The two together keep their place: x from 0 to 10 and y from 10 to 15 become y
                // from 0 to 5 and x from 5 to 15. What comes before and after stays right, so
                // x.start is where the answer first parts from the run.
                stretches[i] = {x.start, y.length, y.name};
                stretches[i + 1] = {x.start + y.length, x.length, x.name};
                run_result swapped = schedcheck(options, list, timeline_of(stretches));
                expect_status(swapped, 1);
                EXPECT_NE(swapped.out.find("the timeline is wrong:\n  at " +
                                           std::to_string(x.start) + " you ran " + y.name +
                                           " (line " + std::to_string(i + 1) + "); "),
                          std::string::npos)
                    << swapped.out;
                // The same mistake must be reported twice over: above as the first difference with
                // its line, here as a kind of error that names both the task written and the task
                // that belongs there.
                EXPECT_NE(swapped.out.find("  the wrong task chosen: at " +
                                           std::to_string(x.start) + " you ran " + y.name +
                                           ", not " + x.name + "\n"),
                          std::string::npos)
                    << swapped.out;
                break;
            }
        }
    }
}

// Answers broken on purpose

struct broken_case {
    // Built like right_case, but the verdict here has several lines: the heading, the first
    // difference and then the kinds of error, all of which must match to the letter.
    std::vector<std::string> options;
    std::string tasks;
    std::string answer;
    std::string verdict;
};

// Each answer is wrong: status 1, the verdict on standard output, nothing on standard error.
template <size_t N> void expect_verdicts(const broken_case (&cases)[N]) {
    // The array is taken by reference, so its length N is deduced and tables of different sizes
    // can share these checks. Passed as a pointer it would lose its length and the loop could not
    // be written this way.
    for (const broken_case &c : cases) {
        SCOPED_TRACE(c.answer);
        run_result r = schedcheck(c.options, c.tasks, c.answer);
        expect_status(r, 1);
        EXPECT_EQ(r.out, c.verdict);
        // A wrong answer is still an answer that could be judged, so nothing belongs on standard
        // error. That is for input that is refused with status 2.
        EXPECT_EQ(r.err, "");
    }
}

// Under fifo A runs from 0 to 10, 15 to 25 and 30 to 40, with I/O of 5 units after the first two
// parts and none after the last, where it has finished. The processor then idles until B arrives
// at 50.
const std::string with_io = "n 0 A 30 1 10 5\nn 50 B 10 1\n";

TEST(Schedcheck, BrokenTimelinesNameEachKindOfError) {
    // With these options the run of late_shorts is A 0 to 10, B 10 to 20, C 20 to 30, A 30 to 120.
    // The first seven cases each change that timeline in one way: a wrong order, a wrong length,
    // an unknown name, a gap or a missing end.
    const std::vector<std::string> stcf = {"-a", "-p", "stcf"};
    // One mistake often shows as several kinds: A written for 15 overlaps B, makes A run 15 + 90 =
    // 105 and is a stretch of the wrong length. In the eevdf case A has vruntime 2 and B 0, with
    // the usual weights 1024 and 335 for nice 0 and 5, so V = 2 * 1024 / 1359 = 1.506990. A is
    // above V and not eligible, and C's deadline 3.506990 comes before B's 6.113432.
    const broken_case cases[] = {
        {stcf, late_shorts, "0 A 10\n10 C 10\n20 B 10\n30 A 90\n",
         "the timeline is wrong:\n"
         "  at 10 you ran C (line 2); B preempts A: shorter remaining time (10 < 90 of A); B "
         "runs: shortest remaining time (10 = 10 of C; earlier in the list)\n"
         "  the wrong task chosen: at 10 you ran C, not B\n"},
        {stcf, late_shorts, "0 B 10\n10 A 10\n20 C 10\n30 A 90\n",
         "the timeline is wrong:\n"
         "  at 0 you ran B (line 1); A runs: the only ready task\n"
         "  a slice before its task arrives: line 1: B runs at 0, but it arrives at 10\n"
         "  the wrong task chosen: at 0 you ran B, not A\n"},
        {stcf, late_shorts, "0 A 15\n10 B 10\n20 C 10\n30 A 90\n",
         "the timeline is wrong:\n"
         "  at 0 you ran A for 15 (line 1); it runs for 10, to 10: A runs: the only ready task; "
         "B preempts A: shorter remaining time (10 < 90 of A); B runs: shortest remaining time "
         "(10 = 10 of C; earlier in the list)\n"
         "  slices that overlap: lines 1 and 2: A runs from 0 to 15, B from 10\n"
         "  a task run longer than its length: A runs 105 in your timeline; its length is 100\n"
         "  a stretch of the wrong length: A from 0 runs for 10, not 15\n"},
        {stcf, late_shorts, "0 A 10\n10 B 10\n20 C 10\n30 A 80\n",
         "the timeline is wrong:\n"
         "  at 30 you ran A for 80 (line 4); it runs for 90, to 120, where it finishes\n"
         "  a task not run to its end: A runs 90 in your timeline; its length is 100\n"
         "  a stretch of the wrong length: A from 30 runs for 90, not 80\n"},
        {stcf, late_shorts, "0 A 10\n10 B 10\n20 D 10\n30 A 90\n",
         "the timeline is wrong:\n"
         "  at 20 you ran D (line 3); C runs: shortest remaining time (10 < 90 of A)\n"
         "  the wrong task chosen: at 20 you ran D, not C\n"
         "  a task missing: C never runs in your timeline; it runs first at 20\n"
         "  an unknown task name: line 3: D is not a task of tasks.txt\n"},
        {stcf, late_shorts, "0 A 10\n10 B 10\n25 C 10\n35 A 90\n",
         "the timeline is wrong:\n"
         "  at 20 you ran nothing; C runs: shortest remaining time (10 < 90 of A)\n"
         "  the processor idle while a task is ready: at 20 your timeline runs nothing; C runs "
         "there\n"},
        {stcf, late_shorts, "0 A 10\n10 B 10\n20 C 10\n",
         "the timeline is wrong:\n"
         "  at 30 you ran nothing; A runs: the only ready task\n"
         "  a task not run to its end: A runs 10 in your timeline; its length is 100\n"
         "  a timeline that stops too early: your timeline ends at 30; A runs at 30\n"},
        // sjf never stops a task that neither finishes nor starts I/O.
        {{"-a", "-p", "sjf"},
         late_shorts,
         "0 A 50\n50 B 10\n60 C 10\n70 A 50\n",
         "the timeline is wrong:\n"
         "  at 0 you ran A for 50 (line 1); it runs for 100, to 100, where it finishes\n"
         "  a preemption under a non-preemptive policy: line 1: A stops at 50 before it "
         "finishes, and B runs next; sjf runs a task until it finishes or starts I/O\n"
         "  a stretch of the wrong length: A from 0 runs for 100, not 50\n"},
        // A leaves for I/O after every 10 units of running: that is no preemption.
        {{"-a", "-p", "fifo"},
         with_io,
         "0 A 10\n15 A 10\n30 A 10\n40 B 10\n",
         "the timeline is wrong:\n"
         "  at 40 you ran B (line 4); the processor idles from 40 to 50: idle until B arrives "
         "at 50\n"
         "  a slice before its task arrives: line 4: B runs at 40, but it arrives at 50\n"
         "  a task run while the processor idles: at 40 you ran B; the processor idles from 40 "
         "to 50\n"},
        {{"-a", "-p", "fifo"},
         with_io,
         "0 A 5\n5 B 10\n",
         "the timeline is wrong:\n"
         "  at 0 you ran A for 5 (line 1); it runs for 10, to 10, where it starts I/O\n"
         "  a slice before its task arrives: line 2: B runs at 5, but it arrives at 50\n"
         "  a task not run to its end: A runs 5 in your timeline; its length is 30\n"
         "  a preemption under a non-preemptive policy: line 1: A stops at 5 before it finishes "
         "or starts I/O, and B runs next; fifo runs a task until it finishes or starts I/O\n"
         "  a stretch of the wrong length: A from 0 runs for 10, not 5\n"},
        // cfs cuts a slice of its own: three tasks at nice 0 get 48 / 3 units each.
        {{"-a", "-p", "cfs"},
         "n 0 A 40 0\nn 0 B 40 0\nn 0 C 40 0\n",
         "0 A 40\n40 B 40\n80 C 40\n",
         "the timeline is wrong:\n"
         "  at 0 you ran A for 40 (line 1); it runs for 16, to 16: A joins: vruntime 0.000000 = "
         "max(its own 0.000000, min_vruntime 0.000000); B joins: vruntime 0.000000 = max(its own "
         "0.000000, min_vruntime 0.000000); C joins: vruntime 0.000000 = max(its own 0.000000, "
         "min_vruntime 0.000000); A runs: the smallest vruntime (A 0.000000, B 0.000000, C "
         "0.000000; on a tie the earlier arrival, then the list); slice = 48 * 1024 / 3072 = 16; B "
         "runs: the smallest vruntime (A 16.000000, B 0.000000, C 0.000000; on a tie the earlier "
         "arrival, then the list); slice = 48 * 1024 / 3072 = 16\n"
         "  a stretch of the wrong length: A from 0 runs for 16, not 40\n"},
        // eevdf runs the eligible task with the earliest deadline, not the longest waiting.
        {{"-a", "-p", "eevdf", "--slice", "2"},
         "n 0 A 6 0\nn 0 B 2 5\nn 2 C 3 0 1 1\n",
         "0 A 2\n2 B 2\n4 C 1\n",
         "the timeline is wrong:\n"
         "  at 2 you ran B (line 2); C joins: vruntime = V = 1.506990; deadline 3.506990; C runs "
         "for at most 2: the earliest deadline of the eligible tasks; V = 1.506990; A vruntime "
         "2.000000 not eligible deadline 4.000000, B vruntime 0.000000 eligible deadline "
         "6.113432, C vruntime 1.506990 eligible deadline 3.506990\n"
         "  a task not run to its end: A runs 2 in your timeline; its length is 6 (and 1 more)\n"
         "  the wrong task chosen: at 2 you ran B, not C\n"},
        // The classic run explains its order once; that is the reason at every time.
        {{},
         jobs,
         "0 job1 80\n80 job2 50\n130 job1 20\n150 job3 200\n",
         "the timeline is wrong:\n"
         "  at 130 you ran job1 (line 3); job3 runs (rr order: job1 (1), job2 (2), job3 (3); "
         "smallest priority number first: every round gives each unfinished task, in this "
         "order, a slice of at most the quantum)\n"
         "  the wrong task chosen: at 130 you ran job1, not job3\n"},
        {{"-p", "pri", "-q", "0"},
         jobs,
         "0 job1 100\n100 job2 50\n150 job3 200\n350 job1 5\n",
         "the timeline is wrong:\n"
         "  at 350 you ran job1 (line 4); the run is over at 350\n"
         "  a task run longer than its length: job1 runs 105 in your timeline; its length is "
         "100\n"
         "  a task run while the processor idles: at 350 you ran job1; the run is over at 350\n"},
        {{"-p", "fifo", "-q", "0"},
         jobs,
         "0 job1 60\n60 job2 50\n110 job1 40\n150 job3 200\n",
         "the timeline is wrong:\n"
         "  at 0 you ran job1 for 60 (line 1); it runs for 100, to 100, where it finishes\n"
         "  a preemption under a non-preemptive policy: line 1: job1 stops at 60 before it "
         "finishes, and job2 runs next; with quantum 0 every task runs to its end\n"
         "  a stretch of the wrong length: job1 from 0 runs for 100, not 60\n"},
    };
    expect_verdicts(cases);
}

TEST(Schedcheck, WrongFiguresComeWithTheRightValueAndHowItIsComputed) {
    // In the second case job2 alone finishes, with a waiting time of 80, so the average is 80 / 3
    // = 26, and the right average response 70 goes unmentioned. An answer with figures for some
    // tasks must give them for all, so job2 and job3 are asked for in the fifth case; one with
    // averages alone, as in the sixth, is not asked for any.
    const broken_case cases[] = {
        {{},
         jobs,
         "job1 0 - 130\njob2 80 130 80\njob3 130 350 150\n",
         "the figures are wrong:\n"
         "  job1 turnaround: you wrote -, it is 230 = end 230 - arrival 0\n"},
        {{"-p", "fifo"},
         jobs,
         "job1 0 100 20\njob2 80 130 80\njob3 130 210 -\naverage waiting time = 40\n"
         "average response time = 70\n",
         "the figures are wrong:\n"
         "  job1 turnaround: you wrote 100, but job1 does not finish (it runs 80 of its length "
         "100): -\n"
         "  job1 waiting: you wrote 20, but job1 does not finish (it runs 80 of its length 100): "
         "-\n"
         "  job3 turnaround: you wrote 210, but job3 does not finish (it runs 80 of its length "
         "200): -\n"
         "  average waiting time: you wrote 40, it is 26 = 80 / 3 tasks, truncated (2 tasks "
         "that do not finish add nothing)\n"},
        {{},
         "n 0 A 200 1\nn 0 Z 0 2\n",
         "A 0 200 0\nZ 0 0 0\naverage response time = 1\n",
         "the figures are wrong:\n"
         "  Z response: you wrote 0, but Z never runs: -\n"
         "  Z turnaround: you wrote 0, but Z never runs: -\n"
         "  Z waiting: you wrote 0, but Z never runs: -\n"
         "  average response time: you wrote 1, it is 0 = 0 / 2 tasks, truncated (1 task that "
         "never runs adds nothing)\n"},
        {{"-a", "-p", "fifo"},
         with_io,
         "A 0 40 5\nB 15 10 5\n",
         "the figures are wrong:\n"
         "  A waiting: you wrote 5, it is 0 = turnaround 40 - length 30 - I/O 10\n"
         "  B response: you wrote 15, it is 0 = first run 50 - arrival 50\n"
         "  B waiting: you wrote 5, it is 0 = turnaround 10 - length 10\n"},
        {{},
         jobs,
         "job1 0 230 130\njob4 1 2 3\n",
         "the figures are wrong:\n"
         "  line 2: job4 is not a task of tasks.txt\n"
         "  job2: no figures in your answer\n"
         "  job3: no figures in your answer\n"},
        {{},
         jobs,
         "average turn around time = 236\naverage waiting time = 121\n",
         "the averages are wrong:\n"
         "  average waiting time: you wrote 121, it is 120 = 360 / 3 tasks, truncated\n"},
        // A right timeline is said to be right beside wrong figures, and the other way round.
        {{},
         jobs,
         "0 job1 80\n80 job2 50\n130 job3 80\n210 job1 20\n230 job3 120\njob2 80 130 80\n",
         "the timeline is right\n"
         "the figures are wrong:\n"
         "  job1: no figures in your answer\n"
         "  job3: no figures in your answer\n"},
        {{},
         jobs,
         "0 job1 80\n80 job2 50\n130 job3 220\naverage waiting time = 120\n",
         "the timeline is wrong:\n"
         "  at 130 you ran job3 for 220 (line 3); it runs for 80, to 210: rr order: job1 (1), "
         "job2 (2), job3 (3); smallest priority number first: every round gives each "
         "unfinished task, in this order, a slice of at most the quantum\n"
         "  a task run longer than its length: job3 runs 220 in your timeline; its length is "
         "200\n"
         "  a task not run to its end: job1 runs 80 in your timeline; its length is 100\n"
         "  a stretch of the wrong length: job3 from 130 runs for 80, not 220\n"
         "the averages are right\n"},
    };
    expect_verdicts(cases);
}

// Every line of an answer that states something is checked: schedsim's own output is right, and
// the same output with one number of one line changed is wrong, with that line named.
TEST(Schedcheck, EveryLineWithOneNumberWrongIsFound) {
    // Under fifo A runs 0 to 2, 5 to 7 and 10 to 11 with I/O between, then nothing runs until B
    // arrives at 20. This brings I/O and idle time into the trace, which jobs does not have.
    const std::string with_idle = "n 0 A 5 1 2 3\nn 20 B 4 1\nn 22 C 3 1\n";
    const std::pair<std::vector<std::string>, std::string> problems[] = {
        {{"-p", "sjf", "-q", "0"}, jobs},  {{"-p", "rr"}, jobs},
        {{"-a", "-p", "fifo"}, with_idle}, {{"-a", "-p", "rr", "-q", "2"}, with_idle},
        {{"-a", "-p", "stcf"}, with_idle},
    };
    for (const auto &[options, tasks] : problems) {
        std::string answer = schedsim(options, tasks).out;
        SCOPED_TRACE(answer);
        // The untouched output has to pass first. Then a status of 1 further down can come from
        // nothing but the one number that was changed.
        expect_status(schedcheck(options, tasks, answer), 0);
        std::vector<std::string> lines = split_lines(answer);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The first and the last number of the line, one at a time, made larger by 7.
            for (bool last : {false, true}) {
                // Finds one end of the number: the last digit of the last number, or the first
                // digit of the first. The loops below then walk to its other end. In "80\tjob2:
                // 50" the first pass takes 80 and the second 50, and the digit in the name is left
                // alone.
                size_t end = last ? lines[i].find_last_of("0123456789")
                                  : lines[i].find_first_of("0123456789");
                // Comment lines state nothing that is checked, so a change in them would rightly
                // go unnoticed. A line without digits offers nothing to change.
                if (lines[i].empty() || lines[i][0] == '#' || end == std::string::npos)
                    continue;
                size_t start = end;
                if (last)
                    while (start > 0 && isdigit(static_cast<unsigned char>(lines[i][start - 1])))
                        --start;
                else
                    while (end + 1 < lines[i].size() &&
                           isdigit(static_cast<unsigned char>(lines[i][end + 1])))
                        ++end;
                if (last)
                    end = lines[i].find_last_of("0123456789");
                // A new copy for each pass, so that changes do not pile up and each run has
                // exactly one wrong number.
                std::vector<std::string> wrong = lines;
                long value = std::stol(lines[i].substr(start, end - start + 1));
                // The text around the number is kept as it was: "80\tjob2: 50" becomes "87\tjob2:
                // 50" and then, from a new copy, "80\tjob2: 57".
                wrong[i] = lines[i].substr(0, start) + std::to_string(value + 7) +
                           lines[i].substr(end + 1);
                std::string text;
                for (const std::string &l : wrong)
                    text += l + "\n";
                SCOPED_TRACE(wrong[i]);
                run_result r = schedcheck(options, tasks, text);
                expect_status(r, 1);
                // The word is in the heading of each verdict on a part: the timeline, the figures
                // or the averages. The changed number may fall in a slice or in an average, so no
                // more exact text fits all lines.
                EXPECT_NE(r.out.find("wrong"), std::string::npos) << r.out;
            }
        }
    }
}

// The lines that are not slices, each wrong on its own, with what the run has instead.
TEST(Schedcheck, WrongEndArrivalIoAndIdleLines) {
    // Under fifo A runs from 0 to 5 and B from 5 to 8, with no I/O and no idle time. The slices in
    // the first answer are right, so its verdict has no first difference and goes straight to the
    // kinds. These come in an order of their own, the end first, though it is on the last line of
    // the answer.
    const std::string two = "n 0 A 5 1\nn 0 B 3 1\n";
    const broken_case cases[] = {
        {{"-a", "-p", "fifo"},
         two,
         "0 A 5\n5 B 3\n0 idle 8\n9 A: io 4\n99 end:\n",
         "the timeline is wrong:\n"
         "  a wrong end: line 5: the run ends at 8, not 99\n"
         "  a wrong I/O: line 4: A does not start I/O at 9 (it does no I/O)\n"
         "  a wrong idle stretch: line 3: the processor is not idle from 0 to 8 (it never "
         "idles)\n"},
        {{"-a", "-p", "fifo"},
         "n 0 A 4 1 2 5\nn 20 B 1 1\n",
         "0 A: arrives\n0 A 2\n2 A: io 6\n3 B: arrives\n2 idle for 5\n7 A 2\n9 idle for 11\n"
         "20 B 1\n21 end:\n",
         "the timeline is wrong:\n"
         "  a wrong arrival: line 4: B arrives at 20, not 3\n"
         "  a wrong I/O: line 3: A's I/O at 2 lasts 5, not 6\n"},
    };
    expect_verdicts(cases);
}

// A comment is a line whose first word begins with "#" and names no task; two different names
// never look alike in a message.
TEST(Schedcheck, HashNamesAndUnprintableBytes) {
    // The name #A begins like a comment. Its figures line "#A 0 5 0" must be read as figures,
    // while "# a comment" has the first word "#", which is no task here. If #A's line were
    // skipped, the verdict could not speak of the figures of 2 tasks.
    const std::string tasks = "n 0 #A 5 1\nn 0 B 3 1\n";
    std::string answer = schedsim({"-p", "fifo"}, tasks).out + "#A 0 5 0\nB 5 8 5\n# a comment\n";
    run_result r = schedcheck({"-p", "fifo"}, tasks, answer);
    expect_status(r, 0);
    EXPECT_EQ(r.out, "all right: the timeline, the figures of 2 tasks and the averages\n");
    // The length 8 is given because the text holds a zero byte after the A; without it the string
    // would end there. The count is that of all characters: 0, blank, A, the zero byte, x, blank,
    // 5 and the newline.
    r = schedcheck({"-p", "fifo"}, "n 0 A 5 1\n", std::string("0 A\0x 5\n", 8));
    expect_status(r, 1);
    EXPECT_NE(r.out.find("A\\x00x"), std::string::npos) << r.out;
    // Were the name cut at the zero byte in the message, the student would read that A ran instead
    // of A. The escape \x00 keeps the two names apart.
    EXPECT_EQ(r.out.find("you ran A, not A"), std::string::npos) << r.out;
}

// Several processors (--cpus): schedsim's own output is right, and each kind of mistake a student
// makes there is named.
TEST(Schedcheck, SeveralProcessors) {
    // D has cpus=1 and so belongs on one processor, while A, B and C may run on both. That gives
    // the run a reason to place C on cpu 0 and D on cpu 1 at 10.
    const std::string tasks = "n 0 A 30 1 ws=50\nn 0 B 30 1 ws=50\nn 0 C 30 1 ws=50\n"
                              "n 5 D 10 1 ws=20 cpus=1\n";
    const std::vector<std::string> options = {"-a",     "-p", "rr",       "-q", "10",
                                              "--cpus", "2",  "--warmup", "5"};
    // The output in this mode also holds a line of figures for each processor, in the form that
    // the last case below spoils.
    std::string right = schedsim(options, tasks).out;
    expect_status(schedcheck(options, tasks, right), 0);
    // The run: A and B from 0 (cpu 0 and 1), C and D from 10, A on cpu 1 from 18, B and C from
    // 20, A on cpu 0 from 30 to 39.
    const std::string start = "0 A 10 cpu 0\n0 B 10 cpu 1\n";
    // Each answer has one main mistake, but others follow from it, as most of them stop early. In
    // the timer case A's stretch from 0 to 20 crosses the instant 10, where cpu 0 goes over to C.
    // In the rate case A is written for 10 + 20 = 30 units, its full length; the run gives it 10 +
    // 2 + 9 = 21, of which 9 warm units count double: 12 + 18 = 30.
    const std::pair<std::string, std::string> cases[] = {
        {start + "10 C 10 cpu 1\n10 D 8 cpu 0\n", "a task on the wrong processor: line 3: C runs "
                                                  "on cpu 0 at 10, not on cpu 1"},
        {start + "10 C 10 cpu 0\n10 C 8 cpu 1\n",
         "a task on two processors at once: lines 3 and 4: C runs on cpu 0 and cpu 1 at 10"},
        {start + "10 C 10 cpu 0\n12 D 8 cpu 0\n",
         "a processor running two tasks at once: lines 3 and 4: cpu 0 runs C and D at 12"},
        {"0 A 20 cpu 0\n0 B 10 cpu 1\n",
         "a slice that runs on across the timer: line 1: A runs on cpu 0 across the timer at "
         "10; there cpu 0 takes C"},
        {"0 A 10 cpu 0\n0 B 10 cpu 1\n10 C 10 cpu 0\n10 D 10 cpu 1\n20 A 20 cpu 0\n",
         "a task run at the wrong rate: A runs 30 units in your timeline, its length, as if "
         "never warm; warm it does 2 units of work a unit of time and runs 21 in all"},
        {"cpu 0: busy 40, warm 19\n",
         "a processor's wrong figures: line 1: cpu 0 is busy 39, warm 19; not busy 40, warm 19"},
    };
    for (const auto &[answer, mistake] : cases) {
        SCOPED_TRACE(answer);
        run_result r = schedcheck(options, tasks, answer);
        expect_status(r, 1);
        // The line break and the two blanks in front make sure that the message starts a line of
        // its own. The rest of the output is left open, because the same answer can show further
        // kinds of error, and a count such as "(and 1 more)" may follow.
        EXPECT_NE(r.out.find("\n  " + mistake), std::string::npos) << r.out;
    }
    // Each slice names its processor, and only one the run has.
    expect_status(schedcheck(options, tasks, "0 A 10\n"), 2);
    // The two processors are numbered 0 and 1, so 2 is the first number outside. Such an answer is
    // refused with status 2, not graded as wrong with status 1.
    expect_status(schedcheck(options, tasks, "0 A 10 cpu 2\n"), 2);
    expect_status(schedcheck({"-a"}, tasks, "0 A 10 cpu 0\n"), 2);
}

// Answers and task lists that cannot be judged: status 2, the file and line, nothing on standard
// output.

void expect_refused(const run_result &r, const std::string &message) {
    // A refusal has three marks: status 2, an empty standard output, so that no part of a verdict
    // was printed before the bad line was met, and exactly this message on standard error.
    expect_status(r, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message);
}

TEST(Schedcheck, MalformedAnswersAreRefusedWithTheirLine) {
    const std::string want = "want START NAME LENGTH or NAME RESPONSE TURNAROUND WAITING\n";
    const std::pair<const char *, std::string> cases[] = {
        {"0 job1 ten\n", "line 1: " + want},
        {"0 job1 80\njob1 0 230\n", "line 2: " + want},
        {"0 job1 80 5 6\n", "line 1: " + want},
        {"job1 0 -3 130\n", "line 1: " + want},
        {"0 job1 -80\n", "line 1: " + want},
        {"0 job1 99999999999\n", "line 1: " + want},
        {"2147483000 job1 1000\n", "line 1: this slice ends after 2147483647, where no run goes\n"},
        {"job1 x 230 130\n", "line 1: " + want},
        {"# comments and blank lines count\n\n  \n\t0 job1 80 extra\n", "line 4: " + want},
        {"average waiting time 5\n", "line 1: " + want},
        {"average mean time = 4\n", "line 1: " + want},
        {"job2 80 130 80\njob1 0 1 2\njob2 80 130 80\n",
         "line 3: the figures of this task are on line 1 too\n"},
        {"average waiting time = 1\naverage waiting time = 1\n",
         "line 2: this average is on line 1 too\n"},
    };
    for (const auto &[answer, message] : cases) {
        SCOPED_TRACE(answer);
        expect_refused(schedcheck({}, jobs, answer), "schedcheck: answer.txt " + message);
    }
    // An answer without a single statement has no line to blame, so the message gives just the
    // file. Without this refusal it would be graded with nothing to compare.
    expect_refused(schedcheck({}, jobs, "# nothing yet\n\n"),
                   "schedcheck: answer.txt: no timeline and no figures in it; " + want);
}

TEST(Schedcheck, BadTaskListsAndFilesAreRefused) {
    // The lab's one reader of task lists, and its messages.
    expect_refused(schedcheck({}, "n 0 A x 1\n", "0 A 1\n"),
                   "schedcheck: line 1: want \"n <arrival> <name> <length> <priority>\" with "
                   "numbers that fit an int\n");
    // The messages about a task list give the line but no file name, unlike those about an answer,
    // which begin with answer.txt.
    expect_refused(schedcheck({"-a"}, "n 0 A 1 1\nn -5 B 1 1\n", "0 A 1\n"),
                   "schedcheck: line 2: the arrival time must not be negative\n");
    expect_refused(schedcheck({"-p", "stride"}, "n 0 A 1 0\n", "0 A 1\n"),
                   "schedcheck: line 1: -p stride needs 1 or more tickets (the priority)\n");
    expect_refused(schedcheck({"-p", "eevdf"}, "n 0 A 1 0\nn 0 B 1 25\n", "0 A 1\n"),
                   "schedcheck: line 2: the nice value 25 (the priority) is outside -20..19\n");
    // Two tasks of one name cannot be told apart in an answer, in the classic run too.
    expect_refused(schedcheck({}, "n 0 A 1 1\n# x\nn 0 A 2 1\n", "0 A 1\n"),
                   "schedcheck: line 3: the name is on line 1 too: each task needs a name of its "
                   "own\n");

    temp_dir dir;
    write_file(dir.file("tasks.txt"), jobs);
    run_options in_dir;
    in_dir.cwd = dir.path;
    // In this call the first name is the task list, and it is the one that is missing; in the next
    // the list is there and the answer is missing. The list is read and run before the answer is
    // opened, so each message is about the file that is really absent.
    expect_refused(run_program({bin_path("schedcheck"), "missing.txt", "tasks.txt"}, "", in_dir),
                   "schedcheck: missing.txt: No such file or directory\n");
    expect_refused(run_program({bin_path("schedcheck"), "tasks.txt", "missing.txt"}, "", in_dir),
                   "schedcheck: missing.txt: No such file or directory\n");
    // The list is offered on standard input and would be a good one, but "-" is allowed for the
    // answer alone.
    expect_refused(run_program({bin_path("schedcheck"), "-", "tasks.txt"}, jobs, in_dir),
                   "schedcheck: the task list must be a file, not standard input\n");
}

TEST(Schedcheck, UsageErrorsEndWithStatus2) {
    // The first three give 0, 1 and 3 file names where 2 are wanted. The others have an option
    // that does not exist, options that do not go with the chosen policy, and a quantum below 0.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"tasks.txt"},
        {"tasks.txt", "answer.txt", "more.txt"},
        {"-x", "tasks.txt", "answer.txt"},
        {"-p", "sjf", "--boost", "5", "tasks.txt", "answer.txt"},
        {"-p", "cfs", "--slice", "2", "tasks.txt", "answer.txt"},
        {"-q", "-1", "tasks.txt", "answer.txt"},
    };
    for (const std::vector<std::string> &args : cases) {
        std::vector<std::string> argv = {bin_path("schedcheck")};
        argv.insert(argv.end(), args.begin(), args.end());
        // The files named here are not made first. That does no harm, because the options are
        // checked before any file is opened; the usage text looked for below would be missing if
        // the program got as far as a file.
        run_result r = run_program(argv);
        SCOPED_TRACE(r.err);
        expect_status(r, 2);
        EXPECT_EQ(r.out, "");
        // The message itself must come first and the usage after it, on a line of its own, so that
        // the reason is not lost below the long text.
        EXPECT_EQ(r.err.rfind("schedcheck: ", 0), 0u);
        EXPECT_NE(r.err.find("\nusage: schedcheck [schedsim's options] TASKS ANSWER\n"),
                  std::string::npos);
    }
}

// schedcheck runs the problem itself: a copy of it alone in a folder grades as well, and it
// starts no process (with a limit of no new processes it still works).
TEST(Schedcheck, RunsTheProblemItself) {
    temp_dir dir;
    std::string lone = dir.file("schedcheck");
    write_file(lone, read_file(bin_path("schedcheck")));
    // The copy is written as plain data, so it has to be made executable before it can be started.
    // ASSERT ends the test here, since nothing after it could work.
    ASSERT_EQ(chmod(lone.c_str(), 0755), 0);
    write_file(dir.file("tasks.txt"), jobs);
    write_file(dir.file("answer.txt"), "job1 0 230 130\njob2 80 130 80\njob3 130 350 150\n");
    // The shell is there to give status 127 when strace is not found, and exec makes strace take
    // its place. strace follows child processes because of -f, writes just the calls that start a
    // process or a program to the file calls, and ends with the status of the program it watched.
    run_result r = run_program({"/bin/sh", "-c",
                                "exec strace -f -e trace=clone,clone3,fork,vfork,execve -o " +
                                    dir.file("calls") + " " + lone + " " + dir.file("tasks.txt") +
                                    " " + dir.file("answer.txt")});
    if (r.exited && r.exit_code == 127)
        GTEST_SKIP() << "strace is not installed";
    expect_status(r, 0);
    std::string calls = read_file(dir.file("calls"));
    // A search for "clone" also finds clone3, and "fork" also finds vfork, so these two lines
    // cover the four calls that make a process.
    EXPECT_EQ(calls.find("clone"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("fork"), std::string::npos) << calls;
    // Counting the lines catches what the two searches would not: a second execve, by which the
    // program would turn into another one without making a process.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 2) << calls; // its own execve, exit
}

TEST(Schedcheck, OutputThatCannotBeWrittenIsAnError) {
    temp_dir dir;
    write_file(dir.file("tasks.txt"), jobs);
    write_file(dir.file("answer.txt"), "job1 0 230 130\n");
    // The answer leaves out job2 and job3, so its verdict has status 1 as well. What tells the
    // failed write from that verdict is the message on standard error, which comes from the check
    // of standard output that main sets up for the exit.
    run_result r = run_with_full_stdout(
        {bin_path("schedcheck"), dir.file("tasks.txt"), dir.file("answer.txt")});
    expect_status(r, 1);
    EXPECT_EQ(r.err, "schedcheck: stdout: No space left on device\n");
}

} // namespace
