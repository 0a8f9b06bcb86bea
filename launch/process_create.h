// Starting a system program in a child process: fork, then execve in the child.
#pragma once

#include <sys/types.h>

// List form: the argument strings follow the path and end with a null; at most 10 of them are
// passed on (the compiler checks that the null is there). Returns the child's process id in the
// parent; the child never returns.
pid_t process_create_l(const char *path, const char *arg0, ...) __attribute__((sentinel));

// Counted form: count argument strings follow the count (the caller still ends them with a
// null, which is not read). Returns the child's process id in the parent.
pid_t process_create_l(const char *path, int count, ...);
