// A private temporary file tree that a fuzz target works in during each input (the readers use
// fixed relative paths, as in the emulator), and a helper to store an input as a file there. The
// tree is made once per process, with the folders the readers look in, and removed at exit. The
// fuzzer's own working directory is restored after each input, so its corpus paths stay valid.
#pragma once
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline char fuzz_home[PATH_MAX];
inline char fuzz_dir[] = "/tmp/qv_fuzz_XXXXXX";

class FuzzTree {
  public:
    FuzzTree() {
        static bool made = false;
        if (!getcwd(fuzz_home, sizeof fuzz_home)) abort();
        if (!made) {
            if (!mkdtemp(fuzz_dir) || chdir(fuzz_dir) != 0 ||
                system("mkdir -p models layout template media language") != 0)
                abort();
            atexit([] { (void)!system((std::string("rm -rf ") + fuzz_dir).c_str()); });
            made = true;
        } else if (chdir(fuzz_dir) != 0) {
            abort();
        }
    }
    ~FuzzTree() {
        if (chdir(fuzz_home) != 0) abort();
    }
    static void store(const char *path, const uint8_t *data, size_t size) {
        FILE *f = fopen(path, "wb");
        if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
    }
};

// A failed check returns to the fuzzer's directory first, so that the finding is saved there.
inline void fuzz_check(bool ok) {
    if (!ok) {
        (void)!chdir(fuzz_home);
        __builtin_trap();
    }
}
