#include "app/startup.h"

#include "app/command_line.h"
#include "app/game.h"
#include "app/main_loop.h"
#include "app/scene.h"
#include "app/messages.h"
#include "app/shutdown.h"
#include "app/skin_lists.h"
#include "app/start_lists.h"
#include "app/start_values.h"
#include "base_archive_digest.h"
#include "files/alloc.h"
#include "files/bindings.h"
#include "files/data_check.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "files/stream.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "race/race_messages.h"
#include "race/reset.h"
#include "race/series.h"
#include "race/status.h"
#include "race/track_list.h"
#include "scene/scene_hooks.h"
#include "render/gl_wrapper.h"
#include "render/shaders.h"
#include "render/texture.h"
#include "render/font.h"
#include "render/model_draw.h"
#include "sim/bike_body.h"
#include "scene/rider_draw.h"
#include "sim/bike_table.h"
#include "sim/setup.h"
#include "sim/world.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int32_t load_bike_model(const char* name)
{
    return model_handle(load_model(name));
}

// One record for the run; global so that the out-of-memory stop can reach
// the window and the audio file.
Game g_game;

const char* yes_no(bool flag)
{
    return flag ? "yes" : "no";
}

const char* text_or_none(const char* text)
{
    return text ? text : "none";
}

// True when arithmetic that should give a denormal gives zero instead.
bool denormals_flushed()
{
    volatile float smallest_normal = FLT_MIN;
    volatile float half = smallest_normal * 0.5f;
    return half == 0.0f;
}

// The race and terrain layers sit below the message list and post through
// this.
void post_line(const char* line)
{
    post_message("%s", line);
}

// With verbosity on, one log line per value the run starts with, so a run can
// be checked against its command line after the fact.
void log_start_values(const Game& g)
{
    const StartupValues& v = g.values;
    const DetailValues& d = g.detail;
    koru_log("denormals flushed to zero: %s\n", yes_no(denormals_flushed()));
    koru_log("selected bike: %s\n", g.selected_bike);
    koru_log("video mode: %s\n", choice_text(g.settings.video_mode));
    koru_log("window width: %d\n", v.window_width);
    koru_log("window height: %d\n", v.window_height);
    koru_log("colour depth: %d\n", v.colour_depth);
    koru_log("depth-buffer bits: %d\n", v.depth_bits);
    koru_log("requested GL version: %d.%d %s\n", v.gl_major, v.gl_minor,
             gl_dialect_name(v.gl_dialect));
    koru_log("sound off: %s\n", yes_no(v.sound_off));
    koru_log("audio recording file: %s\n", text_or_none(v.audio_recording_file));
    koru_log("video recording: %s\n", yes_no(v.record_video));
    koru_log("HUD shown: %s\n", yes_no(v.hud_shown));
    koru_log("paused text shown: %s\n", yes_no(v.paused_text_shown));
    koru_log("debug ground textures: %s\n", yes_no(v.debug_ground_textures));
    koru_log("warp: %s\n", yes_no(v.warp));
    koru_log("lock-fps rate: %g\n", double(v.lock_fps));
    koru_log("chase-camera centre: %g,%g,%g\n", double(v.chase_center[0]),
             double(v.chase_center[1]), double(v.chase_center[2]));
    koru_log("GL finish each frame: %s\n", yes_no(v.gl_finish));
    koru_log("file argument: %s\n", text_or_none(v.file_argument));
    koru_log("start track: %s\n", text_or_none(v.start_track));
    koru_log("server address: %s\n", text_or_none(v.server_address));
    // The password itself stays out of the log, which players share.
    koru_log("server password: %s\n", v.server_password ? "given" : "none");
    koru_log("console command script: %s\n", text_or_none(v.console_commands));
    koru_log("verbosity: %d\n", v.verbosity);
    koru_log("plain sky: %s\n", yes_no(v.fugly));
    koru_log("learn lines: %s\n", yes_no(v.learn));
    koru_log("practice: %s\n", yes_no(v.practice));
    koru_log("editor: %s\n", yes_no(v.editor));
    koru_log("accurate skip: %s\n", yes_no(v.accurate_skip));
    koru_log("print orientation: %s\n", yes_no(v.print_orientation));
    koru_log("terrain wireframe: %s\n", yes_no(v.terrain_wireframe));
    koru_log("terrain triangle mesh: %s\n", yes_no(v.terrain_tmesh));
    koru_log("draw fps: %d\n", v.draw_fps);
    koru_log("draw time: %d\n", v.draw_time);
    koru_log("draw ping: %d\n", v.draw_ping);
    koru_log("draw speed: %d\n", v.draw_speed);
    koru_log("draw render stats: %d\n", v.draw_render_stats);
    koru_log("rotate lineup: %d\n", v.rotate_lineup);
    koru_log("fake lag seconds: %g\n", double(v.fake_lag_seconds));
    koru_log("fake loss percent: %d\n", v.fake_loss_percent);

    koru_log("terrain detail scale: %g\n", double(d.terrain_detail_scale));
    koru_log("ground mesh choice: %d\n", d.ground_mesh_choice);
    koru_log("texture level mask: %d\n", d.texture_level_mask);
    koru_log("terrain texture size: %d\n", d.terrain_texture_size);
    koru_log("terrain texture update rate: %d\n", d.terrain_texture_update_rate);
    koru_log("model lod scale: %g\n", double(d.lod_scale));
    koru_log("model lod bias: %g\n", double(d.lod_bias));
    koru_log("texture levels skipped: %d\n", d.texture_levels_skipped);
    koru_log("texture compression choice: %d\n", d.texture_compress_choice);
    koru_log("roost frequency: %d\n", d.roost_frequency);
    koru_log("treadmark limit: %d\n", d.treadmark_limit);
    koru_log("reflections choice: %d\n", d.reflections_choice);
    koru_log("detail distances: %g %g\n", double(d.detail_distance_near),
             double(d.detail_distance_far));
    koru_log("erosion rate: %d\n", d.erosion_rate);
    koru_log("no vertex arrays: %s\n", yes_no(d.no_vertex_arrays));
}

