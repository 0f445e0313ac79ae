// The file tree of an installed program: the default tree ships read-only beside the program
// (PREFIX/share/quorvanta/filesystem/voza7d-256); each user works on a copy of it under
// $XDG_DATA_HOME/quorvanta/ (default ~/.local/share/quorvanta/), made once, so that the models a
// user saves survive upgrades of the program.
#pragma once

#include <string>

enum class UserTree : unsigned char {
    NOT_INSTALLED, // no installed default tree beside the program
    READY,         // *dir holds the user's tree (filesystem/voza7d-256 below it)
    FAILED,        // installed, but the copy could not be made: *message says why
};

// Finds the installed default tree from the program's own path (`exe`, normally /proc/self/exe)
// and makes the user's copy when there is none yet. `data_home` and `home` are the values of
// XDG_DATA_HOME and HOME (either may be null; a relative XDG_DATA_HOME is ignored). After a copy,
// *message says where the tree went.
UserTree USERTREE_Prepare(const char *exe, const char *data_home, const char *home, std::string *dir,
                          std::string *message);
