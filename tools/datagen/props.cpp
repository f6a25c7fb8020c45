// The props' models are boxes, tubes and a few hand-made faces laid over
// rectangles of one atlas; the atlas is painted rectangle by rectangle from
// integer noise, with a height picture for the normal map and a shine
// picture for the specular map.
#include "props.h"

#include "noise.h"
#include "png_encode.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The atlas is 512 pixels square, so each of its 4 x 4 rectangles is 128 pixels a side; all
// rectangle edges are multiples of 0.25 and land on whole pixels.
constexpr int kAtlasSize = 512;
// Base seed for every painter's noise; each painter adds its own offset so no two surfaces share a
// pattern.
const uint32_t kPropSeed = 0x9409u;

// The atlas: 4 x 4 rectangles (v from the top).
namespace atlas {
constexpr UvRect kStraw{0, 0, 0.25, 0.25};
constexpr UvRect kStrawEnd{0.25, 0, 0.5, 0.25};
constexpr UvRect kTuffOrange{0.5, 0, 0.75, 0.25};
constexpr UvRect kTuffBlue{0.75, 0, 1, 0.25};
constexpr UvRect kGateFace{0, 0.25, 0.25, 0.5};
constexpr UvRect kSteel{0.25, 0.25, 0.5, 0.5};
constexpr UvRect kCabin{0.5, 0.25, 0.75, 0.5};
constexpr UvRect kRoof{0.75, 0.25, 1, 0.5};
constexpr UvRect kCanvasRed{0, 0.5, 0.25, 0.75};
constexpr UvRect kCanvasBlue{0.25, 0.5, 0.5, 0.75};
constexpr UvRect kConcrete{0.5, 0.5, 0.75, 0.75};
constexpr UvRect kAdPanel{0.75, 0.5, 1, 0.75};
constexpr UvRect kCrowd{0, 0.75, 0.25, 1};
constexpr UvRect kSeats{0.25, 0.75, 0.5, 1};
constexpr UvRect kLamp{0.5, 0.75, 0.75, 1};
constexpr UvRect kWood{0.75, 0.75, 1, 1};
}  // namespace atlas

// Indexed by PropKind, so the order must follow the enum. Both tuff blocks share one shape file
// and both tents another, which add_props writes once; an empty shape name means the prop gets no
// shape file.
const PropFiles kFiles[kPropCount] = {
    {"scenery/haybale.rg", "scenery/haybale.shp"},
    {"scenery/tuff_orange.rg", "scenery/tuffblock.shp"},
    {"scenery/tuff_blue.rg", "scenery/tuffblock.shp"},
    {"startgate.rg", "startgate.shp"},
    {"scenery/tower.rg", "scenery/tower.shp"},
    {"scenery/tent_red.rg", "scenery/tent.shp"},
    {"scenery/tent_blue.rg", "scenery/tent.shp"},
    {"scenery/wall.rg", "scenery/wall.shp"},
    {"scenery/grandstand.rg", ""},
    {"scenery/light_tower.rg", ""},
};

// --- Painting ---------------------------------------------------------------

struct Canvas {
    // Three doubles per pixel, row by row from the top, in the same pixel order as height and
    // shine.
    std::vector<double> rgb = std::vector<double>(size_t(kAtlasSize) * kAtlasSize * 3, 0.5);
    std::vector<double> height = std::vector<double>(size_t(kAtlasSize) * kAtlasSize, 0.0);
    std::vector<double> shine = std::vector<double>(size_t(kAtlasSize) * kAtlasSize, 0.2);
};

// Per-pixel grain in [0, 1) from the integer hash, with no blending between neighbours.
double hash01(int x, int y, uint32_t seed)
{
    return double(hash_point(x, y, seed)) / 4294967296.0;
}

// Calls paint(rgb, height, shine, u, v, x, y) over a rectangle, u and v in
// 0..1 inside it, x and y its pixel.
using Painter = std::function<void(double*, double&, double&, double, double, int, int)>;
// u and v are taken at pixel centres (the first of 128 pixels has u = 0.5/128), while x and y are
// atlas pixels, so noise read at x and y keeps its scale whatever the rectangle's size.
void paint(Canvas& c, const UvRect& r, const Painter& painter)
{
    int x0 = int(r.u0 * kAtlasSize), x1 = int(r.u1 * kAtlasSize);
    int y0 = int(r.v0 * kAtlasSize), y1 = int(r.v1 * kAtlasSize);
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            size_t i = size_t(y) * kAtlasSize + size_t(x);
            painter(&c.rgb[3 * i], c.height[i], c.shine[i], (x - x0 + 0.5) / (x1 - x0), (y - y0 + 0.5) / (y1 - y0), x,
                    y);
        }
    }
}

