// Unit tests of the task queue (list operations and the order that sort_queue gives) and of the
// task accounting's clock.
#include "schedsim.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <pthread.h>
#include <random>
#include <string>
#include <vector>

namespace {

int by_priority(QueuePtr q, QueuePtr r) {
    return q->priority > r->priority ? 1 : 0;
}

int never_after(QueuePtr, QueuePtr) {
    return 0;
}

// Records with the given priorities; the length field holds each record's input position.
std::vector<queue> make_records(const std::vector<int> &priorities) {
    std::vector<queue> records(priorities.size());
    for (size_t i = 0; i < priorities.size(); ++i) {
        records[i] = {};
        records[i].priority = priorities[i];
        records[i].length = static_cast<int>(i);
    }
    return records;
}

QueuePtr link(std::vector<queue> &records) {
    for (size_t i = 0; i + 1 < records.size(); ++i)
        records[i].next = &records[i + 1];
    if (!records.empty())
        records.back().next = nullptr;
    return records.empty() ? nullptr : &records[0];
}

std::vector<int> positions(QueuePtr list) {
    std::vector<int> out;
    for (; list != nullptr; list = list->next)
        out.push_back(list->length);
    return out;
}

TEST(Queue, NewRecordStartsClean) {
    char name[] = "A";
    QueuePtr q = new_queue(name, 100, 3);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->next, nullptr);
    EXPECT_EQ(q->name, name);
    EXPECT_EQ(q->length, 100);
    EXPECT_EQ(q->priority, 3);
    EXPECT_EQ(q->invoke + q->waiting + q->start + q->end + q->prev_end, 0);
    free_queue(q);
}

TEST(Queue, AppendDequeueAndRemove) {
    auto records = make_records({1, 2, 3});
    for (auto &r : records)
        r.next = nullptr;
    EXPECT_EQ(append_queue(nullptr, &records[0]), &records[0]);
    records[1].next = &records[2]; // a chain is appended whole
    EXPECT_EQ(append_queue(&records[0], &records[1]), &records[0]);
    EXPECT_EQ(positions(&records[0]), (std::vector<int>{0, 1, 2}));

    QueuePtr out = nullptr;
    EXPECT_EQ(dequeue(nullptr, &out), nullptr);
    EXPECT_EQ(out, nullptr);
    QueuePtr rest = dequeue(&records[0], &out);
    EXPECT_EQ(out, &records[0]);
    EXPECT_EQ(out->next, nullptr);
    EXPECT_EQ(positions(rest), (std::vector<int>{1, 2}));

    EXPECT_EQ(remove_queue(rest, &records[2]), rest);
    EXPECT_EQ(positions(rest), (std::vector<int>{1}));
    EXPECT_EQ(remove_queue(nullptr, &records[0]), nullptr);
    EXPECT_EQ(insert_queue(rest, &records[0]), &records[0]);
    EXPECT_EQ(positions(&records[0]), (std::vector<int>{0, 1}));
}

// The fixed tie orders hold for the fast sort and for the plain quicksort that the random cases
// below take as the reference.
TEST(Queue, SortTieOrders) {
    for (auto sort : {sort_queue, quicksort_queue}) {
        SCOPED_TRACE(sort == sort_queue ? "sort_queue" : "quicksort_queue");
        EXPECT_EQ(sort(nullptr, by_priority), nullptr);
        auto one = make_records({5});
        EXPECT_EQ(sort(link(one), by_priority), &one[0]);

        auto equal = make_records({7, 7, 7, 7});
        EXPECT_EQ(positions(sort(link(equal), never_after)), (std::vector<int>{0, 3, 1, 2}));
        auto seven = make_records({0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(positions(sort(link(seven), never_after)),
                  (std::vector<int>{0, 6, 1, 5, 2, 4, 3}));

        auto mixed = make_records({3, 1, 3, 2, 1, 3});
        EXPECT_EQ(positions(sort(link(mixed), by_priority)), (std::vector<int>{4, 1, 3, 0, 5, 2}));

        auto ascending = make_records({1, 2, 3, 4, 5});
        EXPECT_EQ(positions(sort(link(ascending), by_priority)), (std::vector<int>{0, 1, 2, 3, 4}));
        auto descending = make_records({5, 4, 3, 2, 1});
        EXPECT_EQ(positions(sort(link(descending), by_priority)),
                  (std::vector<int>{4, 3, 2, 1, 0}));
    }
}

// Priorities for one differential case: random with few or many distinct values, all equal,
// ascending, descending, or ascending runs with a few values out of place.
std::vector<int> case_priorities(std::mt19937 &rng, int round) {
    int n = static_cast<int>(rng() % (round % 10 == 0 ? 600 : 70));
    int keys = 1 + static_cast<int>(rng() % (round % 2 == 0 ? 4 : 60));
    std::vector<int> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int random_key = static_cast<int>(rng() % static_cast<unsigned>(keys)) - keys / 2;
        switch (round % 6) {
        case 0:
        case 1:
            p[static_cast<size_t>(i)] = random_key;
            break;
        case 2:
            p[static_cast<size_t>(i)] = 42;
            break;
        case 3:
            p[static_cast<size_t>(i)] = i / (1 + round % 4);
            break;
        case 4:
            p[static_cast<size_t>(i)] = -i / (1 + round % 3);
            break;
        default:
            p[static_cast<size_t>(i)] = rng() % 8 == 0 ? random_key : i;
            break;
        }
    }
    return p;
}

TEST(Queue, SortMatchesThePlainRecursionOnRandomLists) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 6000; ++round) {
        std::vector<int> priorities = case_priorities(rng, round);
        auto a = make_records(priorities);
        auto b = make_records(priorities);
        std::vector<int> got = positions(sort_queue(link(a), by_priority));
        std::vector<int> want = positions(quicksort_queue(link(b), by_priority));
        ASSERT_EQ(got, want) << "list of " << priorities.size() << " records, round " << round;
    }
}

