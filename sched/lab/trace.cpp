// The scheduling lab's trace lines: one writer, one reader (see trace.h for the forms).
//
// The writer puts each line together by hand in a buffer of its own and writes it out in 64 KiB
// blocks: a run of a million tasks prints millions of lines, and printf would take several times
// as long for them (bench/schedsim.sh, every column). It equals
//     printf("%lld\t%s: %lld\n", time, name, length)
// and the like for the other forms.
#include "trace.h"

#include "common.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static const size_t BLOCK = 1 << 16;

void trace_open(trace_out *w, int fd) {
    *w = {};
    w->fd = fd;
    w->eager = isatty(fd) != 0;
}

void trace_open_watched(trace_out *w, const trace_watcher *watch) {
    *w = {};
    w->fd = -1;
    w->watch = watch;
}

// With a watcher: hands it every whole line of the buffer, and keeps the unfinished one.
static void hand_lines(trace_out *w) {
    size_t start = 0;
    while (start < w->used) {
        char *newline = static_cast<char *>(memchr(w->data + start, '\n', w->used - start));
        if (newline == nullptr)
            break;
        trace_line l;
        const char *why;
        size_t n = static_cast<size_t>(newline - (w->data + start));
        if (!trace_read(w->data + start, n, &l, &why)) { // text that is no trace line
            l = {};
            l.kind = TRACE_COMMENT;
            l.text = w->data + start;
            l.text_length = n;
            l.cpu = -1;
        }
        w->watch->line(w->watch->context, &l);
        start += n + 1;
    }
    if (start > 0) {
        memmove(w->data, w->data + start, w->used - start);
        w->used -= start;
    }
}

bool trace_flush(trace_out *w) {
    if (w->watch != nullptr) {
        hand_lines(w);
        return true;
    }
    if (w->used > 0 && !w->failed && !write_all(w->fd, w->data, w->used)) {
        w->failed = true;
        w->error = errno;
    }
    w->used = 0;
    return !w->failed;
}

void trace_close(trace_out *w) {
    trace_flush(w);
    free(w->data);
    w->data = nullptr;
    w->room = 0;
}

// Room for n more bytes; a full block is written out first, and a line longer than the buffer
// makes it grow.
static char *room_for(trace_out *w, size_t n) {
    if (w->used + n > w->room && w->used >= BLOCK && w->watch == nullptr)
        trace_flush(w);
    if (w->used + n > w->room) {
        size_t room = w->room == 0 ? 2 * BLOCK : w->room;
        while (w->used + n > room)
            room *= 2;
        void *more = realloc(w->data, room);
        if (more == nullptr)
            fatal(program_invocation_short_name, errno, "the trace's buffer");
        w->data = static_cast<char *>(more);
        w->room = room;
    }
    return w->data + w->used;
}

// The digits are written in place, two at a time from a table of the hundred pairs, once their
// number is known (from the number's bits and a table of the powers of ten); every line has one
// to three numbers (bench/schedsim.sh, every column and the -a lines). It equals writing them one
// at a time from the end into a buffer of their own and copying them over.
static const char PAIRS[] = "0001020304050607080910111213141516171819202122232425262728293031323334"
                            "3536373839404142434445464748495051525354555657585960616263646566676869"
                            "707172737475767778798081828384858687888990919293949596979899";

static size_t count_digits(uint64_t v) {
    static const uint64_t POWERS[20] = {1u,
                                        10u,
                                        100u,
                                        1000u,
                                        10000u,
                                        100000u,
                                        1000000u,
                                        10000000u,
                                        100000000u,
                                        1000000000u,
                                        10000000000u,
                                        100000000000u,
                                        1000000000000u,
                                        10000000000000u,
                                        100000000000000u,
                                        1000000000000000u,
                                        10000000000000000u,
                                        100000000000000000u,
                                        1000000000000000000u,
                                        10000000000000000000u};
    size_t bits = 64 - static_cast<size_t>(__builtin_clzll(v | 1));
    size_t n = bits * 1233 >> 12; // bits times log10(2): the digits, or one too many
    return n + 1 - (v < POWERS[n] ? 1 : 0);
}

size_t trace_digits(char *text, int64_t v) {
    char *p = text;
    uint64_t magnitude = static_cast<uint64_t>(v);
    if (v < 0) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    if (magnitude < 10) {
        *p = static_cast<char>('0' + magnitude);
        return static_cast<size_t>(p + 1 - text);
    }
    size_t n = count_digits(magnitude);
    char *at = p + n;
    for (; magnitude >= 1u << 31; magnitude /= 100) {
        at -= 2;
        memcpy(at, PAIRS + magnitude % 100 * 2, 2);
    }
    uint32_t small = static_cast<uint32_t>(magnitude);
    for (; small >= 100; small /= 100) {
        at -= 2;
        memcpy(at, PAIRS + small % 100 * 2, 2);
    }
    if (small >= 10)
        memcpy(at - 2, PAIRS + small * 2, 2);
    else
        at[-1] = static_cast<char>('0' + small);
    return static_cast<size_t>(p + n - text);
}

