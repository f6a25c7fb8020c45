/*
 * Reads text lines, dropping the tail of an overlong one, and bounds scenery numbers; both helpers
 * are stateless.
 */
#include "race/scenery_text.h"

#include "files/stream.h"
#include "race/scenery.h"

#include <cmath>
#include <cstring>

bool read_text_line(DataStream* stream, char* buffer, int size)
{
    if (!stream_gets(stream, buffer, size))
        return false;
    size_t length = strlen(buffer);
    // Buffer not filled, or ending in a line feed: the whole line was taken.
    if (length + 1 < size_t(size) || (length > 0 && buffer[length - 1] == '\n'))
        return true;
    for (int c = stream_getc(stream); c >= 0 && c != '\n'; c = stream_getc(stream)) {
    }
    return true;
}

bool scenery_numbers_ok(const float* numbers, int count)
{
    for (int i = 0; i < count; i++)
        if (!(std::fabs(numbers[i]) <= kMaxSceneryNumber))
            return false;
    return true;
}
