// Unit tests of the counting semaphore: blocking at 0, admitting as many as its count, one
// waiter per V, and no unit lost or handed out twice under contention.
#include "sem.h"

// The module must stand on its own, without the platform's semaphore declarations (which the
// standard thread headers below do pull in, hence the namespace).
#ifdef _SEMAPHORE_H
#error "sem.h included the platform's semaphore header"
#endif

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using counting::sem_init;
using counting::sem_p;
using counting::sem_t;
using counting::sem_v;

// A semaphore that fails to wake its waiters would hang the test: the alarm ends it instead.
class CountingSemaphore : public testing::Test {
  protected:
    void SetUp() override {
        alarm(60);
    }
    void TearDown() override {
        alarm(0);
    }
};

// Waits up to ten seconds for done() to hold.
template <typename F> bool eventually(F done) {
    for (int i = 0; i < 1000 && !done(); i++)
        std::this_thread::sleep_for(10ms);
    return done();
}

// A count of n admits n sem_p at once; the next one blocks until a sem_v.
TEST_F(CountingSemaphore, CountAdmitsThatManyThenBlocksUntilV) {
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE("initial count " + std::to_string(count));
        sem_t s;
        sem_init(&s, count);
        for (int i = 0; i < count; i++)
            sem_p(&s); // would hang (and be ended by the alarm) if it blocked
        EXPECT_EQ(s.value, 0);
        std::atomic<bool> passed{false};
        std::thread next([&] {
            sem_p(&s);
            passed = true;
        });
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(passed) << "sem_p returned after the count's units were taken";
        sem_v(&s);
        next.join();
        EXPECT_TRUE(passed);
        EXPECT_EQ(s.value, 0);
    }
}

TEST_F(CountingSemaphore, VWithoutWaitersKeepsTheUnitForTheNextP) {
    sem_t s;
    sem_init(&s, 0);
    sem_v(&s);
    EXPECT_EQ(s.value, 1);
    sem_p(&s); // returns at once: the unit is there
    EXPECT_EQ(s.value, 0);
}

TEST_F(CountingSemaphore, OneVReleasesExactlyOneOfTwoWaiters) {
    sem_t s;
    sem_init(&s, 0);
    std::atomic<int> returned{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; i++)
        waiters.emplace_back([&] {
            sem_p(&s);
            returned++;
        });
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(returned, 0);
    sem_v(&s);
    EXPECT_TRUE(eventually([&] { return returned >= 1; })) << "sem_v woke no waiter";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(returned, 1) << "one sem_v let both waiters through";
    sem_v(&s);
    for (auto &t : waiters)
        t.join();
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(s.value, 0);
}

// Several threads use a count of 2 as a gate: never more than two inside, and every unit
// comes back. A thread that slips in between a V's unlock and its signal takes the unit first;
// the woken waiter must then wait again, or a third thread would get in.
TEST_F(CountingSemaphore, NoUnitLostOrDoubledUnderContention) {
    sem_t s;
    sem_init(&s, 2);
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; i++) {
                sem_p(&s);
                int now = ++inside;
                int seen = most;
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield(); // stay inside a while, so that others pile up
                inside--;
                sem_v(&s);
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_LE(most, 2);
    EXPECT_EQ(s.value, 2);
}

// Consumers wait on an empty semaphore while producers raise it: every V wakes or feeds a P,
// so all the takers finish (a lost wake-up would leave one blocked for good).
TEST_F(CountingSemaphore, EveryVFeedsOneP) {
    sem_t s;
    sem_init(&s, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; i++)
                sem_p(&s);
        });
    for (int t = 0; t < 3; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; i++)
                sem_v(&s);
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(s.value, 0);
}

} // namespace
