// Bitmap fonts and UTF-8 text: the font slots, the .fon reader and glyph drawing. Only the current
// font's file is open; a glyph is read from it the first time it is drawn or measured and then kept
// in a small cache of the current font's glyphs. The cache is emptied when another font is set, and
// when selecting the current font again finds its file changed (size, time stamp or inode); that
// look at the file is made at most once per millisecond of the clock, as a system call costs about
// as much as drawing a line of text.
//
// A .fon file (numbers little-endian): one byte of glyph height; code-point ranges as 16-bit
// (first, last) pairs ended by a (0, 0) pair; one 24-bit file offset per character of all ranges in
// order, plus one that ends the last glyph; the glyph bitmaps, column by column, each column
// ((height - 1) / 8 + 1) bytes with bit 0 of the first byte the top row.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "lcd.h"
#include "misc.h"
#include "target.h"

namespace {

char font_names[NUM_FONT_SLOTS][FONT_NAME_LEN + 1];

struct Range {
    uint16_t first, last;
};

struct FontState {
    uint8_t slot; // 0: no font
    FILE *fh;
    uint8_t height;
    uint32_t table_offset; // file offset of the glyph offsets (5 + 4 x the file's range count)
    Range ranges[FONT_MAX_RANGES + 1];
    uint8_t glyph[FONT_GLYPH_BUFFER];
    uint16_t color;
};
FontState cur;

// What the current font's file was when it was opened: a different answer from stat() means the
// file was rewritten or replaced.
struct FileStamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime, ctime;
};
FileStamp cur_stamp;
uint32_t stamp_checked_ms; // when the file was last looked at

