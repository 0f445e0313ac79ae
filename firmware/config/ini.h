// The one reader of every INI-style text file: a streaming line parser that hands each key/value
// pair, with its section, to a handler.
#pragma once
#include <cstdio>

// Called for every pair. `section` is "" before the first section header; the strings are trimmed
// and valid only during the call. Return 1 to accept the pair, -1 to reject it and stop after this
// line, anything else to reject it and go on.
using IniHandler = int (*)(void *user, const char *section, const char *name, const char *value);

enum { INI_MAX_LINE = 200, INI_MAX_SECTION = 50, INI_MAX_NAME = 50 };

// Parses an open file. Returns 0 if every line was accepted, else the number (from 1) of the first
// line that was malformed or rejected; the remaining lines are still parsed unless the handler
// returned -1. Lines longer than INI_MAX_LINE - 1 characters are read as several lines.
int ini_parse_file(FILE *file, IniHandler handler, void *user);
// Opens and parses a file; -1 if it cannot be opened.
int ini_parse(const char *path, IniHandler handler, void *user);
// ini_parse with translation switched off, so handlers compare against the English words. Every
// configuration reader uses this entry.
int CONFIG_IniParse(const char *path, IniHandler handler, void *user);

// Crash-safe writing of a text file: the text goes to a temporary file beside the target (the
// target's name with the extension ".tmp"), which replaces the target only once all of it is
// written and pushed to the storage. The temporary file is always created anew: a name already
// there (a leftover, or a link planted to redirect the text) is removed first and never written
// through. A crash or a failed write leaves the old file as it was.
//
// A failed save is reported once through FS_WriteFailed, with the target's path and the errno of
// the failing step (creating, writing, syncing, closing or renaming), and its temporary file is
// removed.
struct IniWriter {
    FILE *file;
    char tmp_path[64];
    char path[64];
};
// Creates the temporary file; nullptr (reported) if that fails or the path is too long.
FILE *CONFIG_BeginWrite(IniWriter *writer, const char *path);
// Flushes, syncs and closes the temporary file and renames it over the target. Returns 1 on
// success; on any error (reported) the temporary file is removed, the target is untouched and 0
// is returned. 0 without a report after a CONFIG_BeginWrite that failed.
int CONFIG_EndWrite(IniWriter *writer);
