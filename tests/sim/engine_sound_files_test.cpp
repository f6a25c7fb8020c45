// Engine sound definitions: ".braap" lines, the names tried for a bike
// texture, the class defaults, sound table and sample parsing with their
// messages, and loading and sharing through a data folder of loose files.
#include "sim/engine_sound_files.h"

#include "sim/console.h"

#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Starts from the 250f class default, then empties the pipes and the table name, so a test sees
// only the pipes and table name that its own text sets. Every other field keeps the four-stroke
// value, which is how later tests can check that firing_factor 0.5 and the default name survive a
// parse.
EngineSoundDefinition parsed(const std::string& text)
{
    EngineSoundDefinition d;
    engine_sound_class_default("250f", d);
    d.pipes.clear();
    d.table_name.clear();
    braap_parse(text.data(), text.size(), d);
    return d;
}

// Checks each of the five pipe fields on its own, floats with the EXPECT_FLOAT_EQ tolerance and
// taps exactly, so a failure names the field that differs.
void expect_pipe(const EngineSoundPipe& got, const EngineSoundPipe& want)
{
    EXPECT_FLOAT_EQ(got.length, want.length);
    EXPECT_FLOAT_EQ(got.spread, want.spread);
    EXPECT_FLOAT_EQ(got.gain, want.gain);
    EXPECT_EQ(got.first_tap, want.first_tap);
    EXPECT_EQ(got.last_tap, want.last_tap);
}

}  // namespace

// ---------------------------------------------------------------- ".braap"

TEST(BraapParse, ReadsEveryKindOfLine)
{
    // The text mixes a whole-line comment, a trailing comment, leading spaces before a pipe line
    // and extra words after the table name, all of which the parser must skip.
    EngineSoundDefinition d = parsed(
        "# a four-stroke with a long pipe\n"
        "minrpm 1500\n"
        "lowtorque -4.5   # closed\n"
        "hightorque 12\n"
        "pipe 6.5 0.8 -0.6 2 13\n"
        "   pipe 1.2 0.25 -0.3 0 1\n"
        "bias 0 25 -25 10\n"
        "scale 1 1.02 0.98\n"
        "soundtable @sounds/yz250f.table extra words\n");
    EXPECT_FLOAT_EQ(d.min_rpm, 1500.0f);
    EXPECT_FLOAT_EQ(d.low_torque, -4.5f);
    EXPECT_FLOAT_EQ(d.high_torque, 12.0f);
    ASSERT_EQ(d.pipes.size(), 2u);
    expect_pipe(d.pipes[0], {6.5f, 0.8f, -0.6f, 2, 13});
    expect_pipe(d.pipes[1], {1.2f, 0.25f, -0.3f, 0, 1});
    EXPECT_EQ(d.bias, (std::vector<float>{0, 25, -25, 10}));
    EXPECT_EQ(d.scale, (std::vector<float>{1, 1.02f, 0.98f}));
    // Only the first word after soundtable is kept; the trailing "extra words" are dropped.
    EXPECT_EQ(d.table_name, "@sounds/yz250f.table");
    EXPECT_EQ(d.table, nullptr);  // parsing never loads
    // What the file does not mention stays.
    EXPECT_FLOAT_EQ(d.firing_factor, 0.5f);
    EXPECT_EQ(d.name, "default_four_stroke");
}