FileStamp stamp_of(const struct stat &st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool same_stamp(const FileStamp &a, const FileStamp &b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec && a.ctime.tv_sec == b.ctime.tv_sec &&
           a.ctime.tv_nsec == b.ctime.tv_nsec;
}

// Glyphs of the current font already read, by code point, direct-mapped on the low bits: text is
// mostly ASCII, which then never collides.
constexpr unsigned GLYPH_CACHE_SIZE = 128;
struct CachedGlyph {
    uint32_t code; // NO_GLYPH: empty
    uint32_t width;
    unsigned columns;
    uint8_t bitmap[FONT_GLYPH_BUFFER];
};
constexpr uint32_t NO_GLYPH = 0xFFFFFFFF;
CachedGlyph glyph_cache[GLYPH_CACHE_SIZE];

void clear_glyph_cache() {
    for (auto &g : glyph_cache)
        g.code = NO_GLYPH;
}

struct TextCursor {
    uint16_t x, y, line_x;
};
TextCursor cursor;

// A file this long in its range list is not a font (offsets are 24-bit); it also bounds the scan.
constexpr uint32_t MAX_FILE_RANGES = 0xFFFF;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Compares a slot name with a name as it would be stored (cut to FONT_NAME_LEN characters), so that
// registering the same long name twice finds the first slot.
bool same_name(const char *slot_name, const char *name) {
    unsigned i = 0;
    for (; i < FONT_NAME_LEN && slot_name[i] && name[i]; i++)
        if (lower(slot_name[i]) != lower(name[i])) return false;
    return i == FONT_NAME_LEN || slot_name[i] == name[i];
}

// Font names come from media/config.ini and become a path: only plain file names are taken.
bool plain_name(const char *name) {
    if (!name[0] || strstr(name, "..")) return false;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

unsigned bytes_per_column(uint8_t height) { return height ? (height - 1u) / 8 + 1 : 1; }

// Opens the font file of a slot and reads its height and range table into `f` (which stays
// untouched on failure). At most FONT_MAX_RANGES ranges are kept; further ones are counted, so that
// the glyph offsets are still found, but their characters are treated as missing.
constexpr size_t FONT_PATH_LEN = 6 + FONT_NAME_LEN + 4 + 1;
void font_path(unsigned slot, char (&path)[FONT_PATH_LEN]) {
    snprintf(path, sizeof path, "media/%s.fon", font_names[slot - 1]);
}

bool open_font(unsigned slot, FontState *f, FileStamp *stamp) {
    if (slot < 1 || slot > NUM_FONT_SLOTS || !plain_name(font_names[slot - 1])) return false;
    char path[FONT_PATH_LEN];
    font_path(slot, path);
    FILE *fh = fopen(path, "rb");
    if (!fh) return false;
    setvbuf(fh, nullptr, _IONBF, 0);
    uint8_t height;
    Range ranges[FONT_MAX_RANGES + 1] = {};
    uint32_t count = 0;
    bool ok = fread(&height, 1, 1, fh) == 1;
    // The range list is read in blocks: one read per block instead of one per pair.
    uint8_t block[64];
    bool ended = false;
    while (ok && !ended) {
        const size_t got = fread(block, 4, sizeof block / 4, fh);
        if (got == 0) ok = false;
        for (size_t i = 0; i < got && !ended; i++) {
            const uint8_t *p = block + 4 * i;
            const Range r{static_cast<uint16_t>(p[0] | p[1] << 8), static_cast<uint16_t>(p[2] | p[3] << 8)};
            if (r.first == 0 && r.last == 0) {
                ended = true;
            } else {
                if (count < FONT_MAX_RANGES) ranges[count] = r;
                if (++count > MAX_FILE_RANGES) ok = false;
            }
        }
    }
    if (!ok) {
        fclose(fh);
        return false;
    }
    struct stat st;
    *stamp = fstat(fileno(fh), &st) == 0 ? stamp_of(st) : FileStamp{};
    f->slot = static_cast<uint8_t>(slot);
    f->fh = fh;
    f->height = height;
    f->table_offset = 5 + 4 * count;
    memcpy(f->ranges, ranges, sizeof ranges); // the entry after the last kept range is (0, 0)
    return true;
}

// Reads the bitmap of code point c into the glyph buffer (cut to the whole columns that fit);
// returns the glyph's full width in columns and the number of columns read.
struct Glyph {
    uint32_t width;
    unsigned columns;
};
Glyph read_glyph(uint32_t c) {
    Glyph g{0, 0};
    if (!cur.fh) return g;
    uint32_t before = 0, index = 0;
    for (const Range *r = cur.ranges; r->first || r->last; r++) {
        if (c >= r->first && c <= r->last) {
            index = c - r->first + before;
            break;
        }
        if (r->last >= r->first) before += r->last - r->first + 1u;
    }
    uint8_t off[6];
    if (fseek(cur.fh, static_cast<long>(cur.table_offset + 3 * index), SEEK_SET) != 0 ||
        fread(off, 1, sizeof off, cur.fh) != sizeof off)
        return g;
    const uint32_t start = off[0] | off[1] << 8 | off[2] << 16;
    const uint32_t end = off[3] | off[4] << 8 | off[5] << 16;
    if (end <= start) return g;
    const unsigned b = bytes_per_column(cur.height);
    g.width = (end - start) / b;
    const uint32_t fit = FONT_GLYPH_BUFFER / b;
    const unsigned cols = static_cast<unsigned>(g.width < fit ? g.width : fit);
    if (fseek(cur.fh, static_cast<long>(start), SEEK_SET) == 0 && fread(cur.glyph, b, cols, cur.fh) == cols)
        g.columns = cols;
    return g;
}

// The glyph of code point c from the cache, read from the file when it is not there yet.
const CachedGlyph &load_glyph(uint32_t c) {
    static const CachedGlyph none{NO_GLYPH, 0, 0, {}};
    if (!cur.fh) return none;
    CachedGlyph &slot = glyph_cache[c % GLYPH_CACHE_SIZE];
    if (slot.code == c && c != NO_GLYPH) return slot;
    const Glyph g = read_glyph(c);
    slot.code = c;
    slot.width = g.width;
    slot.columns = g.columns;
    memcpy(slot.bitmap, cur.glyph, sizeof slot.bitmap);
    return slot;
}

// The length of the UTF-8 sequence that `lead` starts (0: not a lead byte).
unsigned sequence_length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0 || lead >= 0xFE) return 0;
    unsigned n = 2;
    for (uint8_t bit = 0x20; lead & bit; bit >>= 1)
        n++;
    return n;
}

// Decodes the next character of zero-terminated text. A byte that cannot start a sequence, or a
// sequence cut short by the terminator, is skipped (code point NO_CHAR, one byte on).
constexpr uint32_t NO_CHAR = 0xFFFFFFFF;
const char *next_char(const char *p, uint32_t *c) {
    const unsigned n = sequence_length(static_cast<uint8_t>(*p));
    bool whole = n > 0;
    for (unsigned i = 1; i < n && whole; i++)
        whole = p[i] != 0;
    if (whole)
        if (const char *next = utf8_to_u32(p, c)) return next;
    *c = NO_CHAR;
    return p + 1;
}

// Draws one glyph with its top-left corner at (x, y); returns its full width.
uint32_t draw_glyph(uint16_t x, uint16_t y, uint32_t c) {
    const CachedGlyph &g = load_glyph(c);
    if (!g.columns) return g.width;
    const unsigned b = bytes_per_column(cur.height);
    LCD_DrawStart(x, y, static_cast<uint16_t>(x + g.columns - 1), static_cast<uint16_t>(y + cur.height - 1),
                  0);
    // Only the set bits are visited, column by column and top to bottom; bits below the glyph's
    // height are left out.
    for (unsigned col = 0; col < g.columns; col++) {
        const uint8_t *column = g.bitmap + col * b;
        for (unsigned byte = 0; byte < b; byte++) {
            const unsigned rows_left = cur.height - byte * 8u;
            unsigned bits = column[byte] & (rows_left >= 8 ? 0xFFu : (1u << rows_left) - 1);
            while (bits) {
                const unsigned row = byte * 8u + static_cast<unsigned>(__builtin_ctz(bits));
                LCD_DrawPixelXY(static_cast<uint16_t>(x + col), static_cast<uint16_t>(y + row), cur.color);
                bits &= bits - 1;
            }
        }
    }
    LCD_DrawStop();
    return g.width;
}

} // namespace

