// Translation costs: _tr with no language, a hit on the first entry, a miss through a full table
// of 429 entries (the worst case, paid for every text not in the file), and reading a language
// file (the shipped German one and a full one).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "config/language.h"

namespace {

// A temporary tree holding language/langde.txt (the shipped file) and language/langzz.txt (429
// pairs), entered once for all benchmarks.
unsigned shipped = 0, full = 0;
std::filesystem::path tree;
struct RemoveTree {
    ~RemoveTree() {
        std::error_code ignored;
        if (!tree.empty()) std::filesystem::remove_all(tree, ignored);
    }
} remove_tree;

void enter_tree() {
    static bool entered;
    if (entered) return;
    entered = true;
    const char *src = getenv("QV_SOURCE_DIR");
    const std::string shipped_file =
        std::string(src ? src : ".") + "/filesystem/voza7d-256/language/langde.txt";
    char dir[] = "/tmp/language_bench_XXXXXX";
    std::error_code error;
    if (mkdtemp(dir)) {
        tree = dir;
        std::filesystem::create_directory(tree / "language", error);
        if (!error) std::filesystem::copy_file(shipped_file, tree / "language/langde.txt", error);
    }
    if (tree.empty() || error || chdir(dir) != 0) {
        fprintf(stderr, "cannot prepare %s with %s\n", dir, shipped_file.c_str());
        exit(1);
    }
    FILE *f = fopen("language/langzz.txt", "w");
    if (!f) exit(1);
    fprintf(f, "Full\n");
    for (int i = 0; i < 429; i++)
        fprintf(f, ":English text %d\nTranslated text %d\n", i, i);
    fclose(f);
    char name[LANG_NAME_LEN + 1];
    for (unsigned n = 1; n <= CONFIG_LanguageCount(); n++) {
        const std::string shown = CONFIG_LanguageName(n, name);
        (shown == "Full" ? full : shipped) = n;
    }
}

void BM_TrNoLanguage(benchmark::State &state) {
    enter_tree();
    CONFIG_ReadLang(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(_tr("Save"));
}
BENCHMARK(BM_TrNoLanguage);

void BM_TrFirstEntry(benchmark::State &state) {
    enter_tree();
    CONFIG_ReadLang(full);
    for (auto _ : state)
        benchmark::DoNotOptimize(_tr("English text 0"));
}
BENCHMARK(BM_TrFirstEntry);

void BM_TrMissFullTable(benchmark::State &state) {
    enter_tree();
    CONFIG_ReadLang(full);
    for (auto _ : state)
        benchmark::DoNotOptimize(_tr("Not in the file"));
}
BENCHMARK(BM_TrMissFullTable);

void BM_ReadShippedLanguage(benchmark::State &state) {
    enter_tree();
    for (auto _ : state)
        CONFIG_ReadLang(shipped);
    benchmark::DoNotOptimize(_tr("Save"));
}
BENCHMARK(BM_ReadShippedLanguage);

void BM_ReadFullLanguage(benchmark::State &state) {
    enter_tree();
    for (auto _ : state)
        CONFIG_ReadLang(full);
    benchmark::DoNotOptimize(_tr("English text 428"));
}
BENCHMARK(BM_ReadFullLanguage);

} // namespace
