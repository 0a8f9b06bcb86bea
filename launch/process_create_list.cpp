// process_create_l, list form: fork, then run path in the child with the strings up to the null.
#include "process_create.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern char **environ;

enum { MAX_ARGS = 10 };

// The module's one error form: perror with the failed call's name (or the program's path), then
// status 1. The child ends with _exit, not exit: it still holds copies of the parent's stdio
// buffers and exit handlers, which are the parent's to flush and run.
[[noreturn]] static void fail(const char *what, bool in_child) {
    perror(what);
    if (in_child)
        _exit(1);
    exit(1);
}

pid_t process_create_l(const char *path, const char *arg0, ...) {
    pid_t pid = fork();
    if (pid < 0)
        fail("fork", false);
    if (pid != 0)
        return pid; // the parent: the child's process id

    // The child builds the argument vector in its own memory: at most MAX_ARGS strings, then null.
    char *argv[MAX_ARGS + 1];
    int n = 0;
    va_list ap;
    va_start(ap, arg0);
    for (const char *arg = arg0; arg != nullptr && n < MAX_ARGS; arg = va_arg(ap, const char *))
        argv[n++] = const_cast<char *>(arg);
    va_end(ap);
    argv[n] = nullptr;

    execve(path, argv, environ); // returns only when it failed
    fail(path, true);
}
