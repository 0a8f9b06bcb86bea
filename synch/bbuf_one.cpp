// bbuf-one: one producer and one consumer pass ten integers through a ring buffer of three
// slots, guarded by four counting semaphores: rem counts free slots, count filled ones, and
// mutex_p and mutex_c let one thread at a time work on its side of the ring.
//
// Usage: bbuf-one [-h|--help]            (all lines go to standard error)
// Try: run it several times and compare; the put lines never run more than three ahead of
// the get lines, because a producer must take a unit of rem before it may fill a slot.
#include "common.h"
#include "sem.h"
#include "thread_call_check.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>

static const char usage[] =
    "Usage: bbuf-one [-h|--help]\n"
    "One producer and one consumer thread pass ten items through a ring of three slots,\n"
    "guarded by counting semaphores; every put and get is traced on standard error.\n";

using counting::sem_init;
using counting::sem_p;
using counting::sem_t;
using counting::sem_v;

int buffer[3];
int i_p, j_c;                       // next slot to fill, next slot to empty
sem_t mutex_p, mutex_c, rem, count; // producer side, consumer side, free slots, filled slots
const int nloop = 10;               // items that each thread puts or takes
pthread_t thread_producer, thread_consumer;

void *producer(void *) {
    std::fprintf(stderr, "producer(): started.\n");
    for (int i = 0; i < nloop; i++) {
        sem_p(&rem);
        sem_p(&mutex_p);
        int x = 2 * i;
        std::fprintf(stderr, "producer(): put %d.\n", x);
        buffer[i_p] = x;
        if (++i_p > 2)
            i_p = 0;
        sem_v(&mutex_p);
        sem_v(&count);
    }
    return nullptr;
}

void *consumer(void *) {
    std::fprintf(stderr, "consumer(): started.\n");
    for (int i = 0; i < nloop; i++) {
        sem_p(&count);
        sem_p(&mutex_c);
        int x = buffer[j_c];
        std::fprintf(stderr, "consumer(): get %d.\n", x);
        if (++j_c > 2)
            j_c = 0;
        sem_v(&mutex_c);
        sem_v(&rem);
    }
    return nullptr;
}

int main(int argc, char **argv) {
    check_stdout_at_exit("bbuf-one");
    answer_help(argc, argv, usage);
    j_c = 0;
    i_p = 0;
    sem_init(&mutex_p, 1);
    sem_init(&mutex_c, 1);
    sem_init(&rem, 3);
    sem_init(&count, 0);
    check_thread_call(pthread_create(&thread_consumer, nullptr, consumer, nullptr),
                      "pthread_create");
    check_thread_call(pthread_create(&thread_producer, nullptr, producer, nullptr),
                      "pthread_create");
    check_thread_call(pthread_join(thread_consumer, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_producer, nullptr), "pthread_join");
    return 0;
}
