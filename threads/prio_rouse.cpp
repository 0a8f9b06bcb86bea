// prio-rouse: like thread-spawn, but every thread is created through an attribute record that
// asks for a scheduling priority (100 for main_0, 20 for process_A, 30 for B and C), and main_0
// gives up the processor once after creating the workers. Every line goes to standard error.
//
// Only the priority is put into the records, not a policy, and the threads inherit their
// creator's scheduling anyway; so on Linux the request is refused or ignored and every thread
// runs with the scheduling of the shell that started the program. The run goes on regardless.
//
// Usage: prio-rouse [-h|--help]
// Try: run it a few times and see where the workers' lines fall around "prio_rouse C, B, A.";
// then run it under a real-time policy, which needs root (chrt -f 10 prio-rouse), and compare.
#include "common.h"
#include "ready.h"
#include "thread_call_check.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>

static const char usage[] =
    "Usage: prio-rouse [-h|--help]\n"
    "Starts threads through attribute records that ask for priorities (100, 20, 30, 30); the\n"
    "creator yields once. Every line goes to standard error.\n";

pthread_t thread_main, thread_a, thread_b, thread_c;
pthread_attr_t attr_main, attr_a, attr_b, attr_c;

void *process_A(void *arg) {
    int *a = static_cast<int *>(arg);
    std::fprintf(stderr, "process_A( %d,%d,%d ) created.\n", a[0], a[1], a[2]);
    ready_print();
    std::fprintf(stderr, "process_A() exit.\n");
    return nullptr;
}

void *process_B(void *arg) {
    int *a = static_cast<int *>(arg);
    std::fprintf(stderr, "process_B( %d,%d,%d ) created.\n", a[0], a[1], a[2]);
    ready_print();
    std::fprintf(stderr, "process_B() exit.\n");
    return nullptr;
}

void *process_C(void *arg) {
    int *a = static_cast<int *>(arg);
    std::fprintf(stderr, "process_C( %d,%d,%d ) created.\n", a[0], a[1], a[2]);
    ready_print();
    std::fprintf(stderr, "process_C() exit.\n");
    return nullptr;
}

// Creates a thread through attr, into which the priority is written first. A priority that
// the platform refuses leaves the record as it was, and the thread is created all the same.
static void create_with_priority(pthread_t *thread, pthread_attr_t *attr, int priority,
                                 void *(*start)(void *), void *arg) {
    sched_param param;
    pthread_attr_init(attr);
    pthread_attr_getschedparam(attr, &param);
    param.sched_priority = priority;
    pthread_attr_setschedparam(attr, &param);
    check_thread_call(pthread_create(thread, attr, start, arg), "pthread_create");
}

void *main_0(void *) {
    std::fprintf(stderr, "creating process_A() ...\n");
    create_with_priority(&thread_a, &attr_a, 20, process_A, arg_a);
    std::fprintf(stderr, "done.\n");
    std::fprintf(stderr, "creating process_B() ...\n");
    create_with_priority(&thread_b, &attr_b, 30, process_B, arg_b);
    std::fprintf(stderr, "done.\n");
    std::fprintf(stderr, "creating process_C() ...\n");
    create_with_priority(&thread_c, &attr_c, 30, process_C, arg_c);
    std::fprintf(stderr, "done.\n");
    ready_print();
    sched_yield(); // let a ready worker run before main_0 goes on
    // The blank before the newline belongs to the wake-up line's fixed text.
    std::fprintf(stderr, "prio_rouse C, B, A. \n");
    ready_print();
    check_thread_call(pthread_join(thread_a, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_b, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_c, nullptr), "pthread_join");
    // main_0 signs off under the name "mp_user_main": the line's fixed text.
    std::fprintf(stderr, "mp_user_main() exit.\n");
    return nullptr;
}

int main(int argc, char **argv) {
    check_stdout_at_exit("prio-rouse");
    answer_help(argc, argv, usage);
    create_with_priority(&thread_main, &attr_main, 100, main_0, nullptr);
    check_thread_call(pthread_join(thread_main, nullptr), "pthread_join");
    return 0;
}
