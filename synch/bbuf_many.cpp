// bbuf-many: two producers and three consumers share a ring buffer of three slots, guarded by
// four counting semaphores. Each producer puts 0, 2, ..., 18; the consumers take the 20 items
// in the order they were put, each item by whichever consumer the scheduler lets in first.
//
// Usage: bbuf-many [-h|--help]           (all lines go to standard error)
// Try: run it several times and count the get lines of each consumer; the split changes from
// run to run, but the values leave the ring in the order in which they entered it.
#include "common.h"
#include "sem.h"
#include "thread_call_check.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>

static const char usage[] =
    "Usage: bbuf-many [-h|--help]\n"
    "Two producer and three consumer threads pass 20 items through a ring of three slots,\n"
    "guarded by counting semaphores; every put and get is traced on standard error.\n";

using counting::sem_init;
using counting::sem_p;
using counting::sem_t;
using counting::sem_v;

int buffer[3];
int i_p, j_c;                       // next slot to fill, next slot to empty
sem_t mutex_p, mutex_c, rem, count; // producer side, consumer side, free slots, filled slots
const int nloop = 10;               // items that each producer puts and each consumer asks for
// The consumers ask for 30 items but only 20 are ever put. items_left (guarded by mutex_c)
// counts the items not yet taken. The consumer that takes the last one raises count once more
// without putting anything: that extra unit wakes one waiting consumer, which sees no item
// left, passes the unit on with another sem_v and stops; so every waiting consumer stops in
// turn, and no get line is ever written for it.
static int items_left = 2 * nloop;
pthread_t thread_producer_A, thread_producer_B;
pthread_t thread_consumer_A, thread_consumer_B, thread_consumer_C;

static void *produce(const char *name) {
    std::fprintf(stderr, "%s(): started.\n", name);
    for (int i = 0; i < nloop; i++) {
        sem_p(&rem);
        sem_p(&mutex_p);
        int x = 2 * i;
        std::fprintf(stderr, "%s(): put %d.\n", name, x);
        buffer[i_p] = x;
        if (++i_p > 2)
            i_p = 0;
        sem_v(&mutex_p);
        sem_v(&count);
    }
    return nullptr;
}

static void *consume(const char *name) {
    std::fprintf(stderr, "%s(): started.\n", name);
    for (int i = 0; i < nloop; i++) {
        sem_p(&count);
        sem_p(&mutex_c);
        if (items_left == 0) { // the wake-up of the end, not an item: pass it on and stop
            sem_v(&mutex_c);
            sem_v(&count);
            break;
        }
        int x = buffer[j_c];
        std::fprintf(stderr, "%s(): get %d.\n", name, x);
        if (++j_c > 2)
            j_c = 0;
        bool last = --items_left == 0;
        sem_v(&mutex_c);
        sem_v(&rem);
        if (last)
            sem_v(&count);
    }
    return nullptr;
}

void *producer_A(void *) {
    return produce("producer_A");
}
void *producer_B(void *) {
    return produce("producer_B");
}
void *consumer_A(void *) {
    return consume("consumer_A");
}
void *consumer_B(void *) {
    return consume("consumer_B");
}
void *consumer_C(void *) {
    return consume("consumer_C");
}

int main(int argc, char **argv) {
    check_stdout_at_exit("bbuf-many");
    answer_help(argc, argv, usage);
    j_c = 0;
    i_p = 0;
    sem_init(&mutex_p, 1);
    sem_init(&mutex_c, 1);
    sem_init(&rem, 3);
    sem_init(&count, 0);
    check_thread_call(pthread_create(&thread_consumer_A, nullptr, consumer_A, nullptr),
                      "pthread_create");
    check_thread_call(pthread_create(&thread_consumer_B, nullptr, consumer_B, nullptr),
                      "pthread_create");
    check_thread_call(pthread_create(&thread_consumer_C, nullptr, consumer_C, nullptr),
                      "pthread_create");
    check_thread_call(pthread_create(&thread_producer_A, nullptr, producer_A, nullptr),
                      "pthread_create");
    check_thread_call(pthread_create(&thread_producer_B, nullptr, producer_B, nullptr),
                      "pthread_create");
    check_thread_call(pthread_join(thread_consumer_A, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_consumer_B, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_consumer_C, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_producer_A, nullptr), "pthread_join");
    check_thread_call(pthread_join(thread_producer_B, nullptr), "pthread_join");
    return 0;
}
