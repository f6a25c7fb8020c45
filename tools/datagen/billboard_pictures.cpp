// Pictures drawn from a few primitives with soft edges: discs, capsules,
// boxes and tapered rows, each pixel's coverage taken from its distance to
// the shape's edge so that alpha falls off over about one pixel.
#include "billboard_pictures.h"

#include "noise.h"

#include <cmath>
#include <functional>

namespace {

// Base of every seed in this file; each picture adds its own offset, so the pictures do not share
// noise patterns or random draws.
const uint32_t kSeed = 0xB111u;

// A floating-point RGBA canvas. Shapes are painted one after another, each over what is already
// there, and the result is rounded to bytes only at the end by picture().
struct Rgba {
    int width = 0, height = 0;
    std::vector<double> px;  // r, g, b, a per pixel, 0..1

    // Every pixel starts fully transparent, so a picture's shape in alpha is only what the calls
    // paint.
    Rgba(int w, int h) : width(w), height(h), px(size_t(w) * h * 4, 0.0) {}

    // Paints `colour` over pixel (x, y) with coverage `cover`.
    void put(int x, int y, const double colour[3], double cover)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || cover <= 0.0)
            return;
        cover = cover > 1.0 ? 1.0 : cover;
        double* p = &px[(size_t(y) * width + x) * 4];
        // Over compositing with non-premultiplied colour: the new alpha is a + c(1 - a), and the
        // colour is the alpha-weighted mix divided back by it. An empty pixel painted at coverage
        // 0.5 gets exactly `colour`. Painting a second colour over it at 0.5 gives alpha 0.75 and
        // a colour one third old, two thirds new.
        double a = p[3] + cover * (1.0 - p[3]);
        for (int k = 0; k < 3; k++)
            p[k] = a > 0.0 ? (p[k] * p[3] * (1.0 - cover) + colour[k] * cover) / a : colour[k];
        p[3] = a;
    }
    // Calls distance(x, y) (pixel units, negative inside) over the box and
    // paints its coverage; shade(x, y) scales the colour.
    void shape(double x0, double y0, double x1, double y1, const double colour[3],
               const std::function<double(double, double)>& distance,
               const std::function<double(int, int)>& shade = nullptr)
    {
        // The box is widened by one pixel on each side, so the soft fringe just outside the shape
        // is still visited.
        for (int y = int(std::floor(y0)) - 1; y <= int(y1) + 1; y++) {
            for (int x = int(std::floor(x0)) - 1; x <= int(x1) + 1; x++) {
                double d = distance(x + 0.5, y + 0.5);
                // Coverage is one at half a pixel inside the edge and zero at half a pixel
                // outside, so the edge blends over about one pixel; a pixel centre exactly on the
                // edge gets 0.5.
                double cover = clamp01(0.5 - d);
                if (cover <= 0.0)
                    continue;
                double c[3] = {colour[0], colour[1], colour[2]};
                if (shade) {
                    // The shade is taken per whole pixel and scales only the colour, never the
                    // coverage.
                    double s = shade(x, y);
                    for (double& k : c)
                        k *= s;
                }
                put(x, y, c, cover);
            }
        }
    }
    void disc(double cx, double cy, double r, const double colour[3],
              const std::function<double(int, int)>& shade = nullptr)
    {
        // Signed distance to a circle: the distance from the centre minus the radius.
        shape(cx - r, cy - r, cx + r, cy + r, colour,
              [=](double x, double y) { return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r; }, shade);
    }
    void capsule(double ax, double ay, double bx, double by, double r, const double colour[3])
    {
        double lx = ax < bx ? ax : bx, hx = ax < bx ? bx : ax, ly = ay < by ? ay : by, hy = ay < by ? by : ay;
        shape(lx - r, ly - r, hx + r, hy + r, colour, [=](double x, double y) {
            double dx = bx - ax, dy = by - ay;
            double l2 = dx * dx + dy * dy;
            // t is the pixel's projection onto the segment, clamped to its ends; a zero-length
            // segment uses t = 0, which makes the capsule a disc around a.
            double t = l2 > 0.0 ? clamp01(((x - ax) * dx + (y - ay) * dy) / l2) : 0.0;
            double px = ax + t * dx - x, py = ay + t * dy - y;
            return std::sqrt(px * px + py * py) - r;
        });
    }
    void box(double x0, double y0, double x1, double y1, const double colour[3],
             const std::function<double(int, int)>& shade = nullptr)
    {
        shape(x0, y0, x1, y1, colour, [=](double x, double y) {
            double dx = std::fabs(x - (x0 + x1) / 2) - (x1 - x0) / 2;
            double dy = std::fabs(y - (y0 + y1) / 2) - (y1 - y0) / 2;
            // The larger of the two axis distances is negative inside and zero on the sides.
            // Outside a corner it is the larger offset rather than the true distance, so the
            // corners stay square.
            return dx > dy ? dx : dy;
        }, shade);
    }
    Picture picture() const
    {
        Picture p{width, height, 4, {}};
        p.pixels.resize(px.size());
        for (size_t i = 0; i < px.size(); i++)
            p.pixels[i] = static_cast<unsigned char>(255.0 * clamp01(px[i]) + 0.5);
        return p;
    }
};

