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
    // Like atoi, but a number too large for an int reads as the largest int instead of garbage.
    long value = strtol(buf, nullptr, 10);
    int remain = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    if (remain <= 0)
        return RESERVE_NONE;
    if (fseek(fp, 0, SEEK_SET) != 0)
        return RESERVE_WRITE_FAILED;
    remain--;
    // Flushed here, while the lock is held, so that the count is in the file before anyone is
    // told that the place is taken.
    if (fprintf(fp, "%d\n", remain) < 0 || fflush(fp) != 0)
        return RESERVE_WRITE_FAILED;
    return RESERVE_DONE;
}
