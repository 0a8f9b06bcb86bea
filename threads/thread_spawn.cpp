// thread-spawn: creates three threads, hands each the address of a record of three integers,
// and lets each print its record, the address of one of its locals and its thread identifier.
// The working part, main_0, runs in a thread of its own; every line goes to standard error.
//
// Usage: thread-spawn [-h|--help]
// Try: compare the &x lines with those of frame-trio: each thread has a stack of its own, far
// from the others, while plain calls reuse one stack; run it twice and watch the order change.
#include "common.h"
#include "ready.h"
#include "thread_call_check.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>

static const char usage[] =
    "Usage: thread-spawn [-h|--help]\n"
    "Starts three threads, each with the address of a record of three integers; each prints\n"
    "its record, the address of a local and its thread identifier on standard error.\n";

pthread_t thread_main, thread_a, thread_b, thread_c;

void *process_A(void *arg) {
    int *a = static_cast<int *>(arg);
    int x;
    std::fprintf(stderr, "process_A( %d,%d,%d ) created.\n", a[0], a[1], a[2]);
    std::fprintf(stderr, "&x == 0x%lx\n", reinterpret_cast<unsigned long>(&x));
    ready_print();
    std::fprintf(stderr, "process_A() exit.\n");
    return nullptr;
}

void *process_B(void *arg) {
    int *a = static_cast<int *>(arg);
    int x;
    std::fprintf(stderr, "process_B( %d,%d,%d ) created.\n", a[0], a[1], a[2]);
    std::fprintf(stderr, "&x == 0x%lx\n", reinterpret_cast<unsigned long>(&x));
    ready_print();
    std::fprintf(stderr, "process_B() exit.\n");
    return nullptr;
}

void *process_C(void *arg) {
    int *a = static_cast<int *>(arg);
    int x;
    std::fprintf(stderr, "process_C( %d,%d,%d ) created.\n", a[0], a[1], a[2]);
    std::fprintf(stderr, "&x == 0x%lx\n", reinterpret_cast<unsigned long>(&x));
    ready_print();
    std::fprintf(stderr, "process_C() exit.\n");
    return nullptr;
}

void *main_0(void *) {
    std::fprintf(stderr, "creating process_A() ...\n");
    check_thread_call(pthread_create(&thread_a, nullptr, process_A, arg_a), "pthread_create");
    std::fprintf(stderr, "done.\n");
    std::fprintf(stderr, "creating process_B() ...\n");
    check_thread_call(pthread_create(&thread_b, nullptr, process_B, arg_b), "pthread_create");
    std::fprintf(stderr, "done.\n");
    std::fprintf(stderr, "creating process_C() ...\n");
    check_thread_call(pthread_create(&thread_c, nullptr, process_C, arg_c), "pthread_create");
    std::fprintf(stderr, "done.\n");
    ready_print();
    check_thread_call(pthread_join(thread_a, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_b, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_c, nullptr), "pthread_join");
    // main_0 signs off under the name "mp_user_main": the line's fixed text.
    std::fprintf(stderr, "mp_user_main() exit.\n");
    return nullptr;
}

int main(int argc, char **argv) {
    check_stdout_at_exit("thread-spawn");
    answer_help(argc, argv, usage);
    check_thread_call(pthread_create(&thread_main, nullptr, main_0, nullptr), "pthread_create");
    check_thread_call(pthread_join(thread_main, nullptr), "pthread_join");
    return 0;
}