// Pipe fields are read left to right, and once one fails to read, that field and every later one
// take kPipeDefaults, even if the later numbers would read. For example, "pipe 3 long -0.4 4 9"
// keeps length 3, but spread, gain and both taps revert.
TEST(BraapParse, PipeLinesTakeDefaultsFromTheFirstNumberThatDoesNotRead)
{
    const EngineSoundPipe k = kPipeDefaults;
    struct Case {
        const char* line;
        EngineSoundPipe pipe;
    };
    // In "pipe 3 0.5 -0.4 4.5 9", first_tap reads 4, and the leftover ".5" then fails as last_tap,
    // so it defaults. 99999999999 does not fit the tap's integer, so it defaults as well.
    const Case cases[] = {
        {"pipe", k},
        {"pipe 3", {3, k.spread, k.gain, k.first_tap, k.last_tap}},
        {"pipe 3 0.5 -0.4", {3, 0.5f, -0.4f, k.first_tap, k.last_tap}},
        {"pipe 3 0.5 -0.4 4", {3, 0.5f, -0.4f, 4, k.last_tap}},
        {"pipe 3 long -0.4 4 9", {3, k.spread, k.gain, k.first_tap, k.last_tap}},
        {"pipe nan 1 1 1 1", k},
        {"pipe 3 0.5 -0.4 4.5 9", {3, 0.5f, -0.4f, 4, k.last_tap}},  // "%d" stops at the point
        {"pipe 3 0.5 -0.4 1 99999999999", {3, 0.5f, -0.4f, 1, k.last_tap}},
    };
    for (const Case& c : cases) {
        EngineSoundDefinition d = parsed(c.line);
        // The size is asserted before pipes[0] is read, so an empty result stops the case instead
        // of indexing past the end.
        ASSERT_EQ(d.pipes.size(), 1u) << c.line;
        SCOPED_TRACE(c.line);
        expect_pipe(d.pipes[0], c.pipe);
    }
    // These checks on k itself pin the defaults the cases are built from: length 5, gain -0.85 and
    // taps 0 to 15.
    EXPECT_FLOAT_EQ(k.length, 5.0f);
    EXPECT_FLOAT_EQ(k.spread, 0.91820717f);
    EXPECT_FLOAT_EQ(k.gain, -0.85f);
    EXPECT_EQ(k.first_tap, 0);
    EXPECT_EQ(k.last_tap, 15);
}

// Each case parses from the same base, and a line whose value does not read leaves that field at
// its base value, not zero. Keywords match case-sensitively and need whitespace after them, so
// "MINRPM", "minrpms" and "minrpm#700" do nothing.
TEST(BraapParse, BadValuesCommentsAndUnknownLinesChangeNothing)
{
    EngineSoundDefinition base = parsed("");
    struct Case {
        std::string text;
        float min_rpm;
        size_t bias_count;
        float first_bias;
        const char* table;
    };
    // m is whatever min_rpm the class default gives, so the cases do not hard-code it.
    const float m = base.min_rpm;
    // "1e60" is past the float range and is refused like inf. "bias 4 5 x 6" stops at x and keeps
    // two values. A second bias or minrpm line replaces the first rather than adding to it. CR LF
    // endings read like LF. The NUL case passes a size of 21, yet only the first line counts.
    const Case cases[] = {
        {"minrpm fast", m, 1, 0, ""},
        {"minrpm inf", m, 1, 0, ""},
        {"minrpm 1e60", m, 1, 0, ""},  // not a float
        {"minrpm", m, 1, 0, ""},
        {"MINRPM 700", m, 1, 0, ""},
        {"minrpms 700", m, 1, 0, ""},
        {"# minrpm 700", m, 1, 0, ""},
        {"minrpm 700 # minrpm 800", 700, 1, 0, ""},
        {"minrpm 700\r\nbias 3\r\n", 700, 1, 3, ""},
        {"minrpm 700\nminrpm 900", 900, 1, 0, ""},
        {"minrpm#700", m, 1, 0, ""},
        {"bias", m, 1, 0, ""},
        {"bias x 1", m, 1, 0, ""},
        {"bias 4 5 x 6", m, 2, 4, ""},
        {"bias 1 2\nbias 7", m, 1, 7, ""},
        {"soundtable", m, 1, 0, ""},
        {"soundtable # none", m, 1, 0, ""},
        {"soundtable a.table\nsoundtable b.table", m, 1, 0, "b.table"},
        {std::string("minrpm 600\0minrpm 700", 21), 600, 1, 0, ""},  // a NUL ends the text
    };
    for (const Case& c : cases) {
        EngineSoundDefinition d = parsed(c.text);
        EXPECT_FLOAT_EQ(d.min_rpm, c.min_rpm) << c.text;
        // Every case expects at least one bias entry, so this assert also guards the bias[0] read
        // below.
        ASSERT_EQ(d.bias.size(), c.bias_count) << c.text;
        EXPECT_FLOAT_EQ(d.bias[0], c.first_bias) << c.text;
        EXPECT_EQ(d.table_name, c.table) << c.text;
        EXPECT_TRUE(d.pipes.empty()) << c.text;
        // No case touches scale, so it must still hold the single default 1.
        EXPECT_EQ(d.scale, std::vector<float>{1.0f}) << c.text;
    }
}

