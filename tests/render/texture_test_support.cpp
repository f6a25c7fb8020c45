/*
 * Builds in memory the image files the texture tests load: pseudo-random and solid pixel buffers,
 * PNGs of any colour type and bit depth written through libpng into a string, Netpbm, predictive
 * R6/R7 and .seq animation files, and lists of good and broken files with what loading each should
 * give or log. png_file is the only path into libpng; png_of and the good-file cases build a
 * PngLayout and pass it there, while expected_from_png works out, from the same layout and without
 * libpng, the 8-bit pixels a reader should return. The TextureFolderTest fixture resets the
 * loader's options and global counters around each test, writes files into the data folder and
 * reads back the captured log. The generators are deterministic, so the same arguments always give
 * the same bytes.
 */
#include "texture_test_support.h"

#include "render/texture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// Fills every byte from a linear congruential sequence and keeps only the top eight bits of each
// state, because the low bits of such a generator repeat with short periods. The seed is mixed by
// one multiply-add before the loop, and the same seed always gives the same pixels.
Pixels noise_image(int width, int height, int channels, unsigned seed)
{
    Pixels image{width, height, channels, {}};
    image.data.resize(size_t(width) * height * channels);
    uint32_t state = seed * 2654435761u + 12345;
    for (uint8_t& byte : image.data) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return image;
}

// Copies the first channels bytes of texel once per texel, so texel must hold at least channels
// bytes and any extra bytes are ignored. Example: solid_image(2, 1, 3, {9, 8, 7, 6}) gives 9 8 7 9
// 8 7.
Pixels solid_image(int width, int height, int channels, const std::vector<uint8_t>& texel)
{
    Pixels image{width, height, channels, {}};
    for (int i = 0; i < width * height; ++i)
        image.data.insert(image.data.end(), texel.begin(), texel.begin() + channels);
    return image;
}

// Reads the source texels at the source's stride and copies channels values from each; channels
// beyond the source get 255 and channels the target lacks are dropped. Example: RGB 10 20 30
// becomes 10 20 30 255 with 4 channels, and RGBA 1 2 3 4 becomes 1 2 3 with 3.
Pixels with_channels(const Pixels& image, int channels)
{
    Pixels out{image.width, image.height, channels, {}};
    for (int i = 0; i < image.width * image.height; ++i) {
        const uint8_t* p = &image.data[size_t(i) * image.channels];
        for (int c = 0; c < channels; ++c)
            out.data.push_back(c < image.channels ? p[c] : 255);
    }
    return out;
}

