// The formatted reader behind stream_scanf. It works one byte at a time
// over the stream with a single byte of look-ahead, which the stream keeps as
// its pushed-back byte, so the C library's scanf cannot be used directly.
//
// Its results follow the GNU C library's scanf, so a line reads the same
// through a stream as through the C library: a numeric field is the longest
// prefix of a number that fits the width, and it matches when the C
// library's strto* conversion accepts at least its first character ("1e"
// reads as 1, "0x" as 0 for %x). An input failure returns the assignments
// so far, or -1 when there were none.
#include "files/stream_internal.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Size { normal, hh, h, l, ll, big_l, j, z, t };

// No byte was read because the field width was used up.
constexpr int kNoByte = -2;

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_hex_digit(int c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_digit_in_base(int c, int base)
{
    if (base == 8)
        return c >= '0' && c <= '7';
    if (base == 16)
        return is_hex_digit(c);
    return is_digit(c);
}

int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

struct Input {
    DataStream* stream;
    long consumed = 0;  // bytes taken by this call, for %n

    int get()
    {
        int c = stream_getc(stream);
        if (c >= 0)
            consumed++;
        return c;
    }
    void unget(int c)
    {
        if (c >= 0) {
            stream->pushed_back = c;
            consumed--;
        }
    }
    // First byte that is not white space (-1 at the end), left unread.
    int skip_space()
    {
        int c;
        do
            c = get();
        while (is_space(c));
        unget(c);
        return c;
    }
};

// A field being collected: the bytes taken and the width left.
struct Field {
    Input& in;
    long left;
    std::string text;

    // The next byte, or kNoByte once the width is used up.
    int next() { return left > 0 ? in.get() : kNoByte; }
    // Keeps `c` in the field and reads the one after it.
    int take(int c)
    {
        text.push_back(char(c));
        left--;
        return next();
    }
    void give_back(int c) { in.unget(c); }
};

void store_signed(void* target, Size size, long long value)
{
    switch (size) {
    case Size::hh: *static_cast<signed char*>(target) = static_cast<signed char>(value); break;
    case Size::h: *static_cast<short*>(target) = static_cast<short>(value); break;
    case Size::normal: *static_cast<int*>(target) = static_cast<int>(value); break;
    case Size::l: *static_cast<long*>(target) = static_cast<long>(value); break;
    case Size::ll:
    case Size::big_l: *static_cast<long long*>(target) = value; break;
    case Size::j: *static_cast<intmax_t*>(target) = value; break;
    case Size::z: *static_cast<ssize_t*>(target) = static_cast<ssize_t>(value); break;
    case Size::t: *static_cast<ptrdiff_t*>(target) = static_cast<ptrdiff_t>(value); break;
    }
}

void store_unsigned(void* target, Size size, unsigned long long value)
{
    switch (size) {
    case Size::hh: *static_cast<unsigned char*>(target) = static_cast<unsigned char>(value); break;
    case Size::h: *static_cast<unsigned short*>(target) = static_cast<unsigned short>(value); break;
    case Size::normal: *static_cast<unsigned*>(target) = static_cast<unsigned>(value); break;
    case Size::l: *static_cast<unsigned long*>(target) = static_cast<unsigned long>(value); break;
    case Size::ll:
    case Size::big_l: *static_cast<unsigned long long*>(target) = value; break;
    case Size::j: *static_cast<uintmax_t*>(target) = value; break;
    case Size::z: *static_cast<size_t*>(target) = static_cast<size_t>(value); break;
    case Size::t: *static_cast<ptrdiff_t*>(target) = static_cast<ptrdiff_t>(value); break;
    }
}

enum class Outcome { matched, mismatch, input_failure };

// An integer field in `base` (0: by prefix, as strtol). Leading white space
// has been skipped and the first byte is known to exist.
Outcome scan_integer(Input& in, long width, int base, bool is_signed, void* target, Size size)
{
    Field field{in, width, {}};
    int c = field.next();
    if (c == '+' || c == '-')
        c = field.take(c);
    if (c == '0' && (base == 0 || base == 16)) {
        c = field.take(c);
        if (c == 'x' || c == 'X') {
            c = field.take(c);
            base = 16;
        } else if (base == 0) {
            base = 8;
        }
    }
    int digits_base = base ? base : 10;
    while (c >= 0 && is_digit_in_base(c, digits_base))
        c = field.take(c);
    field.give_back(c);

    const std::string& text = field.text;
    if (text.empty() || text == "+" || text == "-")
        return Outcome::mismatch;
    if (target) {
        if (is_signed)
            store_signed(target, size, strtoll(text.c_str(), nullptr, digits_base));
        else
            store_unsigned(target, size, strtoull(text.c_str(), nullptr, digits_base));
    }
    return Outcome::matched;
}

// Takes the rest of a word such as "nan" or "inity", any letter case. False
// when a byte differs or the width runs out first; the differing byte is
// given back.
bool take_word(Field& field, int& c, const char* rest)
{
    for (const char* p = rest; *p; p++) {
        if (c < 0 || lower(c) != *p) {
            field.give_back(c);
            return false;
        }
        c = field.take(c);
    }
    return true;
}

// Collects the text of a floating-point field (decimal or hexadecimal, or
// inf, infinity, nan). False on a field that cannot be a number.
bool collect_float(Field& field)
{
    int c = field.next();
    if (c == '+' || c == '-')
        c = field.take(c);
    if (lower(c) == 'n' || lower(c) == 'i') {
        const char* word = lower(c) == 'n' ? "an" : "nf";
        c = field.take(c);
        if (!take_word(field, c, word))
            return false;
        if (word[0] == 'n' && lower(c) == 'i') {
            c = field.take(c);
            if (!take_word(field, c, "nity"))
                return false;
        }
        field.give_back(c);
        return true;
    }

    bool hex = false;
    bool got_digit = false;
    bool got_dot = false;
    bool got_exponent = false;
    size_t mantissa_start = field.text.size();
    if (c == '0') {
        c = field.take(c);
        got_digit = true;
        // "0x" starts a hexadecimal number only when the width leaves room
        // for a digit after it.
        if ((c == 'x' || c == 'X') && field.left >= 2) {
            c = field.take(c);
            hex = true;
            got_digit = false;
        }
    }
    for (;;) {
        if (is_digit(c) || (hex && !got_exponent && is_hex_digit(c))) {
            if (!got_exponent)
                got_digit = true;
        } else if (c == '.' && !got_dot && !got_exponent) {
            got_dot = true;
        } else if (!got_exponent && got_digit && lower(c) == (hex ? 'p' : 'e')) {
            got_exponent = true;
        } else if (got_exponent && (c == '+' || c == '-') && lower(field.text.back()) == (hex ? 'p' : 'e')) {
        } else {
            break;
        }
        c = field.take(c);
    }
    field.give_back(c);
    size_t mantissa = field.text.size() - mantissa_start;
    if (mantissa == 0 || (hex && mantissa == 2))
        return false;
    return true;
}

Outcome scan_float(Input& in, long width, void* target, Size size)
{
    Field field{in, width, {}};
    if (!collect_float(field))
        return Outcome::mismatch;
    const char* text = field.text.c_str();
    char* end = nullptr;
    // Each size is converted by its own function so that floats are
    // rounded once, as the C library does. The size letters of 64-bit
    // integers (l, j, z, t) mean double; L, q and ll long double.
    if (size == Size::l || size == Size::j || size == Size::z || size == Size::t) {
        double value = strtod(text, &end);
        if (end != text && target)
            *static_cast<double*>(target) = value;
    } else if (size == Size::big_l || size == Size::ll) {
        long double value = strtold(text, &end);
        if (end != text && target)
            *static_cast<long double*>(target) = value;
    } else {
        float value = strtof(text, &end);
        if (end != text && target)
            *static_cast<float*>(target) = value;
    }
    return end != text ? Outcome::matched : Outcome::mismatch;
}

// Reads bytes accepted by `accept` into `target` (when not null), at most
// `width`; `terminate` adds a NUL. Returns the count.
template <typename Accept>
long scan_bytes(Input& in, long width, char* target, bool terminate, Accept accept, bool& at_end)
{
    long count = 0;
    at_end = false;
    while (count < width) {
        int c = in.get();
        if (c < 0) {
            at_end = true;
            break;
        }
        if (!accept(c)) {
            in.unget(c);
            break;
        }
        if (target)
            target[count] = char(c);
        count++;
    }
    // A field that matched nothing leaves its target untouched.
    if (target && terminate && count > 0)
        target[count] = '\0';
    return count;
}

// Parses a scan set after its '['. Returns the format position after the
// closing ']', or null when there is none.
const char* parse_scan_set(const char* f, bool set[256], bool& negated)
{
    negated = *f == '^';
    if (negated)
        f++;
    memset(set, 0, 256 * sizeof set[0]);
    if (*f == ']') {
        set[static_cast<unsigned char>(']')] = true;
        f++;
    }
    while (*f && *f != ']') {
        auto first = static_cast<unsigned char>(f[0]);
        auto last = static_cast<unsigned char>(f[2]);
        // "a-z" is a range; a '-' first, last or before a lower byte is itself.
        if (f[1] == '-' && f[2] && f[2] != ']' && first <= last) {
            for (int c = first; c <= last; c++)
                set[c] = true;
            f += 3;
        } else {
            set[first] = true;
            f++;
        }
    }
    return *f == ']' ? f + 1 : nullptr;
}

}  // namespace

