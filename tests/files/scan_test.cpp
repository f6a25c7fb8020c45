// stream_scanf against the C library's sscanf and fscanf: the same return
// value, the same bytes stored, and the same input left over.
#include "file_test_support.h"

#include "files/stream.h"

#include <cstring>

namespace {

using files_scan = FileLayerTest;

// Eight 64-byte buffers that sscanf and stream_scanf write into side by side. Every byte starts as
// 0xA5, so a slot no conversion touches compares equal in both sets, and the same pattern later
// shows whether %n was reached. 64 bytes hold every string in the table, including the 32 that
// "%31s" may store, and 16-byte alignment suits a long double from %Lf.
struct Slots {
    static constexpr int kCount = 8;
    alignas(16) unsigned char slot[kCount][64];
    Slots() { memset(slot, 0xA5, sizeof slot); }
};

struct ScanCase {
    const char* input;
    const char* format;
};

// Rows sit where scanning can stop partway: prefixes that start a number but do not finish it
// ("0x", "1e+", "infx"), widths that cut a prefix off, values out of range for the type, length
// modifiers, scan sets with ']' or '-' in odd places, and literals or white space that do or do
// not match. No format needs more arguments than there are slots, even with %n added.
const ScanCase kCases[] = {
    // integers
    {"42", "%d"}, {"  -17 rest", "%d"}, {"+8", "%d"}, {"0x1F", "%i"}, {"-0X1f", "%i"}, {"017", "%i"},
    {"08", "%i"}, {"0x", "%i"}, {"0x5", "%2i"}, {"0xg", "%x"}, {"ff", "%x"}, {"0xFF", "%X"}, {"-0x1A", "%3x"},
    {"777", "%o"}, {"78", "%o"}, {"-1", "%u"}, {"4294967297", "%d"}, {"99999999999999999999", "%lld"},
    {"-99999999999999999999", "%lld"}, {"18446744073709551615", "%llu"}, {"300", "%hhd"}, {"-200", "%hhu"},
    {"70000", "%hd"}, {"123456", "%3d%d"}, {"-12", "%2d"}, {"-", "%d"}, {"+x", "%d"}, {"x", "%d"},
    {"12", "%0d"}, {"1 2 3", "%d %*d %d"}, {"5", "%*d%d"}, {"9223372036854775807", "%ld"}, {"123", "%qd"},
    {"123", "%Ld"}, {"-5", "%jd"}, {"5", "%zu"}, {"7", "%td"}, {"-7", "%lx"},
    // floating point
    {"3.25", "%f"}, {"-1.5e3", "%lf"}, {"1e", "%f"}, {"1e+", "%lf"}, {"1ex", "%f"}, {".5", "%e"}, {".", "%f"},
    {"-.", "%f"}, {"+", "%g"}, {"1.e2", "%E"}, {"e2", "%f"}, {".e2", "%f"}, {"inf", "%f"}, {"-Infinity", "%lf"},
    {"infinity5", "%f"}, {"infx", "%f"}, {"in", "%f"}, {"infi", "%f"}, {"nan", "%lf"}, {"NaN(1)", "%f"},
    {"0x1p3", "%lf"}, {"0x1.8p", "%f"}, {"0x1.8p+2", "%f"}, {"0X1e5", "%f"}, {"0x", "%f"}, {"-0x", "%f"},
    {"0x.", "%f"}, {"0xp1", "%f"}, {"0x1", "%2f"}, {"-0x1", "%3f"}, {"-0x1", "%4f"}, {"0x12", "%3f"},
    {"1.5e3", "%3f"}, {"1e5", "%2f"}, {"12e4", "%3lf"}, {"1.5.5", "%f%f"}, {"1e5e5", "%f%s"},
    {"3.14159265358979323846264338327950288", "%Lf"}, {"1e-400", "%lf"}, {"1e40", "%f"}, {"0.1", "%G"},
    {"-inf", "%3f"}, {"-inf", "%4f"}, {"nan", "%2f"}, {"123456789012345678901234567890", "%lf"},
    {"1.17549435e-38", "%f"}, {"00x1", "%f"}, {"5.", "%1f"}, {"+.5", "%2f"}, {"0e", "%f"},
    {"2.5", "%hf"}, {"2.5", "%llf"}, {"2.5", "%jf"}, {"-2.5e-3", "%qf"},
    // strings, characters and scan sets
    {"hello world", "%s%s"}, {"  lead", "%s"}, {"abcdef", "%3s%s"}, {"abc", "%c"}, {"abc", "%2c"}, {" x", "%c"},
    {" x", " %c"}, {"ab", "%5c"}, {"", "%c"}, {"abc123", "%[a-z]%d"}, {"abc", "%[^c]"}, {"x", "%[^x]"},
    {"a-b", "%[a-]"}, {"]a]", "%[]a]"}, {"zyx-", "%[z-x]"}, {"abc", "%2[abc]"}, {"a b", "%[^ ]%*c%s"},
    {"", "%[a]"}, {"  abc", "%[ a-c]"}, {"abc", "%*[a-b]%c"}, {"key = value;", "%[^ =] = %[^;]"},
    {"abc", "%*s%n"}, {"abc", "%*c%*c%c"},
    // literals, white space, %% and the end of the input
    {"abc", "abc%d"}, {"abc", "abd%d"}, {"x=5", "x=%d"}, {"x =5", "x=%d"}, {"x = 5", "x = %d"},
    {"50%", "%d%%"}, {"50 %", "%d%%"}, {"50 %", "%d %%"}, {"", ""}, {"", " "}, {"", "%n"}, {"", "%d"},
    {"   ", "%d"}, {"   ", "%s"}, {"7 8", "%d%n%d"}, {"1,2,3", "%d,%d,%d"}, {"1,2;3", "%d,%d,%d"},
    {"gate 12 3.5 -7.25 name_x\n", "gate %d %f %lf %31s"}, {"v 1.0 2.0 3.0\n", "v %f %f %f"},
    {"\t\n 9", "%hd"}, {"12 34", "%d%d"}, {"12 34", "%d,%d"},
};

// Arguments the format takes: every conversion except %% and suppressed ones.
int pointer_count(const std::string& format)
{
    // Each '%' counts unless the next character is '%' or '*', and the loop then skips that next
    // character, so "%%" counts nothing and its second '%' is never taken as a new conversion. For
    // "%d%%%n" the count is 2: %d, then %% skipped, then %n.
    int count = 0;
    for (size_t i = 0; i + 1 < format.size(); i++) {
        if (format[i] != '%')
            continue;
        if (format[i + 1] != '%' && format[i + 1] != '*')
            count++;
        i++;
    }
    return count;
}

// Opens a loose file holding `input`.
DataStream* stream_of(const std::string& path, const char* input)
{
    // Written in binary so the file holds exactly the bytes of `input`; null when the file cannot
    // be created.
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return nullptr;
    fputs(input, file);
    fclose(file);
    // The file is closed first, so all of `input` is on disk when stream_open reads it.
    return stream_open(path.c_str(), "rb");
}

TEST_F(files_scan, matches_sscanf_on_a_table_of_inputs)
{
    const std::string path = root + "scan.txt";
    for (const ScanCase& c : kCases) {
        // Each format once as written and once with a trailing %n, which
        // shows how much input a complete match used.
        for (std::string format : {std::string(c.format), std::string(c.format) + "%n"}) {
            SCOPED_TRACE("input \"" + std::string(c.input) + "\" format \"" + format + "\"");
            Slots expected, actual;
            auto* e = expected.slot;
            auto* a = actual.slot;
            // Both calls get all eight slot pointers whatever the format uses; arguments past the
            // last conversion are ignored by sscanf.
            int expected_count =
                sscanf(c.input, format.c_str(), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]);
            DataStream* stream = stream_of(path, c.input);
            ASSERT_NE(stream, nullptr);
            int actual_count = stream_scanf(stream, format.c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            EXPECT_EQ(actual_count, expected_count);
            // Whole slots are compared, so a write where sscanf left the fill fails as surely as a
            // wrong value.
            for (int i = 0; i < Slots::kCount; i++)
                EXPECT_EQ(memcmp(e[i], a[i], sizeof e[i]), 0) << "slot " << i;

            // When the trailing %n was reached, the stream must continue
            // right after the bytes it counted.
            bool ends_with_n = format.size() >= 2 && format.compare(format.size() - 2, 2, "%n") == 0;
            // The %n takes the last argument, so its slot is the count minus one; for "%d %*d
            // %d%n" that is 2. Without a trailing %n the 0 is never used.
            int last = ends_with_n ? pointer_count(format) - 1 : 0;
            int used = 0;
            memcpy(&used, a[last], sizeof used);
            // A slot still equal to the fill means matching stopped before %n, so there is no
            // count to check.
            if (ends_with_n && memcmp(a[last], Slots().slot[0], sizeof used) != 0) {
                ASSERT_GE(used, 0);
                ASSERT_LE(size_t(used), strlen(c.input));
                int next = stream_getc(stream);
                // For "  -17 rest" with "%d%n", used is 5 and the next byte must be the space at
                // index 5; when used is the whole length, the stream must be at its end.
                EXPECT_EQ(next, c.input[used] ? static_cast<unsigned char>(c.input[used]) : -1);
            }
            stream_close(stream);
        }
    }
}

TEST_F(files_scan, successive_reads_continue_like_fscanf)
{
    const char* input = "10 20\n30 abc\n-x 40 tail\n";
    const std::string path = root + "lines.txt";
    DataStream* stream = stream_of(path, input);
    ASSERT_NE(stream, nullptr);
    // fmemopen gives a FILE over the same bytes, so fscanf keeps its place between calls just as
    // the stream must.
    FILE* reference = fmemopen(const_cast<char*>(input), strlen(input), "r");
    ASSERT_NE(reference, nullptr);
    // Some conversions fail partway, %d on "-x" and on "tail", and the %c and %s after them show
    // whether both sides used up the same bytes before failing; the last %d meets the end of
    // input.
    const char* formats[] = {"%d %d", "%d", "%s", "%d", "%c", "%d", "%d", "%s", "%d"};
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        Slots expected, actual;
        int want = fscanf(reference, format, expected.slot[0], expected.slot[1]);
        int got = stream_scanf(stream, format, actual.slot[0], actual.slot[1]);
        EXPECT_EQ(got, want);
        EXPECT_EQ(memcmp(expected.slot, actual.slot, sizeof expected.slot), 0);
    }
    // The byte left over is the same too, and reads of other kinds go on
    // from it.
    EXPECT_EQ(stream_getc(stream), fgetc(reference));
    fclose(reference);
    stream_close(stream);
}

