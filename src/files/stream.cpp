// Opening data files (names, folders, the index, suffix variants, numbered
// backups), the byte, line and block reads, and the writes.
#include "files/stream_internal.h"

#include "files/alloc.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/scramble.h"
#include "platform/log.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Longest path an '@' name may turn into in one search folder.
constexpr size_t kLogicalPathLimit = 511;
// Paths at or beyond this length get no folder making and no suffix variants.
constexpr size_t kPathLimit = 1024;
// Longest path that may have a numbered backup.
constexpr size_t kBackupPathLimit = 1000;
constexpr int kBackupLimit = 9999;
constexpr size_t kCopyChunk = 65536;
constexpr size_t kWholeFileLimit = 16777216;

struct Variant {
    const char* suffix;
    bool compressed;
    bool scrambled;
};

// The stored forms of a data file, in the order they are preferred.
const Variant kVariants[] = {
    {"", false, false},
    {".gz", true, false},
    {".scram", false, true},
    {".gz.scram", true, true},
};

bool is_write_mode(const char* mode)
{
    return !strchr(mode, 'r') || strchr(mode, '+');
}

bool is_directory(FILE* file)
{
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t file_size(FILE* file)
{
    struct stat info;
    return fstat(fileno(file), &info) == 0 ? int64_t(info.st_size) : 0;
}

bool exists(const char* path)
{
    struct stat info;
    return lstat(path, &info) == 0;
}

enum class Backup {
    none_needed,  // no file to keep
    made,         // the whole file was copied to `backup`
    failed,       // the file is there but no complete copy could be made
};

// Copies `path` to the first free "<path>.~N~", naming the copy in `backup`.
Backup make_numbered_backup(const char* path, std::string& backup)
{
    if (strlen(path) > kBackupPathLimit)
        return Backup::failed;
    if (!exists(path))
        return Backup::none_needed;
    int n = 1;
    for (; n <= kBackupLimit; n++) {
        char name[kBackupPathLimit + 16];
        snprintf(name, sizeof name, "%s.~%d~", path, n);
        if (!exists(name)) {
            backup = name;
            break;
        }
    }
    if (n > kBackupLimit)
        return Backup::failed;

    FILE* source = fopen(path, "rb");
    if (!source)
        return Backup::failed;
    FILE* copy = fopen(backup.c_str(), "wbx");
    void* chunk = mem_alloc(kCopyChunk);
    bool complete = false;
    if (copy && chunk) {
        for (;;) {
            size_t got = fread(chunk, 1, kCopyChunk, source);
            if (got > 0 && fwrite(chunk, 1, got, copy) != got)
                break;
            if (got < kCopyChunk) {
                complete = feof(source) && !ferror(source);
                break;
            }
        }
    }
    mem_free(chunk);
    fclose(source);
    if (copy) {
        if (fclose(copy) != 0)
            complete = false;
        // A partial copy would look like a good backup later.
        if (!complete)
            remove(backup.c_str());
    }
    return complete ? Backup::made : Backup::failed;
}

// What an open of one path came to. `final` failures end the search through
// the folders: the path held the file the caller meant.
struct PathOpen {
    DataStream* stream;
    bool final;
};

PathOpen open_path(const char* path, const char* mode, bool backup)
{
    size_t path_length = strlen(path);
    if (is_write_mode(mode)) {
        if (path_length < kPathLimit)
            make_folders(path);
        Backup kept = Backup::none_needed;
        std::string backup_path;
        if (backup)
            kept = make_numbered_backup(path, backup_path);
        // A file that could not be kept must not be written over, nor the
        // write go to another folder: that would report success while the
        // file that counts is unchanged.
        if (kept == Backup::failed)
            return {nullptr, true};
        FILE* file = fopen(path, mode);
        if (!file && kept == Backup::made) {
            remove(backup_path.c_str());
            return {nullptr, true};
        }
        return {file ? stream_attach(file, 0, -1, 0, false, false) : nullptr, false};
    }
    std::string candidate;
    for (const Variant& variant : kVariants) {
        const char* try_path = path;
        if (variant.suffix[0]) {
            if (path_length + strlen(variant.suffix) >= kPathLimit)
                continue;
            candidate.assign(path).append(variant.suffix);
            try_path = candidate.c_str();
        }
        FILE* file = fopen(try_path, mode);
        if (!file)
            continue;
        // A folder opens as a file here; it is never data.
        if (is_directory(file)) {
            fclose(file);
            continue;
        }
        return {stream_attach(file, 0, -1, file_size(file), variant.compressed, variant.scrambled), false};
    }
    return {nullptr, false};
}

// The best index row for a logical name: lowest source rank, and on a tie the
// earliest of the stored forms.
DataStream* open_indexed(const char* relative)
{
    const IndexEntry* best = nullptr;
    const Variant* best_variant = nullptr;
    std::string spelling;
    for (const Variant& variant : kVariants) {
        spelling.assign(relative).append(variant.suffix);
        int row = file_index_find(spelling.c_str());
        const IndexEntry* entry = file_index_entry(row);
        if (entry && (!best || entry->rank < best->rank)) {
            best = entry;
            best_variant = &variant;
        }
    }
    if (!best)
        return nullptr;
    FILE* file = fopen(best->container, "rb");
    if (!file)
        return nullptr;
    if (fseeko(file, best->offset, SEEK_SET) != 0) {
        fclose(file);
        return nullptr;
    }
    return stream_attach(file, best->offset, best->size, best->size, best_variant->compressed,
                         best_variant->scrambled);
}

// Bytes from the source, bounded by the length; no pushed-back byte.
size_t read_data(DataStream& s, unsigned char* out, size_t size)
{
    if (s.position >= s.length)
        return 0;
    size = std::min(size, size_t(s.length - s.position));
    size_t got = s.compressed ? inflater_read(s, out, size) : stream_source_read(s, out, size);
    s.position += int32_t(got);
    return got;
}

bool is_decoded(const DataStream* s)
{
    return s->compressed || s->scrambled;
}

}  // namespace