// Records whose key is in the field that by (::by_priority or ::by_length) compares; the start
// field holds each record's input position, and the name points at a text of that position.
std::vector<queue> make_keyed(const std::vector<int> &keys, int (*by)(QueuePtr, QueuePtr),
                              std::vector<std::string> &names) {
    std::vector<queue> records(keys.size());
    names.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        names[i] = "T" + std::to_string(i);
        records[i] = {};
        (by == ::by_length ? records[i].length : records[i].priority) = keys[i];
        records[i].start = static_cast<int>(i);
        records[i].name = names[i].data();
    }
    return records;
}

// The classic policies' own comparators take sort_queue's keyed path (sort_by_key.cpp), and a
// list of more than 1024 records has its tasks moved in two passes (queue_layout.cpp): both give
// the plain quicksort's order, with every task whole, and the sorted list runs through the
// list's own records in their order.
TEST(Queue, KeyedSortOfLongListsMatchesThePlainRecursion) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        std::vector<int> keys;
        if (round % 3 == 0) {
            keys = case_priorities(rng, round);
        } else {
            // Long, with a few equal keys (so that the plain recursion stays quick).
            int n = 1000 + static_cast<int>(rng() % (round % 30 == 1 ? 40000 : 6000));
            for (int i = 0; i < n; ++i)
                keys.push_back(static_cast<int>(rng() % static_cast<unsigned>(n)) -
                               (round % 2 == 0 ? n / 2 : 0));
        }
        for (auto by : {::by_priority, ::by_length}) {
            std::vector<std::string> names_a, names_b;
            auto a = make_keyed(keys, by, names_a);
            auto b = make_keyed(keys, by, names_b);
            std::vector<int> want;
            for (QueuePtr q = quicksort_queue(link(b), by); q != nullptr; q = q->next)
                want.push_back(q->start);
            std::vector<int> got;
            size_t k = 0;
            for (QueuePtr q = sort_queue(link(a), by); q != nullptr; q = q->next, ++k) {
                ASSERT_LT(k, a.size());
                ASSERT_EQ(q, &a[k]) << "the sorted list leaves the records' order at " << k;
                ASSERT_EQ(q->name, names_a[static_cast<size_t>(q->start)].data());
                ASSERT_EQ(by == ::by_length ? q->length : q->priority,
                          keys[static_cast<size_t>(q->start)]);
                got.push_back(q->start);
            }
            ASSERT_EQ(got, want) << keys.size() << " records, round " << round;
        }
    }
}

void *sort_ascending_list(void *arg) {
    auto *records = static_cast<std::vector<queue> *>(arg);
    QueuePtr sorted = sort_queue(link(*records), by_priority);
    return sorted;
}

// The sort's stack must not grow with the list: a long list already in order is sorted on a
// thread whose stack is far too small for one frame per record.
TEST(Queue, SortOfALongOrderedListNeedsLittleStack) {
    std::vector<int> priorities(30000);
    for (size_t i = 0; i < priorities.size(); ++i)
        priorities[i] = static_cast<int>(i);
    auto records = make_records(priorities);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, sort_ascending_list, &records), 0);
    void *sorted = nullptr;
    pthread_join(thread, &sorted);
    pthread_attr_destroy(&attr);
    std::vector<int> got = positions(static_cast<QueuePtr>(sorted));
    ASSERT_EQ(got.size(), priorities.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], static_cast<int>(i));
}

// The module lets a caller give any length, negative ones included, and the clock may be negative.
// The overflow check must hold for every clock without overflowing itself.
TEST(Task, ClockCheckHoldsForEveryClock) {
    char name[] = "A";
    queue q = {};
    q.name = name;
    q.length = INT_MAX;
    task_clock = -10;
    testing::internal::CaptureStdout();
    EXPECT_EQ(exec_task(&q, 0), INT_MAX);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-10\tA: 2147483647\n");
    EXPECT_EQ(task_clock, INT_MAX - 10);

    struct overflow_case {
        int clock, length;
    };
    const overflow_case cases[] = {{10, INT_MAX}, {1, INT_MAX}, {-10, -INT_MAX}, {INT_MIN, -1}};
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                task_clock = c.clock;
                queue r = {};
                r.name = name;
                r.length = c.length;
                exec_task(&r, 0);
                exit(0);
            },
            testing::ExitedWithCode(1), "schedsim: the simulated clock overflows")
            << c.clock << " + " << c.length;
    }
}

} // namespace
