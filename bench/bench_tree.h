// Benchmarks that read the tree's fonts and pictures run inside the bundled file tree of the
// repository (QV_SOURCE_DIR, or the current directory), on the headless front end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "emulator/headless/headless.h"

inline void enter_bundled_tree() {
    HEADLESS_Install(nullptr, nullptr);
    const char *src = getenv("QV_SOURCE_DIR");
    const std::string tree = std::string(src ? src : ".") + "/filesystem/voza7d-256";
    if (chdir(tree.c_str()) != 0) {
        fprintf(stderr, "cannot enter %s\n", tree.c_str());
        exit(1);
    }
}
