// The "lighting" file: every setting, the defaults, the clamps and the
// unknown setting that ends the reading.
#include "race/lighting.h"

#include "../files/file_test_support.h"
#include "race/race_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Messages posted through the race message hook during a test, cleared in SetUp.
std::vector<std::string> g_posted;

void catch_line(const char* line)
{
    g_posted.emplace_back(line);
}

// Routes race messages into g_posted for each test. TearDown removes the hook and resets the
// lighting, so no test sees another's values.
class LightingFile : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        g_posted.clear();
        race_set_message_hook(catch_line);
    }
    void TearDown() override
    {
        race_set_message_hook(nullptr);
        lighting_reset();
        FileLayerTest::TearDown();
    }

    // Writes the text under the data folder as t/lighting and reads it back through the
    // "@t/lighting" name, returning what read_lighting returns.
    bool read(const std::string& text)
    {
        write_file(data + "t/lighting", text);
        return read_lighting("@t/lighting");
    }

    // Checks three floats at once; `what` labels the failing vector.
    static void expect_vector(const float* v, float x, float y, float z, const char* what)
    {
        EXPECT_FLOAT_EQ(v[0], x) << what;
        EXPECT_FLOAT_EQ(v[1], y) << what;
        EXPECT_FLOAT_EQ(v[2], z) << what;
    }
};

// The sky names used when the file names none, in the order the sky array holds them: north, east,
// south, west, up, then env.
const char* const kDefaultSky[kSkyPictures] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm",
                                               "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm"};

// No file is written, so the read fails, every value is its default, and no message is posted.
TEST_F(LightingFile, WithoutAFileEverythingIsAtItsDefault)
{
    EXPECT_FALSE(read_lighting("@t/lighting"));
    const Lighting& l = g_lighting.lighting;
    // The default sun has equal components of unit length, each 1/√3 ≈ 0.577.
    float third = 1.0f / std::sqrt(3.0f);
    expect_vector(l.sun_vector, third, third, third, "sun, normalised");
    expect_vector(l.sun_colour, 1, 1, 1, "sun colour");
    expect_vector(l.ambient, 0.5f, 0.5f, 0.5f, "ambient");
    expect_vector(l.global_ambient, 0.2f, 0.2f, 0.2f, "global ambient");
    EXPECT_FLOAT_EQ(l.near_plane, 0.25f);
    EXPECT_FLOAT_EQ(l.far_plane, 5000.0f);
    EXPECT_EQ(l.dynamic_lighting, 0);
    for (int i = 0; i < kSkyPictures; i++)
        EXPECT_STREQ(g_lighting.sky[i], kDefaultSky[i]);
    EXPECT_EQ(g_lighting.fog_density, 0.0f);
    EXPECT_EQ(g_lighting.flare_count, 0);
    EXPECT_TRUE(g_posted.empty());
    std::string log = log_text();
    EXPECT_NE(log.find("Loading lighting\n"), std::string::npos);
    EXPECT_NE(log.find("Loading lighting...done\n"), std::string::npos);
}

