// Every picture the robot roster hands its riders is in the generated
// release: each name, and the "_norm" and "_spec" maps the game looks up
// from it, loads through the game's own image loader (following "LINK"
// files), so no robot rides with a missing texture.
#include "../files/file_test_support.h"
#include "release_files.h"
#include "files/alloc.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/image.h"
#include "files/stream.h"
#include "sim/robot_roster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Loaded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

Loaded load(const std::string& name)
{
    Loaded out;
    Image image{};
    out.ok = image_load_rgb(name.c_str(), &image);
    if (out.ok) {
        out.width = image.width;
        out.height = image.height;
        out.pixels.assign(image.pixels, image.pixels + size_t(image.width) * size_t(image.height) * 3);
    }
    image_free(&image);
    return out;
}

// The roster's picture names, once each, in table order.
std::vector<std::string> roster_pictures()
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (int32_t i = 0; i < kRosterSize; i++) {
        const RosterEntry& e = roster_entry(i);
        for (const char* p : {e.rider_picture, e.helmet_picture, e.bike_picture, e.wheel_picture})
            if (p && seen.insert(p).second)
                names.push_back(p);
    }
    return names;
}

// The stock picture a skin stands in for: "@rider_body-red.png" for
// "@rider_body.png", "@wheels-red.png" for "@wheels.png".
std::string stock_of(const std::string& skin)
{
    size_t dash = skin.rfind('-');
    return dash == std::string::npos ? "" : skin.substr(0, dash) + ".png";
}

class RosterRelease : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
        file_index_build();
    }
};

TEST_F(RosterRelease, TheRosterNamesPicturesOfEveryKind)
{
    int gear = 0, helmets = 0, bikes = 0, wheels = 0;
    for (int32_t i = 0; i < kRosterSize; i++) {
        const RosterEntry& e = roster_entry(i);
        gear += e.rider_picture != nullptr;
        helmets += e.helmet_picture != nullptr;
        bikes += e.bike_picture != nullptr;
        wheels += e.wheel_picture != nullptr;
    }
    EXPECT_GT(gear, 0);
    EXPECT_GT(helmets, 0);
    EXPECT_GT(bikes, 0);
    EXPECT_GT(wheels, 0);
}

// The check below has teeth: a skin the release lacks does not load.
TEST_F(RosterRelease, AMissingSkinDoesNotLoad)
{
    EXPECT_FALSE(load("@wheels-nosuchcolour.png").ok);
    EXPECT_FALSE(load("@rider_body-nosuchcolour_norm.png").ok);
}

TEST_F(RosterRelease, EveryRosterPictureLoadsWithItsMaps)
{
    std::vector<std::string> pictures = roster_pictures();
    ASSERT_GE(pictures.size(), 10u);
    for (const std::string& name : pictures) {
        SCOPED_TRACE(name);
        ASSERT_EQ(name.compare(0, 1, "@"), 0);
        ASSERT_GT(name.size(), 4u);
        ASSERT_EQ(name.compare(name.size() - 4, 4, ".png"), 0);
        std::string stem = name.substr(0, name.size() - 4);
        for (const std::string& file : {name, stem + "_norm.png", stem + "_spec.png"}) {
            SCOPED_TRACE(file);
            std::string target = resolve_link(file);
            ASSERT_FALSE(target.empty()) << "a LINK chain that never ends";
            EXPECT_FALSE(release_text(target).empty()) << target << " is not in the release";
            Loaded image = load(file);
            EXPECT_TRUE(image.ok);
            if (!image.ok)
                continue;
            EXPECT_EQ(image.width, 512);
            EXPECT_EQ(image.height, 512);
        }
        std::string stock = stock_of(name);
        ASSERT_FALSE(stock.empty()) << "roster pictures are skins, named <stock>-<look>.png";
        std::string look = stem.substr(stock.size() - 4 + 1);
        bool colour_skin = false;
        for (const char* kind : {"@rider_body-", "@rider_head-", "@wheels-"})
            colour_skin = colour_skin || name.rfind(kind, 0) == 0;
        if (!colour_skin) {
            // A bike skin is a link to the shared picture of the scheme its
            // name gives, with the shared maps.
            EXPECT_EQ(resolve_link(name), "@bikes/" + look + ".png");
            EXPECT_EQ(resolve_link(stem + "_norm.png"), "@bikes/bike_norm.png");
            EXPECT_EQ(resolve_link(stem + "_spec.png"), "@bikes/bike_spec.png");
            continue;
        }
        // Gear, helmets and wheels: a picture of their own in another
        // colour, not a copy of the stock one; the maps depend on the layout
        // only, so they are the stock picture's, stored once.
        std::string stock_stem = stock.substr(0, stock.size() - 4);
        EXPECT_EQ(resolve_link(name), name) << "colour skins are pictures of their own";
        EXPECT_EQ(resolve_link(stem + "_norm.png"), stock_stem + "_norm.png");
        EXPECT_EQ(resolve_link(stem + "_spec.png"), stock_stem + "_spec.png");
        Loaded own = load(name), plain = load(stock);
        EXPECT_TRUE(own.ok && plain.ok) << stock;
        EXPECT_TRUE(own.pixels != plain.pixels) << "the skin looks like " << stock;
    }
    EXPECT_EQ(log_text().find("Can't"), std::string::npos) << log_text();
}

}  // namespace