double hash01(int x, int y, uint32_t seed)
{
    // Divides the point hash by 2^32, so a hash spanning 32 bits gives a value in [0, 1).
    return double(hash_point(x, y, seed)) / 4294967296.0;
}

// --- Vegetation -------------------------------------------------------------

Picture pine()
{
    // 128 x 256, matching the 0.5 aspect listed for the pine in kVegetation.
    Rgba p(128, 256);
    const double trunk[3] = {0.35, 0.24, 0.15};
    p.box(58, 200, 70, 256, trunk);
    const double needles[3] = {0.16, 0.3, 0.16};
    // Five tiers, each a skirt wider at its foot, with ragged edges.
    for (int tier = 0; tier < 5; tier++) {
        // Tier 0 runs from y 8 to 78 with half width 22, and tier 4 from 160 to 230 with half
        // width 58. The tiers overlap, and each later one is painted over the one above it.
        double top = 8.0 + tier * 38.0, foot = top + 70.0;
        double half = 22.0 + tier * 9.0;
        p.shape(64 - half - 4, top, 64 + half + 4, foot, needles,
                [=](double x, double y) {
                    double t = clamp01((y - top) / (foot - top));
                    // The half width grows linearly from 2 at the tier's top to half + 2 at its
                    // foot, and noise along y makes the outline ragged.
                    double w = half * t + 2.0 + 3.0 * fractal_noise(y / 3.0, tier * 7.0, kSeed + 1, 2, 0.5);
                    double side = std::fabs(x - 64.0) - w;
                    // A hash per column raises the foot by up to 4 pixels for an uneven hem;
                    // taking the larger of the side and foot distances gives the intersection of
                    // the two.
                    double bottom = y - foot + 4.0 * hash01(int(x), tier, kSeed + 2);
                    return side > bottom ? side : bottom;
                },
                [=](int x, int y) {
                    // The first term lights the left side: it adds the full 0.35 for x up to 24
                    // and nothing from x 104 on. The last term brightens each tier towards its
                    // foot, and the hash adds per-pixel grain.
                    return 0.75 + 0.35 * clamp01(0.5 - (x - 64.0) / 80.0) + 0.15 * (hash01(x, y, kSeed + 3) - 0.5) +
                           0.2 * clamp01((y - top) / 140.0);
                });
    }
    return p.picture();
}

