// Keeps a schedsim trace for schedview and turns it into the bars of a picture.
//
// The picture is scaled to the end time, known only when the trace is over, and where a stretch
// falls at that scale decides which cells (columns of the terminal, pixels of the SVG) it
// colours: merging stretches before the scale is known would draw a different picture. So every
// stretch is kept, 16 bytes each: the newest keep_slices in memory, the others written to an
// unnamed temporary file in TMPDIR (or /tmp). Once the end is known, view_bars reads them back in
// order and keeps only what the picture shows: at most one bar per row, kind and cell, and the
// cells in which a task ran for only a part of the time.
#include "view_keep.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

static_assert(sizeof(view_slice) == 16, "a kept stretch takes 16 bytes");

// An unnamed temporary file for reading and writing; null (errno set) when none can be made.
static FILE *open_spool() {
    const char *dir = getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp");
    path += "/schedview.XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0)
        return nullptr;
    FILE *f = nullptr;
    if (unlink(path.c_str()) != 0 || (f = fdopen(fd, "w+")) == nullptr) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return f;
}

// Moves the stretches kept in memory to the end of the spool.
static bool spill(view &v) {
    if (v.spool == nullptr && (v.spool = open_spool()) == nullptr)
        return false;
    size_t n = v.slices.size();
    if (fwrite(v.slices.data(), sizeof(view_slice), n, v.spool) != n || fflush(v.spool) != 0)
        return false;
    v.spooled += static_cast<int64_t>(n);
    v.slices.clear();
    return true;
}

// Keeps a stretch, after the others.
static bool keep(view &v, int64_t task, stretch_kind kind, int cpu, int64_t start, int64_t length) {
    if (v.slices.size() >= v.keep_slices && !spill(v))
        return false;
    view_slice s = {};
    s.task = static_cast<uint32_t>(task);
    s.kind = kind;
    s.cpu = static_cast<int16_t>(cpu);
    s.start = static_cast<int32_t>(start);
    s.length = static_cast<int32_t>(length);
    v.slices.push_back(s);
    return true;
}

view_task &find_task(view &v, const std::string &name, int64_t *index) {
    auto found = v.index.find(name);
    if (found == v.index.end()) {
        found = v.index.emplace(name, static_cast<int64_t>(v.tasks.size())).first;
        v.tasks.emplace_back();
        v.tasks.back().name = name;
    }
    *index = found->second;
    return v.tasks[static_cast<size_t>(found->second)];
}

bool add_slice(view &v, int64_t i, int cpu, int64_t start, int64_t length) {
    view_task &t = v.tasks[static_cast<size_t>(i)];
    if (t.slices == 0)
        t.first_start = start;
    t.last_end = start + length;
    t.ran += length;
    ++t.slices;
    t.io_start = -1; // back from its I/O
    v.clock = std::max(v.clock, start + length);
    if (cpu >= 0) {
        if (v.cpus.size() <= static_cast<size_t>(cpu))
            v.cpus.resize(static_cast<size_t>(cpu) + 1);
        v.cpus[static_cast<size_t>(cpu)].clock = start + length;
        v.cpus[static_cast<size_t>(cpu)].ran += length;
    }
    return keep(v, i, RUN, cpu, start, length);
}

bool add_io(view &v, int64_t task, int64_t start, int64_t length) {
    view_task &t = v.tasks[static_cast<size_t>(task)];
    t.io += length;
    t.io_until = start + length;
    t.io_start = start;
    return keep(v, task, IO, -1, start, length);
}

bool add_idle(view &v, int64_t start, int64_t length) {
    ++v.idle;
    v.clock = start + length;
    return keep(v, 0, IDLE, -1, start, length);
}

bool finished(const view &v, const view_task &t) {
    if (t.slices == 0)
        return v.lengths && t.length == 0;
    return !v.lengths || v.several || t.ran == t.length;
}