// shade scales all three channels; values above one are allowed here and clamped only when written
// to bytes.
void set_rgb(double* rgb, double r, double g, double b, double shade)
{
    rgb[0] = r * shade, rgb[1] = g * shade, rgb[2] = b * shade;
}

void paint_plastic(Canvas& c, const UvRect& r, double red, double green, double blue)
{
    paint(c, r, [&](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Moulded ribs across the block and a scuffed lower edge.
        double rib = smoothstep(0.0, 0.08, std::fabs(u * 4.0 - std::floor(u * 4.0) - 0.5) - 0.38);
        // v counts from the top, so the scuff only reaches the bottom 30% of the rectangle.
        double scuff = 0.12 * smoothstep(0.7, 1.0, v) * fractal_noise(x / 6.0, y / 6.0, kPropSeed + 1, 3, 0.5);
        double shade = 0.92 + 0.05 * (hash01(x, y, kPropSeed + 2) - 0.5) - 0.15 * rib - scuff;
        set_rgb(rgb, red, green, blue, shade);
        h = -0.6 * rib;
        s = 0.55 - 0.3 * scuff;
    });
}

void paint_canvas(Canvas& c, const UvRect& r, double red, double green, double blue)
{
    paint(c, r, [&](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Broad stripes of colour and white, a weave, and a valance edge.
        bool white = int(std::floor(u * 6.0)) % 2 == 1;
        // A pixel checkerboard of plus or minus 0.04; scaled by four in the height it gives the
        // normal map a fine weave.
        double weave = 0.04 * ((x + y) % 2 == 0 ? 1.0 : -1.0);
        double shade = 0.95 + weave - 0.1 * smoothstep(0.85, 1.0, v);
        if (white)
            set_rgb(rgb, 0.95, 0.95, 0.93, shade);
        else
            set_rgb(rgb, red, green, blue, shade);
        h = weave * 4.0;
        s = 0.15;
    });
}