void stop_hook()
{
    close_audio_and_window(g_game);
}

// The wrapper asks for entry points by name alone; there is one window.
void* gl_proc_address(const char* name)
{
    return koru_gl_proc_address(g_game.window, name);
}

KoruGlDialect koru_dialect(GlDialect dialect)
{
    switch (dialect) {
    case GlDialect::core: return KORU_GL_CORE;
    case GlDialect::es: return KORU_GL_ES;
    default: return KORU_GL_COMPATIBILITY;
    }
}

// 11. The window, in the display mode of the video mode setting.
bool open_window(Game& g)
{
    const StartupValues& v = g.values;
    koru_request_gl_version(v.gl_major, v.gl_minor, koru_dialect(v.gl_dialect));
    int32_t mode = g.settings.video_mode.current;
    if (mode < 0 || mode >= g.display_modes.count)
        mode = kVideoModeDefaultFullscreen;
    int width = v.window_width;
    int height = v.window_height;
    int depth = v.colour_depth;
    if (mode != kVideoModeWindowed) {
        width = g.display_modes.modes[mode].width;
        height = g.display_modes.modes[mode].height;
        depth |= kKoruFullscreen;
    }
    g.window = koru_create_gl_window("Scrubline", width, height, depth, 0, v.depth_bits, 0, 0);
    if (!g.window) {
        koru_log("Can't open the window\n");
        return false;
    }
    // 12.
    g.video_mode_used = mode;
    mem_set_stop_hook(stop_hook);
    return true;
}

// Ends a start-up that cannot go on, before there is anything to save.
int give_up(Game& g, const char* message)
{
    fputs(message, stderr);
    fflush(stderr);
    koru_log("%s", message);
    status_attach(nullptr);
    if (g.programs_created)
        slgl_delete_programs();
    koru_destroy_gl_window(g.window);
    g.window = nullptr;
    free_tracks();
    skin_lists_free(g.skins);
    display_modes_free(g.display_modes);
    search_folders_reset();
    koru_log(nullptr);
    return 1;
}

// 16.
void check_fixed_files(Game& g)
{
    char digest[41];
    fixed_files_digest(digest);
    g.fixed_files_match = fixed_files_digest_accepted(digest);
    if (g.values.verbosity > 0)
        koru_log("Fixed file digest %s: %s\n", digest, g.fixed_files_match ? "stock" : "not stock");
}

// 17. The lists, each showing the picture the bike setup names.
void build_skin_lists(Game& g, const char* const* names)
{
    SkinLists& skins = g.skins;
    skin_lists_build(skins, g.selected_bike, names);
    const BikeSetup& setup = player_setup();
    skin_lists_select(skins, SkinChoice{setup.setting[kSetupRiderTexture].text.c_str(),
                                        setup.setting[kSetupHeadTexture].text.c_str(),
                                        setup.setting[kSetupBikeTexture].text.c_str(),
                                        setup.setting[kSetupWheelTexture].text.c_str()});
    if (g.values.verbosity > 0) {
        const char* bike_prefix = bike_skin_prefix(g.selected_bike);
        koru_log("Skins: %d rider bodies, %d rider heads, %d bikes (%s), %d wheels\n",
                 skins.rider_bodies.count, skins.rider_heads.count, skins.bikes.count,
                 bike_prefix ? bike_prefix : "no prefix", skins.wheels.count);
        auto shown = [](const SkinList& list) { return list.names[list.current]; };
        koru_log("Skins selected: riding gear %s, helmet %s, bike %s, wheels %s\n",
                 shown(skins.rider_bodies), shown(skins.rider_heads), shown(skins.bikes),
                 shown(skins.wheels));
    }
}