// Gives 130 scale numbers and an 1100-character table name. Only the first kMaxFiringOffsets
// numbers are kept, and scale[99] being 99 shows the list keeps the first entries, not the last.
TEST(BraapParse, ListsKeepTheirFirstHundredAndNamesTheirFirst1023Characters)
{
    std::string text = "scale";
    for (int i = 0; i < 130; i++)
        text += " " + std::to_string(i);
    std::string long_name(1100, 'n');
    text += "\nsoundtable " + long_name + "\n";
    EngineSoundDefinition d = parsed(text);
    ASSERT_EQ(d.scale.size(), kMaxFiringOffsets);
    EXPECT_FLOAT_EQ(d.scale[99], 99.0f);
    EXPECT_EQ(d.table_name, long_name.substr(0, 1023));
}

// The candidates are the texture with its extension swapped for .braap, then, if the stem has a
// dash, the stem cut at its last dash, then @default<class>.braap. "@crf450-a-b" backs off one
// step to "@crf450-a". A dash or dot in a folder name does not count, a name with no extension
// gets .braap appended, class 350f adds no default, and null inputs give an empty list.
TEST(BraapNames, TextureNameThenItsStemThenTheClassDefault)
{
    using Names = std::vector<std::string>;
    struct Case {
        const char* texture;
        const char* bike_class;
        Names names;
    };
    const Case cases[] = {
        {"@yz250fv2014-red.png", "250f", {"@yz250fv2014-red.braap", "@yz250fv2014.braap", "@default250f.braap"}},
        {"@cr125.png", "125", {"@cr125.braap", "@default125.braap"}},
        {"@rs50cr.png", "50", {"@rs50cr.braap", "@default50.braap"}},
        {"@cr250.png", "250", {"@cr250.braap", "@default250.braap"}},
        {"@crf450-a-b.png", "450f", {"@crf450-a-b.braap", "@crf450-a.braap", "@default450f.braap"}},
        {"tracks/my-track.v2/bike.png", "450f", {"tracks/my-track.v2/bike.braap", "@default450f.braap"}},
        {"@my.bikes/blue-x", "125", {"@my.bikes/blue-x.braap", "@my.bikes/blue.braap", "@default125.braap"}},
        {"@graphics", "350f", {"@graphics.braap"}},
        {"", "250", {"@default250.braap"}},
        {nullptr, nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(braap_candidates(c.texture, c.bike_class), c.names) << (c.texture ? c.texture : "(null)");
}

// Both four-stroke classes use kPipeDefaults, and the three two-stroke classes share the shorter
// 1.75 pipe. Class 50 differs from 125 and 250 only in its name and a high torque of 1.5. Every
// class starts at 1000 rpm with a single zero bias, unit scale and no table.
TEST(BraapDefaults, EachClassHasItsEngine)
{
    struct Case {
        const char* bike_class;
        const char* name;
        float firing_factor, low, high;
        EngineSoundPipe pipe;
    };
    const EngineSoundPipe two_stroke = {1.75f, 0.3f, -0.75f, 0, 15};
    const Case cases[] = {
        {"250f", "default_four_stroke", 0.5f, -2.5f, 2.5f, kPipeDefaults},
        {"450f", "default_four_stroke", 0.5f, -2.5f, 2.5f, kPipeDefaults},
        {"125", "default_two_stroke", 1.0f, -3.5f, 3.5f, two_stroke},
        {"250", "default_two_stroke", 1.0f, -3.5f, 3.5f, two_stroke},
        {"50", "default_50", 1.0f, -3.5f, 1.5f, two_stroke},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bike_class);
        EngineSoundDefinition d;
        engine_sound_class_default(c.bike_class, d);
        EXPECT_EQ(d.name, c.name);
        EXPECT_FLOAT_EQ(d.firing_factor, c.firing_factor);
        EXPECT_FLOAT_EQ(d.low_torque, c.low);
        EXPECT_FLOAT_EQ(d.high_torque, c.high);
        EXPECT_FLOAT_EQ(d.min_rpm, 1000.0f);
        ASSERT_EQ(d.pipes.size(), 1u);
        expect_pipe(d.pipes[0], c.pipe);
        EXPECT_EQ(d.bias, std::vector<float>{0.0f});
        EXPECT_EQ(d.scale, std::vector<float>{1.0f});
        EXPECT_EQ(d.table, nullptr);
    }
}

// ---------------------------------------------------------------- sound tables

TEST(SoundSamples, SignedSixteenBitLittleEndianOverThirtyTwoThousand)
{
    // Each byte pair, low byte first, is read as a signed 16-bit value and divided by 32768. So
    // 0x00 0x80 gives -32768, which is -1.0. The eleventh byte has no partner and yields no value.
    const uint8_t bytes[] = {0x00, 0x80, 0xff, 0x7f, 0x01, 0x00, 0xff, 0xff, 0x00, 0x00, 0x42};
    SoundSamples s;
    ASSERT_TRUE(sound_samples_parse(bytes, sizeof bytes, s));
    EXPECT_EQ(s.values, (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 1.0f / 32768.0f, -1.0f / 32768.0f, 0.0f}));
    // A single byte is too short and fails, and the failed parse leaves values empty rather than
    // keeping the five values from before.
    EXPECT_FALSE(sound_samples_parse(bytes, 1, s));
    EXPECT_TRUE(s.values.empty());
    EXPECT_FALSE(sound_samples_parse(nullptr, 0, s));
}