DataStream* stream_attach(FILE* file, int32_t base, int32_t member_size, int64_t available, bool compressed,
                          bool scrambled)
{
    if (!file)
        return nullptr;
    auto* s = static_cast<DataStream*>(mem_alloc(sizeof(DataStream)));
    if (!s) {
        fclose(file);
        return nullptr;
    }
    s->file = file;
    s->base = base;
    s->length = member_size >= 0 ? member_size : kUnlimitedLength;
    s->position = 0;
    s->pushed_back = -1;
    s->compressed = compressed;
    s->scrambled = scrambled;
    s->stored_size = 0;
    s->end_of_stream = 0;
    memset(&s->inflater, 0, sizeof s->inflater);
    s->read_pointer = s->window;
    s->window_end = s->window;
    s->reader = nullptr;
    s->inflater_started = 0;
    if (available < 0)
        available = 0;

    if (scrambled) {
        s->reader = scrambled_reader_open(file, uint64_t(available));
        if (!s->reader) {
            stream_close(s);
            return nullptr;
        }
        available = scrambled_reader_plain_length(s->reader);
    }
    if (compressed) {
        s->stored_size = uint32_t(std::min<int64_t>(available, UINT32_MAX));
        if (!inflater_start(*s)) {
            stream_close(s);
            return nullptr;
        }
        s->length = kUnlimitedLength;
    }
    return s;
}

size_t stream_source_read(DataStream& s, void* out, size_t size)
{
    if (s.reader)
        return scrambled_reader_read(s.reader, out, size);
    return fread(out, 1, size, s.file);
}

