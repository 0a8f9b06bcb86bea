// guarded-count: two threads each add 1 to one shared counter five times. Every addition is a
// read, an add and a write, with a yield of the processor between the steps; a mutex is held
// across the whole update, so the other thread, if it runs meanwhile, waits at the lock and no
// update is lost: the counter ends at 10.
//
// Usage: guarded-count [-h|--help]
// Try: run it pinned to one processor (taskset -c 0 guarded-count): the yields hand
// the processor over inside the locked region, yet the counter still ends at 10.
#include "common.h"
#include "thread_call_check.h"

#include <cstdio>
#include <pthread.h>
#include <sched.h>

static const char usage[] =
    "Usage: guarded-count [-h|--help]\n"
    "Two threads each add 1 to a shared counter five times under a mutex, yielding inside\n"
    "the locked region; each prints the counter when it is done.\n";

pthread_t thread_a, thread_b;
int shared_resource = 0; // guarded by mutex
pthread_mutex_t mutex;

static void *add_five(const char *name) {
    for (int i = 0; i < 5; i++) {
        pthread_mutex_lock(&mutex);
        int x = shared_resource;
        sched_yield();
        x = x + 1;
        sched_yield();
        shared_resource = x;
        sched_yield();
        pthread_mutex_unlock(&mutex);
    }
    pthread_mutex_lock(&mutex);
    int x = shared_resource;
    pthread_mutex_unlock(&mutex);
    std::printf("%s() done. shared_resource == %d.\n", name, x);
    return nullptr;
}

void *process_A(void *) {
    return add_five("process_A");
}
void *process_B(void *) {
    return add_five("process_B");
}

int main(int argc, char **argv) {
    check_stdout_at_exit("guarded-count");
    answer_help(argc, argv, usage);
    pthread_mutex_init(&mutex, nullptr);
    check_thread_call(pthread_create(&thread_a, nullptr, process_A, nullptr), "pthread_create");
    check_thread_call(pthread_create(&thread_b, nullptr, process_B, nullptr), "pthread_create");
    check_thread_call(pthread_join(thread_a, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_b, nullptr), "pthread_join");
    return 0;
}
