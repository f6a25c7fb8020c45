// DataStream: the one way the game opens a data file, whatever it is stored
// as. A name starting with '@' is a logical data name, looked for in the
// search folders (folders.h) and then in the file index (file_index.h); any
// other name is a path. Readers never see whether the bytes came from a loose
// file, an archive member, a gzip file (".gz"), a scrambled file (".scram")
// or both (".gz.scram").
#pragma once

#include <cstdarg>
#include <cstddef>

struct DataStream;

// Opens `name` with a C-library mode ("rb", "wb", "a", "r+b", ...). A mode
// counts as writing when it has no 'r' or has a '+'; writes always go to
// loose files, and to an '@' name in the home folder first (making folders
// as needed). A mode starting with '~' first keeps the old file as the next
// free "<path>.~N~" (N from 1 to 9999); if that copy cannot be made the open
// fails, without trying another folder, and the old file is untouched. An
// '@' name that would reach outside its folder is refused (folders.h,
// data_name_allowed). Null on any failure.
DataStream* stream_open(const char* name, const char* mode);
// Ends decoding, closes the file and frees the stream. False when closing
// the file reported an error (a write that never reached the disk). A null
// stream is ignored.
bool stream_close(DataStream* stream);

// One byte, or -1 at the end of the data.
int stream_getc(DataStream* stream);
// Bytes up to and including a line feed, at most size-1 of them, then a NUL.
// Null when not even one byte could be read.
char* stream_gets(DataStream* stream, char* buffer, int size);
// Up to `size` bytes; short at the end of the data. Returns the count.
size_t stream_read(DataStream* stream, void* buffer, size_t size);
// Formatted read with the C library's conversions d i o u x X f F e E g G s
// c [set] [^set] n %, the '*' suppressor, field widths and the size letters
// hh h l ll q L j z t. Returns the number of assignments, or -1 when the
// input ended before anything was assigned. A byte read ahead to end a field
// is kept in the stream and is the next byte any read delivers.
int stream_scanf(DataStream* stream, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int stream_vscanf(DataStream* stream, const char* format, va_list args);

// Moves to `offset` bytes from the start of the data. Only for streams that
// are neither compressed nor scrambled, and only to an offset inside the
// data; on failure the position is unchanged.
bool stream_seek(DataStream* stream, long offset);
// Offset of the next byte a read will deliver.
long stream_tell(const DataStream* stream);

// Writes, for streams opened in a write mode. Results as for the C library:
// putc gives the byte or -1, puts (no line feed added) and flush give 0 or
// -1, write gives the count, printf the count or -1.
int stream_putc(DataStream* stream, int c);
int stream_puts(DataStream* stream, const char* text);
size_t stream_write(DataStream* stream, const void* data, size_t size);
int stream_printf(DataStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int stream_flush(DataStream* stream);

// Whether the stream is deciphered from a scrambled container.
bool stream_is_scrambled(const DataStream* stream);

// Reads a whole data file (opened as stream_open(name, "rb")) into a new
// NUL-terminated buffer, freed with mem_free. Files of 16 MiB or more are
// refused with a log line. Null on failure.
char* file_to_string(const char* name);