Canvas paint_atlas()
{
    Canvas c;
    // Straw: golden strands along u with darker twine bands.
    paint(c, atlas::kStraw, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // The noise changes six times faster across x than down y, so its streaks run along v.
        double strand = fractal_noise(x / 1.5, y / 9.0, kPropSeed + 10, 3, 0.6);
        // The reversed edges make each term 1 on u = 0.3 or 0.7 and 0 beyond 0.02 from it; twine
        // then pulls the colour toward 0.45 grey.
        double twine = smoothstep(0.02, 0.0, std::fabs(u - 0.3)) + smoothstep(0.02, 0.0, std::fabs(u - 0.7));
        double shade = 0.85 + 0.2 * strand;
        set_rgb(rgb, 0.86, 0.74, 0.42, shade);
        for (int k = 0; k < 3; k++)
            rgb[k] += (0.45 - rgb[k]) * twine;
        h = strand - 0.8 * twine;
        s = 0.1;
        (void)v;
    });
    paint(c, atlas::kStrawEnd, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        double swirl = fractal_noise(x / 3.0, y / 3.0, kPropSeed + 11, 4, 0.6);
        set_rgb(rgb, 0.8, 0.68, 0.38, 0.82 + 0.22 * swirl);
        h = swirl;
        s = 0.08;
        (void)u, (void)v;
    });
    paint_plastic(c, atlas::kTuffOrange, 0.95, 0.45, 0.08);
    paint_plastic(c, atlas::kTuffBlue, 0.12, 0.3, 0.78);
    // The gate's face: yellow with a black stripe and bolt heads.
    paint(c, atlas::kGateFace, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        bool stripe = v > 0.42 && v < 0.58;
        double bolt = 0.0;
        for (double bu : {0.08, 0.5, 0.92})
            for (double bv : {0.15, 0.85}) {
                // Squared distance in rectangle units; a bolt is full within about 0.024 of its
                // centre and gone past about 0.035, and it greys the colour, raises the height and
                // adds shine.
                double d = (u - bu) * (u - bu) + (v - bv) * (v - bv);
                bolt += smoothstep(0.0012, 0.0006, d);
            }
        double rust = 0.08 * fractal_noise(x / 5.0, y / 5.0, kPropSeed + 12, 3, 0.5);
        if (stripe)
            set_rgb(rgb, 0.1, 0.1, 0.1, 1.0 + rust);
        else
            set_rgb(rgb, 0.95, 0.78, 0.1, 0.95 - rust);
        for (int k = 0; k < 3; k++)
            rgb[k] += (0.6 - rgb[k]) * bolt;
        h = bolt;
        s = 0.45 + 0.4 * bolt;
    });
    // Galvanised steel.
    paint(c, atlas::kSteel, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        double mottle = fractal_noise(x / 8.0, y / 8.0, kPropSeed + 13, 4, 0.5);
        set_rgb(rgb, 0.62, 0.64, 0.66, 0.9 + 0.12 * mottle);
        h = 0.2 * mottle;
        s = 0.7 + 0.2 * mottle;
        (void)u, (void)v;
    });
    // The tower's cabin: white boards with a band of dark windows.
    paint(c, atlas::kCabin, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Windows fill v from 0.2 to 0.55 in three columns, each taking the middle 76% of its
        // third of u.
        bool window = v > 0.2 && v < 0.55 && std::fabs(u * 3.0 - std::floor(u * 3.0) - 0.5) < 0.38;
        // Ten boards down v; board rises only in the outer 0.1 of each, at the seams.
        double board = smoothstep(0.0, 0.1, std::fabs(v * 10.0 - std::floor(v * 10.0) - 0.5) - 0.4);
        if (window) {
            set_rgb(rgb, 0.15, 0.2, 0.26, 1.0 + 0.3 * (1.0 - v));
            h = -1.0;
            s = 0.95;
        } else {
            set_rgb(rgb, 0.92, 0.92, 0.9, 0.94 - 0.12 * board + 0.03 * (hash01(x, y, kPropSeed + 14) - 0.5));
            h = -0.4 * board;
            s = 0.25;
        }
    });
    // Corrugated roof sheet.
    paint(c, atlas::kRoof, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Sixteen corrugations across u; wave is a triangle rising from 0.5 mid-corrugation to 1
        // at each crest line.
        double wave = 0.5 + 0.5 * std::fabs(u * 16.0 - std::floor(u * 16.0) - 0.5) * 2.0;
        set_rgb(rgb, 0.55, 0.58, 0.6, 0.8 + 0.2 * wave + 0.04 * (hash01(x, y, kPropSeed + 15) - 0.5));
        h = wave;
        s = 0.6;
        (void)v;
    });
    paint_canvas(c, atlas::kCanvasRed, 0.82, 0.12, 0.1);
    paint_canvas(c, atlas::kCanvasBlue, 0.1, 0.25, 0.7);
    // Concrete with stains, and a painted stripe at the foot.
    paint(c, atlas::kConcrete, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        double stain = fractal_noise(x / 12.0, y / 12.0, kPropSeed + 16, 4, 0.55);
        double grit = hash01(x, y, kPropSeed + 17) - 0.5;
        set_rgb(rgb, 0.7, 0.7, 0.68, 0.9 + 0.1 * stain + 0.06 * grit);
        // The painted stripe replaces the stained colour over the bottom 12%, keeping only the
        // grit.
        if (v > 0.88)
            set_rgb(rgb, 0.9, 0.9, 0.88, 0.95 + 0.05 * grit);
        h = 0.3 * grit + 0.2 * stain;
        s = 0.12;
        (void)u;
    });
    // An advertising panel: bold blocks of colour in a frame.
    paint(c, atlas::kAdPanel, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Four vertical blocks of colour; u stays below one, and the index is held in 0..3 either
        // way.
        int block = int(std::floor(u * 4.0));
        const double colours[4][3] = {{0.9, 0.1, 0.1}, {0.98, 0.98, 0.98}, {0.1, 0.2, 0.75}, {0.98, 0.8, 0.1}};
        const double* col = colours[block < 0 ? 0 : block > 3 ? 3 : block];
        // A dark band through each block's middle: within 0.12 of v = 0.5 and 70% of the block's
        // width.
        bool band = std::fabs(v - 0.5) < 0.12 && std::fabs(u * 4.0 - std::floor(u * 4.0) - 0.5) < 0.35;
        set_rgb(rgb, col[0], col[1], col[2], band ? 0.35 : 0.95);
        if (u < 0.02 || u > 0.98 || v < 0.04 || v > 0.96)
            set_rgb(rgb, 0.15, 0.15, 0.15, 1.0);
        h = 0.0;
        s = 0.35 + 0.02 * (hash01(x, y, kPropSeed + 18) - 0.5);
    });
    // A crowd: heads and shirts of every colour in rows.
    paint(c, atlas::kCrowd, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Rows are 8 pixels high and seats 6 wide; odd rows shift 3 pixels so heads sit staggered.
        int row = y / 8, seat = (x + (row % 2) * 3) / 6;
        uint32_t who = hash_point(seat, row, kPropSeed + 19);
        double fy = (y % 8) / 8.0;
        // The hash's low three bytes give the shirt colour; its top byte decides an empty seat (a
        // value divisible by five) and its bits 26-27 pick one of four skin tones from 0.45 to
        // 0.9.
        double shirt[3] = {double(who & 255) / 255.0, double((who >> 8) & 255) / 255.0, double((who >> 16) & 255) / 255.0};
        if ((who >> 24) % 5 == 0) {
            set_rgb(rgb, 0.3, 0.3, 0.32, 1.0);  // an empty seat
        } else if (fy < 0.4) {
            double skin = 0.45 + 0.45 * double((who >> 26) & 3) / 3.0;
            set_rgb(rgb, skin, skin * 0.78, skin * 0.62, 1.0);
        } else {
            set_rgb(rgb, shirt[0], shirt[1], shirt[2], 0.85);
        }
        h = fy < 0.4 ? 0.6 : 0.0;
        s = 0.05;
        (void)u, (void)v;
    });
    paint(c, atlas::kSeats, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Eight seat rows down v; row is 0 mid-row and 0.5 at the borders, which come out
        // brightest and highest.
        double row = std::fabs(v * 8.0 - std::floor(v * 8.0) - 0.5);
        set_rgb(rgb, 0.2, 0.3, 0.55, 0.8 + 0.3 * row + 0.04 * (hash01(x, y, kPropSeed + 20) - 0.5));
        h = row;
        s = 0.3;
        (void)u;
    });
    // Floodlights: bright lenses in a dark grid.
    paint(c, atlas::kLamp, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        // Offsets from the centre of each cell of a 4 x 3 grid; a lens is full where the squared
        // offset is under 0.12 and gone past 0.2.
        double cu = u * 4.0 - std::floor(u * 4.0) - 0.5, cv = v * 3.0 - std::floor(v * 3.0) - 0.5;
        double lens = smoothstep(0.2, 0.12, cu * cu + cv * cv);
        set_rgb(rgb, 0.2 + 0.8 * lens, 0.2 + 0.78 * lens, 0.22 + 0.7 * lens, 1.0);
        h = lens;
        s = 0.9;
        (void)x, (void)y;
    });
    paint(c, atlas::kWood, [](double* rgb, double& h, double& s, double u, double v, int x, int y) {
        double grain = fractal_noise(x / 2.0, y / 14.0, kPropSeed + 21, 4, 0.6);
        set_rgb(rgb, 0.55, 0.38, 0.22, 0.85 + 0.2 * grain);
        h = grain;
        s = 0.1;
        (void)u, (void)v;
    });
    return c;
}

