// The counting semaphore's P and V, over a mutex and a condition variable.
#include "sem.h"

namespace counting {

void sem_init(sem_t *sem, int value) {
    pthread_mutex_init(&sem->mutex, nullptr);
    pthread_cond_init(&sem->cond, nullptr);
    sem->value = value;
}

void sem_p(sem_t *sem) {
    pthread_mutex_lock(&sem->mutex);
    // Test again after every wake-up: another thread may have taken the unit first, and a
    // wait may also return for no reason at all.
    while (sem->value == 0)
        pthread_cond_wait(&sem->cond, &sem->mutex);
    sem->value--;
    pthread_mutex_unlock(&sem->mutex);
}

void sem_v(sem_t *sem) {
    pthread_mutex_lock(&sem->mutex);
    sem->value++;
    pthread_mutex_unlock(&sem->mutex);
    // Signalled after the unlock, so the woken thread need not wait for the mutex at once;
    // a thread that slips in first simply takes the unit, and the woken one waits again.
    pthread_cond_signal(&sem->cond);
}

} // namespace counting
