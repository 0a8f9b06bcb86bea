// The argument records and ready_print shared by thread-spawn and prio-rouse.
#include "ready.h"

#include <cstdio>
#include <pthread.h>

int arg_a[3] = {0, 1, 2};
int arg_b[3] = {1, 3, 5};
int arg_c[3] = {2, 3, 5};

void ready_print() {
    pthread_t self = pthread_self();
    // The identifier is as wide as a pointer here, so it is printed as a long, not cut to int.
    std::fprintf(stderr, "thread %ld active.\n", static_cast<long>(self));
}
