// The directory record walk: reads an open directory in batches of whole raw entry records and
// hands every entry's name to a visit step. Shared by longlist-dir and inode-find.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Size of the batch buffer that the programs allocate once per run.
constexpr size_t DIRBUF_SIZE = 1024;

// Reads the next batch of whole entry records of the open directory fd into buf (size bytes).
// Returns the number of bytes filled, 0 at the end of the directory, -1 on failure (errno set).
ssize_t dir_batch(int fd, char *buf, size_t size);

// The record at p: its length (bytes from its start to the next record's) and its name.
size_t record_length(const char *p);
const char *record_name(const char *p);

// Reads the whole directory fd through buf (DIRBUF_SIZE bytes) and calls visit with the name of
// every record, in the order of the records, and with context, which the walk only passes on: the
// caller's own record of what the visit needs. Returns 0 at the end of the directory, -1 when a
// read failed (errno set); the names visited before the failure stay visited.
int dir_walk(int fd, char *buf, void (*visit)(const char *name, void *context), void *context);