int stream_vscanf(DataStream* stream, const char* format, va_list args)
{
    Input in{stream};
    int assigned = 0;
    const char* f = format;
    auto input_failure = [&] { return assigned ? assigned : -1; };

    while (*f) {
        if (is_space(static_cast<unsigned char>(*f))) {
            while (is_space(static_cast<unsigned char>(*f)))
                f++;
            in.skip_space();
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            // A literal byte, or "%%" for a literal '%' (after white space).
            if (*f == '%') {
                f++;
                in.skip_space();
            }
            int c = in.get();
            if (c < 0)
                return input_failure();
            if (c != static_cast<unsigned char>(*f)) {
                in.unget(c);
                return assigned;
            }
            f++;
            continue;
        }
        f++;

        bool suppress = *f == '*';
        if (suppress)
            f++;
        long width = 0;
        while (is_digit(*f) && width < INT_MAX)
            width = width * 10 + (*f++ - '0');
        Size size = Size::normal;
        switch (*f) {
        case 'h':
            size = f[1] == 'h' ? Size::hh : Size::h;
            f += size == Size::hh ? 2 : 1;
            break;
        case 'l':
            size = f[1] == 'l' ? Size::ll : Size::l;
            f += size == Size::ll ? 2 : 1;
            break;
        case 'q':
        case 'L': size = Size::big_l; f++; break;
        case 'j': size = Size::j; f++; break;
        case 'z': size = Size::z; f++; break;
        case 't': size = Size::t; f++; break;
        default: break;
        }
        char conversion = *f;
        if (!conversion)
            return assigned;
        f++;
        long field_width = width > 0 ? width : LONG_MAX;

        if (conversion == 'n') {
            if (!suppress)
                store_signed(va_arg(args, void*), size, in.consumed);
            continue;
        }
        // Wide characters are not supported; the field is not read.
        if ((conversion == 's' || conversion == 'c' || conversion == '[') && size != Size::normal)
            return assigned;
        if (conversion != 'c' && conversion != '[' && in.skip_space() < 0)
            return input_failure();

        void* target = nullptr;
        Outcome outcome = Outcome::matched;
        switch (conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            if (!suppress)
                target = va_arg(args, void*);
            int base = conversion == 'd' || conversion == 'u' ? 10 : conversion == 'i' ? 0 : conversion == 'o' ? 8 : 16;
            bool is_signed = conversion == 'd' || conversion == 'i';
            outcome = scan_integer(in, field_width, base, is_signed, target, size);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            if (!suppress)
                target = va_arg(args, void*);
            outcome = scan_float(in, field_width, target, size);
            break;
        case 's': {
            if (!suppress)
                target = va_arg(args, char*);
            bool at_end;
            long count = scan_bytes(in, field_width, static_cast<char*>(target), true,
                                    [](int c) { return !is_space(c); }, at_end);
            outcome = count > 0 ? Outcome::matched : Outcome::input_failure;
            break;
        }
        case 'c': {
            if (!suppress)
                target = va_arg(args, char*);
            bool at_end;
            long count = scan_bytes(in, width > 0 ? width : 1, static_cast<char*>(target), false,
                                    [](int) { return true; }, at_end);
            outcome = count > 0 ? Outcome::matched : Outcome::input_failure;
            break;
        }
        case '[': {
            bool set[256];
            bool negated;
            f = parse_scan_set(f, set, negated);
            if (!f)
                return assigned;
            if (!suppress)
                target = va_arg(args, char*);
            bool at_end;
            long count = scan_bytes(in, field_width, static_cast<char*>(target), true,
                                    [&](int c) { return set[c] != negated; }, at_end);
            outcome = count > 0 ? Outcome::matched : at_end ? Outcome::input_failure : Outcome::mismatch;
            break;
        }
        default:
            // An unknown conversion ends the read, as a mismatch would.
            return assigned;
        }

        if (outcome == Outcome::input_failure)
            return input_failure();
        if (outcome == Outcome::mismatch)
            return assigned;
        if (!suppress)
            assigned++;
    }
    return assigned;
}

int stream_scanf(DataStream* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int assigned = stream_vscanf(stream, format, args);
    va_end(args);
    return assigned;
}