// A round crown of leaf clusters on a trunk; `size` 256 for a tree, less
// for a bush (no trunk).
Picture broadleaf(int size, bool trunk, const double leaves[3], uint32_t seed)
{
    Rgba p(size, size);
    double scale = size / 256.0;
    // Trunk and branches are drawn first, so the leaf clusters cover their upper ends.
    if (trunk) {
        const double bark[3] = {0.32, 0.25, 0.18};
        p.capsule(128, 250, 126, 140, 9, bark);
        p.capsule(126, 175, 96, 130, 5, bark);
        p.capsule(127, 165, 160, 120, 5, bark);
    }
    Rng rng = rng_seeded(seed);
    // A tree's crown uses fixed pixel positions, while a bush's crown scales with size. For a 128
    // bush the centre is (64, 74.24) with radii 56.32 and 48.64.
    double cx = size / 2.0, cy = trunk ? 100.0 : size * 0.58, rx = trunk ? 100.0 : size * 0.44,
           ry = trunk ? 86.0 : size * 0.38;
    // Sixty tries of a point in the unit square, kept only inside the unit circle. Fewer than
    // sixty clusters are drawn, spread over an ellipse at 80% of the crown's radii.
    for (int i = 0; i < 60; i++) {
        double a = rng_unit(rng) * 2.0 - 1.0, b = rng_unit(rng) * 2.0 - 1.0;
        if (a * a + b * b > 1.0)
            continue;
        double x = cx + a * rx * 0.8, y = cy + b * ry * 0.8;
        // The radius is 18 plus 14 times the unit draw: up to 32 on a tree. A 128 bush scales by
        // 0.5 and then by 1.6, giving 14.4 up to 25.6.
        double r = (18.0 + 14.0 * rng_unit(rng)) * scale * (trunk ? 1.0 : 1.6);
        // Clusters towards the upper left of the crown are lighter, from 0.75 up to 1.1.
        double light = 0.75 + 0.35 * clamp01(0.5 - (x - cx) / (2 * rx) - (y - cy) / (2 * ry));
        p.disc(x, y, r, leaves, [=](int px, int py) {
            double speck = fractal_noise(px / 3.0, py / 3.0, seed + 7, 2, 0.5);
            // depth is the pixel's distance from the cluster centre as a fraction of r, so each
            // cluster darkens by up to 25% towards its rim.
            double depth = clamp01(std::sqrt((px - x) * (px - x) + (py - y) * (py - y)) / r);
            return light * (0.85 + 0.25 * speck) * (1.0 - 0.25 * depth);
        });
    }
    return p.picture();
}

// --- Course tape and banners --------------------------------------------------

Picture tape()
{
    // 256 x 128, matching the tape's aspect of 2.
    Rgba p(256, 128);
    const double stake[3] = {0.85, 0.85, 0.82};
    const double red[3] = {0.9, 0.12, 0.1}, white[3] = {0.97, 0.97, 0.97};
    for (double x : {10.0, 246.0})
        p.box(x - 3, 40, x + 3, 128, stake);
    // The tape sags between the stakes, red and white in turns.
    for (int x = 8; x < 248; x++) {
        // t runs from -1 at x = 10 to +1 at x = 246, so sag is 58 at the stakes and 68 halfway. y
        // grows downward, so the middle hangs 10 pixels lower.
        double t = (x - 128.0) / 118.0;
        double sag = 58.0 + 10.0 * (1.0 - t * t);
        // Integer division makes 14-pixel stripes: x 8 to 13 is red, 14 to 27 white, and so on.
        const double* colour = ((x / 14) % 2 == 0) ? red : white;
        for (int y = int(sag) - 4; y <= int(sag) + 4; y++)
            p.put(x, y, colour, clamp01(4.0 - std::fabs(y + 0.5 - sag)));
    }
    return p.picture();
}

Picture banner(const double base[3], const double stripe[3], uint32_t seed)
{
    Rgba p(256, 128);
    const double pole[3] = {0.5, 0.5, 0.52};
    p.box(4, 10, 10, 128, pole);
    p.box(246, 10, 252, 128, pole);
    // The cloth spans the gap between the poles, with a slow noise mottle scaling its colour.
    p.box(10, 14, 246, 84, base, [=](int x, int y) {
        return 0.92 + 0.08 * fractal_noise(x / 20.0, y / 20.0, seed, 2, 0.5);
    });
    // Bold blocks standing for letters, a stripe along the foot.
    Rng rng = rng_seeded(seed);
    // For unit draws below 1, each block is 10 to 26 wide and each gap 6 to 12. Only the block's
    // start is checked against 220, so the last block can run past it, but not past the cloth's
    // edge at 246.
    double x = 30;
    while (x < 220) {
        double w = 10 + 16 * rng_unit(rng);
        p.box(x, 30, x + w, 62, stripe);
        x += w + 6 + 6 * rng_unit(rng);
    }
    p.box(10, 70, 246, 80, stripe);
    return p.picture();
}

// --- Figures ----------------------------------------------------------------

struct Pose {
    double left_hand[2], right_hand[2];  // pixel positions
    double left_foot[2], right_foot[2];
};

