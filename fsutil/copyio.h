// Block reads on descriptors, for the stream copy programs (whole writes: write_all of common.h).
#pragma once

#include <cstddef>
#include <sys/types.h>

// Size of the copy block.
constexpr size_t BLOCK_SIZE = 1024;

// Reads up to size bytes from fd, retrying a read that a signal interrupted. Returns what read
// returns: a count, 0 at the end of input, -1 on failure.
ssize_t read_block(int fd, char *buf, size_t size);
