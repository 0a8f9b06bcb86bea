// Runs inode-find on paths through real directories and compares the inode number it prints with
// the one the test reads itself.
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace demo_test;

// dir/file, dir/sub/deep, dir/link -> file, and dirlink -> dir beside dir.
struct fixture {
    temp_dir top;
    fixture() {
        mkdir(top.file("dir").c_str(), 0755);
        mkdir(top.file("dir/sub").c_str(), 0755);
        write_file(top.file("dir/file"), "file\n");
        write_file(top.file("dir/sub/deep"), "deep\n");
        symlink("file", top.file("dir/link").c_str());
        symlink("dir", top.file("dirlink").c_str());
    }
    run_result run(const std::vector<std::string> &args) const {
        std::vector<std::string> argv = {bin_path("inode-find")};
        argv.insert(argv.end(), args.begin(), args.end());
        run_options opts;
        opts.cwd = top.path;
        return run_program(argv, "", opts);
    }
};

// The line inode-find prints for the file at path, from the test's own status of it.
std::string ino_line(const std::string &path, const std::string &name) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return "ino : " + std::to_string(st.st_ino) + "     path: " + name + "\n";
}

TEST(InodeFind, PrintsTheInodeOfTheNamedFile) {
    fixture f;
    const std::string file_line = ino_line(f.top.file("dir/file"), "file");
    const std::string deep_line = ino_line(f.top.file("dir/sub/deep"), "deep");
    const struct {
        std::string arg, out;
    } cases[] = {
        {"dir/file", file_line},
        {"dir/file/", file_line}, // a trailing slash names the same file
        {f.top.file("dir/file"), file_line},
        {"./dir/file", file_line},
        {"dir/./file", file_line},
        {"dir/sub/../file", file_line},
        {"dir/sub/../../dir/file", file_line},
        {"dir/sub/deep", deep_line},
        {"dirlink/sub/deep", deep_line}, // a link to a directory on the way down
        {"dirlink/sub/../file", file_line},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        run_result r = f.run({c.arg});
        EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(InodeFind, TakesAnyNumberOfComponentsOfAnyLength) {
    fixture f;
    // Twenty directories, one of them with a name of 255 characters.
    std::string rel = "dir";
    for (int i = 0; i < 20; i++) {
        rel += i == 10 ? "/" + std::string(255, 'n') : "/d" + std::to_string(i);
        ASSERT_EQ(mkdir(f.top.file(rel).c_str(), 0755), 0) << rel;
    }
    std::string name(255, 'f');
    write_file(f.top.file(rel + "/" + name), "");
    run_result r = f.run({rel + "/" + name});
    EXPECT_TRUE(r.exited && r.exit_code == 0) << describe(r) << "\n" << r.err;
    EXPECT_EQ(r.out, ino_line(f.top.file(rel + "/" + name), name));
}

TEST(InodeFind, RefusesWhatIsNotARegularFileInADirectory) {
    fixture f;
    const struct {
        std::string arg, err;
        int status;
    } cases[] = {
        {"dir/sub", "sub is not filename \n", 1},
        {"dir/link", "link is not filename \n", 1},
        {"dir/missing", "missing: No such file or directory\n", 1},
        {"nodir/file", "nodir: No such file or directory\n", 1},
        {"dir/file/x", "file: Not a directory\n", 1},
        {"dir/sub/deep/x", "deep: Not a directory\n", 1},
        // An empty component cannot be entered: the error text alone.
        {"dir//file", "No such file or directory\n", 1},
        {"//dir/file", "No such file or directory\n", 1},
        {"dir/sub//", "No such file or directory\n", 1},
        // The last directory's own entry is a link: said, nothing is searched, and it is a
        // failure; the file is still checked first.
        {"dirlink/file", "dirlink is not directory \n", 1},
        {"dirlink/sub", "dirlink is not directory \nsub is not filename \n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        run_result r = f.run({c.arg});
        EXPECT_TRUE(r.exited && r.exit_code == c.status) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(InodeFind, ADirectoryThatCannotBeSearchedIsNamed) {
    // Permission bits do not stop root: the program runs as another user through setpriv.
    const std::string setpriv = "/usr/bin/setpriv";
    if (access(setpriv.c_str(), X_OK) != 0)
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const std::vector<std::string> as_nobody = {setpriv, "--reuid=65534", "--regid=65534",
                                                "--clear-groups"};
    fixture f;
    ASSERT_EQ(mkdir(f.top.file("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(f.top.file("a/b").c_str(), 0755), 0);
    write_file(f.top.file("a/b/f"), "f\n");
    ASSERT_EQ(chmod(f.top.path.c_str(), 0755), 0);
    std::vector<std::string> probe = as_nobody;
    probe.insert(probe.end(),
                 {"/usr/bin/test", "-x", bin_path("inode-find"), "-a", "-r", f.top.file("a/b/f")});
    run_result p = run_program(probe);
    if (!(p.exited && p.exit_code == 0))
        GTEST_SKIP() << "cannot run the program as uid 65534 here: " << describe(p) << " " << p.err;

    const std::string found = ino_line(f.top.file("a/b/f"), "f");
    const struct {
        const char *what;
        mode_t a_mode, b_mode; // 0744: others may read the names but not search
        std::string out, err;
        int status;
    } cases[] = {
        {"both can be searched", 0755, 0755, found, "", 0},
        {"a cannot be searched", 0744, 0755, "", "a: Permission denied\n", 1},
        {"b cannot be searched", 0755, 0744, "", "b: Permission denied\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(f.top.file("a").c_str(), c.a_mode), 0);
        ASSERT_EQ(chmod(f.top.file("a/b").c_str(), c.b_mode), 0);
        std::vector<std::string> argv = as_nobody;
        argv.insert(argv.end(), {bin_path("inode-find"), "a/b/f"});
        run_options opts;
        opts.cwd = f.top.path;
        run_result r = run_program(argv, "", opts);
        EXPECT_TRUE(r.exited && r.exit_code == c.status) << describe(r);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(InodeFind, AnArgumentWithoutADirectoryGetsTheUsageLine) {
    fixture f;
    const std::string usage = "Usage: " + bin_path("inode-find") + " dirname/filename\n";
    const std::vector<std::vector<std::string>> cases = {
        {}, {"dir/file", "dir/file"}, {"file"}, {"/file"}, {"/"}, {""}, {"dir/"}};
    for (const auto &args : cases) {
        SCOPED_TRACE(args.empty() ? "no argument" : "\"" + args[0] + "\"");
        run_result r = f.run(args);
        EXPECT_TRUE(r.exited && r.exit_code == 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usage);
    }
}

} // namespace