TEST_F(LightingFile, EverySetting)
{
    // Leading spaces, a tab, brackets without spaces, a CRLF ending, a blank line and trailing
    // spaces must all be accepted. "sun_color" is the spelling the reader knows.
    ASSERT_TRUE(read("sun_vector [ 0 3 4 ]\n"
                     "  sun_color\t[0.9 0.8 0.7]\n"
                     "ambient [ 0.1 0.2 0.3 ]  \r\n"
                     "\n"
                     "global_ambient [0.4 0.5 0.6]\n"
                     "sky_n north sky.png  \n"
                     "sky_u @up.ppm\n"
                     "fog [ 0.3 0.4 0.5 ] 0.002\n"
                     "dynamic_lighting 2\n"
                     "near_plane 0.5\n"
                     "far_plane 800\n"
                     "flare_element [ 0.5 1.5 ] [ 0.2 0.3 0.4 ] 2.5 flare1.png\n"
                     "flare_element [ -1 1 ]\n"
                     "flare_point [ 10 20 30 ]\n"
                     "flare_vector [ 0 1 0 ]\n"));
    const Lighting& l = g_lighting.lighting;
    // [0 3 4] has length 5, so it becomes 0, 0.6, 0.8.
    expect_vector(l.sun_vector, 0, 0.6f, 0.8f, "sun, normalised");
    expect_vector(l.sun_colour, 0.9f, 0.8f, 0.7f, "sun colour");
    expect_vector(l.ambient, 0.1f, 0.2f, 0.3f, "ambient");
    expect_vector(l.global_ambient, 0.4f, 0.5f, 0.6f, "global ambient");
    // The space inside the name is kept; the trailing spaces are not.
    EXPECT_STREQ(g_lighting.sky[0], "north sky.png");
    EXPECT_STREQ(g_lighting.sky[4], "@up.ppm");
    EXPECT_STREQ(g_lighting.sky[1], "@sky-e.ppm") << "pictures not named keep the defaults";
    expect_vector(g_lighting.fog_colour, 0.3f, 0.4f, 0.5f, "fog");
    EXPECT_FLOAT_EQ(g_lighting.fog_density, 0.002f);
    // A dynamic_lighting of 2 is stored as 1, so the value is always 0 or 1.
    EXPECT_EQ(l.dynamic_lighting, 1);
    EXPECT_FLOAT_EQ(l.near_plane, 0.5f);
    EXPECT_FLOAT_EQ(l.far_plane, 800.0f);

    // Elements gather until a flare_point or flare_vector line, which makes a flare of them. Here
    // two elements then a point give flare 0, and the vector with nothing before it gives flare 1.
    ASSERT_EQ(g_lighting.flare_count, 2);
    const LensFlare& point = g_lighting.flares[0];
    EXPECT_TRUE(point.is_point);
    expect_vector(point.source, 10, 20, 30, "point source");
    ASSERT_EQ(point.element_count, 2);
    EXPECT_FLOAT_EQ(point.elements[0].placement[0], 0.5f);
    EXPECT_FLOAT_EQ(point.elements[0].placement[1], 1.5f);
    expect_vector(point.elements[0].colour, 0.2f, 0.3f, 0.4f, "element colour");
    EXPECT_FLOAT_EQ(point.elements[0].size, 2.5f);
    EXPECT_STREQ(point.elements[0].picture, "flare1.png");
    // "[ -1 1 ]" gives only a placement, yet the element is still kept, with a white colour.
    expect_vector(point.elements[1].colour, 1, 1, 1, "an element without a colour is white");
    const LensFlare& direction = g_lighting.flares[1];
    EXPECT_FALSE(direction.is_point);
    expect_vector(direction.source, 0, 1, 0, "direction");
    EXPECT_EQ(direction.element_count, 0) << "each source starts a new element list";
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(LightingFile, ClipPlanesAreClamped)
{
    // Each case gives the planes as read, e.g. a far plane of 0.1 is raised to the default near
    // plane of 0.25, and 1e9 is cut to 1048576.
    struct {
        const char* text;
        float near_plane, far_plane;
    } cases[] = {
        {"near_plane 20\nfar_plane 10\n", 0.875f, 10.0f},
        {"far_plane 0.1\n", 0.25f, 0.25f},
        {"near_plane 0\n", 1.0f / 1024.0f, 5000.0f},
        {"near_plane -3\nfar_plane -5\n", 1.0f / 1024.0f, 1.0f / 1024.0f},
        {"far_plane 1e9\n", 0.25f, 1048576.0f},
        {"near_plane 0.001\nfar_plane 1048576\n", 0.001f, 1048576.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each read starts from the defaults (see EachFileStartsFromTheDefaults), so one case
        // cannot leak into the next.
        read(c.text);
        EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, c.near_plane);
        EXPECT_FLOAT_EQ(g_lighting.lighting.far_plane, c.far_plane);
    }
}

TEST_F(LightingFile, IncompleteValuesAreIgnored)
{
    // Each line lacks something: fog has no density, the sun colour has two numbers,
    // dynamic_lighting has a word, and a zero sun vector has no direction. Each whole line is
    // ignored.
    read("fog [ 0.3 0.4 0.5 ]\nsun_color [ 0.5 0.5 ]\ndynamic_lighting off\nsun_vector [ 0 0 0 ]\n");
    EXPECT_EQ(g_lighting.fog_density, 0.0f) << "fog without a density";
    // The fog colour stays 0 too: a fog line without its density sets nothing.
    EXPECT_EQ(g_lighting.fog_colour[0], 0.0f);
    expect_vector(g_lighting.lighting.sun_colour, 1, 1, 1, "sun colour with two numbers");
    EXPECT_EQ(g_lighting.lighting.dynamic_lighting, 0);
    float third = 1.0f / std::sqrt(3.0f);
    expect_vector(g_lighting.lighting.sun_vector, third, third, third, "a sun with no direction");
}

TEST_F(LightingFile, AnUnknownSettingEndsTheReading)
{
    // "sun_colour" is not the spelling the reader knows, so one error is posted. The near plane
    // read before it is kept.
    read("near_plane 0.5\nsun_colour [ 0 0 0 ]\nfar_plane 10\n");
    EXPECT_EQ(g_posted, std::vector<std::string>{"Error reading lighting: Unknown identifier 'sun_colour'\n"});
    EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, 0.5f);
    EXPECT_FLOAT_EQ(g_lighting.lighting.far_plane, 5000.0f) << "lines after it are not read";
    expect_vector(g_lighting.lighting.sun_colour, 1, 1, 1, "untouched");
    // The reading still ends with the defaults filled in.
    EXPECT_STREQ(g_lighting.sky[0], "@sky-n.ppm") << "the reading still ends with the defaults filled in";
}