static void put(trace_out *w, const char *s, size_t n) {
    if (n == 0)
        return;
    memcpy(room_for(w, n), s, n);
    w->used += n;
}

void trace_text(trace_out *w, const char *text, size_t n) {
    put(w, text, n);
}

static void put_number(trace_out *w, int64_t v) {
    w->used += trace_digits(room_for(w, 24), v);
}

// After a whole line: a watcher gets it at once, a terminal sees it at once.
static void line_done(trace_out *w) {
    if (w->watch != nullptr || w->eager)
        trace_flush(w);
}

void trace_slice(trace_out *w, int64_t time, const char *name, int64_t length) {
    size_t n = strlen(name);
    char *p = room_for(w, n + 50);
    char *start = p;
    p += trace_digits(p, time);
    *p++ = '\t';
    memcpy(p, name, n);
    p += n;
    *p++ = ':';
    *p++ = ' ';
    p += trace_digits(p, length);
    *p++ = '\n';
    w->used += static_cast<size_t>(p - start);
    line_done(w);
}

// A line is put together in the buffer in one piece: its room is asked for once (bench/
// schedsim.sh, the -a lines). The pieces:
static char *with_text(char *p, const char *text, size_t n) {
    if (n > 0) // an empty text may have no pointer at all
        memcpy(p, text, n);
    return p + n;
}

static char *with_number(char *p, int64_t v) {
    return p + trace_digits(p, v);
}

// "TIME\tNAME: "
static char *with_task(char *p, const trace_line *l) {
    p = with_number(p, l->time);
    *p++ = '\t';
    p = with_text(p, l->name, l->name_length);
    return with_text(p, ": ", 2);
}

void trace_write(trace_out *w, const trace_line *l) {
    if (w->watch != nullptr) {
        trace_flush(w); // what text came before it first
        w->watch->line(w->watch->context, l);
        return;
    }
    // The longest line: three numbers of at most 20 bytes, the name or the text, and the words.
    bool named = l->kind == TRACE_SLICE || l->kind == TRACE_ARRIVES || l->kind == TRACE_IO;
    bool texted = l->kind == TRACE_NOTE || l->kind == TRACE_COMMENT;
    char *start = room_for(w, 100 + (named ? l->name_length : 0) + (texted ? l->text_length : 0));
    char *p = start;
    switch (l->kind) {
    case TRACE_SLICE:
        p = with_number(with_task(p, l), l->value);
        if (l->cpu >= 0)
            p = with_number(with_text(p, " cpu ", 5), l->cpu);
        break;
    case TRACE_ARRIVES:
        p = with_text(with_task(p, l), "arrives", 7);
        break;
    case TRACE_IO:
        p = with_number(with_text(with_task(p, l), "io ", 3), l->value);
        break;
    case TRACE_IDLE:
        p = with_number(with_text(with_number(p, l->time), "\tidle for ", 10), l->value);
        break;
    case TRACE_END:
        p = with_text(with_number(p, l->time), "\tend:", 5);
        break;
    case TRACE_BLANK:
        break;
    case TRACE_AVERAGE_WAIT:
        p = with_number(with_text(p, "average waiting time = ", 23), l->value);
        break;
    case TRACE_AVERAGE_TURNAROUND:
        p = with_number(with_text(p, "average turn around time = ", 27), l->value);
        break;
    case TRACE_NOTE:
        p = with_text(with_number(with_text(p, "# ", 2), l->time), ": ", 2);
        p = with_text(p, l->text, l->text_length);
        break;
    case TRACE_COMMENT:
        p = with_text(with_text(p, "# ", 2), l->text, l->text_length);
        break;
    case TRACE_CPU:
        p = with_number(with_text(p, "cpu ", 4), l->cpu);
        p = with_number(with_text(p, ": busy ", 7), l->value);
        p = with_number(with_text(p, ", warm ", 7), l->warm);
        break;
    }
    *p++ = '\n';
    w->used += static_cast<size_t>(p - start);
    line_done(w);
}

static void put_formatted(trace_out *w, const char *format, va_list args) {
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    if (n > 0) {
        // vsnprintf writes a NUL after the text: room for it too, then it is dropped.
        char *p = room_for(w, static_cast<size_t>(n) + 1);
        vsnprintf(p, static_cast<size_t>(n) + 1, format, again);
        w->used += static_cast<size_t>(n);
    }
    va_end(again);
}

