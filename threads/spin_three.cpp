// spin-three: three worker threads each make five passes of a loop; on every pass a worker
// writes one line with its pass number and then gives up the processor (sched_yield), so that
// another ready worker may run before it goes on. All lines go to standard error.
//
// Usage: spin-three [-h|--help]
// Try: run it several times, then pinned to one processor (taskset -c 0 spin-three):
// the yields now pass the one processor round the workers, and the lines tend to rotate.
#include "common.h"
#include "thread_call_check.h"

#include <cstdio>
#include <pthread.h>
#include <sched.h>

static const char usage[] =
    "Usage: spin-three [-h|--help]\n"
    "Three threads each write five lines on standard error, yielding the processor after each.\n";

pthread_t thread_a, thread_b, thread_c;

void *process_A(void *) {
    for (int i = 0; i < 5; i++) {
        std::fprintf(stderr, "*** process_A() looped %d times.\n", i);
        sched_yield();
    }
    return nullptr;
}

void *process_B(void *) {
    for (int i = 0; i < 5; i++) {
        std::fprintf(stderr, "*** process_B() looped %d times.\n", i);
        sched_yield();
    }
    return nullptr;
}

void *process_C(void *) {
    for (int i = 0; i < 5; i++) {
        std::fprintf(stderr, "*** process_C() looped %d times.\n", i);
        sched_yield();
    }
    return nullptr;
}

int main(int argc, char **argv) {
    check_stdout_at_exit("spin-three");
    answer_help(argc, argv, usage);
    check_thread_call(pthread_create(&thread_a, nullptr, process_A, nullptr), "pthread_create");
    check_thread_call(pthread_create(&thread_b, nullptr, process_B, nullptr), "pthread_create");
    check_thread_call(pthread_create(&thread_c, nullptr, process_C, nullptr), "pthread_create");
    check_thread_call(pthread_join(thread_a, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_b, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_c, nullptr), "pthread_join");
    return 0;
}
