#include "track_hillside.h"

CourseDescription hillside_description()
{
    CourseDescription d;
    d.folder = "hillside";
    d.display_name = "Hillside";
    // 2049 x 2049 samples half a foot apart: a 1,024 ft square, fine enough
    // for ruts to show.
    d.exponent = 10;
    d.spacing = 0.5;
    d.seed = 0x5EED0100u;

    d.ground.seed = 0x5EED0200u;
    d.ground.base = 60.0;
    d.ground.tilt_x = -0.02;  // rising to the west...
    d.ground.tilt_z = -0.03;  // ...and more to the north
    d.ground.swell_height = 12.0;
    d.ground.swell_scale = 300.0;
    d.ground.rim_height = 28.0;
    d.ground.rim_width = 190.0;
    d.ground.roughness = 0.35;
    d.ground.hills = {
        {300, 270, 250, 18},   // the west loop wraps round this one
        {900, 320, 280, 20},   // the back straight climbs its flank
        {430, 780, 190, 9},
        {700, 900, 210, -7},   // the sand lies in this hollow
    };

    // The lap, from the finish line on the start straight, heading north.
    d.lap = {
        {610, 330, 34},  // 0: finish
        {610, 260, 34},
        {612, 178, 34},  // turn 1
        {578, 138, 34},
        {520, 134, 30},
        {440, 137, 30},  // 5: first tabletop
        {340, 140, 30},
        {258, 142, 32},  // turn 2
        {205, 162, 32},
        {195, 215, 30},
        {195, 300, 30},  // 10: rollers
        {196, 385, 30},
        {202, 440, 32},  // turn 3
        {242, 462, 30},
        {330, 462, 30},  // double
        {400, 460, 30},  // 15
        {440, 464, 32},  // turn 4, a hairpin
        {464, 492, 34},
        {460, 530, 34},
        {426, 552, 32},
        {360, 553, 30},  // 20: whoops
        {280, 552, 30},
        {214, 552, 32},  // turn 5, a hairpin
        {184, 576, 34},
        {182, 630, 34},
        {214, 652, 32},  // 25
        {300, 652, 30},  // step-up
        {400, 652, 30},
        {462, 654, 30},
        {522, 660, 32},  // turn 6
        {546, 694, 32},  // 30
        {548, 760, 32},  // sand
        {562, 822, 32},
        {612, 850, 32},
        {672, 838, 32},
        {722, 864, 32},  // 35
        {782, 872, 32},
        {840, 866, 34},  // turn 7
        {868, 830, 34},
        {872, 740, 30},  // big tabletop
        {872, 640, 30},  // 40
        {870, 540, 30},
        {866, 452, 32},  // turn 8
        {836, 418, 32},
        {760, 410, 30},
        {712, 405, 32},  // 45
        {652, 396, 34},  // turn 9, onto the start straight
        {616, 366, 34},
    };

    // Forty riders line up abreast 5 ft apart on the pad, facing -z, the
    // way riders face with no start gates; the chute funnels them into turn 1.
    d.start.chute = {
        {610, 552, 224}, {610, 532, 224}, {610, 507, 224}, {610, 480, 214}, {610, 450, 170},
        {610, 420, 118}, {610, 390, 72},  {610, 360, 42},  {610, 330, 34},  {610, 300, 34},
    };
    d.start.pad_from = 18.0;
    d.start.pad_to = 46.0;
    d.start.pad_width = 226.0;

    JumpDesign table;
    table.name = "first tabletop";
    table.kind = JumpKind::kTabletop;
    table.at = {5, -20.0};
    table.face_degrees = 28.0;
    table.lip_height = 6.5;
    table.speed = 44.0;
    table.landing_height = 6.5;
    table.sweet_drop = 2.5;
    d.jumps.push_back(table);

    JumpDesign dbl;
    dbl.name = "double";
    dbl.kind = JumpKind::kDouble;
    dbl.at = {13, 10.0};
    dbl.face_degrees = 30.0;
    dbl.lip_height = 5.5;
    dbl.speed = 44.0;
    dbl.landing_height = 5.5;
    dbl.sweet_drop = 2.0;
    d.jumps.push_back(dbl);

    JumpDesign step;
    step.name = "step-up";
    step.kind = JumpKind::kStepUp;
    step.at = {26, -10.0};
    step.face_degrees = 32.0;
    step.lip_height = 4.0;
    step.speed = 40.0;
    step.landing_height = 7.0;
    step.runout_height = 4.5;
    step.sweet_drop = 1.5;
    step.plateau_length = 30.0;
    d.jumps.push_back(step);

    JumpDesign big;
    big.name = "big tabletop";
    big.kind = JumpKind::kTabletop;
    big.at = {39, 0.0};
    big.face_degrees = 30.0;
    big.lip_height = 7.5;
    big.speed = 50.0;
    big.landing_height = 7.5;
    big.sweet_drop = 3.0;
    d.jumps.push_back(big);

    RhythmDesign rollers;
    rollers.name = "rollers";
    rollers.at = {9, 20.0};
    rollers.count = 6;
    rollers.spacing = 24.0;
    rollers.height = 3.0;
    rollers.length = 24.0;
    rollers.jitter = 0.3;
    d.rhythms.push_back(rollers);

    RhythmDesign whoops;
    whoops.name = "whoops";
    whoops.at = {19, 30.0};
    whoops.count = 10;
    whoops.spacing = 12.0;
    whoops.height = 2.0;
    whoops.length = 12.0;
    whoops.jitter = 0.25;
    d.rhythms.push_back(whoops);

    SandDesign sand;
    sand.from = {30, 10.0};
    sand.to = {36, 0.0};
    sand.depth = 1.0;
    sand.ripple = 0.35;
    d.sands.push_back(sand);

    // Banked turns everywhere but turn 4, a flat hairpin where the inside
    // line pays, the last sweeper in the sand, and turn 9, which opens onto
    // the start straight; the first turn gets the biggest berm.
    d.berms = {
        {{2, 0.0}, 6.5}, {{7, 10.0}, 5.0}, {{12, 0.0}, 5.0}, {{22, 20.0}, 5.5},
        {{29, 10.0}, 4.5}, {{32, 0.0}, 3.5}, {{37, 10.0}, 5.0}, {{42, 10.0}, 5.0},
    };

    // Late afternoon: the sun low in the south-west, so jumps and berms cast
    // shadows that show their shape.
    d.light.sun[0] = -0.6;
    d.light.sun[1] = 0.4;
    d.light.sun[2] = 0.52;
    d.light.sun_colour[0] = 0.86, d.light.sun_colour[1] = 0.83, d.light.sun_colour[2] = 0.76;
    d.light.ambient[0] = 0.42, d.light.ambient[1] = 0.44, d.light.ambient[2] = 0.5;
    d.light.global_ambient[0] = 0.2, d.light.global_ambient[1] = 0.2, d.light.global_ambient[2] = 0.22;
    d.light.fog_colour[0] = 0.74, d.light.fog_colour[1] = 0.79, d.light.fog_colour[2] = 0.86;
    d.light.fog_density = 0.0009;
    d.light.zenith[0] = 0.2, d.light.zenith[1] = 0.4, d.light.zenith[2] = 0.76;
    d.light.sun_glow[0] = 1.0, d.light.sun_glow[1] = 0.9, d.light.sun_glow[2] = 0.72;
    d.light.cloud_colour[0] = 0.97, d.light.cloud_colour[1] = 0.94, d.light.cloud_colour[2] = 0.9;
    d.light.cloud_cover = 0.35;
    d.light.far_ground[0] = 0.34, d.light.far_ground[1] = 0.4, d.light.far_ground[2] = 0.26;
    d.light.sky_seed = 0x5EED0300u;
    d.light.near_plane = 0.25;
    d.light.far_plane = 4000.0;

    // Woods on the hills, hay bales and tuff blocks inside the turns, the
    // timing tower by the finish and the paddock's tents east of the start.
    d.scenery.seed = 0x5EED0400u;
    d.scenery.trees = 520;
    d.scenery.bushes = 320;
    d.scenery.turn_marker = kPropHayBale;
    d.scenery.turn_marker_alternate = kPropTuffOrange;
    d.scenery.props = {
        {kPropTower, 668, 300, 0.0},
        {kPropTentRed, 770, 486, 0.0},  {kPropTentBlue, 770, 508, 0.0}, {kPropTentRed, 770, 530, 0.0},
        {kPropTentBlue, 795, 486, 0.0}, {kPropTentRed, 795, 508, 0.0},  {kPropTentBlue, 795, 530, 0.0},
    };
    return d;
}