namespace {

// Sample files by name, for parsing without a data folder.
struct FakeSamples {
    std::map<std::string, SoundSamples> files;
    // The lambda captures this and returns pointers into the map, so the FakeSamples object must
    // outlive the loader. std::map nodes do not move on insert, so the addresses stay comparable.
    SoundSampleLoader loader()
    {
        return [this](const char* name) -> const SoundSamples* {
            auto at = files.find(name);
            return at == files.end() ? nullptr : &at->second;
        };
    }
};

}  // namespace

// The header "SOUNDTABLE rows columns" is followed by the row rpm values, then the column loads,
// then rows times columns cells in row order. A cell is a firing list ended by -1, a firing count
// and a sample name, and the list may be empty. Text after the last cell is never read.
TEST(SoundTableParse, ReadsRowsColumnsAndCells)
{
    FakeSamples fake;
    fake.files["a.raw"] = SoundSamples{"a.raw", {0.5f, -0.5f}};
    fake.files["b.raw"] = SoundSamples{"b.raw", {0.25f}};
    const std::string text =
        "SOUNDTABLE 2 3\n"
        "2000 8000\n"
        "0 0.5 1\n"
        "-1 4 a.raw\n"
        "0 2 1 3 -1 4 b.raw\n"
        "-1 1.5 a.raw\n"
        "7 -1 2 b.raw\n"
        "-1 4 a.raw\n"
        "0 0 -1 3 b.raw\n"
        "anything after the table is not read";
    SoundTable t;
    // Seeded with "stale" to show that a successful parse clears the message.
    std::string message = "stale";
    ASSERT_TRUE(sound_table_parse(text.data(), text.size(), "@t.table", fake.loader(), t, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(t.name, "@t.table");
    EXPECT_EQ(t.row_rpm, (std::vector<float>{2000, 8000}));
    EXPECT_EQ(t.column_load, (std::vector<float>{0, 0.5f, 1}));
    ASSERT_EQ(t.cells.size(), 6u);
    struct Want {
        std::vector<int32_t> list;
        float firings;
        const char* file;
    };
    const Want want[6] = {
        {{}, 4, "a.raw"}, {{0, 2, 1, 3}, 4, "b.raw"}, {{}, 1.5f, "a.raw"},
        {{7}, 2, "b.raw"}, {{}, 4, "a.raw"},         {{0, 0}, 3, "b.raw"},
    };
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(t.cells[size_t(i)].firing_list, want[i].list) << i;
        EXPECT_FLOAT_EQ(t.cells[size_t(i)].firings, want[i].firings) << i;
        // Cells hold the loader's own SoundSamples, compared by address, so the table refers to
        // the loader's samples rather than keeping its own.
        EXPECT_EQ(t.cells[size_t(i)].samples, &fake.files[want[i].file]) << i;
    }
}

// Faults in the header give the bare "Error reading '<table>'". Faults in a cell are prefixed with
// "(row, column)". A firing entry that is not a whole number in range, or a negative other than
// -1, gives "Bad remap entry". A missing, zero, negative or infinite firing count names the table,
// and a missing or empty sample file names that file.
TEST(SoundTableParse, BrokenTablesSayWhereInOneLine)
{
    FakeSamples fake;
    fake.files["a.raw"] = SoundSamples{"a.raw", {0.5f}};
    fake.files["empty.raw"] = SoundSamples{"empty.raw", {}};
    struct Case {
        std::string text;
        std::string message;
    };
    // Declares 1 row at 1000 rpm and 2 columns at loads 0 and 1, so the cell text follows straight
    // after it.
    const std::string head = "SOUNDTABLE 1 2 1000 0 1 ";
    const Case cases[] = {
        {"", "Error reading 'z.table'"},
        {"SOUNDTABL 1 1 1000 0 -1 1 a.raw", "Error reading 'z.table'"},
        {"soundtable 1 1 1000 0 -1 1 a.raw", "Error reading 'z.table'"},
        {"SOUNDTABLE", "Error reading 'z.table'"},
        {"SOUNDTABLE 0 1", "Error reading 'z.table'"},
        {"SOUNDTABLE 1 -1", "Error reading 'z.table'"},
        {"SOUNDTABLE 100000 100000", "Error reading 'z.table'"},
        {"SOUNDTABLE 1 1 1000", "Error reading 'z.table'"},
        {"SOUNDTABLE 1 1 high 0", "Error reading 'z.table'"},
        {"SOUNDTABLE 2 1 1000 nan 0", "Error reading 'z.table'"},
        {head, "(0, 0) Bad remap entry"},
        {head + "x", "(0, 0) Bad remap entry"},
        {head + "3 -2 -1 1 a.raw", "(0, 0) Bad remap entry"},
        {head + "-1 1 a.raw 1.5 -1 1 a.raw", "(0, 1) Bad remap entry"},
        {head + "-1 1 a.raw 99999999999 -1 1 a.raw", "(0, 1) Bad remap entry"},
        {head + "-1", "(0, 0) Error reading 'z.table'"},
        {head + "-1 2", "(0, 0) Error reading 'z.table'"},
        {head + "-1 0 a.raw", "(0, 0) Error reading 'z.table'"},
        {head + "-1 -3 a.raw", "(0, 0) Error reading 'z.table'"},
        {head + "-1 inf a.raw", "(0, 0) Error reading 'z.table'"},
        {head + "-1 1 a.raw -1 1 gone.raw", "(0, 1) Error reading 'gone.raw'"},
        {head + "-1 1 empty.raw", "(0, 0) Error reading 'empty.raw'"},
        {"SOUNDTABLE 2 1 1 2 0 -1 1 a.raw -1 1 " + std::string(600, 'g'),
         "(1, 0) Error reading '" + std::string(512, 'g') + "'"},
    };
    for (const Case& c : cases) {
        SoundTable t;
        // row_rpm is filled beforehand so the emptiness check proves that a failed parse clears
        // the table, not merely that it left the table untouched.
        t.row_rpm = {1};
        std::string message;
        EXPECT_FALSE(sound_table_parse(c.text.data(), c.text.size(), "z.table", fake.loader(), t, message)) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        EXPECT_TRUE(t.row_rpm.empty() && t.column_load.empty() && t.cells.empty()) << c.text;
    }

    // A long table name is cut the same way.
    std::string name(700, 't');
    SoundTable t;
    std::string message;
    EXPECT_FALSE(sound_table_parse("", 0, name.c_str(), fake.loader(), t, message));
    EXPECT_EQ(message, "Error reading '" + name.substr(0, 512) + "'");

    // Far too many firing numbers in one cell are refused, not stored.
    std::string many = head;
    // 5000 ones with no closing -1 overrun the firing list, and the parse reports them at cell (0,
    // 0).
    for (int i = 0; i < 5000; i++)
        many += "1 ";
    EXPECT_FALSE(sound_table_parse(many.data(), many.size(), "z.table", fake.loader(), t, message));
    EXPECT_EQ(message, "(0, 0) Bad remap entry");
}

// ---------------------------------------------------------------- loading

namespace {

// Lines handed to the console hook are collected here. It is global because catch_console is a
// plain function with no context to write to.
std::vector<std::string> g_console;

void catch_console(const char* line)
{
    g_console.emplace_back(line);
}

class SoundFiles : public testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in the writable array, so pattern then holds the created path.
    // The assert stops the test if it fails. Names starting with @ then resolve to files written
    // into this folder.
    void SetUp() override
    {
        char pattern[] = "/tmp/sl_sound_data_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        data = std::make_unique<TestDataFolder>(folder.c_str());
        g_console.clear();
        sim_set_console(catch_console);
    }
    // The console hook is unset first and the caches are freed before the folder goes, so each
    // test starts with zero cached tables and samples. The error_code overload of remove_all does
    // not throw.
    void TearDown() override
    {
        sim_set_console(nullptr);
        engine_sound_files_free_all();
        data.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void write(const std::string& name, const std::string& contents) const
    {
        // Binary mode writes NUL bytes unchanged. The temporary stream closes at the end of the
        // statement, so the file is complete before the next load.
        std::ofstream(folder + "/" + name, std::ios::binary) << contents;
    }
    static const std::vector<std::string>& console() { return g_console; }

    std::string folder;
    std::unique_ptr<TestDataFolder> data;
};

}  // namespace

TEST_F(SoundFiles, ALoadedTableAndItsSamplesAreSharedByName)
{
    // Built with explicit lengths because the contents hold NUL bytes. They read back as 0.5 and
    // -0.5.
    write("one.raw", std::string("\x00\x40\x00\xc0", 4));
    write("two.raw", std::string("\x00\x20", 2));
    write("engine.table", "SOUNDTABLE 1 2 3000 0 1\n-1 2 @one.raw\n1 0 -1 2 @one.raw\n");
    write("other.table", "SOUNDTABLE 1 1 3000 0\n-1 1 @two.raw\n");
    write("yz-red.braap", "minrpm 1200\nsoundtable @engine.table\n");
    write("yz.braap", "minrpm 1300\nsoundtable @engine.table\nbias 5\n");
    write("default450f.braap", "soundtable @other.table\n");

    EngineSoundDefinition red;
    // The first candidate, @yz-red.braap, exists, so it wins, and name records which file was
    // read.
    ASSERT_TRUE(engine_sound_definition_load("@yz-red.png", "250f", red));
    EXPECT_EQ(red.name, "@yz-red.braap");
    EXPECT_FLOAT_EQ(red.min_rpm, 1200.0f);
    // A file starts from the class's engine with no echoes of its own.
    EXPECT_FLOAT_EQ(red.firing_factor, 0.5f);
    EXPECT_TRUE(red.pipes.empty());
    EXPECT_EQ(red.bias, std::vector<float>{0.0f});
    ASSERT_NE(red.table, nullptr);
    ASSERT_EQ(red.table->cells.size(), 2u);
    // Both cells name @one.raw and receive the same samples pointer.
    EXPECT_EQ(red.table->cells[0].samples, red.table->cells[1].samples);
    EXPECT_EQ(red.table->cells[0].samples->values, (std::vector<float>{0.5f, -0.5f}));
    EXPECT_EQ(red.table->cells[1].firing_list, (std::vector<int32_t>{1, 0}));

    // Another colour falls back to the name before the dash and shares the
    // table.
    EngineSoundDefinition blue;
    ASSERT_TRUE(engine_sound_definition_load("@yz-blue.png", "250f", blue));
    EXPECT_EQ(blue.name, "@yz.braap");
    EXPECT_FLOAT_EQ(blue.min_rpm, 1300.0f);
    EXPECT_EQ(blue.bias, std::vector<float>{5.0f});
    // Same pointer as red's, so engine.table was read once.
    EXPECT_EQ(blue.table, red.table);

    // Then the class's own file.
    EngineSoundDefinition other;
    ASSERT_TRUE(engine_sound_definition_load("@crf450.png", "450f", other));
    EXPECT_EQ(other.name, "@default450f.braap");
    ASSERT_NE(other.table, nullptr);
    EXPECT_EQ(other.table->cells[0].samples->values, std::vector<float>{0.25f});

    // Two tables (engine and other) and two sample files (one and two), even though one.raw backs
    // two cells.
    EXPECT_EQ(sound_table_cache_count(), 2);
    EXPECT_EQ(sound_samples_cache_count(), 2);
    EXPECT_TRUE(console().empty());

    // Without any file the built-in default stands.
    EngineSoundDefinition none;
    // Returns false when no candidate file exists, yet still fills the class default.
    EXPECT_FALSE(engine_sound_definition_load("@cr125.png", "125", none));
    EXPECT_EQ(none.name, "default_two_stroke");
    EXPECT_EQ(none.pipes.size(), 1u);
    EXPECT_EQ(none.table, nullptr);

    engine_sound_files_free_all();
    EXPECT_EQ(sound_table_cache_count(), 0);
    EXPECT_EQ(sound_samples_cache_count(), 0);
}

// Load still returns true because a .braap was read. The table name is kept, the table stays null,
// and one console line reports it.
TEST_F(SoundFiles, UnreadableTablesAreReportedAndTriedAgain)
{
    write("a.braap", "soundtable @missing.table\n");
    EngineSoundDefinition d;
    ASSERT_TRUE(engine_sound_definition_load("@a.png", "125", d));
    EXPECT_EQ(d.table_name, "@missing.table");
    EXPECT_EQ(d.table, nullptr);
    EXPECT_EQ(console(), std::vector<std::string>{"Error reading '@missing.table'"});

    g_console.clear();
    write("missing.table", "SOUNDTABLE 1 2 3000 0 1\n-1 2 @one.raw\n-1 2 @gone.raw\n");
    write("one.raw", std::string("\x00\x40", 2));
    // A missing sample in cell (0, 1) fails the whole table, reports the cell, and caches nothing.
    EXPECT_EQ(sound_table_load("@missing.table"), nullptr);
    EXPECT_EQ(console(), std::vector<std::string>{"(0, 1) Error reading '@gone.raw'"});
    EXPECT_EQ(sound_table_cache_count(), 0);

    g_console.clear();
    // The "x" before the -1 in cell (0, 1) is not a firing number.
    write("missing.table", "SOUNDTABLE 1 2 3000 0 1\n-1 2 @one.raw\nx -1 2 @one.raw\n");
    EXPECT_EQ(sound_table_load("@missing.table"), nullptr);
    EXPECT_EQ(console(), std::vector<std::string>{"(0, 1) Bad remap entry"});

    // Mended, the same name reads.
    g_console.clear();
    // Once gone.raw exists, the same table name loads, so earlier failures are not remembered. A
    // second load returns the cached pointer without new console lines.
    write("gone.raw", std::string("\x01\x00", 2));
    write("missing.table", "SOUNDTABLE 1 2 3000 0 1\n-1 2 @one.raw\n-1 2 @gone.raw\n");
    const SoundTable* t = sound_table_load("@missing.table");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(sound_table_load("@missing.table"), t);
    EXPECT_TRUE(console().empty());
    // Samples loaded through a table are the same object sound_samples_load returns for that name.
    EXPECT_EQ(sound_samples_load("@gone.raw"), t->cells[1].samples);
    EXPECT_EQ(sound_samples_load("@nothing.raw"), nullptr);
    // A one-byte file fails, just as a one-byte parse does.
    write("half.raw", std::string("\x01", 1));
    EXPECT_EQ(sound_samples_load("@half.raw"), nullptr);
}
