// frame-trio: the plain-call counterpart of thread-spawn. main calls three functions one after
// the other with the same triples of integers; each prints its arguments and the address of
// its local x. All lines go to standard output.
//
// Usage: frame-trio [-h|--help]
// Try: compare the &x lines with those of thread-spawn: one call's frame is gone before the
// next is made, so the three locals usually lie at the same address of the one stack.
#include "common.h"

#include <cstdio>

static const char usage[] =
    "Usage: frame-trio [-h|--help]\n"
    "Calls three functions in turn with the argument triples of thread-spawn; each prints its\n"
    "arguments and the address of a local.\n";

void function_A(int a1, int a2, int a3) {
    int x;
    std::printf("function_A( %d,%d,%d ) called.\n", a1, a2, a3);
    std::printf("&x == 0x%lx\n", reinterpret_cast<unsigned long>(&x));
}

void function_B(int a1, int a2, int a3) {
    int x;
    std::printf("function_B( %d,%d,%d ) called.\n", a1, a2, a3);
    std::printf("&x == 0x%lx\n", reinterpret_cast<unsigned long>(&x));
}

void function_C(int a1, int a2, int a3) {
    int x;
    std::printf("function_C( %d,%d,%d ) called.\n", a1, a2, a3);
    std::printf("&x == 0x%lx\n", reinterpret_cast<unsigned long>(&x));
}

int main(int argc, char **argv) {
    check_stdout_at_exit("frame-trio");
    answer_help(argc, argv, usage);
    std::puts("calling function_A() ...");
    function_A(0, 1, 2);
    std::puts("done.");
    std::puts("calling function_B() ...");
    function_B(1, 3, 5);
    std::puts("done.");
    std::puts("calling function_C() ...");
    function_C(2, 3, 5);
    std::puts("done.");
    return 0;
}