// Cell k is coloured by a stretch that holds the point (k + 1/2) * end / cells.
int64_t cell_at(int64_t t, int64_t end, int64_t cells) {
    if (end <= 0)
        return 0;
    return std::min(cells, (2 * t * cells + end) / (2 * end));
}

void slice_cells(int64_t start, int64_t length, int64_t end, int64_t cells, int64_t *from,
                 int64_t *to) {
    *from = cell_at(start, end, cells);
    *to = cell_at(start + length, end, cells);
    if (*to <= *from) { // too short for a cell of its own: the one that holds its middle
        *from = end > 0 ? std::min((2 * start + length) * cells / (2 * end), cells - 1) : 0;
        *to = *from + 1;
    }
}

int64_t tick_step(int64_t end, int64_t span, int64_t min_gap) {
    for (int64_t power = 1;; power *= 10)
        for (int64_t m : {1, 2, 5})
            if (m * power * span >= min_gap * end)
                return m * power;
}

// Where the bars of one row and kind have got to: its newest bar and the one before, and the
// latest cell that its stretches reach, with how much of that cell they cover so far. A share of
// a cell is counted in units of 1 / cells of a clock unit, so that a whole cell is end. held: its
// latest running stretch, while the next may go on from it.
struct row_state {
    int64_t newest = -1;
    int64_t before = -1;
    int64_t open_cell = -1;
    int64_t open_share = 0;
    bool holding = false;
    view_slice held;
    int64_t run = -1; // its latest run of partial cells
};

// Turns the stretches into bars, one at a time in clock order.
struct bar_maker {
    int64_t end, cells;
    bool apart;
    std::vector<view_bar> &bars;
    std::vector<view_cells> &partial;
    std::vector<row_state> task_rows;                 // 3 per task: running, I/O, idle
    std::unordered_map<uint64_t, row_state> cpu_rows; // (processor, task) -> its bars there

    // A single stretch at least a whole cell wide: drawn as it is when apart is set.
    bool whole(int64_t start, int64_t stop) const {
        return (stop - start) * cells >= end;
    }

    // The cell's share is final: when the task ran there only a part of the cell's time, the
    // cell is a partial one of the bar that draws it (the row's newest or the one before), if
    // any. (A cell that it ran all of holds the middle of one of its stretches: a bar draws it.)
    void close(row_state &r) {
        if (r.open_cell < 0 || r.open_share >= end)
            return;
        for (int64_t i : {r.newest, r.before}) {
            if (i >= 0 && bars[static_cast<size_t>(i)].from <= r.open_cell &&
                r.open_cell < bars[static_cast<size_t>(i)].to) {
                size_t bar = static_cast<size_t>(i);
                if (r.run >= 0 && partial[static_cast<size_t>(r.run)].bar == bar &&
                    partial[static_cast<size_t>(r.run)].to == r.open_cell) {
                    ++partial[static_cast<size_t>(r.run)].to;
                } else {
                    r.run = static_cast<int64_t>(partial.size());
                    partial.push_back({bar, r.open_cell, r.open_cell + 1});
                }
                return;
            }
        }
    }

    // Counts the running stretch start..stop into the shares of the cells it covers; the cells
    // between its first and its last are whole.
    void share(row_state &r, int64_t start, int64_t stop, int64_t drawn) {
        if (stop == start) { // a slice of 0: it covers nothing of the cell it is drawn in
            if (drawn != r.open_cell) {
                close(r);
                r.open_cell = drawn;
                r.open_share = 0;
            }
            return;
        }
        int64_t first = start * cells / end, last = (stop * cells - 1) / end;
        auto covered = [&](int64_t k) {
            return std::min(stop * cells, (k + 1) * end) - std::max(start * cells, k * end);
        };
        if (first != r.open_cell) {
            close(r);
            r.open_cell = first;
            r.open_share = 0;
        }
        r.open_share += covered(first);
        if (last > first) {
            close(r);
            r.open_cell = last;
            r.open_share = covered(last);
        }
    }

