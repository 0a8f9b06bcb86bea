// Large blocks of memory (a long task list's records, the sort's and the models' working memory),
// in huge pages where the system has them. It equals
//
//     void *big_alloc(size_t bytes) { return malloc(bytes); }
//
// Memory costs a page fault the first time each page of it is touched, and in a virtual machine
// like the ones the bench runs on a fault costs microseconds: the sort's arrays of a million
// tasks, in pages of 4 KiB, cost thousands of them, and one huge page of 2 MiB costs about what
// 16 pages of 4 KiB do. Blocks of 256 KiB and more are therefore placed on 2 MiB boundaries,
// rounded up to whole huge pages, and asked to be huge pages (bench/schedsim.sh, the a, b and d
// columns at 100,000 and 1,000,000 tasks, the -a lines and the multiprocessor line).
#include "big_memory.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

static const size_t HUGE_PAGE = 2 << 20;

void *big_alloc(size_t bytes) {
    if (bytes < (256 << 10))
        return malloc(bytes);
    if (bytes > SIZE_MAX - HUGE_PAGE)
        return nullptr;
    size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void *p = aligned_alloc(HUGE_PAGE, rounded);
    // Only a hint: where the system has no huge pages for us, ordinary pages work the same, so
    // that its failure is no error.
    if (p != nullptr)
        madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}