TEST_F(files_scan, a_byte_read_ahead_is_delivered_by_every_read)
{
    write_file(root + "ahead.txt", "123abc\n456");
    DataStream* stream = stream_open((root + "ahead.txt").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    int value = 0;
    // Ending 123 means looking at 'a'; that byte must stay unread, so the position is 3 and the
    // line read starts with it.
    ASSERT_EQ(stream_scanf(stream, "%d", &value), 1);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(stream_tell(stream), 3);
    char line[16];
    ASSERT_NE(stream_gets(stream, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "abc\n");
    ASSERT_EQ(stream_scanf(stream, "%d", &value), 1);
    EXPECT_EQ(value, 456);
    // At the end of input with nothing converted the result is -1, as fscanf gives EOF.
    EXPECT_EQ(stream_scanf(stream, "%d", &value), -1);

    ASSERT_TRUE(stream_seek(stream, 0));
    char word[8];
    // The scan set stops on the same 'a', and the block read must hand that byte over first.
    ASSERT_EQ(stream_scanf(stream, "%[0-9]", word), 1);
    char rest[4];
    EXPECT_EQ(stream_read(stream, rest, sizeof rest), 4u);
    EXPECT_EQ(std::string(rest, 4), "abc\n");
    stream_close(stream);
}

}  // namespace