uint8_t FONT_GetFromString(const char *name) {
    if (!plain_name(name)) return 0;
    for (unsigned i = 0; i < NUM_FONT_SLOTS; i++) {
        if (!font_names[i][0]) {
            strncpy(font_names[i], name, FONT_NAME_LEN);
            font_names[i][FONT_NAME_LEN] = '\0';
            return static_cast<uint8_t>(i + 1);
        }
        if (same_name(font_names[i], name)) return static_cast<uint8_t>(i + 1);
    }
    return 0;
}

const char *FONT_GetName(unsigned slot) {
    return slot >= 1 && slot <= NUM_FONT_SLOTS ? font_names[slot - 1] : "";
}

namespace {

// The current font's file changed since it was opened: it is read afresh (its height and ranges
// too) and the cache emptied. A file that no longer opens as a font keeps the old one open.
void check_current_font() {
    const uint32_t now = CLOCK_getms();
    if (now == stamp_checked_ms) return;
    stamp_checked_ms = now;
    char path[FONT_PATH_LEN];
    font_path(cur.slot, path);
    struct stat st;
    if (stat(path, &st) != 0) return; // gone: the open file still reads as it did
    const FileStamp found = stamp_of(st);
    if (same_stamp(found, cur_stamp)) return;
    clear_glyph_cache();
    cur_stamp = found;
    FontState next = cur;
    FileStamp stamp;
    if (!open_font(cur.slot, &next, &stamp)) return;
    fclose(cur.fh);
    cur = next;
    cur_stamp = stamp;
}

} // namespace

uint8_t LCD_SetFont(unsigned slot) {
    const uint8_t previous = cur.slot;
    if (slot == cur.slot) {
        if (cur.fh) check_current_font();
        return previous;
    }
    clear_glyph_cache();
    if (slot == 0) {
        if (cur.fh) fclose(cur.fh);
        cur.fh = nullptr;
        cur.slot = 0;
        cur.height = 0;
        return previous;
    }
    // The new font is opened before the old one is closed, so a failure leaves the old one current.
    FontState next = cur;
    FileStamp stamp;
    if (!open_font(slot, &next, &stamp)) return previous;
    if (cur.fh) fclose(cur.fh);
    cur = next;
    cur_stamp = stamp;
    stamp_checked_ms = CLOCK_getms();
    return previous;
}

uint8_t LCD_GetFont() { return cur.slot; }

void LCD_SetFontColor(uint16_t color) { cur.color = color; }

void LCD_SetXY(uint16_t x, uint16_t y) { cursor = {x, y, x}; }

void LCD_PrintCharXY(uint16_t x, uint16_t y, uint32_t c) { draw_glyph(x, y, c); }

void LCD_PrintChar(uint32_t c) {
    if (c == '\n') {
        cursor.x = cursor.line_x;
        cursor.y = static_cast<uint16_t>(cursor.y + cur.height + 1);
        return;
    }
    cursor.x = static_cast<uint16_t>(cursor.x + draw_glyph(cursor.x, cursor.y, c) + 1);
}

void LCD_PrintString(const char *str) {
    while (*str) {
        uint32_t c;
        str = next_char(str, &c);
        if (c != NO_CHAR) LCD_PrintChar(c);
    }
}

void LCD_PrintStringXY(uint16_t x, uint16_t y, const char *str) {
    LCD_SetXY(x, y);
    LCD_PrintString(str);
}

uint16_t LCD_GetCharDimensions(uint32_t c, uint16_t *width, uint16_t *height) {
    *width = static_cast<uint16_t>(load_glyph(c).width);
    *height = cur.height;
    return *width;
}

void LCD_GetStringDimensions(const char *str, uint16_t *width, uint16_t *height) {
    uint32_t line = 0, widest = 0;
    uint16_t h = cur.height;
    while (*str) {
        uint32_t c;
        str = next_char(str, &c);
        if (c == NO_CHAR) continue;
        if (c == '\n') {
            h = static_cast<uint16_t>(h + cur.height + 1);
            line = 0;
            continue;
        }
        line += load_glyph(c).width + 1;
        if (line > widest) widest = line;
    }
    *width = static_cast<uint16_t>(widest);
    *height = h;
}
