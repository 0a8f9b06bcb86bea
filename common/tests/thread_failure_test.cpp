// A thread that cannot be created is reported with the name of the call that failed, and the
// program ends with status 1 instead of joining a thread that does not exist. One case per
// threaded program of the synchronisation and thread demos; a program that this build leaves
// out (its folder not among the subsystems built) is skipped.
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace demo_test;

class ThreadFailure : public testing::TestWithParam<const char *> {};

TEST_P(ThreadFailure, CreationFailureIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    std::string program = bin_path(GetParam());
    if (!file_exists(program))
        GTEST_SKIP() << GetParam() << " is not part of this build";
    // A thread's default stack is as large as the stack limit: 1 GB of stack does not fit in
    // an address space limited to 500 MB, so the first thread cannot be created; the program
    // itself needs only a few megabytes.
    run_result r = run_program(
        {"/bin/sh", "-c", "ulimit -s 1000000 && ulimit -v 500000 && exec \"$0\"", program});
    EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.err, "pthread_create: Resource temporarily unavailable\n");
}

// Each case is named after its program: ThreadFailure.CreationFailureIsReported/bbuf_one.
std::string case_name(const testing::TestParamInfo<const char *> &info) {
    std::string name = info.param;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(, ThreadFailure,
                         testing::Values("bbuf-one", "bbuf-many", "guarded-count", "thread-spawn",
                                         "prio-rouse", "spin-two", "spin-three"),
                         case_name);

} // namespace
