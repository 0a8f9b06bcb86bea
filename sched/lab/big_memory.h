// Large blocks of memory, in huge pages where the system has them (big_memory.cpp).
#pragma once

#include <cstddef>

// bytes of memory that free() releases, or null when there is not enough.
void *big_alloc(size_t bytes);
