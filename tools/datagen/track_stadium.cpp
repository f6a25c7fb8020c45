#include "track_stadium.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The arena's walls and the stands behind them, a floodlight mast in each
// corner. The walls run `inset` feet in from the ground's edge.
void add_arena(CourseDescription& d, double extent, double inset)
{
    const double wall_length = 20.0, stand_width = 40.0;
    double far = extent - inset;
    int walls = int((far - inset) / wall_length);
    for (int i = 0; i < walls; i++) {
        double along = inset + wall_length * (i + 0.5);
        d.scenery.props.push_back({kPropWall, along, inset, 0.0});
        d.scenery.props.push_back({kPropWall, along, far, 0.0});
        d.scenery.props.push_back({kPropWall, inset, along, kPi / 2});
        d.scenery.props.push_back({kPropWall, far, along, kPi / 2});
    }
    // Stands face the arena: their fronts (the model's -z) turn to the middle.
    int stands = int((far - inset) / stand_width);
    for (int i = 0; i < stands; i++) {
        double along = inset + stand_width * (i + 0.5);
        d.scenery.props.push_back({kPropGrandstand, along, inset - 4.0, kPi});
        d.scenery.props.push_back({kPropGrandstand, along, far + 4.0, 0.0});
        d.scenery.props.push_back({kPropGrandstand, inset - 4.0, along, -kPi / 2});
        d.scenery.props.push_back({kPropGrandstand, far + 4.0, along, kPi / 2});
    }
    double corner = inset - 14.0, other = extent - corner;
    d.scenery.props.push_back({kPropLightTower, corner, corner, -0.75 * kPi});
    d.scenery.props.push_back({kPropLightTower, other, corner, 0.75 * kPi});
    d.scenery.props.push_back({kPropLightTower, corner, other, -0.25 * kPi});
    d.scenery.props.push_back({kPropLightTower, other, other, 0.25 * kPi});
}

}  // namespace

