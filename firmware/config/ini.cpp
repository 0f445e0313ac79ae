// The INI parser: line by line with fixed buffers, comments with ';' or '#', inline comments after
// white space, '=' or ':' as the separator, and the first error line reported.
#include "config/ini.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "misc.h"
#include "target.h"
#include "config/language.h"

namespace {

bool is_space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Cuts trailing white space in place.
char *rstrip(char *s) {
    char *p = s + strlen(s);
    while (p > s && is_space(*--p))
        *p = '\0';
    return s;
}

// Skips leading white space.
char *lskip(char *s) {
    while (*s && is_space(*s))
        s++;
    return s;
}

// The first `c`, or a ';' that follows white space (an inline comment), or the end of the text.
char *find_char_or_comment(char *s, char c) {
    bool was_space = false;
    while (*s && *s != c && !(was_space && *s == ';')) {
        was_space = is_space(*s);
        s++;
    }
    return s;
}

} // namespace

int ini_parse_file(FILE *file, IniHandler handler, void *user) {
    char line[INI_MAX_LINE];
    char section[INI_MAX_SECTION] = "";
    char prev_name[INI_MAX_NAME] = ""; // kept for handlers of multi-line values; unused today
    int lineno = 0;
    int error = 0;

    while (fgets(line, sizeof line, file)) {
        lineno++;
        char *start = line;
        if (lineno == 1 && static_cast<unsigned char>(start[0]) == 0xEF &&
            static_cast<unsigned char>(start[1]) == 0xBB && static_cast<unsigned char>(start[2]) == 0xBF)
            start += 3;
        start = lskip(rstrip(start));

        if (*start == ';' || *start == '#' || *start == '\0') continue;

        int result = 1;
        if (*start == '[') {
            char *end = find_char_or_comment(start + 1, ']');
            if (*end == ']') {
                *end = '\0';
                strlcpy(section, start + 1, sizeof section);
                prev_name[0] = '\0';
            } else {
                result = 0;
            }
        } else {
            char *end = find_char_or_comment(start, '=');
            if (*end != '=') end = find_char_or_comment(start, ':');
            if (*end == '=' || *end == ':') {
                *end = '\0';
                char *name = rstrip(start);
                char *value = lskip(end + 1);
                end = find_char_or_comment(value, '\0');
                if (*end == ';') *end = '\0';
                rstrip(value);
                strlcpy(prev_name, name, sizeof prev_name);
                result = handler(user, section, name, value);
            } else {
                result = 0;
            }
        }
        if (result != 1 && !error) error = lineno;
        if (result == -1) break;
    }
    return error;
}

int ini_parse(const char *path, IniHandler handler, void *user) {
    FILE *file = fopen(path, "r");
    if (!file) return -1;
    const int error = ini_parse_file(file, handler, user);
    fclose(file);
    return error;
}

int CONFIG_IniParse(const char *path, IniHandler handler, void *user) {
    CONFIG_EnableLanguage(0);
    const int result = ini_parse(path, handler, user);
    CONFIG_EnableLanguage(1);
    return result;
}

namespace {

// Reports a failed save once, with the target's name as the firmware knows it, and drops the
// temporary file.
void write_failed(IniWriter *writer, int error) {
    if (writer->tmp_path[0]) unlink(writer->tmp_path);
    FS_WriteFailed(writer->path, error ? error : EIO);
}

} // namespace

FILE *CONFIG_BeginWrite(IniWriter *writer, const char *path) {
    writer->file = nullptr;
    writer->tmp_path[0] = '\0';
    if (strlcpy(writer->path, path, sizeof writer->path) >= sizeof writer->path) {
        FS_WriteFailed(path, ENAMETOOLONG);
        return nullptr;
    }
    // Same directory, the extension replaced: "models/model1.ini" -> "models/model1.tmp".
    const char *slash = strrchr(path, '/');
    const char *dot = strrchr(slash ? slash + 1 : path, '.');
    const size_t stem = dot ? static_cast<size_t>(dot - path) : strlen(path);
    if (stem + sizeof ".tmp" > sizeof writer->tmp_path) {
        FS_WriteFailed(path, ENAMETOOLONG);
        return nullptr;
    }
    memcpy(writer->tmp_path, path, stem);
    memcpy(writer->tmp_path + stem, ".tmp", sizeof ".tmp");
    // A name left by an earlier crash, or planted there, is removed rather than opened: a link
    // would otherwise carry the text into whatever file it points to. The exclusive create then
    // fails on anything that appears there in between, so the file written is always a new one.
    int fd = -1;
    if (unlink(writer->tmp_path) == 0 || errno == ENOENT)
        fd = open(writer->tmp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        writer->tmp_path[0] = '\0'; // nothing of ours to remove
        write_failed(writer, error);
        return nullptr;
    }
    writer->file = fdopen(fd, "w");
    if (!writer->file) {
        const int error = errno;
        close(fd);
        write_failed(writer, error);
        return nullptr;
    }
    // A failing write sets errno and the stream's error flag; CONFIG_EndWrite reports that errno.
    errno = 0;
    return writer->file;
}

int CONFIG_EndWrite(IniWriter *writer) {
    if (!writer->file) return 0;
    FILE *file = writer->file;
    writer->file = nullptr;
    int error = 0;
    if (ferror(file)) error = errno ? errno : EIO;
    if (!error && !FS_Sync(file)) error = errno ? errno : EIO;
    if (fclose(file) != 0 && !error) error = errno ? errno : EIO;
    if (!error && rename(writer->tmp_path, writer->path) != 0) error = errno;
    if (error) {
        write_failed(writer, error);
        return 0;
    }
    return 1;
}