const Canvas& atlas_canvas()
{
    // Painted once, on first use, and shared by the colour, normal and specular pictures.
    static const Canvas canvas = paint_atlas();
    return canvas;
}

unsigned char byte_of(double v)
{
    // Clamps then rounds: 0.5 becomes 128 and 1.0 becomes 255.
    return static_cast<unsigned char>(255.0 * clamp01(v) + 0.5);
}

// --- Models -----------------------------------------------------------------

void quad(MeshBuild& mesh, const double a[3], const double b[3], const double c[3], const double d[3],
          const UvRect& uv)
{
    // a b c d counter-clockwise seen from the front; the normal from the edges.
    double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // The normal is (b - a) x (d - a), so the corner order sets which way the face looks; c is not
    // used and is taken to lie in the same plane.
    double e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& k : n)
        k /= l;
    // The identity placement: the corners are already in the model's frame.
    Place none;
    // v counts from the top, so the near edge a-b takes v1 (the rectangle's bottom) and d the
    // top-left corner.
    uint32_t ia = mesh_vertex(mesh, none, a, n, uv.u0, uv.v1);
    uint32_t ib = mesh_vertex(mesh, none, b, n, uv.u1, uv.v1);
    uint32_t ic = mesh_vertex(mesh, none, c, n, uv.u1, uv.v0);
    uint32_t id = mesh_vertex(mesh, none, d, n, uv.u0, uv.v0);
    mesh_triangle(mesh, ia, ib, ic);
    mesh_triangle(mesh, ia, ic, id);
}

// The given value is the specular exponent; reflectivity and colour keep MeshBuild's defaults.
MeshBuild lit_mesh(float shininess)
{
    MeshBuild mesh;
    mesh.mode = shininess;
    return mesh;
}

ModelBuild hay_bale()
{
    MeshBuild m = lit_mesh(4);
    // Centred 0.75 up with half height 0.75, so the bale stands on y = 0.
    mesh_box(m, place_at(0, 0.75, 0), 2.0, 0.75, 1.0, atlas::kStraw);
    return {{m}, {}};
}

