// The "statues" file: names and "null", the maps found beside a picture,
// turning with the ground, shapes and their warning, the collision cells,
// the digest of the models, bad records, and writing the file back.
#include "scenery_test_support.h"

#include "files/digest.h"
#include "race/scenery.h"
#include "sim/shape.h"
#include "sim/statues.h"

#include <cmath>

namespace {

using StatuesFile = SceneryTest;

// A shape of one sphere; the collision cell test below shows its centre lies 1 ft along the
// statue's up axis.
const char kShape[] = "1\n0 1 0 2 0.5 1000 10\n";

// Maps an unset name to "null", the same word the statues file uses, so expectations read like
// file text.
std::string name_of(int32_t number)
{
    const char* name = scenery_name(number);
    return name ? name : "null";
}

// Three-vector dot product, used to check that a statue's axes are unit length and square to each
// other.
float dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST_F(StatuesFile, RecordsWithTheirNamesMapsAndShapes)
{
    write_file(data + "props/tower.rg", "model");
    write_file(data + "props/tower.png", "picture");
    write_file(data + "props/tower_norm.png", "normals");
    write_file(data + "props/tower_spec.ppm", "specular");
    write_file(data + "props/tower.shp", kShape);
    // Each record is a bracketed position, an angle, then model, picture and shape names; the
    // first has a picture, the second none, the third no model and a shape that does not exist.
    std::string path = track_file("statues", "[ 8 0.5 16 ] 0.5 @props/tower.rg @props/tower.png @props/tower.shp\n"
                                             "[ 4 0 4 ] 4 @props/tower.rg null null\n"
                                             "[ 12 0 12 ] 0 null null @props/missing.shp\n");
    ASSERT_TRUE(read_statues(path.c_str(), slope()));
    const auto& s = g_scenery.statues;
    ASSERT_EQ(s.size(), 3u);

    EXPECT_FLOAT_EQ(s[0].position[0], 8.0f);
    // The file's y is a height above the ground: ground(8, 16) = 1 + 1 = 2, so the statue stands
    // at 2.5 and keeps 0.5 as its height above ground.
    EXPECT_FLOAT_EQ(s[0].position[1], ground(8, 16) + 0.5f);
    EXPECT_FLOAT_EQ(s[0].position[2], 16.0f);
    EXPECT_FLOAT_EQ(s[0].height_above_ground, 0.5f);
    EXPECT_FLOAT_EQ(s[0].angle, 0.5f);
    EXPECT_EQ(name_of(s[0].model), "@props/tower.rg");
    EXPECT_EQ(name_of(s[0].picture), "@props/tower.png");
    EXPECT_EQ(name_of(s[0].normal_map), "@props/tower_norm.png");
    EXPECT_EQ(name_of(s[0].specular_map), "@props/tower_spec.ppm");
    EXPECT_EQ(name_of(s[0].shape_name), "@props/tower.shp");
    ASSERT_NE(s[0].shape, nullptr);
    EXPECT_EQ(s[0].shape->spheres.size(), 1u);
    // Angle 0.5 gives no facing distance, while the angle 4 of the next record gives 16.
    EXPECT_EQ(s[0].facing_distance, 0.0f);

    EXPECT_EQ(s[1].picture, -1);
    EXPECT_EQ(s[1].shape_name, -1);
    EXPECT_EQ(s[1].shape, nullptr);
    // With no picture, the map is looked for beside the model @props/tower.rg, which finds
    // @props/tower_norm.png.
    EXPECT_EQ(name_of(s[1].normal_map), "@props/tower_norm.png") << "without a picture, the model's maps";
    EXPECT_FLOAT_EQ(s[1].facing_distance, 16.0f) << "2^angle";
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(s[1].axes[i][j], i == j ? 1.0f : 0.0f) << "upright, unturned";

    EXPECT_EQ(s[2].model, -1);
    EXPECT_EQ(s[2].normal_map, -1) << "nothing to draw, no maps";
    EXPECT_EQ(s[2].shape, nullptr);
    // Only the missing shape posts a line; the first record's shape loads without a warning.
    EXPECT_EQ(posted(), std::vector<std::string>{"Warning: missing shape file @props/missing.shp"});
    // No statue was added before the file, so the file's records start at index 0.
    EXPECT_EQ(g_scenery.first_file_statue, 0);

    std::string log = log_text();
    EXPECT_NE(log.find("Loading statues\n"), std::string::npos);
    EXPECT_NE(log.find("Loading statues...done\n"), std::string::npos);
}

TEST_F(StatuesFile, MapsAreFoundBesideThePictureThenTheModel)
{
    struct {
        const char* what;
        std::vector<const char*> files;
        const char* picture;
        const char* model;
        const char* kind;
        const char* found;
    } cases[] = {
        {"a sequence comes before a PNG", {"a/rock_norm.png", "a/rock_norm.seq"}, "@a/rock.png", "@a/rock.rg",
         "_norm", "@a/rock_norm.seq"},
        {"a PNG comes before a PPM", {"a/rock_spec.ppm", "a/rock_spec.png"}, "@a/rock.ppm", "@a/rock.rg", "_spec",
         "@a/rock_spec.png"},
        {"repeating pictures keep their ending", {"grass_norm-repeat.ppm"}, "@grass-repeat.png", "@m.rg", "_norm",
         "@grass_norm-repeat.ppm"},
        {"a repeating picture's plain map is not taken", {"grass-repeat_norm.png", "m_norm.png"},
         "@grass-repeat.png", "@m.rg", "_norm", "@m_norm.png"},
        {"the model's map when the picture has none", {"m_spec.seq"}, "@p.png", "@m.rg", "_spec", "@m_spec.seq"},
        {"the picture's map wins over the model's", {"m_norm.png", "p_norm.ppm"}, "@p.png", "@m.rg", "_norm",
         "@p_norm.ppm"},
        {"a dot in a folder is no extension", {"v1.2/tree_norm.png"}, "@v1.2/tree", "@m.rg", "_norm",
         "@v1.2/tree_norm.png"},
        {"nothing there", {"p.png"}, "@p.png", "@m.rg", "_norm", ""},
        {"no picture: the model's", {"m_norm.png"}, "null", "@m.rg", "_norm", "@m_norm.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from a fresh fixture; otherwise the m_norm.png written for an
        // earlier case would make "nothing there" find @m_norm.png.
        TearDown();
        SetUp();
        for (const char* file : c.files)
            write_file(data + file, "x");
        // The kind is put before the extension, or before "-repeat", and an empty string means no
        // map was found.
        EXPECT_EQ(statue_companion(c.picture, c.model, c.kind), c.found);
    }
}

TEST_F(StatuesFile, StatuesTurnWithTheGround)
{
    // Flat ground: a turn about the vertical by the angle.
    TerrainStore flat;
    // All 81 samples sit at height 3, so the ground's normal is straight up and only the angle
    // turns the statue.
    terrain_store_build(flat, 2, 4.0f, std::vector<float>(81, 3.0f), {});
    float a = 0.75f;
    int32_t n = add_statue(&flat.terrain, 10, 0, 10, a, "@m.rg", "null", "null");
    ASSERT_EQ(n, 0);
    const float(*axes)[3] = g_scenery.statues[0].axes;
    // Rows are heading, up and third axis; for a = 0.75 the heading is about (0.732, 0, -0.682).
    const float expected[3][3] = {{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(axes[i][j], expected[i][j], 1e-6f) << i << " " << j;

    // The slope: up is the ground's normal, the heading square to it and
    // leaning no further from the angle's heading than the ground makes it.
    for (float angle : {0.0f, 1.0f, -2.5f, 3.2f}) {
        SCOPED_TRACE(angle);
        n = add_statue(slope(), 10, 0, 10, angle, "@m.rg", "null", "null");
        ASSERT_GE(n, 0);
        const Statue& s = g_scenery.statues[size_t(n)];
        // For the height x/8 + z/16 the unnormalised normal is (-1/8, 1, -1/16), of length
        // sqrt(261/256), about 1.0097.
        float up[3] = {-1.0f / 8, 1, -1.0f / 16};
        float length = std::sqrt(dot(up, up));
        for (float& v : up)
            v /= length;
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(s.axes[1][i], up[i], 1e-6f);
        // The three axes must be unit length and square to each other, whatever the angle.
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(dot(s.axes[i], s.axes[i]), 1.0f, 1e-6f);
            for (int j = i + 1; j < 3; j++)
                EXPECT_NEAR(dot(s.axes[i], s.axes[j]), 0.0f, 1e-6f);
        }
        // Right-handed: the third axis is heading x up.
        const float* h = s.axes[0];
        const float* u = s.axes[1];
        float third[3] = {h[1] * u[2] - h[2] * u[1], h[2] * u[0] - h[0] * u[2], h[0] * u[1] - h[1] * u[0]};
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(s.axes[2][i], third[i], 1e-6f);
        // The heading is the angle's heading made square to up: it stays
        // in the plane of that heading and up, on the heading's side.
        float wanted[3] = {std::cos(angle), 0, -std::sin(angle)};
        // The side is wanted × up; a heading square to it lies in the plane of wanted and up.
        float side[3] = {wanted[1] * up[2] - wanted[2] * up[1], wanted[2] * up[0] - wanted[0] * up[2],
                         wanted[0] * up[1] - wanted[1] * up[0]};
        EXPECT_NEAR(dot(h, side), 0.0f, 1e-6f);
        // Above 0.99 keeps the heading on the angle's side of that plane, not the opposite
        // direction.
        EXPECT_GT(dot(h, wanted), 0.99f);
        EXPECT_EQ(s.facing_distance, 0.0f);
    }
    // exp2(1000) would overflow a float, so the distance stops at 2^kMaxFacingExponent.
    n = add_statue(slope(), 10, 0, 10, 1000.0f, "@m.rg", "null", "null");
    EXPECT_EQ(g_scenery.statues[size_t(n)].facing_distance, std::exp2(kMaxFacingExponent))
        << "no angle makes the distance overflow";
}

TEST_F(StatuesFile, TheFirstRecordThatFailsEndsTheFile)
{
    const std::string good = "[ 1 0 1 ] 0 @m.rg null null\n";
    struct {
        const char* what;
        std::string text;
        size_t read;
    } cases[] = {
        {"two good records", good + good, 2},
        {"a missing name at the end", good + "[ 1 0 1 ] 0 @m.rg null\n", 1},
        {"a missing angle", good + "[ 1 0 1 ] @m.rg null null\n" + good, 1},
        {"an angle that is not a number", good + "[ 1 0 1 ] nan @m.rg null null\n" + good, 1},
        {"an infinite height", good + "[ 1 -inf 1 ] 0 @m.rg null null\n" + good, 1},
        {"beyond the largest coordinate", good + "[ 1 0 1048577 ] 0 @m.rg null null\n" + good, 1},
        {"no bracket", "1 0 1 0 @m.rg null null\n", 0},
    };
    // The list is cleared per case so counts do not carry over; the result of the read is ignored
    // because records read before a failure are kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenery_reset();
        read_statues(track_file("statues", c.text).c_str(), slope());
        EXPECT_EQ(g_scenery.statues.size(), c.read);
    }
}

TEST_F(StatuesFile, CountsAndNamesAreBounded)
{
    // A name of kSceneryNameSize characters has no room to fit, so each of the three name slots
    // rejects it with -1 and adds nothing.
    std::string too_long(kSceneryNameSize, 'm');
    EXPECT_EQ(add_statue(nullptr, 1, 0, 1, 0, too_long.c_str(), "null", "null"), -1);
    EXPECT_EQ(add_statue(nullptr, 1, 0, 1, 0, "null", too_long.c_str(), "null"), -1);
    EXPECT_EQ(add_statue(nullptr, 1, 0, 1, 0, "null", "null", too_long.c_str()), -1);
    EXPECT_TRUE(g_scenery.statues.empty());
    // Fills the list to one below its limit, with no terrain needed for these records.
    for (int i = 0; i < kMaxStatues - 1; i++)
        ASSERT_GE(add_statue(nullptr, 1, 0, 1, 0, "null", "null", "null"), 0);
    // Only the first of the two records fits, so the list reaches its limit and the file's records
    // start at kMaxStatues - 1.
    read_statues(track_file("statues", "[1 0 1] 0 a b c\n[1 0 1] 0 a b c\n").c_str(), slope());
    EXPECT_EQ(g_scenery.statues.size(), size_t(kMaxStatues));
    EXPECT_EQ(g_scenery.first_file_statue, kMaxStatues - 1);
    // A full list rejects any further statue with -1.
    EXPECT_EQ(add_statue(nullptr, 1, 0, 1, 0, "a", "b", "c"), -1);
}

TEST_F(StatuesFile, WritingBackGivesTheSameRecords)
{
    write_file(data + "gate.shp", kShape);
    // A start gate piece comes first and is not the file's.
    add_statue(slope(), 16, 0, 2, 0, "@gate.rg", "@gate.png", "@gate.shp");
    // The text is in the exact form the writer produces: six decimals, no spaces inside the
    // brackets, y kept as the height above ground (-1 stays -1).
    std::string text = "[8.500000 0.250000 16.000000] 0.500000 @tower.rg @tower.png @gate.shp\n"
                       "[4.000000 -1.000000 4.000000] 4.000000 @tent.rg null null\n"
                       "[20.000000 0.000000 30.000000] -3.000000 null @pic.png null\n";
    ASSERT_TRUE(read_statues(track_file("statues", text).c_str(), slope()));
    EXPECT_EQ(g_scenery.first_file_statue, 1);
    std::vector<Statue> before = g_scenery.statues;

    ASSERT_TRUE(write_statues("t"));
    // The file is written under the home folder, at "t/statues" for track folder "t".
    EXPECT_EQ(read_file(home + "t/statues"), text);

    scenery_reset();
    // The gate is added again so the file's records land at the same indices as before.
    add_statue(slope(), 16, 0, 2, 0, "@gate.rg", "@gate.png", "@gate.shp");
    ASSERT_TRUE(read_statues("@t/statues", slope()));
    ASSERT_EQ(g_scenery.statues.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
        SCOPED_TRACE(i);
        const Statue& a = before[i];
        const Statue& b = g_scenery.statues[i];
        // Bitwise equality: the six-decimal text brings these positions and axes back exactly.
        EXPECT_EQ(memcmp(a.position, b.position, sizeof a.position), 0);
        EXPECT_EQ(a.angle, b.angle);
        EXPECT_EQ(memcmp(a.axes, b.axes, sizeof a.axes), 0);
        EXPECT_EQ(name_of(a.model), name_of(b.model));
        EXPECT_EQ(name_of(a.picture), name_of(b.picture));
        EXPECT_EQ(name_of(a.shape_name), name_of(b.shape_name));
        // Equal shape pointers show that reading the same shape name again after a scenery reset
        // gives the shape loaded before.
        EXPECT_EQ(a.shape, b.shape);
    }
}

TEST_F(StatuesFile, AFileThatCannotBeMadeIsReported)
{
    // A plain file named "blocked" sits where the track folder would be made, so the statues file
    // cannot be created there.
    write_file(home + "blocked", "x");
    write_file(data + "blocked", "x");
    add_statue(slope(), 1, 0, 1, 0, "@m.rg", "null", "null");
    EXPECT_FALSE(write_statues("blocked"));
    EXPECT_EQ(posted(), std::vector<std::string>{"Can't open 'statues'\n"});
}

TEST_F(StatuesFile, ShapedStatuesStandInTheCollisionCells)
{
    write_file(data + "rock.shp", kShape);
    read_statues(track_file("statues", "[ 4 0 4 ] 0 @rock.rg null @rock.shp\n"
                                       "[ 28 0 28 ] 1 @tent.rg null null\n"
                                       "[ 28 0 4 ] 0.5 @rock.rg null @rock.shp\n")
                     .c_str(),
                 slope());
    // The cells are laid over the same terrain the statues stand on.
    build_statue_cells(store.terrain);
    const auto& colliders = g_statue_cells.statues;
    ASSERT_EQ(colliders.size(), 3u) << "one collision record per statue, same numbers";
    EXPECT_EQ(colliders[1].shape.shape, nullptr);
    for (const StatueCollider& c : colliders)
        EXPECT_EQ(c.last_touch_tic, -1);
    // The sphere sits 1 ft up the statue's own up axis.
    const Statue& s = g_scenery.statues[2];
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(colliders[2].shape.world[0].centre[i], s.position[i] + s.axes[1][i], 1e-5);

    std::vector<int32_t> found;
    // The first pair bounds x and the second z: the rock at x 28, z 4 is found with 27..29, 3..5
    // at the later search.
    statue_cells_find(g_statue_cells, 3, 5, 3, 5, found);
    EXPECT_EQ(found, std::vector<int32_t>{0});
    // The tent at (28, 28) has no shape, so it lies in no cell.
    statue_cells_find(g_statue_cells, 27, 29, 27, 29, found);
    EXPECT_TRUE(found.empty()) << "a statue without a shape collides with nothing";
    statue_cells_find(g_statue_cells, 27, 29, 3, 5, found);
    EXPECT_EQ(found, std::vector<int32_t>{2});

    // Resetting the scenery also empties the collision cells.
    scenery_reset();
    EXPECT_TRUE(g_statue_cells.statues.empty()) << "the cells go with the scenery";
}

TEST_F(StatuesFile, OnlyDataNamesInsideTheDataFoldersAreOpened)
{
    struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"@props/tower.rg", true}, {"@tower..rg", true},      {"@a/..b/c", true},       {"@", true},
        {"/dev/stdin", false},     {"props/tower.rg", false}, {"@../config", false},    {"@a/../../b", false},
        {"@a\\..\\b", false},    {"@..", false},            {"", false},
    };
    // A name must start with "@" and hold no ".." path component; "@tower..rg" and "@a/..b/c" pass
    // because ".." is not a whole component there, and a backslash counts as a separator.
    for (const auto& c : cases)
        EXPECT_EQ(scenery_file_allowed(c.name), c.allowed) << c.name;

