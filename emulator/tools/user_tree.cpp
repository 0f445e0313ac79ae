// The user's copy of the installed file tree.
#include "user_tree.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

#ifndef QV_DATADIR_FROM_BINDIR
#define QV_DATADIR_FROM_BINDIR "../share"
#endif

namespace {
constexpr char TREE[] = "filesystem/voza7d-256";
}

UserTree USERTREE_Prepare(const char *exe, const char *data_home, const char *home, std::string *dir,
                          std::string *message) {
    std::error_code ec;
    const fs::path program = fs::canonical(exe, ec);
    if (ec) return UserTree::NOT_INSTALLED;
    const fs::path shipped = program.parent_path() / QV_DATADIR_FROM_BINDIR / "quorvanta" / TREE;
    if (!fs::is_directory(shipped, ec)) return UserTree::NOT_INSTALLED;

    fs::path base;
    if (data_home && data_home[0] == '/')
        base = data_home;
    else if (home && *home)
        base = fs::path(home) / ".local/share";
    else {
        *message = "cannot find the user's data directory: neither XDG_DATA_HOME nor HOME is set";
        return UserTree::FAILED;
    }
    const fs::path user = base / "quorvanta";
    const fs::path target = user / TREE;
    *dir = user.string();
    if (fs::is_directory(target, ec)) return UserTree::READY;

    // The copy is made under a name of its own and renamed into place, so that a copy cut short
    // (a full disk, the program stopped) is never taken for the user's tree.
    const fs::path parent = target.parent_path();
    fs::create_directories(parent, ec);
    std::string partial = (parent / ".voza7d-256.partial-XXXXXX").string();
    if (ec || !mkdtemp(partial.data())) {
        *message = "cannot make '" + parent.string() +
                   "': " + (ec ? ec.message() : std::generic_category().message(errno));
        return UserTree::FAILED;
    }
    fs::copy(shipped, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) fs::rename(partial, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        *message = "cannot copy the file tree to '" + target.string() + "': " + ec.message();
        return UserTree::FAILED;
    }
    *message = "copied the default file tree to '" + target.string() + "'";
    return UserTree::READY;
}
