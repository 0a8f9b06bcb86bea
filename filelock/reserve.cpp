// The reservation step: lower the counter in the first line of a locked data file by one.
#include "seatbook.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

char plane[14] = "plane_reserve";
char hotel[14] = "hotel_reserve";

int reserve(FILE *fp) {
    char buf[1024];
    // Only the first line counts: a shorter rewrite leaves the old line's tail behind it.
    if (fgets(buf, sizeof buf, fp) == nullptr)
        return RESERVE_NONE;
    // Like atoi, but a count too large for an int is no count at all, like text that is not a
    // number: reading it as the largest int would write back a number that is not the real one.
    errno = 0;
    long value = strtol(buf, nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value <= 0)
        return RESERVE_NONE;
    int remain = static_cast<int>(value);
    if (fseek(fp, 0, SEEK_SET) != 0)
        return RESERVE_WRITE_FAILED;
    remain--;
    // Flushed here, while the lock is held, so that the count is in the file before anyone is
    // told that the place is taken.
    if (fprintf(fp, "%d\n", remain) < 0 || fflush(fp) != 0)
        return RESERVE_WRITE_FAILED;
    return RESERVE_DONE;
}