namespace {

// libpng write callback. The io pointer is the std::string that png_file registers with
// png_set_write_fn, and each piece of encoded output is appended to it in order.
void append_bytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered outside the string, so there is nothing to flush.
void no_flush(png_structp)
{
}

// Registered as libpng's error handler. It aborts the process instead of returning, so png_file
// needs no setjmp recovery, and a bad layout stops the run with libpng's message on stderr.
[[noreturn]] void png_abort(png_structp, png_const_charp message)
{
    fprintf(stderr, "test PNG writer: %s\n", message);
    abort();
}

// Samples per texel for a PNG colour type. A palette texel is one index sample, and any type not
// listed, RGB with alpha among them, counts as four.
int channels_of(int colour_type)
{
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// Takes only the texts whose after_image flag equals after. Calling it once before the image and
// once after therefore splits the texts between the info and end-info structures. The chunks point
// into the caller's strings and do not own copies of them.
void write_texts(png_structp png, png_infop info, const std::vector<PngText>& texts, bool after)
{
    std::vector<png_text> chunks;
    for (const PngText& t : texts) {
        if (t.after_image != after)
            continue;
        png_text chunk{};
        chunk.compression = t.compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>(t.key.c_str());
        chunk.text = const_cast<char*>(t.text.c_str());
        chunk.text_length = t.text.size();
        chunks.push_back(chunk);
    }
    // When nothing matched, png_set_text is not called and the structure gets no text list.
    if (!chunks.empty())
        png_set_text(png, info, chunks.data(), int(chunks.size()));
}

}  // namespace

// Encodes layout as a complete PNG in memory. The header, optional palette, transparency and early
// texts go through the info structure, the samples are packed into rows at the layout's bit depth,
// and texts marked after_image are written with the end structure. samples must hold width *
// height * channels_of(colour_type) values. Any libpng error aborts through png_abort.
std::string png_file(const PngLayout& layout)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_abort, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop end_info = png_create_info_struct(png);
    // Output goes into out through append_bytes instead of to a file, which is how the encoded
    // bytes come back as a string.
    png_set_write_fn(png, &out, append_bytes, no_flush);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bit_depth,
                 layout.colour_type, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Palette bytes are read three at a time as RGB entries. A trailing one or two bytes that do
    // not make a full entry are ignored.
    for (size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // Only the per-index alpha table is passed. The null colour argument gives no single
    // transparent colour value.
    if (!layout.transparency.empty()) {
        png_set_tRNS(png, info, const_cast<png_bytep>(layout.transparency.data()),
                     int(layout.transparency.size()), nullptr);
    }
    // Texts not marked after_image go into info, so png_write_info emits them before the image
    // data.
    write_texts(png, info, layout.texts, false);
    png_write_info(png, info);

    // Rows packed by hand: sub-byte samples high bits first, 16-bit ones
    // big-endian, as the file stores them.
    const int per_row = layout.width * channels_of(layout.colour_type);
    // Rounded up to whole bytes. Example: a 9-pixel grey row at 1 bit is 9 bits, so (9 + 7) / 8 =
    // 2 bytes, and the last seven bits stay zero.
    const size_t row_bytes = (size_t(per_row) * layout.bit_depth + 7) / 8;
    // Rows start zeroed. The sub-byte case depends on this because it ORs each sample into place.
    std::vector<std::vector<uint8_t>> rows(size_t(layout.height), std::vector<uint8_t>(row_bytes));
    for (int y = 0; y < layout.height; ++y) {
        for (int i = 0; i < per_row; ++i) {
            uint16_t v = layout.samples[size_t(y) * per_row + i];
            std::vector<uint8_t>& row = rows[size_t(y)];
            if (layout.bit_depth == 16) {
                row[2 * i] = uint8_t(v >> 8);
                row[2 * i + 1] = uint8_t(v);
            } else if (layout.bit_depth == 8) {
                row[i] = uint8_t(v);
            } else {
                // Sub-byte samples fill each byte from its high end. Example at depth 2: sample 0
                // is shifted by 6 and sample 3 by 0, and sample 4 starts the next byte with a
                // shift of 6 again.
                int bit = i * layout.bit_depth;
                row[bit / 8] |= uint8_t(v << (8 - layout.bit_depth - bit % 8));
            }
        }
    }
    // libpng takes one pointer per row, and the rows vector stays alive until the image is
    // written.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    // Texts marked after_image go into the separate end structure, so they follow the image data.
    write_texts(png, end_info, layout.texts, true);
    png_write_end(png, end_info);
    // The end structure is freed on its own because png_destroy_write_struct is given only the
    // main info structure.
    png_destroy_info_struct(png, &end_info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Maps the channel count to the matching 8-bit colour type (1 grey, 2 grey with alpha, 3 RGB, any
// other count RGBA) and widens each byte to a 16-bit sample. The bit depth stays at the PngLayout
// default of 8.
std::string png_of(const Pixels& image, const std::vector<PngText>& texts)
{
    PngLayout layout;
    layout.width = image.width;
    layout.height = image.height;
    layout.colour_type = image.channels == 1 ? PNG_COLOR_TYPE_GRAY
        : image.channels == 2              ? PNG_COLOR_TYPE_GRAY_ALPHA
        : image.channels == 3              ? PNG_COLOR_TYPE_RGB
                                           : PNG_COLOR_TYPE_RGB_ALPHA;
    layout.samples.assign(image.data.begin(), image.data.end());
    layout.texts = texts;
    return png_file(layout);
}

namespace {

// Writes a Netpbm file with a comment line after the magic, after the width and after the height,
// so a reader has to skip comments between header fields. Samples follow in data order: as ASCII,
// separated by spaces with a newline after every twelfth; as raw bytes otherwise, with two bytes
// per sample, most significant first, when maxval exceeds 255.
std::string netpbm(const Pixels& image, const char* magic, bool ascii, int maxval)
{
    std::ostringstream out;
    out << magic << "\n# made by a test\n"
        << image.width << "\n# width above\n"
        << image.height << "\n# height above\n"
        << maxval << "\n";
    for (size_t i = 0; i < image.data.size(); ++i) {
        // Scaled to the file's range so that reading scales it back.
        int v = (image.data[i] * maxval + 127) / 255;
        if (ascii) {
            out << v << ((i + 1) % 12 == 0 ? "\n" : " ");
        } else if (maxval > 255) {
            out << char(v >> 8) << char(v & 255);
        } else {
            out << char(v);
        }
    }
    return out.str();
}

}  // namespace

// P3 for ASCII and P6 for binary. Every byte of data is written, so rgb should have 3 channels.
std::string ppm_file(const Pixels& rgb, bool ascii, int maxval)
{
    return netpbm(rgb, ascii ? "P3" : "P6", ascii, maxval);
}

// P2 or P5 at maxval 255, so samples are written unscaled.
std::string pgm_file(const Pixels& grey, bool ascii)
{
    return netpbm(grey, ascii ? "P2" : "P5", ascii, 255);
}

// Writes an R6 header for 3 channels or R7 for any other count. Each channel of each texel is then
// stored as its difference from a prediction, wrapped to a byte. On the top row the prediction is
// the left texel (0 for the very first); in the first column it is the texel above; elsewhere it
// is left plus above minus above-left, clamped to 0..255. Example: left 10, above 20 and
// above-left 5 predict 25, so a value of 30 is stored as 5 and a value of 20 as 251.
std::string predictive_file(const Pixels& image, bool comments)
{
    const int c = image.channels;
    std::string out = c == 3 ? "R6" : "R7";
    // With comments, a comment line comes before the width and two before the height, so the
    // reader must skip several in a row. Without them, single spaces separate the fields.
    out += comments ? "\n# width\n" : " ";
    out += std::to_string(image.width);
    out += comments ? "\n# height\n# and more\n" : " ";
    out += std::to_string(image.height) + "\n";
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int k = 0; k < c; ++k) {
                int prediction;
                if (y == 0)
                    prediction = x == 0 ? 0 : image.at(x - 1, y)[k];
                else if (x == 0)
                    prediction = image.at(x, y - 1)[k];
                else
                    prediction = std::clamp(image.at(x - 1, y)[k] + image.at(x, y - 1)[k] -
                                                image.at(x - 1, y - 1)[k],
                                            0, 255);
                out += char(uint8_t(image.at(x, y)[k] - prediction));
            }
        }
    }
    return out;
}

// Writes a .seq file. The first line holds the magic and then the step count, image count, period
// and loop flag. The steps follow on one line, each followed by a space, and then each image text
// followed by a newline. Example: seq_file(10, true, {2, 0, 1}, three images) starts "ANIM1\n3 3
// 10 1\n2 0 1 \n". Steps are written without any range check, which broken_files uses for its
// bad-step case.
std::string seq_file(int period, bool loop, const std::vector<int>& sequence,
                     const std::vector<std::string>& images)
{
    std::string out = "ANIM1\n" + std::to_string(sequence.size()) + " " +
        std::to_string(images.size()) + " " + std::to_string(period) + " " + (loop ? "1" : "0") +
        "\n";
    for (int step : sequence)
        out += std::to_string(step) + " ";
    out += "\n";
    for (const std::string& image : images)
        out += image + "\n";
    return out;
}

// Runs the file fixture's set-up first. It then resets the loader options to zeros with the
// default animation frame limit and clears the generation counter, so each test starts from the
// same settings.
void TextureFolderTest::SetUp()
{
    FileLayerTest::SetUp();
    texture_set_options(TextureOptions{0, 0, kDefaultAnimFrameLimit, false});
    g_textures.generation = 0;
    // Textures made by create_texture belong to their callers and stay in
    // the counter; every test starts from nothing.
    g_textures.memory = 0;
}

// Deletes every texture the loader holds, with the true argument, before the file fixture tears
// down, so that fixture's allocation check runs after the loader has released them. Options and
// generation are reset again so no settings leak into the next test.
void TextureFolderTest::TearDown()
{
    delete_textures(true);
    texture_set_options(TextureOptions{0, 0, kDefaultAnimFrameLimit, false});
    g_textures.generation = 0;
    FileLayerTest::TearDown();
}

// The relative name is appended to the fixture's data folder path by plain string concatenation.
void TextureFolderTest::put(const std::string& relative, const std::string& contents)
{
    write_file(data + relative, contents);
}

// Splits the captured log into lines. When a line starts with '[', everything up to and including
// the first "] " is removed, so "[0.25] Loaded" becomes "Loaded". Lines without that prefix are
// kept whole.
std::vector<std::string> TextureFolderTest::log_lines() const
{
    std::vector<std::string> out;
    std::istringstream in(log_text());
    std::string line;
    while (std::getline(in, line)) {
        size_t end = line.find("] ");
        out.push_back(line.rfind('[', 0) == 0 && end != std::string::npos ? line.substr(end + 2)
                                                                          : line);
    }
    return out;
}

// Counts only lines that equal line exactly after prefix stripping; unlike log_contains, a partial
// match does not count.
int TextureFolderTest::log_count(const std::string& line) const
{
    std::vector<std::string> lines = log_lines();
    return int(std::count(lines.begin(), lines.end(), line));
}

// Searches the raw log text with prefixes included, so the piece may span a line break.
bool TextureFolderTest::log_contains(const std::string& piece) const
{
    return log_text().find(piece) != std::string::npos;
}

namespace {

// What a PNG reader that expands everything to 8-bit RGB or RGBA gives.
Pixels expected_from_png(const PngLayout& layout)
{
    // Output has three channels, or four when the colour type has an alpha bit or a transparency
    // table was given, which is what the reader is expected to return.
    const int per_texel = channels_of(layout.colour_type);
    const bool alpha = (layout.colour_type & PNG_COLOR_MASK_ALPHA) || !layout.transparency.empty();
    Pixels out{layout.width, layout.height, alpha ? 4 : 3, {}};
    const int top = (1 << layout.bit_depth) - 1;
    // Samples below 16 bits scale from 0..top to 0..255, rounding down; 16-bit samples keep their
    // high byte. Example at depth 2: top is 3, so a sample of 2 becomes 2 * 255 / 3 = 170.
    auto eight = [&](uint16_t v) {
        return layout.bit_depth == 16 ? uint8_t(v >> 8) : uint8_t(v * 255 / top);
    };
    for (int i = 0; i < layout.width * layout.height; ++i) {
        const uint16_t* s = &layout.samples[size_t(i) * per_texel];
        uint8_t texel[4] = {0, 0, 0, 255};
        switch (layout.colour_type) {
        case PNG_COLOR_TYPE_PALETTE:
            for (int c = 0; c < 3; ++c)
                texel[c] = layout.palette[size_t(s[0]) * 3 + c];
            // Indices past the end of the transparency table are opaque. Example: with the table
            // {255, 0, 128}, index 1 is fully clear and index 3 gets 255.
            texel[3] = s[0] < layout.transparency.size() ? layout.transparency[s[0]] : 255;
            break;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            texel[0] = texel[1] = texel[2] = eight(s[0]);
            // Only grey with alpha has a second sample, and it becomes the alpha.
            if (per_texel == 2)
                texel[3] = eight(s[1]);
            break;
        // RGB and RGBA copy each sample. For RGB, texel[3] keeps 255, which is used only when a
        // transparency table made the output four channels.
        default:
            for (int c = 0; c < per_texel; ++c)
                texel[c] = eight(s[c]);
        }
        // Copies only as many values as the output has channels, so the alpha slot is dropped for
        // three-channel output.
        out.data.insert(out.data.end(), texel, texel + out.channels);
    }
    return out;
}

// Fills a layout with seeded samples in range for its depth, 0..2^depth - 1. For a palette the
// range is 0..3, so every index hits one of the four palette entries set below.
PngLayout layout_of(int width, int height, int colour_type, int depth, unsigned seed)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colour_type = colour_type;
    layout.bit_depth = depth;
    const int count = width * height * channels_of(colour_type);
    const int range = colour_type == PNG_COLOR_TYPE_PALETTE ? 4 : 1 << depth;
    uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // Bits 8 and up of the state are used, which skips the quickly repeating low bits.
        layout.samples.push_back(uint16_t((state >> 8) % uint32_t(range)));
    }
    if (colour_type == PNG_COLOR_TYPE_PALETTE)
        layout.palette = {250, 10, 20, 30, 240, 40, 50, 60, 230, 128, 128, 128};
    return layout;
}

