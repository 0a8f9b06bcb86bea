// A counting semaphore made of a count, a mutex and a condition variable.
//
// The names are those of the classic interface (sem_t, sem_init, P and V), which the platform's
// own semaphore header also uses; this module lives in namespace counting and never includes
// that header, so the two can never be mixed up.
#pragma once

#include <cstdint>
#include <pthread.h>

namespace counting {

typedef struct sem_t {
    std::int32_t value;    // units available now
    pthread_mutex_t mutex; // guards value
    pthread_cond_t cond;   // where sem_p waits for value to become non-zero
} sem_t;

// Prepares the record with value units; call once, before any thread uses it.
void sem_init(sem_t *sem, int value);
// Takes one unit, waiting while none is left.
void sem_p(sem_t *sem);
// Gives one unit back and wakes one waiter, if any.
void sem_v(sem_t *sem);

} // namespace counting
