// Block reads and whole writes on descriptors, for the stream copy programs.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Size of the copy block.
constexpr size_t BLOCK_SIZE = 1024;

// Reads up to size bytes from fd, retrying a read that a signal interrupted. Returns what read
// returns: a count, 0 at the end of input, -1 on failure.
ssize_t read_block(int fd, char *buf, size_t size);

// Writes all n bytes of buf to fd, continuing after a write that took part of them and retrying
// one that a signal interrupted. Returns 0, or -1 on failure (errno set).
int write_all(int fd, const char *buf, size_t n);