// Pairs the data name "@" + relative with the encoded file and with the pixels expected_from_png
// derives from the same layout.
GoodFile png_case(const std::string& relative, const PngLayout& layout)
{
    return {"@" + relative, {{relative, png_file(layout)}}, expected_from_png(layout)};
}

}  // namespace

// Lists one loadable case per format variant: PNGs across colour types, bit depths, palette
// transparency and interlacing; a gzip copy; binary, ASCII, 15-level and 16-bit PPMs; R6 and R7
// with and without header comments; .seq animations, inline and with PNG frames; and a LINK file.
// Each entry carries every file it needs, so a test writes them all before loading the name.
std::vector<GoodFile> good_files()
{
    std::vector<GoodFile> files;
    files.push_back(png_case("tex/rgb8.png", layout_of(5, 3, PNG_COLOR_TYPE_RGB, 8, 1)));
    files.push_back(png_case("tex/rgba8.png", layout_of(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, 2)));
    files.push_back(png_case("tex/grey8.png", layout_of(3, 5, PNG_COLOR_TYPE_GRAY, 8, 3)));
    files.push_back(
        png_case("tex/grey_alpha8.png", layout_of(4, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 4)));
    files.push_back(png_case("tex/palette.png", layout_of(6, 2, PNG_COLOR_TYPE_PALETTE, 8, 5)));
    // A 2-bit palette image with a three-entry transparency table: index 0 is opaque, 1 clear, 2
    // half transparent, and 3 opaque by default.
    PngLayout clear = layout_of(4, 4, PNG_COLOR_TYPE_PALETTE, 2, 6);
    clear.transparency = {255, 0, 128};
    files.push_back(png_case("tex/palette_trns.png", clear));
    files.push_back(png_case("tex/grey1.png", layout_of(9, 2, PNG_COLOR_TYPE_GRAY, 1, 7)));
    files.push_back(png_case("tex/grey2.png", layout_of(7, 3, PNG_COLOR_TYPE_GRAY, 2, 8)));
    files.push_back(png_case("tex/grey4.png", layout_of(5, 5, PNG_COLOR_TYPE_GRAY, 4, 9)));
    files.push_back(png_case("tex/rgb16.png", layout_of(4, 3, PNG_COLOR_TYPE_RGB, 16, 10)));
    files.push_back(png_case("tex/rgba16.png", layout_of(2, 4, PNG_COLOR_TYPE_RGB_ALPHA, 16, 11)));
    files.push_back(png_case("tex/grey16.png", layout_of(4, 4, PNG_COLOR_TYPE_GRAY, 16, 12)));
    PngLayout interlaced = layout_of(9, 7, PNG_COLOR_TYPE_RGB, 8, 13);
    interlaced.interlaced = true;
    files.push_back(png_case("tex/interlaced.png", interlaced));

    // A gzip-stored PNG: the loader reads the first token and then has to
    // read the file from its start again.
    GoodFile gz = png_case("tex/stored.png", layout_of(4, 4, PNG_COLOR_TYPE_RGB, 8, 14));
    // Only the .gz file is written, while the data name stays @tex/stored.png; the expected pixels
    // are those of the uncompressed PNG.
    gz.files[0] = {"tex/stored.png.gz", gzip_of(gz.files[0].second)};
    files.push_back(gz);

    Pixels rgb = noise_image(5, 4, 3, 20);
    files.push_back({"@tex/binary.ppm", {{"tex/binary.ppm", ppm_file(rgb, false)}}, rgb});
    files.push_back({"@tex/ascii.ppm", {{"tex/ascii.ppm", ppm_file(rgb, true)}}, rgb});
    Pixels steps = noise_image(3, 3, 3, 21);
    // Each value becomes a multiple of 17, one of 16 levels that maxval 15 stores exactly: 17 * k
    // is written as k and reads back as 17 * k.
    for (uint8_t& v : steps.data)
        v = uint8_t(v % 16 * 17);
    files.push_back(
        {"@tex/maxval15.ppm", {{"tex/maxval15.ppm", ppm_file(steps, false, 15)}}, steps});
    // The same pixels at maxval 65535, written as two bytes per sample.
    files.push_back({"@tex/wide.ppm", {{"tex/wide.ppm", ppm_file(rgb, false, 65535)}}, rgb});

    Pixels r6 = noise_image(6, 5, 3, 22);
    Pixels r7 = noise_image(5, 6, 4, 23);
    files.push_back({"@tex/plain.r6", {{"tex/plain.r6", predictive_file(r6)}}, r6});
    files.push_back({"@tex/comments.r6", {{"tex/comments.r6", predictive_file(r6, true)}}, r6});
    // This R7 case is written with header comments, the R6 pair covers both forms, and both forms
    // decode to the same pixels.
    files.push_back({"@tex/plain.r7", {{"tex/plain.r7", predictive_file(r7, true)}}, r7});

    // Animations show the image of their first step.
    Pixels frames[3] = {noise_image(4, 4, 3, 30), noise_image(4, 4, 3, 31),
                        noise_image(4, 4, 3, 32)};
    // The sequence {2, 0, 1} starts at image 2, so the expected top level is frames[2].
    files.push_back({"@tex/inline.seq",
                     {{"tex/inline.seq",
                       seq_file(10, true, {2, 0, 1},
                                {predictive_file(frames[0]), predictive_file(frames[1]),
                                 predictive_file(frames[2])})}},
                     frames[2]});
    Pixels rgba_frames[2] = {noise_image(4, 2, 4, 33), noise_image(4, 2, 4, 34)};
    // The PNG lines carry extra spaces inside and around them, so the reader must tolerate that
    // whitespace. The sequence {1, 0} makes frame1.png the expected image.
    files.push_back(
        {"@tex/png_frames.seq",
         {{"tex/frame0.png", png_of(rgba_frames[0])},
          {"tex/frame1.png", png_of(rgba_frames[1])},
          {"tex/png_frames.seq",
           seq_file(5, false, {1, 0}, {"PNG   @tex/frame0.png  ", "PNG @tex/frame1.png"})}},
         rgba_frames[1]});

    // The target name sits on the line after LINK with spaces around it. The linked R7 is written
    // without comments and decodes to r7.
    files.push_back(
        {"@tex/link",
         {{"tex/link", "LINK \n  @tex/plain.r7  \n"}, {"tex/plain.r7", predictive_file(r7)}},
         r7});
    return files;
}