const double kSkin[3] = {0.85, 0.66, 0.52};
const double kVest[3] = {0.98, 0.5, 0.08};
const double kPants[3] = {0.15, 0.17, 0.25};
const double kShirt[3] = {0.9, 0.9, 0.9};

// A marshal in a vest: 128 x 256, feet on the bottom edge.
void figure(Rgba& p, const Pose& pose)
{
    // Fixed body joints: a pose moves only the hands and feet, and the limbs are capsules from
    // these joints to them.
    const double hip[2] = {64, 138}, shoulder_l[2] = {48, 72}, shoulder_r[2] = {80, 72};
    // Drawn back to front: legs and boots, the vest, its band, arms, hands, neck, head and cap,
    // each covering what came before.
    p.capsule(58, hip[1], pose.left_foot[0], pose.left_foot[1], 8, kPants);
    p.capsule(70, hip[1], pose.right_foot[0], pose.right_foot[1], 8, kPants);
    const double boot[3] = {0.1, 0.08, 0.06};
    // Each boot reaches further to the outside of its foot, 6 pixels against 4 on the inner side.
    p.capsule(pose.left_foot[0] - 6, 250, pose.left_foot[0] + 4, 250, 5, boot);
    p.capsule(pose.right_foot[0] - 4, 250, pose.right_foot[0] + 6, 250, 5, boot);
    p.capsule(64, 76, 64, 132, 18, kVest);
    p.box(50, 100, 78, 106, kShirt);  // the reflective band
    p.capsule(shoulder_l[0], shoulder_l[1], pose.left_hand[0], pose.left_hand[1], 6, kShirt);
    p.capsule(shoulder_r[0], shoulder_r[1], pose.right_hand[0], pose.right_hand[1], 6, kShirt);
    p.disc(pose.left_hand[0], pose.left_hand[1], 5, kSkin);
    p.disc(pose.right_hand[0], pose.right_hand[1], 5, kSkin);
    p.capsule(64, 52, 64, 60, 6, kSkin);  // neck
    p.disc(64, 38, 14, kSkin);
    const double cap[3] = {0.1, 0.1, 0.12};
    // The intersection of a disc of radius 15 around the head centre (64, 38) with the half-plane
    // above y = 34. This covers the top of the head, one pixel wider than the head itself.
    p.shape(50, 20, 80, 36, cap, [](double x, double y) {
        double d = std::sqrt((x - 64) * (x - 64) + (y - 38) * (y - 38)) - 15;
        return d > (y - 34) ? d : (y - 34);
    });
}

// The members are left hand, right hand, left foot, right foot: hands at hip height on either
// side, feet a little apart at y 246.
const Pose kStanding = {{44, 140}, {84, 140}, {56, 246}, {72, 246}};

// A flag on a stick from the hand: `up` raises it over the head.
void flag(Rgba& p, const double hand[2], double tip_x, double tip_y, const double colour[3], bool chequered)
{
    const double stick[3] = {0.4, 0.3, 0.2};
    p.capsule(hand[0], hand[1], tip_x, tip_y, 2.5, stick);
    // The cloth hangs from the tip on the side away from the hand, 40 wide and 28 tall, with its
    // top edge at the tip.
    double dir = tip_x >= hand[0] ? 1.0 : -1.0;
    double x0 = dir > 0 ? tip_x : tip_x - 40, x1 = x0 + 40;
    p.box(x0, tip_y, x1, tip_y + 28, colour, [=](int x, int y) {
        if (!chequered)
            return 0.9 + 0.1 * std::fabs(std::floor((x - x0) / 8.0) - (x - x0) / 8.0 - 0.5);
        int cx = int(std::floor((x - x0) / 7.0)), cy = int(std::floor((y - tip_y) / 7.0));
        // Chequered cloth alternates 7-pixel squares of full colour and 0.08 of it, so a white
        // flag shows white and near-black.
        return (cx + cy) % 2 == 0 ? 1.0 : 0.08;
    });
}