// 22. A recording replaces the sound card with the readback device, which
// the mixer feeds block by block.
void open_audio(Game& g)
{
    const StartupValues& v = g.values;
    if (v.audio_recording_file) {
        g.audio_recording = stream_open(v.audio_recording_file, "wb");
        if (!g.audio_recording)
            koru_log("Can't create %s\n", v.audio_recording_file);
        koru_log("Audio readback device not built yet\n");
    } else if (!v.sound_off) {
        koru_log("Audio output not built yet\n");
    }
}

// 23. Returns false when the window was closed meanwhile.
bool wait_until_drawable(Game& g)
{
    bool closed = false;
    while (!koru_window_can_draw(g.window)) {
        KoruEvent e;
        while (koru_next_event(g.window, &e))
            if (e.code == kKoruClose && e.pressed)
                closed = true;
        koru_sleep_until(koru_seconds() + 0.0625);
    }
    return !closed;
}

// 24.
void set_gl_start_state(Game& g)
{
    slglClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
    slglEnable(GL_CULL_FACE);
    slglPixelStorei(GL_PACK_ALIGNMENT, 1);
    slglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The digit fonts paint the riders' number plates; the font for text on
    // the screen does not exist yet.
    digit_fonts_load();
    koru_log("Screen font not built yet\n");
    // Kept for the HUD from now to the end of the run, at full size.
    int32_t found = 0;
    for (int32_t i = 0; i < kHudPictureCount; i++) {
        g.hud_pictures[i] = load_texture(kHudPictures[i]);
        found += g.hud_pictures[i] != 0;
    }
    koru_log("HUD and menus not built yet: %d of %d HUD pictures loaded, none drawn\n", found,
             kHudPictureCount);
    int width = 0, height = 0;
    if (koru_begin_frame(g.window, &width, &height)) {
        slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        slgl_flush_queue();
        koru_end_frame(g.window);
    }
}

uint32_t named_key(KoruWindow* window, const char* name)
{
    uint32_t code = 0;
    if (!koru_button_code(window, name, &code)) {
        koru_log("Can't resolve the key \"%s\"\n", name);
        return 0;
    }
    return code;
}

KoruAxis* cursor_axis(KoruWindow* window, const char* name)
{
    KoruAxis* axis = koru_open_axis(window, name);
    if (!axis)
        koru_log("Can't open the axis \"%s\"\n", name);
    return axis;
}

// 25.
void prepare_input(Game& g)
{
    g.cursor_x = cursor_axis(g.window, "cursor-x");
    g.cursor_y = cursor_axis(g.window, "cursor-y");
    Binding* b = bindings();
    for (int i = 0; i < kBindingCount; i++) {
        resolve_binding(g.window, b[i]);
        b[i].value = 0.0f;
    }
    NamedKeys& k = g.keys;
    k.up = named_key(g.window, "up");
    k.down = named_key(g.window, "down");
    k.left = named_key(g.window, "left");
    k.right = named_key(g.window, "right");
    k.enter = named_key(g.window, "enter");
    k.keypad_enter = named_key(g.window, "keypad enter");
    k.esc = named_key(g.window, "esc");
    k.pause = named_key(g.window, "pause");
    k.cursor_left = named_key(g.window, "cursor-left");
    k.cursor_right = named_key(g.window, "cursor-right");
    k.page_up = named_key(g.window, "page up");
    k.page_down = named_key(g.window, "page down");
    k.close = named_key(g.window, "close");
}

}  // namespace

