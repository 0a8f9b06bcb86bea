// Keeps a schedsim trace for schedview and turns it into the bars of a picture.
//
// The picture is scaled to the end time, known only when the trace is over, and where a slice
// falls at that scale decides which cells (columns of the terminal, pixels of the SVG) it
// colours: merging slices before the scale is known would draw a different picture. So every
// slice is kept, 12 bytes each: the newest keep_slices in memory, the others written to an
// unnamed temporary file in TMPDIR (or /tmp). Once the end is known, view_bars reads them back in
// order and keeps only what the picture shows: at most one bar per task and cell.
#include "schedview.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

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

// Moves the slices kept in memory to the end of the spool.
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

bool add_slice(view &v, const std::string &name, int64_t start, int64_t length) {
    auto found = v.index.find(name);
    int64_t i;
    if (found == v.index.end()) {
        i = static_cast<int64_t>(v.tasks.size());
        v.index.emplace(name, i);
        v.tasks.push_back({name, start, 0, 0, 0, i});
    } else {
        i = found->second;
    }
    view_task &t = v.tasks[static_cast<size_t>(i)];
    t.last_end = start + length;
    t.ran += length;
    ++t.slices;
    v.clock = start + length;
    if (v.slices.size() >= v.keep_slices && !spill(v))
        return false;
    v.slices.push_back(
        {static_cast<uint32_t>(i), static_cast<int32_t>(start), static_cast<int32_t>(length)});
    return true;
}

// Cell k is coloured by a slice that holds the point (k + 1/2) * end / cells.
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

// A single slice that spans the cells it colours (not one too short for a cell of its own).
static bool fills_own_cells(const view_bar &b, int64_t end, int64_t cells) {
    return b.slices == 1 && cell_at(b.end, end, cells) > cell_at(b.start, end, cells);
}

// Adds a slice to the bars: to its task's newest bar when they share a cell (or, unless apart
// keeps them so, when they touch), else as a bar of its own.
static void add_to_bars(const view_slice &s, int64_t end, int64_t cells, bool apart,
                        std::vector<view_bar> &bars, std::vector<int64_t> &newest) {
    int64_t from, to;
    slice_cells(s.start, s.length, end, cells, &from, &to);
    int64_t &i = newest[s.task];
    if (i >= 0) {
        view_bar &b = bars[static_cast<size_t>(i)];
        bool both_whole =
            fills_own_cells(b, end, cells) &&
            cell_at(int64_t{s.start} + s.length, end, cells) > cell_at(s.start, end, cells);
        if (from < b.to || (from == b.to && !(apart && both_whole))) {
            b.to = std::max(b.to, to);
            b.end = int64_t{s.start} + s.length;
            ++b.slices;
            return;
        }
    }
    i = static_cast<int64_t>(bars.size());
    bars.push_back({s.task, from, to, s.start, int64_t{s.start} + s.length, 1});
}

bool view_bars(const view &v, int64_t end, int64_t cells, bool apart, std::vector<view_bar> &bars) {
    bars.clear();
    std::vector<int64_t> newest(v.tasks.size(), -1);
    if (v.spool != nullptr) {
        if (fflush(v.spool) != 0 || fseek(v.spool, 0, SEEK_SET) != 0)
            return false;
        static view_slice chunk[4096];
        for (int64_t left = v.spooled; left > 0;) {
            size_t want = static_cast<size_t>(std::min<int64_t>(left, 4096));
            size_t got = fread(chunk, sizeof(view_slice), want, v.spool);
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