// The starter's board: edge-on while held down, its face when raised.
void board(Rgba& p, const double hand[2], bool face)
{
    const double white[3] = {0.96, 0.96, 0.94}, black[3] = {0.08, 0.08, 0.08};
    if (!face) {
        // Edge-on, the board is a strip 6 wide and 40 tall, from 30 pixels above the hand to 10
        // below it.
        p.box(hand[0] - 3, hand[1] - 30, hand[0] + 3, hand[1] + 10, white);
        return;
    }
    // The face is a 52 x 40 white panel above the hand with two black blocks on it; the right
    // block gets a white inset painted over it.
    p.box(hand[0] - 26, hand[1] - 44, hand[0] + 26, hand[1] - 4, white);
    p.box(hand[0] - 18, hand[1] - 36, hand[0] - 6, hand[1] - 12, black);  // a bold number
    p.box(hand[0] + 2, hand[1] - 36, hand[0] + 18, hand[1] - 12, black);
    p.box(hand[0] + 6, hand[1] - 32, hand[0] + 14, hand[1] - 16, white);
}

// stage indexes kStarter. 0 holds the board down, 1 lifts it, 2 holds it up face-on, and 3 walks
// off with feet and hands spread. Any other value stands with the hands together at the waist and
// shows no board.
Picture starter(int stage)
{
    Rgba p(128, 256);
    Pose pose = kStanding;
    bool face = false;
    switch (stage) {
    case 0: break;
    case 1: pose.right_hand[0] = 100, pose.right_hand[1] = 90; break;
    case 2: pose.right_hand[0] = 92, pose.right_hand[1] = 46, face = true; break;
    case 3:  // walking off
        pose.left_foot[0] = 40, pose.right_foot[0] = 92, pose.left_hand[0] = 36, pose.right_hand[0] = 96;
        pose.right_hand[1] = 130;
        break;
    default: pose.left_hand[0] = 60, pose.left_hand[1] = 110, pose.right_hand[0] = 68, pose.right_hand[1] = 110;
    }
    figure(p, pose);
    // The board is drawn after the figure so that it covers the hand.
    if (stage < 4)
        board(p, pose.right_hand, face);
    return p.picture();
}

Picture lap_board(int which)
{
    Rgba p(128, 256);
    Pose pose = kStanding;
    const double green[3] = {0.1, 0.65, 0.2}, white[3] = {0.97, 0.97, 0.97}, black[3] = {0.05, 0.05, 0.05};
    const double yellow[3] = {0.98, 0.85, 0.1};
    switch (which) {
    case 0:  // a green flag held low: racing
        pose.right_hand[0] = 96, pose.right_hand[1] = 120;
        figure(p, pose);
        flag(p, pose.right_hand, 112, 96, green, false);
        break;
    case 1:  // half-way: a board, half black, half white, raised
        pose.right_hand[0] = 90, pose.right_hand[1] = 50;
        pose.left_hand[0] = 38, pose.left_hand[1] = 50;
        figure(p, pose);
        // Two 34 x 40 halves meeting at x = 64, the figure's centre line, held above the head
        // between the raised hands.
        p.box(30, 8, 64, 48, black);
        p.box(64, 8, 98, 48, white);
        (void)yellow;
        break;
    case 2:  // last lap: the white flag raised
        pose.right_hand[0] = 92, pose.right_hand[1] = 44;
        figure(p, pose);
        flag(p, pose.right_hand, 86, 6, white, false);
        break;
    default:  // finished: the chequered flag over the head
        pose.right_hand[0] = 86, pose.right_hand[1] = 40;
        figure(p, pose);
        flag(p, pose.right_hand, 80, 4, white, true);
    }
    return p.picture();
}

Picture marshal(bool waving)
{
    Rgba p(128, 256);
    Pose pose = kStanding;
    const double yellow[3] = {0.98, 0.85, 0.1};
    if (waving) {
        pose.right_hand[0] = 94, pose.right_hand[1] = 48;
        figure(p, pose);
        flag(p, pose.right_hand, 104, 8, yellow, false);
    } else {
        figure(p, pose);
        const double stick[3] = {0.4, 0.3, 0.2};
        // The stick runs down from just above the hand to y 200, and the rolled flag is a box over
        // its lower 40 pixels.
        p.capsule(pose.right_hand[0], pose.right_hand[1] - 10, pose.right_hand[0] + 2, 200, 2.5, stick);
        p.box(pose.right_hand[0] - 4, 160, pose.right_hand[0] + 6, 200, yellow);  // the rolled flag
    }
    return p.picture();
}