ModelBuild tuff_block(const UvRect& colour)
{
    MeshBuild m = lit_mesh(24);
    mesh_box(m, place_at(0, 0.85, 0), 2.0, 0.85, 0.75, colour);
    // The block's top is at 1.7, so the ridge spans 1.7 to 1.9.
    mesh_box(m, place_at(0, 1.8, 0), 1.8, 0.1, 0.45, colour);  // the interlocking ridge on top
    return {{m}, {}};
}

// One rider's gate piece, modelled fallen: the plate lies flat toward the
// track (-z) from its hinge at the origin, a base beam behind the hinge on
// the riders' side. Standing, the race tilts it about x so that its far edge
// rises into the riders' way; the hinge rod shines.
ModelBuild start_gate()
{
    MeshBuild m = lit_mesh(16);
    // The base beam runs from z = 0 to 0.6 behind the hinge; the plate spans z = -2.45 to -0.05,
    // lying 0.04 to 0.16 up.
    mesh_box(m, place_at(0, 0.1, 0.3), 2.45, 0.1, 0.3, atlas::kSteel);
    mesh_box(m, place_at(0, 0.1, -1.25), 2.3, 0.06, 1.2, atlas::kGateFace);
    // A separate mesh because its mode is reflective, and it is listed after the lit mesh.
    MeshBuild chrome;
    chrome.mode = -1;
    chrome.reflectivity = 0.45f;
    double a[3] = {-2.45, 0.12, 0.0}, b[3] = {2.45, 0.12, 0.0};
    mesh_rod(chrome, Place{}, a, b, 0.09, 8, atlas::kSteel);
    return {{m, chrome}, {}};
}

// A timing tower: four legs with braces, a deck, a cabin and its roof.
ModelBuild tower()
{
    MeshBuild m = lit_mesh(12);
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2)
            mesh_tube(m, place_at(3.5 * sx, 0, 3.5 * sz), 0.0, 16.0, 0.3, 0.3, 8, true, atlas::kSteel);
    // Sides 0 and 1 lie at +3.5 and sides 2 and 3 at -3.5; even sides run along x, odd along z.
    // Each side gets two diagonals rising 7, from y = 1 to 8 and from 8.5 to 15.5, below the 16 ft
    // legs.
    for (int side = 0; side < 4; side++) {
        double s = side < 2 ? 1.0 : -1.0;
        for (double y0 : {1.0, 8.5}) {
            double a[3], b[3];
            if (side % 2 == 0) {
                a[0] = -3.5, a[1] = y0, a[2] = 3.5 * s, b[0] = 3.5, b[1] = y0 + 7, b[2] = 3.5 * s;
            } else {
                a[0] = 3.5 * s, a[1] = y0, a[2] = -3.5, b[0] = 3.5 * s, b[1] = y0 + 7, b[2] = 3.5;
            }
            mesh_rod(m, Place{}, a, b, 0.12, 6, atlas::kSteel);
        }
    }
    // Deck from 16.0 to 16.4 on the legs' tops; the cabin spans 16.4 to 22.4 and the roof 22.4 to
    // 22.8.
    mesh_box(m, place_at(0, 16.2, 0), 4.5, 0.2, 4.5, atlas::kWood);
    mesh_box(m, place_at(0, 19.4, 0), 3.6, 3.0, 3.6, atlas::kCabin);
    mesh_box(m, place_at(0, 22.6, 0), 4.4, 0.2, 4.4, atlas::kRoof);
    // The sheet metal roof's sheen: a skin just outside the roof that only
    // the reflection pass draws.
    MeshBuild sheen;
    sheen.mode = -1;
    sheen.reflectivity = 0.25f;
    // Each half size is 0.02 larger than the roof, so the skin stays just outside it.
    mesh_box(sheen, place_at(0, 22.6, 0), 4.42, 0.22, 4.42, atlas::kRoof);
    return {{m, sheen}, {}};
}