void trace_printf(trace_out *w, const char *format, ...) {
    va_list args;
    va_start(args, format);
    put_formatted(w, format, args);
    va_end(args);
}

void trace_note(trace_out *w, int64_t time, const char *format, ...) {
    put(w, "# ", 2);
    put_number(w, time);
    put(w, ": ", 2);
    va_list args;
    va_start(args, format);
    put_formatted(w, format, args);
    va_end(args);
    put(w, "\n", 1);
    line_done(w);
}

// Reading

// A decimal number at [*p, end) ("-" allowed, at most 18 digits so that it fits 64 bits).
static bool take_number(const char **p, const char *end, int64_t *value) {
    const char *s = *p;
    bool minus = s < end && *s == '-';
    if (minus)
        ++s;
    const char *digits = s;
    int64_t v = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s) {
        if (s - digits >= 18)
            return false;
        v = v * 10 + (*s - '0');
    }
    if (s == digits)
        return false;
    *value = minus ? -v : v;
    *p = s;
    return true;
}

static bool starts(const char *p, const char *end, const char *word) {
    size_t n = strlen(word);
    return static_cast<size_t>(end - p) >= n && memcmp(p, word, n) == 0;
}

// The rest of the line [p, end) is one number.
static bool rest_number(const char *p, const char *end, int64_t *value) {
    return take_number(&p, end, value) && p == end;
}

bool trace_read(const char *line, size_t n, trace_line *l, const char **why) {
    const char *p = line, *end = line + n;
    *l = {};
    l->cpu = -1;
    *why = "want \"TIME<tab>NAME: LENGTH\" or another line of a trace";
    if (n == 0) {
        l->kind = TRACE_BLANK;
        return true;
    }
    if (*p == '#') {
        const char *after = p + 1 < end && p[1] == ' ' ? p + 2 : p + 1;
        const char *q = after;
        l->kind = TRACE_COMMENT;
        if (p + 1 < end && p[1] == ' ' && take_number(&q, end, &l->time) && starts(q, end, ": ")) {
            l->kind = TRACE_NOTE;
            after = q + 2;
        }
        l->text = after;
        l->text_length = static_cast<size_t>(end - after);
        return true;
    }
    if (starts(p, end, "average waiting time = ")) {
        l->kind = TRACE_AVERAGE_WAIT;
        *why = "want \"average waiting time = <number>\"";
        return rest_number(p + 23, end, &l->value);
    }
    if (starts(p, end, "average turn around time = ")) {
        l->kind = TRACE_AVERAGE_TURNAROUND;
        *why = "want \"average turn around time = <number>\"";
        return rest_number(p + 27, end, &l->value);
    }
    if (starts(p, end, "cpu ")) {
        int64_t cpu = 0;
        l->kind = TRACE_CPU;
        *why = "want \"cpu K: busy B, warm W\"";
        p += 4;
        if (!take_number(&p, end, &cpu) || cpu < 0 || cpu > 1023 || !starts(p, end, ": busy "))
            return false;
        l->cpu = static_cast<int>(cpu);
        p += 7;
        if (!take_number(&p, end, &l->value) || !starts(p, end, ", warm "))
            return false;
        return rest_number(p + 7, end, &l->warm);
    }
    if (!take_number(&p, end, &l->time) || p == end || *p != '\t')
        return false;
    ++p;
    if (static_cast<size_t>(end - p) == 4 && starts(p, end, "end:")) {
        l->kind = TRACE_END;
        return true;
    }
    if (starts(p, end, "idle for ")) {
        l->kind = TRACE_IDLE;
        return rest_number(p + 9, end, &l->value);
    }
    // "NAME: ...": a name holds no blank, so the first ": " ends it.
    const char *colon = p;
    while (colon + 1 < end && !(colon[0] == ':' && colon[1] == ' '))
        ++colon;
    if (colon + 1 >= end || colon == p)
        return false;
    l->name = p;
    l->name_length = static_cast<size_t>(colon - p);
    const char *what = colon + 2;
    if (static_cast<size_t>(end - what) == 7 && starts(what, end, "arrives")) {
        l->kind = TRACE_ARRIVES;
        return true;
    }
    if (starts(what, end, "io ")) {
        l->kind = TRACE_IO;
        return rest_number(what + 3, end, &l->value);
    }
    l->kind = TRACE_SLICE;
    if (!take_number(&what, end, &l->value))
        return false;
    if (what == end)
        return true;
    int64_t cpu = 0;
    if (!starts(what, end, " cpu ") || !rest_number(what + 5, end, &cpu) || cpu < 0 || cpu > 1023)
        return false;
    l->cpu = static_cast<int>(cpu);
    return true;
}
