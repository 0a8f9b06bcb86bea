// A thread that cannot be created is reported with the name of the call that failed, and the
// program ends with status 1 instead of joining a thread that does not exist.
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace demo_test;

TEST(ThreadFailure, CreationFailureIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    // A thread's default stack is as large as the stack limit: 1 GB of stack does not fit in
    // an address space limited to 500 MB, so the first thread cannot be created; the program
    // itself needs only a few megabytes.
    for (const char *program : {"bbuf-one", "bbuf-many", "guarded-count"}) {
        SCOPED_TRACE(program);
        run_result r =
            run_program({"/bin/sh", "-c", "ulimit -s 1000000 && ulimit -v 500000 && exec \"$0\"",
                         bin_path(program)});
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.err, "pthread_create: Resource temporarily unavailable\n");
    }
}

} // namespace
