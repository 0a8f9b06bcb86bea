// The ticket tree against the plain walk over the list that it stands for, on lists long enough
// to span many of its blocks, with tasks joining and leaving at random.
#include "ready_tickets.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The plain walk: the position whose tickets hold ticket number w, counted in list order.
static int plain_find(const std::vector<int64_t> &tickets, int64_t w) {
    int pos = 0;
    for (; w >= tickets[static_cast<size_t>(pos)]; ++pos)
        w -= tickets[static_cast<size_t>(pos)];
    return pos;
}

static int64_t plain_before(const std::vector<int64_t> &tickets, int pos) {
    int64_t sum = 0;
    for (int p = 0; p < pos; ++p)
        sum += tickets[static_cast<size_t>(p)];
    return sum;
}

TEST(ReadyTickets, FindsTheSameHolderAsThePlainWalk) {
    std::mt19937 rng(7);
    auto pick = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    for (int n : {1, 15, 16, 17, 100, 257, 1000}) {
        ready_tickets tree;
        tickets_init(&tree, n);
        std::vector<int64_t> tickets(static_cast<size_t>(n), 0);
        int64_t total = 0;
        for (int step = 0; step < 4000; ++step) {
            int pos = static_cast<int>(pick(0, n - 1));
            if (tickets[static_cast<size_t>(pos)] == 0) { // it joins, with 1 ticket or many
                int64_t t = pick(0, 3) == 0 ? pick(1, 2000000000) : pick(1, 5);
                tickets_join(&tree, pos, 1000 + pos, t);
                tickets[static_cast<size_t>(pos)] = t;
                total += t;
            } else if (pick(0, 2) == 0) { // it leaves
                tickets_leave(&tree, pos);
                total -= tickets[static_cast<size_t>(pos)];
                tickets[static_cast<size_t>(pos)] = 0;
            }
            ASSERT_EQ(tree.total, total);
            if (total == 0)
                continue;
            // The first and last tickets, those at the edges of a holder's range, and others.
            int holder = plain_find(tickets, pick(0, total - 1));
            int64_t first = plain_before(tickets, holder);
            for (int64_t w : {int64_t{0}, total - 1, first, first + tickets[size_t(holder)] - 1,
                              pick(0, total - 1)}) {
                int pos = tickets_find(&tree, w);
                ASSERT_EQ(pos, plain_find(tickets, w))
                    << "n " << n << ", step " << step << ", ticket " << w;
                EXPECT_EQ(tree.holder[pos].task, 1000 + pos); // the task that joined there
            }
            ASSERT_EQ(tickets_before(&tree, holder), first) << "n " << n << ", step " << step;
            ASSERT_EQ(tickets_before(&tree, n), total);
        }
        tickets_free(&tree);
    }
}