// A paddock canopy: four poles and a pyramid roof with a valance.
ModelBuild tent(const UvRect& canvas)
{
    MeshBuild m = lit_mesh(6);
    const double h = 7.0, half = 5.0, apex = 9.5;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2)
            mesh_tube(m, place_at(half * sx, 0, half * sz), 0.0, h, 0.12, 0.12, 6, true, atlas::kSteel);
    // Corners at the poles' tops, in the order that makes each roof triangle face out: for the
    // first, (b - a) x (apex - a) = (0, 50, 25), up and toward +z.
    const double corners[4][3] = {{-half, h, half}, {half, h, half}, {half, h, -half}, {-half, h, -half}};
    const double top[3] = {0, apex, 0};
    for (int i = 0; i < 4; i++) {
        const double* a = corners[i];
        const double* b = corners[(i + 1) % 4];
        // Roof triangle: a, b, apex counter-clockwise from outside (above).
        double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double e2[3] = {top[0] - a[0], top[1] - a[1], top[2] - a[2]};
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& k : n)
            k /= l;
        Place none;
        uint32_t ia = mesh_vertex(m, none, a, n, canvas.u0, canvas.v1);
        uint32_t ib = mesh_vertex(m, none, b, n, canvas.u1, canvas.v1);
        // The eave takes the rectangle's bottom edge and the apex its top middle.
        uint32_t ic = mesh_vertex(m, none, top, n, (canvas.u0 + canvas.u1) / 2, canvas.v0);
        mesh_triangle(m, ia, ib, ic);
        // Its underside, seen from the paddock.
        double under[3] = {-n[0], -n[1], -n[2]};
        uint32_t ja = mesh_vertex(m, none, a, under, canvas.u0, canvas.v1);
        uint32_t jb = mesh_vertex(m, none, b, under, canvas.u1, canvas.v1);
        uint32_t jc = mesh_vertex(m, none, top, under, (canvas.u0 + canvas.u1) / 2, canvas.v0);
        // Reversed order with the negated normal, so the same face is drawn from below.
        mesh_triangle(m, jb, ja, jc);
        // The valance hanging from the edge, outside and in.
        double a_low[3] = {a[0], h - 0.8, a[2]}, b_low[3] = {b[0], h - 0.8, b[2]};
        quad(m, a_low, b_low, b, a, canvas);
        quad(m, b_low, a_low, a, b, canvas);
    }
    return {{m}, {}};
}

// A stretch of stadium wall 20 ft long, 4 ft high, with advertising both sides.
ModelBuild wall()
{
    MeshBuild m = lit_mesh(4);
    // The concrete is 20 x 4 x 0.9; the panels are 1.0 thick, so each stands 0.05 proud of both
    // faces, from y = 0.8 to 3.6.
    mesh_box(m, place_at(0, 2.0, 0), 10.0, 2.0, 0.45, atlas::kConcrete);
    mesh_box(m, place_at(-5.0, 2.2, 0), 4.8, 1.4, 0.5, atlas::kAdPanel);
    mesh_box(m, place_at(5.0, 2.2, 0), 4.8, 1.4, 0.5, atlas::kAdPanel);
    return {{m}, {}};
}

// A block of grandstand 40 ft wide rising away from the track (+z), full of
// spectators, with a roof on posts.
ModelBuild grandstand()
{
    MeshBuild m = lit_mesh(4);
    const int steps = 6;
    for (int i = 0; i < steps; i++) {
        // Step i is a box from the ground to 3 + 2.5i, 4 deep and centred at z = 2 + 4i; the last
        // of six tops out at 15.5 over z = 20 to 24.
        double top = 3.0 + 2.5 * i;
        mesh_box(m, place_at(0, top / 2, 2.0 + 4.0 * i), 20.0, top / 2, 2.0, atlas::kSeats);
    }
    // The crowd, a sheet over the steps.
    double a[3] = {-20, 4.2, 0.2}, b[3] = {20, 4.2, 0.2};
    // The sheet rises from y = 4.2 at the front to 17.3 (the top step plus 1.8) at z = 23.
    double c[3] = {20, 3.0 + 2.5 * (steps - 1) + 1.8, 4.0 * steps - 1.0}, d[3] = {-20, c[1], c[2]};
    // In this order the normal is (a - b) x (c - b), which comes out up and toward -z.
    quad(m, b, a, d, c, atlas::kCrowd);  // facing the track and the sky
    for (int sx = -1; sx <= 1; sx += 2) {
        // Back posts stand at z = 23.5 and front posts at z = 6, 1 in from each end of the 40 ft
        // width.
        mesh_tube(m, place_at(19.0 * sx, 0, 4.0 * steps - 0.5), 0.0, 26.0, 0.35, 0.35, 8, true, atlas::kSteel);
        mesh_tube(m, place_at(19.0 * sx, 0, 6.0), 0.0, 22.0, 0.3, 0.3, 8, true, atlas::kSteel);
    }
    // Centred at z = 13 with half depth 12.5, the roof spans z = 0.5 to 25.5 at y = 23.7 to 24.3.
    mesh_box(m, place_at(0, 24.0, 13.0), 21.0, 0.3, 12.5, atlas::kRoof);
    return {{m}, {}};
}