    // Adds a stretch to row r's bars: to its newest bar when they share a cell (or, unless
    // apart keeps them so, when they touch), else as a bar of its own.
    void add(row_state &r, const view_slice &s, int cpu) {
        int64_t from, to, start = s.start, stop = int64_t{s.start} + s.length;
        slice_cells(start, s.length, end, cells, &from, &to);
        bool joined = false;
        if (r.newest >= 0) {
            view_bar &b = bars[static_cast<size_t>(r.newest)];
            bool both_whole = b.slices == 1 && whole(b.start, b.end) && whole(start, stop);
            if (from < b.to || (from == b.to && !(apart && both_whole))) {
                b.to = std::max(b.to, to);
                b.end = stop;
                ++b.slices;
                joined = true;
            }
        }
        if (!joined) {
            r.before = r.newest;
            r.newest = static_cast<int64_t>(bars.size());
            bars.push_back({s.task, cpu, s.kind, from, to, start, stop, 1});
        }
        if (s.kind == RUN)
            share(r, start, stop, from);
    }

    // Without apart, a running stretch that goes on where the row's latest one ended is one
    // stretch with it: a stretch that the trace prints as several slices draws as one.
    void hold(row_state &r, const view_slice &s, int cpu) {
        if (apart || s.kind != RUN) {
            add(r, s, cpu);
            return;
        }
        if (r.holding && int64_t{r.held.start} + r.held.length == s.start) {
            r.held.length += s.length;
            return;
        }
        if (r.holding)
            add(r, r.held, cpu);
        r.held = s;
        r.holding = true;
    }

    void take(const view_slice &s, int64_t task_count) {
        if (s.cpu >= 0) {
            uint64_t key = uint64_t{static_cast<uint16_t>(s.cpu)} << 32 | s.task;
            hold(cpu_rows[key], s, s.cpu);
        }
        if (s.kind == IDLE || s.task < task_count)
            hold(task_rows[3 * size_t{s.task} + s.kind], s, -1);
    }

    void finish() {
        for (row_state &r : task_rows) {
            if (r.holding)
                add(r, r.held, -1);
            close(r);
        }
        for (auto &[key, r] : cpu_rows) {
            if (r.holding)
                add(r, r.held, r.held.cpu);
            close(r);
        }
        std::sort(partial.begin(), partial.end(), [](const view_cells &a, const view_cells &b) {
            return a.bar != b.bar ? a.bar < b.bar : a.from < b.from;
        });
    }
};

bool view_bars(const view &v, int64_t end, int64_t cells, bool apart, int64_t task_rows,
               std::vector<view_bar> &bars, std::vector<view_cells> &partial) {
    bars.clear();
    partial.clear();
    int64_t rows = std::min<int64_t>(task_rows, static_cast<int64_t>(v.tasks.size()));
    bar_maker m{std::max<int64_t>(end, 1), cells, apart, bars, partial, {}, {}};
    m.task_rows.resize(3 * static_cast<size_t>(std::max<int64_t>(1, rows)));
    auto take = [&](const view_slice &s) { m.take(s, rows); };
    if (v.spool != nullptr) {
        if (fflush(v.spool) != 0 || fseek(v.spool, 0, SEEK_SET) != 0)
            return false;
        std::vector<view_slice> chunk(4096);
        for (int64_t left = v.spooled; left > 0;) {
            size_t want = static_cast<size_t>(std::min<int64_t>(left, 4096));
            size_t got = fread(chunk.data(), sizeof(view_slice), want, v.spool);
            if (got != want) {
                if (!ferror(v.spool))
                    errno = EIO; // the spool is shorter than what was written to it
                return false;
            }
            for (size_t k = 0; k < got; ++k)
                take(chunk[k]);
            left -= static_cast<int64_t>(got);
        }
    }
    for (const view_slice &s : v.slices)
        take(s);
    m.finish();
    return true;
}
