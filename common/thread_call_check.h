// Checking the thread calls of the synchronisation and thread demos.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Reports a failed thread call (pthread_create, pthread_join), which returns its error number
// instead of setting errno, by the call's name, and ends the run with status 1.
inline void check_thread_call(int error, const char *call) {
    if (error != 0) {
        errno = error;
        std::perror(call);
        std::exit(1);
    }
}