TEST_F(LightingFile, AFlareHasAtMostEightElements)
{
    std::string text;
    // Ten elements before one source; only the first eight are kept, so the last one kept has
    // placement 7.
    for (int i = 0; i < 10; i++)
        text += "flare_element [ " + std::to_string(i) + " 0 ] [ 1 1 1 ] 1 f.png\n";
    read(text + "flare_vector [ 1 0 0 ]\n");
    ASSERT_EQ(g_lighting.flare_count, 1);
    ASSERT_EQ(g_lighting.flares[0].element_count, kMaxFlareElements);
    EXPECT_FLOAT_EQ(g_lighting.flares[0].elements[7].placement[0], 7.0f);
}

TEST_F(LightingFile, NumbersThatAreNotFiniteAreIgnored)
{
    // Every line holds a NaN or an infinity, so each whole line is ignored. The only finite line
    // is the flare_vector, which gets no elements because both element lines were dropped.
    read("sun_vector [ 0 nan 1 ]\n"
         "sun_color [ inf 0 0 ]\n"
         "ambient [ 0.1 0.1 -inf ]\n"
         "global_ambient [ nan nan nan ]\n"
         "fog [ 0.5 0.5 0.5 ] nan\n"
         "near_plane nan\n"
         "far_plane inf\n"
         "flare_element [ 1 nan ] [ 1 1 1 ] 1 a.png\n"
         "flare_element [ 1 1 ] [ 1 1 1 ] inf a.png\n"
         "flare_point [ 0 inf 0 ]\n"
         "flare_vector [ 1 2 2 ]\n");
    float third = 1.0f / std::sqrt(3.0f);
    const Lighting& l = g_lighting.lighting;
    expect_vector(l.sun_vector, third, third, third, "sun");
    expect_vector(l.sun_colour, 1, 1, 1, "sun colour");
    expect_vector(l.ambient, 0.5f, 0.5f, 0.5f, "ambient");
    expect_vector(l.global_ambient, 0.2f, 0.2f, 0.2f, "global ambient");
    EXPECT_EQ(g_lighting.fog_density, 0.0f);
    EXPECT_EQ(g_lighting.fog_colour[0], 0.0f);
    EXPECT_FLOAT_EQ(l.near_plane, 0.25f);
    EXPECT_FLOAT_EQ(l.far_plane, 5000.0f);
    ASSERT_EQ(g_lighting.flare_count, 1) << "only the finite source";
    EXPECT_EQ(g_lighting.flares[0].element_count, 0) << "neither element was finite";
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(LightingFile, ASunOfAnySizeIsNormalised)
{
    // Squaring either pair in float would overflow to infinity or fall to zero, yet both must come
    // back as 0.6 and 0.8.
    struct {
        const char* text;
        float x, y, z;
    } cases[] = {
        {"sun_vector [ 3e37 0 4e37 ]\n", 0.6f, 0, 0.8f},
        {"sun_vector [ 0 3e-39 4e-39 ]\n", 0, 0.6f, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        read(c.text);
        expect_vector(g_lighting.lighting.sun_vector, c.x, c.y, c.z, "sun");
    }
}

TEST_F(LightingFile, TheNumberOfFlaresIsBounded)
{
    // One element, then five pairs of source and element more than the limit, so every kept flare
    // has exactly one element. Flares past kMaxFlares are dropped.
    std::string text = "flare_element [ 1 1 ]\n";
    for (int i = 0; i < kMaxFlares + 10; i++)
        text += "flare_vector [ 1 0 0 ]\nflare_element [ 1 1 ]\n";
    read(text);
    EXPECT_EQ(g_lighting.flare_count, kMaxFlares);
    EXPECT_EQ(g_lighting.flares[kMaxFlares - 1].element_count, 1);
}

TEST_F(LightingFile, TheEndOfALineTooLongIsNotASetting)
{
    // Without care the bytes past the reader's buffer would come back as a
    // line naming an unknown setting, which ends the file.
    read("sky_n " + std::string(3000, 'a') + " tail\nnear_plane 0.5\n");
    EXPECT_TRUE(g_posted.empty());
    EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, 0.5f);
    // The name is cut to fit its buffer. The rest of the long line, " tail" included, is dropped
    // rather than read as a new line, so the near plane on the next line is still read.
    EXPECT_EQ(std::string(g_lighting.sky[0]), std::string(kPictureNameSize - 1, 'a'));
}

TEST_F(LightingFile, EachFileStartsFromTheDefaults)
{
    // Sets a flare, fog, a sky picture and the near plane. The failed read of a file that does not
    // exist must then put every one of them back to its default.
    read("flare_point [ 1 2 3 ]\nfog [ 1 1 1 ] 0.5\nsky_n a.png\nnear_plane 0.5\n");
    ASSERT_EQ(g_lighting.flare_count, 1);
    EXPECT_FALSE(read_lighting("@t/other_lighting"));
    EXPECT_EQ(g_lighting.flare_count, 0);
    EXPECT_EQ(g_lighting.fog_density, 0.0f);
    EXPECT_STREQ(g_lighting.sky[0], "@sky-n.ppm");
    EXPECT_FLOAT_EQ(g_lighting.lighting.near_plane, 0.25f);
}

}  // namespace
