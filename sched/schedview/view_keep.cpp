// Keeps a schedsim trace for schedview and turns it into the bars of a picture.
//
// The picture is scaled to the end time, known only when the trace is over, and where a stretch
// falls at that scale decides which cells (columns of the terminal, pixels of the SVG) it
// colours: merging stretches before the scale is known would draw a different picture. So every
// stretch is kept, 12 bytes each: the newest keep_slices in memory, the others written to an
// unnamed temporary file in TMPDIR (or /tmp). Once the end is known, view_bars reads them back in
// order and keeps only what the picture shows: at most one bar per row, kind and cell.
#include "view_keep.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

static_assert(sizeof(view_slice) == 12, "a kept stretch takes 12 bytes");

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

// Keeps a stretch, after the others; the newest is always in memory, where a slice of a textbook
// trace that goes on from it can still lengthen it.
static bool keep(view &v, int64_t task, stretch_kind kind, int64_t start, int64_t length) {
    if (v.slices.size() >= v.keep_slices && !spill(v))
        return false;
    view_slice s;
    s.task = static_cast<uint32_t>(task);
    s.kind = kind;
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

bool add_slice(view &v, int64_t i, int64_t start, int64_t length) {
    view_task &t = v.tasks[static_cast<size_t>(i)];
    if (t.slices == 0)
        t.first_start = start;
    // A textbook trace may print a stretch of one task as several slices: they are one.
    bool goes_on = v.textbook && v.running == i && start == v.clock;
    t.last_end = start + length;
    t.ran += length;
    ++t.slices;
    t.runs += !goes_on;
    v.clock = start + length;
    v.running = i;
    if (goes_on) {
        v.slices.back().length += static_cast<int32_t>(length);
        return true;
    }
    return keep(v, i, RUN, start, length);
}

bool add_io(view &v, int64_t task, int64_t start, int64_t length) {
    view_task &t = v.tasks[static_cast<size_t>(task)];
    t.io += length;
    t.io_until = start + length;
    v.running = -1; // the stretch that the latest slice began is over
    return keep(v, task, IO, start, length);
}

bool add_idle(view &v, int64_t start, int64_t length) {
    ++v.idle;
    v.clock = start + length;
    v.running = -1;
    return keep(v, 0, IDLE, start, length);
}

bool finished(const view &v, const view_task &t) {
    if (!v.lengths)
        return t.slices > 0 || !v.textbook;
    return t.slices > 0 && t.ran == t.length;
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

// A single stretch that spans the cells it colours (not one too short for a cell of its own).
static bool fills_own_cells(const view_bar &b, int64_t end, int64_t cells) {
    return b.slices == 1 && cell_at(b.end, end, cells) > cell_at(b.start, end, cells);
}

// Adds a stretch to the bars: to its row's newest bar of its kind when they share a cell (or,
// unless apart keeps them so, when they touch), else as a bar of its own.
static void add_to_bars(const view_slice &s, int64_t end, int64_t cells, bool apart,
                        std::vector<view_bar> &bars, std::vector<int64_t> &newest) {
    int64_t from, to, start = s.start, stop = int64_t{s.start} + s.length;
    slice_cells(start, s.length, end, cells, &from, &to);
    int64_t &i = newest[3 * size_t{s.task} + s.kind];
    if (i >= 0) {
        view_bar &b = bars[static_cast<size_t>(i)];
        bool both_whole = fills_own_cells(b, end, cells) &&
                          cell_at(stop, end, cells) > cell_at(start, end, cells);
        if (from < b.to || (from == b.to && !(apart && both_whole))) {
            b.to = std::max(b.to, to);
            b.end = stop;
            ++b.slices;
            return;
        }
    }
    i = static_cast<int64_t>(bars.size());
    bars.push_back({s.task, s.kind, from, to, start, stop, 1});
}

bool view_bars(const view &v, int64_t end, int64_t cells, bool apart, std::vector<view_bar> &bars) {
    bars.clear();
    std::vector<int64_t> newest(3 * std::max<size_t>(1, v.tasks.size()), -1);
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
                add_to_bars(chunk[k], end, cells, apart, bars, newest);
            left -= static_cast<int64_t>(got);
        }
    }
    for (const view_slice &s : v.slices)
        add_to_bars(s, end, cells, apart, bars, newest);
    return true;
}