    // Neither a device as a shape nor one as a model holds the load up.
    write_file(data + "m.rg", "model");
    // Both records are kept, but their refused names are not opened: a refused shape gets the same
    // warning as a missing one.
    read_statues(track_file("statues", "[1 0 1] 0 /dev/zero /dev/stdin_norm.png /dev/stdin\n"
                                       "[2 0 2] 0 @m.rg @../m.png @../m.shp\n")
                     .c_str(),
                 slope());
    ASSERT_EQ(g_scenery.statues.size(), 2u);
    EXPECT_EQ(g_scenery.statues[0].shape, nullptr);
    EXPECT_EQ(posted(), (std::vector<std::string>{"Warning: missing shape file /dev/stdin",
                                                  "Warning: missing shape file @../m.shp"}));
    Ripemd160 digest;
    ripemd160_begin(digest);
    // /dev/zero is refused as a model, so only the second record's model is digested.
    EXPECT_EQ(digest_statue_models(digest), 1) << "only @m.rg";
}

TEST_F(StatuesFile, EachModelFileIsDigestedOnceInStatueOrder)
{
    write_file(data + "b.rg", "second model");
    write_file(data + "a.rg", "first model");
    // The records name b, then a, b again, a model that does not exist, and no model at all.
    read_statues(track_file("statues", "[1 0 1] 0 @b.rg null null\n"
                                       "[2 0 2] 0 @a.rg null null\n"
                                       "[3 0 3] 0 @b.rg null null\n"
                                       "[4 0 4] 0 @gone.rg null null\n"
                                       "[5 0 5] 0 null null null\n")
                     .c_str(),
                 slope());
    Ripemd160 digest;
    ripemd160_begin(digest);
    // Two models are digested: the repeated b is taken once, and the missing file and "null" are
    // skipped.
    EXPECT_EQ(digest_statue_models(digest), 2);
    char got[41], expected[41];
    ripemd160_end(digest, got);
    // Contents are fed in first-appearance order with nothing between them, so the digest equals
    // that of both texts joined.
    std::string both = "second modelfirst model";
    ripemd160_hex(both.data(), both.size(), expected);
    EXPECT_STREQ(got, expected);
}

}  // namespace
