// A private temporary file tree that a fuzz target works in during each input (the readers use
// fixed relative paths, as in the emulator), and a helper to store an input as a file there. The
// fuzzer's own working directory is restored after each input, so its corpus paths stay valid.
#pragma once
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

class FuzzTree {
  public:
    FuzzTree() {
        static char home[PATH_MAX];
        static char dir[] = "/tmp/qv_fuzz_XXXXXX";
        static bool made = false;
        if (!getcwd(home, sizeof home))
            abort();
        home_ = home;
        if (!made) {
            if (!mkdtemp(dir) || chdir(dir) != 0 || system("mkdir -p models layout template") != 0)
                abort();
            made = true;
        } else if (chdir(dir) != 0) {
            abort();
        }
    }
    ~FuzzTree() {
        if (chdir(home_) != 0)
            abort();
    }
    static void store(const char *path, const uint8_t *data, size_t size) {
        FILE *f = fopen(path, "wb");
        if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
            abort();
    }

  private:
    const char *home_;
};

inline void fuzz_check(bool ok) {
    if (!ok)
        __builtin_trap();
}