DataStream* stream_open(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    bool backup = mode[0] == '~';
    if (backup)
        mode++;
    if (name[0] != '@')
        return open_path(name, mode, backup).stream;
    if (!data_name_allowed(name))
        return nullptr;

    const char* relative = name + 1;
    for (int i = 0; const char* folder = search_folder(i); i++) {
        std::string path = std::string(folder) + relative;
        if (path.size() > kLogicalPathLimit)
            continue;
        PathOpen opened = open_path(path.c_str(), mode, backup);
        if (opened.stream || opened.final)
            return opened.stream;
    }
    if (is_write_mode(mode))
        return nullptr;
    return open_indexed(relative);
}

bool stream_close(DataStream* stream)
{
    if (!stream)
        return true;
    inflater_end(*stream);
    scrambled_reader_close(stream->reader);
    bool closed = fclose(stream->file) == 0;
    mem_free(stream);
    return closed;
}

int stream_getc(DataStream* stream)
{
    if (stream->pushed_back >= 0) {
        int c = stream->pushed_back;
        stream->pushed_back = -1;
        return c;
    }
    unsigned char c;
    return read_data(*stream, &c, 1) == 1 ? c : -1;
}

char* stream_gets(DataStream* stream, char* buffer, int size)
{
    if (size <= 0)
        return nullptr;
    int count = 0;
    while (count < size - 1) {
        int c = stream_getc(stream);
        if (c < 0)
            break;
        buffer[count++] = char(c);
        if (c == '\n')
            break;
    }
    if (count == 0)
        return nullptr;
    buffer[count] = '\0';
    return buffer;
}

size_t stream_read(DataStream* stream, void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    if (size > 0 && stream->pushed_back >= 0) {
        out[done++] = static_cast<unsigned char>(stream->pushed_back);
        stream->pushed_back = -1;
    }
    while (done < size) {
        size_t got = read_data(*stream, out + done, size - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool stream_seek(DataStream* stream, long offset)
{
    if (is_decoded(stream) || offset < 0 || offset >= stream->length)
        return false;
    if (fseeko(stream->file, off_t(stream->base) + offset, SEEK_SET) != 0)
        return false;
    stream->position = int32_t(offset);
    stream->pushed_back = -1;
    return true;
}

long stream_tell(const DataStream* stream)
{
    return long(stream->position) - (stream->pushed_back >= 0 ? 1 : 0);
}

int stream_putc(DataStream* stream, int c)
{
    return is_decoded(stream) ? -1 : fputc(c, stream->file);
}

int stream_puts(DataStream* stream, const char* text)
{
    return is_decoded(stream) || fputs(text, stream->file) < 0 ? -1 : 0;
}

size_t stream_write(DataStream* stream, const void* data, size_t size)
{
    return is_decoded(stream) ? 0 : fwrite(data, 1, size, stream->file);
}

int stream_printf(DataStream* stream, const char* format, ...)
{
    if (is_decoded(stream))
        return -1;
    va_list args;
    va_start(args, format);
    int written = vfprintf(stream->file, format, args);
    va_end(args);
    return written;
}

int stream_flush(DataStream* stream)
{
    return fflush(stream->file) == 0 ? 0 : -1;
}

bool stream_is_scrambled(const DataStream* stream)
{
    return stream && stream->scrambled;
}

char* file_to_string(const char* name)
{
    DataStream* stream = stream_open(name, "rb");
    if (!stream)
        return nullptr;
    auto* buffer = static_cast<char*>(mem_alloc(kWholeFileLimit));
    if (!buffer) {
        stream_close(stream);
        return nullptr;
    }
    size_t length = stream_read(stream, buffer, kWholeFileLimit);
    stream_close(stream);
    if (length == kWholeFileLimit) {
        koru_log("File %s too long for file_to_string\n", name);
        mem_free(buffer);
        return nullptr;
    }
    buffer[length] = '\0';
    // Shrinking never fails in practice; if it did, the big block still holds
    // the data.
    char* fitted = static_cast<char*>(mem_realloc(buffer, length + 1));
    return fitted ? fitted : buffer;
}
