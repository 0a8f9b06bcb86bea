// Record streams for the tests, and a timed replay through strokeback.
#include "stroke_test_util.h"

#include <cerrno>
#include <poll.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace stroke_test {

using namespace demo_test;

double wall_now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// Unlike wall_now, this clock does not jump when the system time is set, so differences between
// two calls can be used as durations.
double mono_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string make_stream(const std::vector<stroke_record> &records) {
    std::string s;
    for (const auto &r : records) {
        unsigned char bytes[STROKE_RECORD_SIZE];
        stroke_encode(&r, bytes);
        s.append(reinterpret_cast<const char *>(bytes), sizeof bytes);
    }
    return s;
}

std::vector<stroke_record> read_stream(const std::string &bytes) {
    std::vector<stroke_record> records;
    // A record is taken only when all its bytes are there: for 30 bytes, at takes the values 0 and
    // 12 and stops at 24, since 24 + 12 exceeds 30.
    for (size_t at = 0; at + STROKE_RECORD_SIZE <= bytes.size(); at += STROKE_RECORD_SIZE) {
        stroke_record r{};
        stroke_decode(reinterpret_cast<const unsigned char *>(bytes.data() + at), &r);
        records.push_back(r);
    }
    return records;
}

double seconds_of(const stroke_record &r) {
    return static_cast<double>(r.sec) + static_cast<double>(r.usec) / 1e6;
}

// Feeds the whole stream first, then collects standard error piece by piece and notes the time of
// each piece. split_at must not exceed the stream's size, or the length of the second write would
// wrap around.
playback play(const std::string &stream, size_t split_at) {
    playback p;
    child_process child = start_program({bin_path("strokeback")});
    if (child.pid <= 0) {
        p.result.err = "could not start strokeback";
        return p;
    }
    // The streams of the tests are far below a pipe's capacity: each write goes in whole.
    double start = mono_now();
    if (split_at > 0) {
        (void)!write(child.in_fd, stream.data(), split_at);
        // The pause lets strokeback read the first part alone; without it both parts could arrive
        // in one read.
        usleep(300000);
    }
    (void)!write(child.in_fd, stream.data() + split_at, stream.size() - split_at);
    close(child.in_fd);
    child.in_fd = -1;
    std::string err;
    double deadline = start + 20;
    while (child.err_fd >= 0 && mono_now() < deadline) {
        pollfd fd{child.err_fd, POLLIN, 0};
        // The short timeout brings the loop back to its deadline check even when strokeback stays
        // silent.
        if (poll(&fd, 1, 50) <= 0)
            continue;
        char buf[256];
        ssize_t n = read(child.err_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(child.err_fd);
            child.err_fd = -1;
            break;
        }
        err.append(buf, static_cast<size_t>(n));
        // Bytes that arrive in one read share one time, which keeps at in step with err index by
        // index.
        p.at.insert(p.at.end(), static_cast<size_t>(n), mono_now() - start);
    }
    p.result = finish_program(child, "", 10); // kills it if it is still running
    // The assignment above replaced the whole result, so the text collected here goes back in
    // front of the rest.
    p.result.err = err + p.result.err;
    return p;
}

} // namespace stroke_test