CourseDescription stadium_description()
{
    CourseDescription d;
    d.folder = "stadium";
    d.display_name = "Stadium Supercross";
    // 1025 x 1025 samples 0.75 ft apart: a 768 ft square, the arena inside
    // walls 80 ft in from its edges.
    d.exponent = 9;
    d.spacing = 0.75;
    d.seed = 0x57AD0100u;
    d.hardpack = true;

    // A level floor.
    d.ground.seed = 0x57AD0200u;
    d.ground.base = 20.0;
    d.ground.swell_height = 0.4;
    d.ground.swell_scale = 300.0;
    d.ground.rim_height = 0.0;
    d.ground.rim_width = 60.0;
    d.ground.roughness = 0.04;

    // The lap, from the finish line on the deck of the finish-line jump,
    // heading north up the start straight. Rows run east and west joined by
    // 180-degree turns; the east straight brings the lap back.
    d.lap = {
        {425, 212, 32},  // 0: finish
        {425, 175, 32},
        {423, 146, 34},  // turn 1
        {404, 126, 34},
        {360, 120, 30},  // rhythm section, westward
        {280, 120, 30},  // 5
        {200, 120, 30},
        {152, 122, 32},
        {126, 142, 34},  // turn 2, a 180
        {128, 170, 34},
        {152, 188, 32},  // 10
        {220, 188, 30},  // whoops, eastward
        {290, 188, 30},
        {336, 192, 34},  // turn 3, a 180
        {358, 218, 34},
        {336, 244, 32},  // 15
        {290, 248, 30},  // the triple, westward
        {210, 248, 30},
        {152, 250, 32},
        {126, 272, 34},  // turn 4, a 180
        {130, 300, 34},  // 20
        {156, 316, 32},
        {240, 318, 30},  // double, eastward
        {300, 320, 30},
        {336, 336, 32},  // turn 5
        {350, 372, 30},  // 25
        {352, 430, 30},
        {358, 492, 30},
        {382, 522, 32},  // turn 6
        {440, 530, 30},
        {520, 530, 30},  // 30: step-up, eastward
        {574, 520, 32},  // turn 7
        {598, 488, 32},
        {600, 420, 30},  // tabletop, northward
        {600, 330, 30},
        {596, 282, 32},  // 35: turn 8
        {570, 258, 32},
        {506, 252, 30},
        {464, 250, 32},  // turn 9, onto the start straight
        {432, 238, 32},
    };

    // Twenty gates across the pad facing north; the chute funnels into the
    // start straight before the finish-line jump. The pad sits east of the
    // straight's line so that the gate row, 100 ft across, clears the lap's
    // climb to turn 6 on its west side as widely as a narrower pad did.
    d.start.chute = {
        {435, 424, 116}, {435, 408, 116}, {435, 392, 116}, {435, 374, 104}, {430, 352, 66},
        {425, 328, 42},  {425, 302, 32},  {425, 272, 32},  {425, 242, 32},  {425, 212, 32},
    };
    d.start.pad_from = 8.0;
    d.start.pad_to = 36.0;
    d.start.pad_width = 112.0;

    JumpDesign finish;
    finish.name = "finish-line tabletop";
    finish.kind = JumpKind::kTabletop;
    finish.at = {0, -24.0};
    finish.face_degrees = 22.0;
    finish.lip_height = 3.5;
    finish.speed = 32.0;
    finish.landing_height = 3.5;
    finish.sweet_drop = 1.5;
    d.jumps.push_back(finish);

    JumpDesign triple;
    triple.name = "triple";
    triple.kind = JumpKind::kDouble;
    triple.at = {15, 30.0};
    triple.face_degrees = 30.0;
    triple.lip_height = 6.0;
    triple.speed = 50.0;
    triple.landing_height = 6.0;
    triple.sweet_drop = 2.0;
    d.jumps.push_back(triple);

    JumpDesign dbl;
    dbl.name = "double";
    dbl.kind = JumpKind::kDouble;
    dbl.at = {21, 20.0};
    dbl.face_degrees = 28.0;
    dbl.lip_height = 4.5;
    dbl.speed = 38.0;
    dbl.landing_height = 4.5;
    dbl.sweet_drop = 1.5;
    d.jumps.push_back(dbl);

    JumpDesign step;
    step.name = "step-up";
    step.kind = JumpKind::kStepUp;
    step.at = {29, 10.0};
    step.face_degrees = 30.0;
    step.lip_height = 3.5;
    step.speed = 36.0;
    step.landing_height = 6.0;
    step.runout_height = 4.0;
    step.sweet_drop = 1.2;
    step.plateau_length = 24.0;
    d.jumps.push_back(step);

    JumpDesign table;
    table.name = "tabletop";
    table.kind = JumpKind::kTabletop;
    table.at = {32, 20.0};
    table.face_degrees = 28.0;
    table.lip_height = 5.0;
    table.speed = 44.0;
    table.landing_height = 5.0;
    table.sweet_drop = 2.0;
    d.jumps.push_back(table);

    RhythmDesign rhythm;
    rhythm.name = "rhythm section";
    rhythm.at = {4, 10.0};
    rhythm.count = 7;
    rhythm.spacing = 22.0;
    rhythm.height = 3.2;
    rhythm.length = 20.0;
    rhythm.jitter = 0.2;
    d.rhythms.push_back(rhythm);

    RhythmDesign whoops;
    whoops.name = "whoops";
    whoops.at = {10, 30.0};
    whoops.count = 12;
    whoops.spacing = 9.0;
    whoops.height = 2.0;
    whoops.length = 9.0;
    whoops.jitter = 0.1;
    d.rhythms.push_back(whoops);

    d.berms = {
        {{2, 0.0}, 4.0},  {{9, 0.0}, 5.0},  {{14, 0.0}, 5.0}, {{20, 0.0}, 5.0}, {{24, 10.0}, 3.5},
        {{28, 0.0}, 3.5}, {{32, 0.0}, 4.0}, {{35, 10.0}, 4.0},
    };

    // Dusk: the sun low in the west under a violet sky, the floodlights
    // lifting the shadows.
    d.light.sun[0] = -0.85;
    d.light.sun[1] = 0.2;
    d.light.sun[2] = -0.3;
    d.light.sun_colour[0] = 0.95, d.light.sun_colour[1] = 0.72, d.light.sun_colour[2] = 0.5;
    d.light.ambient[0] = 0.5, d.light.ambient[1] = 0.5, d.light.ambient[2] = 0.56;
    d.light.global_ambient[0] = 0.22, d.light.global_ambient[1] = 0.2, d.light.global_ambient[2] = 0.24;
    d.light.fog_colour[0] = 0.8, d.light.fog_colour[1] = 0.56, d.light.fog_colour[2] = 0.45;
    d.light.fog_density = 0.0012;
    d.light.near_plane = 0.25;
    d.light.far_plane = 3000.0;
    d.light.zenith[0] = 0.1, d.light.zenith[1] = 0.12, d.light.zenith[2] = 0.32;
    d.light.sun_glow[0] = 1.0, d.light.sun_glow[1] = 0.6, d.light.sun_glow[2] = 0.3;
    d.light.cloud_colour[0] = 0.85, d.light.cloud_colour[1] = 0.5, d.light.cloud_colour[2] = 0.45;
    d.light.cloud_cover = 0.3;
    d.light.far_ground[0] = 0.12, d.light.far_ground[1] = 0.1, d.light.far_ground[2] = 0.1;
    d.light.sky_seed = 0x57AD0300u;

    d.scenery.seed = 0x57AD0400u;
    d.scenery.trees = 0;
    d.scenery.bushes = 0;
    d.scenery.turn_marker = kPropTuffOrange;
    d.scenery.turn_marker_alternate = kPropTuffBlue;
    d.scenery.marker_curvature = 1.0 / 60.0;
    d.scenery.tape_spacing = 16.0;
    d.scenery.banner_spacing = 120.0;
    d.scenery.checkpoint_spacing = 40.0;
    d.scenery.camera_spacing = 140.0;
    d.scenery.camera_height = 24.0;
    d.scenery.camera_fov = 50.0;
    add_arena(d, 768.0, 80.0);
    d.scenery.props.push_back({kPropTower, 486, 184, 0.0});
    return d;
}
