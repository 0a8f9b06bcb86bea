// The directory record walk over a directory of many long names: every entry is visited once, in
// batches that each fit the buffer; a failed read is reported as one.
#include "dirwalk.h"
#include "test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace demo_test;

// The visit step: context is the multiset that collects the names.
void remember(const char *name, void *context) {
    static_cast<std::multiset<std::string> *>(context)->insert(name);
}

TEST(DirWalk, VisitsEveryEntryOnceAcrossManyBatches) {
    temp_dir dir;
    std::multiset<std::string> expected = {".", ".."};
    for (int i = 0; i < 60; i++) {
        // Names up to the longest a directory entry can hold.
        std::string name = std::to_string(i) + std::string(i == 59 ? 253 : 4 * i, 'x');
        write_file(dir.file(name), "");
        expected.insert(name);
    }
    int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);

    // The batches: whole records that fill at most the buffer, and more than one of them.
    std::vector<char> buf(DIRBUF_SIZE);
    int batches = 0;
    ssize_t n;
    while ((n = dir_batch(fd, buf.data(), buf.size())) > 0) {
        batches++;
        ASSERT_LE(static_cast<size_t>(n), DIRBUF_SIZE);
        size_t at = 0;
        while (at < static_cast<size_t>(n)) {
            const char *p = buf.data() + at;
            size_t len = record_length(p);
            ASSERT_GT(len, 0u);
            // The name ends with its NUL inside its own record.
            ASSERT_LT(static_cast<size_t>(record_name(p) - p) + strlen(record_name(p)), len);
            at += len;
        }
        ASSERT_EQ(at, static_cast<size_t>(n)) << "records must end where the batch ends";
    }
    EXPECT_EQ(n, 0);
    EXPECT_GT(batches, 5);

    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    std::multiset<std::string> visited;
    EXPECT_EQ(dir_walk(fd, buf.data(), remember, &visited), 0);
    EXPECT_EQ(visited, expected);
    close(fd);
}

TEST(DirWalk, AFailedReadEndsTheWalkAsAFailure) {
    temp_dir dir;
    // A directory removed while open fails to read with ENOENT.
    ASSERT_EQ(mkdir(dir.file("gone").c_str(), 0755), 0);
    int fd = open(dir.file("gone").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(rmdir(dir.file("gone").c_str()), 0);
    std::vector<char> buf(DIRBUF_SIZE);
    std::multiset<std::string> visited;
    errno = 0;
    EXPECT_EQ(dir_walk(fd, buf.data(), remember, &visited), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(visited.empty());
    close(fd);
    // A descriptor that is not a directory's.
    write_file(dir.file("plain"), "not a directory");
    fd = open(dir.file("plain").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dir_walk(fd, buf.data(), remember, &visited), -1);
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_TRUE(visited.empty());
    close(fd);
}

} // namespace
