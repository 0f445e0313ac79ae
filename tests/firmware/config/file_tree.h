// A real temporary directory tree that a test enters as its current directory (as the firmware
// enters its file tree), with helpers to write and read files, and to run a writer in a child
// process under a file-size limit so that its writes fail or kill it at a chosen byte.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class FileTree {
  public:
    FileTree() {
        EXPECT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        EXPECT_NE(mkdtemp(path_), nullptr);
        EXPECT_EQ(chdir(path_), 0);
        EXPECT_EQ(system("mkdir -p models template layout modelico media"), 0);
    }
    ~FileTree() {
        EXPECT_EQ(chdir(old_dir_), 0);
        EXPECT_EQ(system(("rm -rf " + std::string(path_)).c_str()), 0);
    }
    static void write(const std::string &name, const std::string &text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string &name) { return access(name.c_str(), F_OK) == 0; }

    // Runs `writer` in a child whose files may not grow past `limit` bytes. With `kill` the child
    // dies at that byte (the default action of SIGXFSZ); otherwise the write fails there and the
    // child exits with the writer's result. Returns the exit status, or -1 if the child was killed.
    static int run_limited(const std::function<int()> &writer, rlim_t limit, bool kill) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, kill ? SIG_DFL : SIG_IGN);
            rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
            _exit(writer());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    char old_dir_[4096];
    char path_[32] = "/tmp/qv_tree_XXXXXX";
};
