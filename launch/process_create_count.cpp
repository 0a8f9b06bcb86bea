// process_create_l, counted form: fork, then run path in the child with count argument strings.
#include "process_create.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern char **environ;

// The module's one error form: perror with the failed call's name (or the program's path), then
// status 1. The child ends with _exit, not exit: it still holds copies of the parent's stdio
// buffers and exit handlers, which are the parent's to flush and run.
[[noreturn]] static void fail(const char *what, bool in_child) {
    perror(what);
    if (in_child)
        _exit(1);
    exit(1);
}

pid_t process_create_l(const char *path, int count, ...) {
    pid_t pid = fork();
    if (pid < 0)
        fail("fork", false);
    if (pid != 0)
        return pid; // the parent: the child's process id

    // The child sizes the argument vector from the count: count strings and the final null.
    if (count < 0)
        count = 0;
    char **argv = static_cast<char **>(malloc((static_cast<size_t>(count) + 1) * sizeof(char *)));
    if (argv == nullptr)
        fail("malloc", true);
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; i++)
        argv[i] = const_cast<char *>(va_arg(ap, const char *));
    va_end(ap);
    argv[count] = nullptr;

    execve(path, argv, environ); // returns only when it failed
    fail(path, true);
}