// Valid R6, R7 and PNG bytes are built first so that truncations and .seq files can reuse them.
// Each entry pairs files that fail to load with the exact line the failure should log.
std::vector<BrokenFile> broken_files()
{
    const std::string r6 = predictive_file(noise_image(4, 4, 3, 40));
    const std::string r6_wide = predictive_file(noise_image(8, 4, 3, 41));
    const std::string r7 = predictive_file(noise_image(4, 4, 4, 42));
    const std::string png = png_of(noise_image(8, 8, 3, 43));
    // In order: PPM headers that lack fields or have a zero size, pixel data that is too short or
    // not numeric, an R6 without height, a truncated R7, an R6 whose size is refused, half a PNG
    // and a text file named .png, then .seq files with mismatched frame sizes or depths, an
    // unknown frame token, fewer images than the header counts, a PNG line with no name, a missing
    // PNG frame, an out-of-range step and a zero period.
    return {
        {"@bad/no_size.ppm",
         {{"bad/no_size.ppm", "P6\n# nothing else\nabc"}},
         "Can't get PPM dimensions"},
        {"@bad/no_maxval.ppm", {{"bad/no_maxval.ppm", "P6 4 4 x"}}, "Can't parse PPM header"},
        {"@bad/zero.ppm", {{"bad/zero.ppm", "P3 0 4 255"}}, "Can't get PPM dimensions"},
        {"@bad/short.ppm",
         {{"bad/short.ppm", "P6 4 4 255\n" + std::string(40, 'x')}},
         "Can't read PPM pixels of '@bad/short.ppm'"},
        {"@bad/words.ppm",
         {{"bad/words.ppm", "P3 1 1 255 12 red 7"}},
         "Can't read PPM pixels of '@bad/words.ppm'"},
        {"@bad/no_height.r6",
         {{"bad/no_height.r6", "R6 4"}},
         "Can't get R6 dimensions of '@bad/no_height.r6'"},
        {"@bad/short.r7",
         {{"bad/short.r7", r7.substr(0, r7.size() - 3)}},
         "Can't read R7 pixels of '@bad/short.r7'"},
        {"@bad/huge.r6",
         {{"bad/huge.r6", "R6 100000 2\n"}},
         "R6 image '@bad/huge.r6' too large (100000x2)"},
        {"@bad/truncated.png",
         {{"bad/truncated.png", png.substr(0, png.size() / 2)}},
         "Can't read @bad/truncated.png"},
        {"@bad/text.png", {{"bad/text.png", "just some words\n"}}, "Can't read @bad/text.png"},
        {"@bad/sizes.seq",
         {{"bad/sizes.seq", seq_file(10, true, {0, 1}, {r6, r6_wide})}},
         "Width/height mismatch reading .seq"},
        {"@bad/depths.seq",
         {{"bad/depths.seq", seq_file(10, true, {0, 1}, {r6, r7})}},
         "Depth mismatch reading .seq"},
        {"@bad/token.seq",
         {{"bad/token.seq", seq_file(10, true, {0, 1}, {r6, "JPEG x.jpg"})}},
         "Error reading .seq frame 1"},
        {"@bad/ends.seq",
         {{"bad/ends.seq", "ANIM1\n2 2 10 1\n0 1\n" + r6}},
         "EOF while reading .seq"},
        {"@bad/png_line.seq",
         {{"bad/png_line.seq", "ANIM1 1 1 10 0 0 PNG"}},
         "EOF while reading .seq"},
        {"@bad/missing.seq",
         {{"bad/missing.seq", seq_file(10, true, {0}, {"PNG @bad/none.png"})}},
         "Can't read @bad/none.png"},
        {"@bad/step.seq",
         {{"bad/step.seq", seq_file(10, true, {0, 5}, {r6})}},
         "Error reading .seq sequence"},
        {"@bad/period.seq",
         {{"bad/period.seq", seq_file(0, true, {0}, {r6})}},
         "Error reading .seq header"},
    };
}
