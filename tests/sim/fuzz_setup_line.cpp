// Fuzzes reading a setup: the input as one "key=value" pair and as the text
// of a whole setup file. Whatever is read, every record must stay inside its
// limits (finite numbers, a choice that exists, text within its capacity
// without line breaks), and a written setup must read back to the same
// written text.
#include "sim/setup.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void check_records(const BikeSetup& setup)
{
    for (const Setting& s : setup.setting) {
        switch (s.kind) {
        case kSettingNumber:
            check(std::isfinite(s.value) && s.value >= s.minimum && s.value <= s.maximum);
            break;
        case kSettingChoice:
            check(s.index >= 0 && s.index < s.choice_count);
            break;
        case kSettingText:
            check(s.text.size() <= size_t(s.capacity));
            check(s.text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
            break;
        }
    }
}

void check_round_trip(const BikeSetup& setup)
{
    std::string written;
    setup_write(setup, written);
    BikeSetup back = setup_defaults();
    int32_t unknown = -1;
    check(setup_read_text(back, written, &unknown) && unknown == 0);
    std::string again;
    setup_write(back, again);
    check(again == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);

    BikeSetup line = setup_defaults();
    size_t equals = input.find('=');
    std::string_view key = input.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : input.substr(equals + 1);
    bool known = setup_read_line(line, key, value);
    check(known == (setup_key_index(key) >= 0));
    check_records(line);
    check_round_trip(line);

    BikeSetup file = setup_defaults();
    int32_t unknown = -1;
    bool all_known = setup_read_text(file, input, &unknown);
    check(all_known == (unknown == 0));
    check(unknown >= 0);
    check_records(file);
    check_round_trip(file);
    return 0;
}