int run_scrubline(int argc, char** argv)
{
    // 1. Alone, "--open-home" is a request to see the files, not to play.
    if (argc == 2 && strcmp(argv[1], "--open-home") == 0) {
        open_home_folder();
        return 0;
    }

    // 2. Standard output carries recorded video frames byte for byte; on
    // POSIX systems streams never translate line ends, so nothing is needed.
    messages_clear();
    race_set_message_hook(post_line);

    // 3. Also directs the log to the home folder.
    if (!game_data_check(kBaseArchiveDigest)) {
        koru_message_box("Problem starting Scrubline", "Can't find game data\n");
        return 0;
    }

    // 4.
    koru_log("Scrubline version %s\n", kVersionText);

    // 5 to 10.
    Game& g = g_game;
    int status = prepare_start_values(g, argc, argv);
    if (status >= 0) {
        display_modes_free(g.display_modes);
        return status;
    }
    if (g.values.verbosity > 0)
        log_start_values(g);

    // 11, 12.
    if (!open_window(g)) {
        display_modes_free(g.display_modes);
        return 1;
    }
    bool wrapper_ready = slgl_init(gl_proc_address);
    if (g_slgl.info.version)
        slgl_log_info();

    // 13.
    if (!slgl_version_supported()) {
        koru_log("OpenGL version too old\n");
        return shutdown_game(g, 6);
    }

    // 14.
    if (!wrapper_ready || !slgl_create_programs())
        return give_up(g, "Can't initialize shaders\n");
    g.programs_created = true;
    slgl_create_default_textures();
    // The drawing side's hooks in the modules below it: the title screen,
    // the ground's drawing side and the track loader's textures and models.
    scene_install_hooks();
    status_attach(g.window);

    // 15.
    keep_alive();
    const char* const* names = file_index_build_with_progress();

    // 16 to 18.
    check_fixed_files(g);
    build_skin_lists(g, names);
    track_list_set_verbose(g.values.verbosity > 0);
    if (!scan_tracks())
        return give_up(g, "No tracks found\n");

    // 19.
    demo_list_build(g.demos, names, g.values.verbosity > 0);

    // 20. Every series that reads; no current series, no current event.
    series_list_build(names, g.values.verbosity);

    // 21. A mistyped "--track" still starts a track, but says which.
    g.track_choice = choose_start_track(g.values.start_track,
                                        g.settings.track[0] ? g.settings.track : nullptr);
    std::string not_found = start_track_not_found(g.values.start_track, g.track_choice);
    if (!not_found.empty()) {
        fputs(not_found.c_str(), stderr);
        fflush(stderr);
        koru_log("%s", not_found.c_str());
    }
    if (g.values.verbosity > 0)
        koru_log("Track choice: %s\n", track_folder(g.track_choice));

    // 22 to 24.
    open_audio(g);
    bool closed = !wait_until_drawable(g);
    set_gl_start_state(g);
    if (closed || g_status.close_requested)
        return shutdown_game(g, 6);

    // 25 to 27.
    prepare_input(g);
    // The statues' list needs no making; the rest does not exist yet.
    koru_log("Camera keys, track cameras and signs not built yet\n");
    g.world_created = sim_world_create();
    if (!g.world_created) {
        // Without a world no rider can ride: say so, and close what start-up
        // opened, rather than run a game that cannot simulate anything.
        const char* message = "Can't create the physics world\n";
        fputs(message, stderr);
        fflush(stderr);
        koru_log("%s", message);
        shutdown_game(g, 5);
        return 1;
    }
    // Bikes load their models and pictures through the game's loaders and
    // paint their number plates with the digit fonts.
    bike_set_asset_loaders(BikeAssetLoaders{load_bike_model, load_texture, plate_texture_make, plate_texture_free});

    // 28.
    if (g.values.file_argument)
        koru_log("Demo reader not built yet: %s not read\n", g.values.file_argument);

    // Every track's ground is made with the player's ground settings.
    scene_configure(g);

    // 29. The start line-up: without a file argument a robot in slot 0.
    int32_t lineup[kRiderSlots] = {};
    if (!g.values.file_argument)
        lineup[0] = 2;
    // 30. There is no robot skill setting yet: Novice.
    g.has_track = false;
    if (g.values.start_track) {
        ResetRequest request{};
        request.lineup = lineup;
        request.playback = g.values.file_argument != nullptr;
        request.race_tics = 0;
        request.laps = 1000;
        request.robot_skill = 0;
        request.track_folder = track_folder(g.track_choice);
        request.verbosity = g.values.verbosity;
        // The player rides what his setup says, in the graphics he chose.
        const BikeSetup& setup = player_setup();
        request.local_bike = g.selected_bike;
        request.local_name = setup.setting[kSetupName].text.c_str();
        request.local_number = setup.setting[kSetupNumber].text.c_str();
        request.local_textures = BikeTextureNames{setup.setting[kSetupBikeTexture].text.c_str(),
                                                  setup.setting[kSetupWheelTexture].text.c_str(),
                                                  setup.setting[kSetupRiderTexture].text.c_str(),
                                                  setup.setting[kSetupHeadTexture].text.c_str()};
        g.has_track = reset_race(request);
    }

    // 31. A server or a command script runs without the menus in the way.
    g.values.file_argument = nullptr;
    g.loop = loop_state_initial();
    g.loop.view_mode = kViewRiderEye;
    // The trackside camera starts where the reset put it, over the start;
    // it is what a track without a rider to view is seen from.
    if (g.has_track) {
        FreeCamera& camera = g.loop.free_camera;
        memcpy(camera.position, g_track.camera_position, sizeof camera.position);
        camera.yaw = g_track.camera_yaw;
        camera.pitch = 0.0f;
    }
    bool menu_shown = !g.values.server_address && !g.values.console_commands;
    g.loop.menu = menu_shown ? kMenuMain : kMenuNone;
    koru_log("Menus not built yet\n");

    // 32.
    run_main_loop(g);
    return shutdown_game(g, 1);
}
