// Temporary directories and whole-file helpers for test fixtures.
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace demo_test {

// Provides scratch directories and whole-file helpers. mkdtemp replaces the X's in the pattern
// with a unique ending and creates the directory; if it fails, path stays empty and the destructor
// removes nothing.
temp_dir::temp_dir() {
    const char *base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/demo-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
        path = pattern;
}

temp_dir::~temp_dir() {
    if (path.empty())
        return;
    std::error_code ec;
    // The error_code form reports file system errors without throwing, which would end the process
    // from a destructor.
    std::filesystem::remove_all(path, ec);
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling symbolic link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace demo_test