// A floodlight mast 60 ft high; its lamps light themselves.
ModelBuild light_tower()
{
    MeshBuild steel = lit_mesh(20);
    // The mast tapers from radius 0.9 at the ground to 0.5 at the top.
    mesh_tube(steel, Place{}, 0.0, 60.0, 0.9, 0.5, 10, true, atlas::kSteel);
    // The head box spans y = 58.3 to 64.7 and z = 0.05 to 0.75; the lamp face at z = -0.05 sits
    // 0.1 in front of it.
    mesh_box(steel, place_at(0, 61.5, 0.4), 5.5, 3.2, 0.35, atlas::kSteel);
    MeshBuild lamps;
    lamps.mode = -2;
    lamps.colour[0] = 1.0f, lamps.colour[1] = 0.98f, lamps.colour[2] = 0.9f;
    double a[3] = {5.2, 58.6, -0.05}, b[3] = {-5.2, 58.6, -0.05};
    double c[3] = {-5.2, 64.4, -0.05}, d[3] = {5.2, 64.4, -0.05};
    // Corner order gives a normal of -z, toward the lamp side of the head.
    quad(lamps, a, b, c, d, atlas::kLamp);
    return {{steel, lamps}, {}};
}

// --- Shapes -----------------------------------------------------------------

struct ShapeMaterial {
    // Written unchanged after every sphere of a shape, so each sphere of one prop shares its
    // material.
    double friction, spring, damping;
};
constexpr ShapeMaterial kStraw = {0.8, 1500.0, 150.0};
constexpr ShapeMaterial kPlastic = {0.6, 3000.0, 120.0};
constexpr ShapeMaterial kSteelPost = {0.5, 10000.0, 250.0};
constexpr ShapeMaterial kConcreteWall = {0.6, 12000.0, 300.0};

struct ShapeSphere {
    double x, y, z, radius;
};

std::string shape_text(const std::vector<ShapeSphere>& spheres, ShapeMaterial m)
{
    // A count line, then one line per sphere: x, y, z and radius to four decimals, friction to
    // four, spring and damping to one.
    std::string text = std::to_string(spheres.size()) + "\n";
    char line[160];
    for (const ShapeSphere& s : spheres) {
        snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.4f %.1f %.1f\n", s.x, s.y, s.z, s.radius, m.friction,
                 m.spring, m.damping);
        text += line;
    }
    return text;
}

}  // namespace

const PropFiles& prop_files(PropKind kind)
{
    // kind must be below kPropCount to index the table.
    return kFiles[kind];
}

const char* prop_picture()
{
    return "scenery/props.png";
}

ModelBuild prop_model(PropKind kind)
{
    switch (kind) {
    case kPropHayBale: return hay_bale();
    case kPropTuffOrange: return tuff_block(atlas::kTuffOrange);
    case kPropTuffBlue: return tuff_block(atlas::kTuffBlue);
    case kPropStartGate: return start_gate();
    case kPropTower: return tower();
    case kPropTentRed: return tent(atlas::kCanvasRed);
    case kPropTentBlue: return tent(atlas::kCanvasBlue);
    case kPropWall: return wall();
    case kPropGrandstand: return grandstand();
    case kPropLightTower: return light_tower();
    case kPropCount: break;
    }
    // Reached only for kPropCount or a value outside the enum, giving a model with no meshes.
    return {};
}

std::string prop_shape_text(PropKind kind)
{
    std::vector<ShapeSphere> s;
    switch (kind) {
    case kPropHayBale:
        // Three spheres of radius 0.85 along the bale's length at its centre height, reaching to x
        // = 2.05 against the box's 2.0.
        for (double x : {-1.2, 0.0, 1.2})
            s.push_back({x, 0.75, 0.0, 0.85});
        return shape_text(s, kStraw);
    case kPropTuffOrange:
    case kPropTuffBlue:
        for (double x : {-1.25, 0.0, 1.25})
            s.push_back({x, 0.9, 0.0, 0.85});
        return shape_text(s, kPlastic);
    case kPropStartGate:
        // Two rows of four spheres over the fallen plate, at z = -0.5 and -1.7, close to the
        // ground.
        for (double z : {-0.5, -1.7})
            for (double x : {-1.75, -0.6, 0.6, 1.75})
                s.push_back({x, 0.2, z, 0.5});
        return shape_text(s, kSteelPost);
    case kPropTower:
        // Three spheres on each of the four legs, covering only the bottom of each leg up to y =
        // 5.0.
        for (int sx = -1; sx <= 1; sx += 2)
            for (int sz = -1; sz <= 1; sz += 2)
                for (double y : {0.8, 2.6, 4.4})
                    s.push_back({3.5 * sx, y, 3.5 * sz, 0.6});
        return shape_text(s, kSteelPost);
    case kPropTentRed:
    case kPropTentBlue:
        // Two spheres on each of the four poles, reaching to y = 3.2.
        for (int sx = -1; sx <= 1; sx += 2)
            for (int sz = -1; sz <= 1; sz += 2)
                for (double y : {0.8, 2.8})
                    s.push_back({5.0 * sx, y, 5.0 * sz, 0.4});
        return shape_text(s, kSteelPost);
    case kPropWall:
        // Two rows of nine spheres from x = -9 to 9 in steps of 2.25; radius 1.05 at y = 1 and 3
        // covers 0 to 4.05 in height.
        for (double y : {1.0, 3.0})
            for (int i = 0; i < 9; i++)
                s.push_back({-9.0 + 2.25 * i, y, 0.0, 1.05});
        return shape_text(s, kConcreteWall);
    case kPropGrandstand:
    case kPropLightTower:
    // The grandstand and light tower get no spheres, matching their empty shape names in kFiles.
    case kPropCount: break;
    }
    return "";
}