// Each aspect is width over height of the picture drawn for that name: 128 x 256 gives 0.5, while
// 256 x 256 trees and 128 x 128 bushes give 1.
const std::vector<BillboardPicture> kVegetation = {
    {"scenery/tree_pine.png", 0.5},
    {"scenery/tree_oak.png", 1.0},
    {"scenery/tree_olive.png", 1.0},
    {"scenery/bush_green.png", 1.0},
    {"scenery/bush_dry.png", 1.0},
};
const BillboardPicture kTape = {"scenery/tape.png", 2.0};
const std::vector<BillboardPicture> kBanners = {
    {"scenery/banner_red.png", 2.0},
    {"scenery/banner_blue.png", 2.0},
};
const std::vector<BillboardPicture> kStarter = {
    {"scenery/starter_1.png", 0.5}, {"scenery/starter_2.png", 0.5}, {"scenery/starter_3.png", 0.5},
    {"scenery/starter_4.png", 0.5}, {"scenery/starter_5.png", 0.5},
};
const std::vector<BillboardPicture> kLapBoard = {
    {"scenery/lapboard_normal.png", 0.5},
    {"scenery/lapboard_halfway.png", 0.5},
    {"scenery/lapboard_lastlap.png", 0.5},
    {"scenery/lapboard_finished.png", 0.5},
};
const std::vector<BillboardPicture> kMarshal = {
    {"scenery/marshal_idle.png", 0.5},
    {"scenery/marshal_wave.png", 0.5},
};

}  // namespace

const std::vector<BillboardPicture>& vegetation_pictures() { return kVegetation; }
const BillboardPicture& tape_picture() { return kTape; }
const std::vector<BillboardPicture>& banner_pictures() { return kBanners; }
const std::vector<BillboardPicture>& starter_pictures() { return kStarter; }
const std::vector<BillboardPicture>& lap_board_pictures() { return kLapBoard; }
const std::vector<BillboardPicture>& marshal_pictures() { return kMarshal; }

// The names in the tables are the only key. Each is matched in turn to its drawing call, and a
// list index chooses the stage, board or marshal pose. An unknown name gives an empty Picture.
Picture billboard_picture(const std::string& name)
{
    const double oak[3] = {0.22, 0.4, 0.14}, olive[3] = {0.36, 0.42, 0.24}, bush[3] = {0.2, 0.42, 0.16},
                 dry[3] = {0.45, 0.42, 0.22};
    const double red[3] = {0.82, 0.1, 0.1}, white[3] = {0.97, 0.97, 0.95}, blue[3] = {0.1, 0.22, 0.7},
                 yellow[3] = {0.98, 0.85, 0.1};
    if (name == kVegetation[0].name)
        return pine();
    if (name == kVegetation[1].name)
        return broadleaf(256, true, oak, kSeed + 20);
    if (name == kVegetation[2].name)
        return broadleaf(256, true, olive, kSeed + 21);
    if (name == kVegetation[3].name)
        return broadleaf(128, false, bush, kSeed + 22);
    if (name == kVegetation[4].name)
        return broadleaf(128, false, dry, kSeed + 23);
    if (name == kTape.name)
        return tape();
    if (name == kBanners[0].name)
        return banner(red, white, kSeed + 30);
    if (name == kBanners[1].name)
        return banner(blue, yellow, kSeed + 31);
    for (size_t i = 0; i < kStarter.size(); i++)
        if (name == kStarter[i].name)
            return starter(int(i));
    for (size_t i = 0; i < kLapBoard.size(); i++)
        if (name == kLapBoard[i].name)
            return lap_board(int(i));
    for (size_t i = 0; i < kMarshal.size(); i++)
        if (name == kMarshal[i].name)
            return marshal(i == 1);
    return Picture{};
}

bool add_billboard_pictures(Archive& archive)
{
    // Collects pointers into the tables with the tape last; the first archive_add that fails ends
    // the loop and returns false.
    std::vector<const BillboardPicture*> all;
    for (const auto* list : {&kVegetation, &kBanners, &kStarter, &kLapBoard, &kMarshal})
        for (const BillboardPicture& p : *list)
            all.push_back(&p);
    all.push_back(&kTape);
    for (const BillboardPicture* p : all)
        if (!archive_add(archive, p->name, picture_png(billboard_picture(p->name))))
            return false;
    return true;
}
