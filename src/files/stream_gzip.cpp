// gzip data files. The member header is parsed here rather than by zlib so
// that a member inside an archive can be read with a fixed 16 KiB input
// buffer and a 1 KiB output window: about 17.5 KiB per open stream however
// large the file. The deflate data is inflated raw; the trailer (CRC and
// length) is not checked.
#include "files/stream_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kFlagHeaderCrc = 2;
constexpr unsigned char kFlagExtra = 4;
constexpr unsigned char kFlagName = 8;
constexpr unsigned char kFlagComment = 16;
constexpr size_t kFixedHeaderSize = 10;  // magic, method, flags, time, extra flags, system

// Fills the input buffer with up to 16 KiB of stored bytes, never asking for
// more than the stored size has left.
size_t refill(DataStream& s)
{
    size_t want = std::min<size_t>(kInflateInputSize, s.stored_size);
    size_t got = want ? stream_source_read(s, s.input, want) : 0;
    // A source that runs dry early has nothing more to give.
    s.stored_size = got < want ? 0 : s.stored_size - uint32_t(got);
    s.inflater.next_in = s.input;
    s.inflater.avail_in = uInt(got);
    return got;
}

// Skips a zero-terminated string starting at `at`; false when the buffer
// ends first.
bool skip_string(const unsigned char* data, size_t size, size_t& at)
{
    const void* zero = at < size ? memchr(data + at, 0, size - at) : nullptr;
    if (!zero)
        return false;
    at = size_t(static_cast<const unsigned char*>(zero) - data) + 1;
    return true;
}

// Length of the gzip member header at the start of `data`, or 0 when the
// header is wrong or does not fit in `size` bytes.
size_t header_length(const unsigned char* data, size_t size)
{
    if (size < kFixedHeaderSize || data[0] != 0x1F || data[1] != 0x8B || data[2] != 8 || data[3] >= 32)
        return 0;
    unsigned char flags = data[3];
    size_t at = kFixedHeaderSize;
    if (flags & kFlagExtra) {
        if (size - at < 2)
            return 0;
        size_t extra = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        if (size - at < extra)
            return 0;
        at += extra;
    }
    if ((flags & kFlagName) && !skip_string(data, size, at))
        return 0;
    if ((flags & kFlagComment) && !skip_string(data, size, at))
        return 0;
    if (flags & kFlagHeaderCrc) {
        if (size - at < 2)
            return 0;
        at += 2;
    }
    return at;
}

}  // namespace

bool inflater_start(DataStream& s)
{
    refill(s);
    size_t got = s.inflater.avail_in;
    size_t header = header_length(s.input, got);
    if (header == 0)
        return false;
    s.inflater.zalloc = Z_NULL;
    s.inflater.zfree = Z_NULL;
    s.inflater.opaque = Z_NULL;
    s.inflater.next_in = s.input + header;
    s.inflater.avail_in = uInt(got - header);
    if (inflateInit2(&s.inflater, -15) != Z_OK)
        return false;
    s.inflater_started = 1;
    s.end_of_stream = 0;
    s.read_pointer = s.window;
    s.window_end = s.window;
    return true;
}

size_t inflater_read(DataStream& s, unsigned char* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        if (s.read_pointer < s.window_end) {
            size_t take = std::min(size - done, size_t(s.window_end - s.read_pointer));
            memcpy(out + done, s.read_pointer, take);
            s.read_pointer += take;
            done += take;
            continue;
        }
        if (s.end_of_stream)
            break;
        // Everything in the window has been delivered: rewind it.
        s.read_pointer = s.window;
        s.window_end = s.window;
        if (s.inflater.avail_in == 0)
            refill(s);
        s.inflater.next_out = s.window;
        s.inflater.avail_out = uInt(kInflateWindowSize);
        int status = inflate(&s.inflater, Z_NO_FLUSH);
        s.window_end = s.window + (kInflateWindowSize - s.inflater.avail_out);
        if (status == Z_STREAM_END)
            s.end_of_stream = 1;
        else if (status != Z_OK && s.window_end == s.window)
            break;  // corrupt or cut-short data: the read ends here
    }
    return done;
}

void inflater_end(DataStream& s)
{
    if (s.inflater_started)
        inflateEnd(&s.inflater);
    s.inflater_started = 0;
}