Picture prop_colour_picture()
{
    const Canvas& c = atlas_canvas();
    Picture p{kAtlasSize, kAtlasSize, 3, {}};
    p.pixels.resize(c.rgb.size());
    for (size_t i = 0; i < c.rgb.size(); i++)
        p.pixels[i] = byte_of(c.rgb[i]);
    return p;
}

Picture prop_normal_picture()
{
    // Tangent-space normals from the heights: x along u, y up the picture,
    // blue out of the surface.
    const Canvas& c = atlas_canvas();
    const int n = kAtlasSize;
    Picture p{n, n, 3, {}};
    p.pixels.resize(size_t(n) * n * 3);
    const double strength = 2.0;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            int xl = x > 0 ? x - 1 : x, xr = x < n - 1 ? x + 1 : x;
            int yu = y > 0 ? y - 1 : y, yd = y < n - 1 ? y + 1 : y;
            double dx = (c.height[size_t(y) * n + xr] - c.height[size_t(y) * n + xl]) * strength;
            // The up neighbour minus the down one, since rows go down the picture while the
            // normal's y points up it; at the border, the pixel itself stands in for the missing
            // neighbour.
            double dy = (c.height[size_t(yu) * n + x] - c.height[size_t(yd) * n + x]) * strength;
            // Normalises (-dx, -dy, 1); flat ground becomes bytes (128, 128, 255).
            double l = std::sqrt(dx * dx + dy * dy + 1.0);
            size_t i = (size_t(y) * n + x) * 3;
            p.pixels[i] = byte_of((-dx / l + 1.0) * 0.5);
            p.pixels[i + 1] = byte_of((-dy / l + 1.0) * 0.5);
            p.pixels[i + 2] = byte_of((1.0 / l + 1.0) * 0.5);
        }
    }
    return p;
}

Picture prop_specular_picture()
{
    const Canvas& c = atlas_canvas();
    Picture p{kAtlasSize, kAtlasSize, 3, {}};
    p.pixels.resize(c.shine.size() * 3);
    for (size_t i = 0; i < c.shine.size(); i++)
        p.pixels[3 * i] = p.pixels[3 * i + 1] = p.pixels[3 * i + 2] = byte_of(c.shine[i]);
    return p;
}

bool add_props(Archive& archive)
{
    std::string picture = prop_picture();
    // Drops the four characters of ".png" to name the maps beside the picture, as
    // "scenery/props_norm.png".
    std::string base = picture.substr(0, picture.size() - 4);
    if (!archive_add(archive, picture, picture_png(prop_colour_picture())) ||
        !archive_add(archive, base + "_norm.png", picture_png(prop_normal_picture())) ||
        !archive_add(archive, base + "_spec.png", picture_png(prop_specular_picture())))
        return false;
    std::vector<std::string> shapes_added;
    for (int k = 0; k < kPropCount; k++) {
        PropKind kind = PropKind(k);
        // Models go in enum order; the first add that fails ends the call with false, and nothing
        // after it is tried.
        if (!archive_add(archive, kFiles[k].model, bytes_of(model_text(prop_model(kind)))))
            return false;
        std::string shape = kFiles[k].shape;
        bool known = false;
        for (const std::string& s : shapes_added)
            known = known || s == shape;
        // The shape is written once, from the first kind that names it: tuff_orange writes
        // tuffblock.shp and tuff_blue only reuses it.
        if (!shape.empty() && !known) {
            if (!archive_add(archive, shape, bytes_of(prop_shape_text(kind))))
                return false;
            shapes_added.push_back(shape);
        }
    }
    // A gate line that names no statue files falls back to "@startgate.ppm"
    // for the picture, whose maps are then looked for beside it.
    return archive_add(archive, "startgate.ppm", bytes_of("LINK @" + picture + "\n")) &&
           archive_add(archive, "startgate_norm.png", bytes_of("LINK @" + base + "_norm.png\n")) &&
           archive_add(archive, "startgate_spec.png", bytes_of("LINK @" + base + "_spec.png\n"));
}
