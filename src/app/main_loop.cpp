#include "app/main_loop.h"

#include "app/game.h"
#include "app/cameras.h"
#include "app/ground_changes.h"
#include "app/messages.h"
#include "app/pacing.h"
#include "app/rider_input.h"
#include "app/scene.h"
#include "app/stutter.h"
#include "files/bindings.h"
#include "files/capture.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"
#include "race/lap_scoring.h"
#include "race/race_clock.h"
#include "race/race_tic.h"
#include "race/running_order.h"
#include "race/status.h"
#include "scene/title_screen.h"
#include "render/gl_wrapper.h"
#include "render/model_draw.h"
#include "race/reset.h"
#include "race/scenery.h"
#include "scene/track_view.h"
#include "sim/console.h"
#include "sim/rider.h"
#include "scene/rider_draw.h"
#include "sim/setup.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Until a track's lighting says otherwise, the clipping planes are these.
constexpr double kNearPlane = 0.25;
constexpr double kFarPlane = 5000.0;
// Seconds of play between two notices of the player's setup changes.
constexpr double kSetupNoticeInterval = 5.0;

// What the loop has said about parts of a frame that are not built yet, so
// that each is said once a run rather than once a frame or a tic.
struct LoopNotes {
    bool scene;
    bool ground_textures;
    bool paused_text;
    bool camera_controls;
    bool video;
};

struct MainLoop {
    Game* game;
    FrameClock clock;
    StutterWatch stutter;
    LoopNotes notes;
    // Online play: connected to a race server, the server's tic count (0
    // until its time is known) and the race clock's gate drop.
    bool online;
    int64_t network_tic;
    int64_t gate_drop_tic;
    RiderInput rider_input;
    double next_setup_notice;  // play clock of the next setup change notice
    double last_frame_time;    // real time of the previous frame's drawing; 0 before the first
};

MainLoop g_loop;

PacingClock real_clock()
{
    return PacingClock{[](void*) { return koru_seconds(); },
                       [](void*, double when) { koru_sleep_until(when); }, nullptr};
}

// The simulation's console lines (setup files, the mechanic, missing
// shapes) go to the message list while the loop runs.
void post_sim_line(const char* line)
{
    post_message("%s", line);
}

void note_once(bool& said, const char* text)
{
    if (!said)
        koru_log("%s", text);
    said = true;
}

void checkpoint(MainLoop& m, const char* label)
{
    stutter_checkpoint(m.stutter, label, koru_seconds());
}

// The scene's stages report to the loop drawing it; one loop runs at a time.
MainLoop* g_drawing_loop = nullptr;
void scene_checkpoint(const char* label)
{
    if (g_drawing_loop)
        checkpoint(*g_drawing_loop, label);
}

// A button released while show_status drained the input is never seen here;
// the status screen runs this when it clears the bindings.
void forget_mouse_button()
{
    if (g_loop.game)
        g_loop.game->loop.mouse_held = false;
}

KeyCodes key_codes(const Game& g)
{
    const Binding* b = bindings();
    auto bound = [b](int slot) { return uint32_t(b[slot].key_code); };
    KeyCodes c{};
    c.close = g.keys.close;
    c.esc = g.keys.esc;
    c.cursor_left = g.keys.cursor_left;
    c.pause = bound(kBindPause);
    c.step = bound(kBindStep);
    c.rewind = bound(kBindRewind);
    c.skip = bound(kBindSkip);
    c.previous = bound(kBindPrevious);
    c.next = bound(kBindNext);
    c.console = bound(kBindConsole);
    c.screenshot = bound(kBindScreenshot);
    return c;
}

KeyContext key_context(const MainLoop& m)
{
    const Game& g = *m.game;
    KeyContext c{};
    c.has_track = g.has_track;
    c.online = m.online;
    c.editor_enabled = g.values.editor;
    c.spying = g.settings.spy != 0;
    c.online_without_race_slot = false;
    c.camera_count = int(g_scenery.cameras.size());
    c.editor_takes_key = nullptr;
    return c;
}

void log_event(KoruWindow* window, const KoruEvent& e)
{
    const char* name = koru_button_name(window, e.code);
    char unnamed[32];
    if (!name) {
        if (e.code < 0x100)
            snprintf(unnamed, sizeof unnamed, "character %u", e.code);
        else
            snprintf(unnamed, sizeof unnamed, "0x%x", e.code);
        name = unnamed;
    }
    koru_log("key %s %s\n", name, e.pressed ? "pressed" : "released");
}

// Viewport and perspective for the window and the field of view (across the
// width); the scene and overlays draw in it.
void set_frame_view(int width, int height, double fov_degrees)
{
    slglViewport(0, 0, width, height);
    double half_width = kNearPlane * std::tan(fov_degrees * std::numbers::pi / 360.0);
    double half_height = half_width * double(height) / double(std::max(width, 1));
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    slglFrustum(-half_width, half_width, -half_height, half_height, kNearPlane, kFarPlane);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
}

RiderSlot* viewed_rider(const Game& g)
{
    int32_t slot = g_track.viewed_slot;
    if (!g.has_track || slot < 0 || slot >= kRiderSlotCount)
        return nullptr;
    return g_riders[slot];
}

// The viewed rider when it is the player's own; spying counts it as another's.
RiderSlot* viewed_local_rider(const Game& g)
{
    RiderSlot* rider = viewed_rider(g);
    return rider && g.loop.viewing_local && rider->kind == kRiderLocal ? rider : nullptr;
}

void look_up_view(MainLoop& m)
{
    Game& g = *m.game;
    const RiderSlot* rider = viewed_rider(g);
    ViewFacts facts{g.has_track, rider != nullptr, rider && rider->kind == kRiderLocal,
                    g.settings.spy != 0};
    ViewChoice choice = normalise_view_mode(g.loop.view_mode, facts);
    g.loop.view_mode = choice.view_mode;
    g.loop.viewing_local = choice.viewing_local;
}

CameraSettings camera_settings(const Game& g)
{
    const Settings& s = g.settings;
    CameraSettings c{};
    c.first_person_height = s.first_person_height.value;
    c.first_person_angle = s.first_person_angle.value;
    c.first_person_gimbal = s.first_person_gimbal.value;
    c.third_person_distance = s.third_person_distance.value;
    c.third_person_height = s.third_person_height.value;
    c.rigid_camera = s.rigid_camera.current != 0;
    for (int i = 0; i < 3; i++)
        c.chase_centre[i] = g.values.chase_center[i];
    return c;
}

// "--print-orientation": where the rider's eye is and which way it looks,
// once a frame, for lining up recorded camera paths. On standard output,
// unless the video is being recorded there: then on standard error, so the
// text never lands inside the frames.
void print_orientation(FILE* out, const LoopState& s, const SceneCamera& c)
{
    fprintf(out, "t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n",
            double(s.tic_number) / 128.0, c.position[0], c.position[1], c.position[2], c.x[0], c.x[1],
            c.x[2], c.z[0], c.z[1], c.z[2]);
}

// The trackside view: the chosen track camera aimed at the viewed rider
// with its automatic field of view (automatic switching picks the camera
// of the rider's next checkpoint), else the free camera.
SceneCamera trackside_camera(const Game& g, const RiderSlot* viewed, double* fov)
{
    const LoopState& s = g.loop;
    int32_t count = int32_t(g_scenery.cameras.size());
    int32_t checkpoint = viewed && s.automatic_cameras ? next_checkpoint_of(g_track.viewed_slot) : -1;
    int32_t index = trackside_camera_index(s.track_camera, s.automatic_cameras, checkpoint, count);
    if (index < 0 || !viewed)
        return free_camera_view(s.free_camera);
    const dReal* p = dBodyGetPosition(viewed->parts.body[kBodyFrame]);
    const double target[3] = {p[0], p[1], p[2]};
    TrackView v = track_camera_aim(g_scenery.cameras[size_t(index)], target);
    SceneCamera c{};
    for (int i = 0; i < 3; i++) {
        c.position[i] = v.position[i];
        c.x[i] = v.right[i];
        c.y[i] = v.up[i];
        c.z[i] = v.back[i];
    }
    *fov = v.fov;
    return c;
}

void draw_frame(MainLoop& m)
{
    Game& g = *m.game;
    LoopState& s = g.loop;
    int width = 0, height = 0;
    if (!koru_begin_frame(g.window, &width, &height))
        return;
    slgl_begin_frame_stats();
    model_counters_reset();
    set_frame_view(width, height, g.settings.fov.value);
    // The Windowed size follows the window, so the next run opens it as left.
    if (g.video_mode_used == kVideoModeWindowed) {
        g.settings.xres = width;
        g.settings.yres = height;
    }

    double now = koru_seconds();
    double elapsed = m.last_frame_time > 0 ? now - m.last_frame_time : 0.0;
    m.last_frame_time = now;
    const RiderSlot* viewed = viewed_rider(g);
    g_drawing_loop = &m;
    SceneView view{viewed ? g_track.viewed_slot : -1, kRiderViewOutside, width, height, g.settings.fov.value,
                   scene_checkpoint};
    if (s.view_mode == kViewNoTrack) {
        draw_title_screen(width, height, "");
    } else if (s.view_mode == kViewRiderEye && viewed) {
        SceneCamera camera = rider_eye_camera(*viewed, camera_settings(g), elapsed);
        view.viewed_as = g.settings.hide_rider.current != 0 ? kRiderViewFirstHidden : kRiderViewFirstBody;
        scene_draw(g, camera, view);
        if (g.values.print_orientation)
            print_orientation(g.values.record_video ? stderr : stdout, s, camera);
    } else if (s.view_mode == kViewChase && viewed) {
        scene_draw(g, chase_camera(*viewed, s.viewing_local, s, camera_settings(g), g_terrain), view);
    } else if (s.view_mode == kViewTrackside) {
        scene_draw(g, trackside_camera(g, viewed, &view.fov), view);
    } else {
        slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        note_once(m.notes.scene, "The track editor is not built yet\n");
    }
    if (g.values.debug_ground_textures)
        note_once(m.notes.ground_textures, "Ground texture levels not built yet\n");

    if (s.paused && g.values.paused_text_shown) {
        note_once(m.notes.paused_text, "Text drawing not built yet\n");
    } else if (g.values.record_video && s.view_mode != kViewNoTrack) {
        if (!capture_frame(g.capture, stdout, width, height))
            note_once(m.notes.video, "Can't write video frames to standard output\n");
    }
    checkpoint(m, "draw");

    if (g.values.gl_finish)
        slglFinish();
    slgl_flush_queue();
    koru_end_frame(g.window);
    checkpoint(m, "flip");
}

void run_sim_tic(MainLoop& m)
{
    if (g_terrain) {
        // The simulation stamps its contacts with the loop's tic; laps and
        // results are timed on the race clock, which each reset restarts.
        int32_t tic = int32_t(m.game->loop.tic_number);
        race_tic_controls(m.online);
        sim_tic(*g_terrain, tic);
        timing_tic(g_race_clock.tic, m.online);
        race_tic(tic, m.online, m.game->settings.time_trial_abort.current == 1);
    }
    m.game->loop.tic_number++;
}

void run_online_hooks(MainLoop& m)
{
    Game& g = *m.game;
    if (!g.values.server_address || g.values.console_commands || m.online)
        return;
    // Starting the connection.
    if (!g.fixed_files_match)
        koru_log("Fixed file mismatch\n");
    else
        koru_log("Network client not built yet\n");
    // Refused once; without the address the refusal is not repeated every tic.
    g.values.server_address = nullptr;
}

void handle_event(MainLoop& m, const KoruEvent& e)
{
    Game& g = *m.game;
    if (g.values.verbosity >= 2)
        log_event(g.window, e);
    bindings_key_event(int32_t(e.code), e.pressed);
    // A capture takes every key but the close request, Esc included, which
    // cancels it rather than opening a menu.
    ControlCapture& capture = control_capture();
    if (capture_running(capture) && e.code != g.keys.close) {
        if (e.code == g.keys.cursor_left)
            g.loop.mouse_held = e.pressed;
        if (e.pressed)
            capture_key(capture, e.code, m.clock.play_clock);
        return;
    }
    KeyActions a = handle_key_event(g.loop, key_codes(g), key_context(m), e.code, e.pressed);
    // A key for the menu handler goes nowhere yet: the menus come later.
    if (a.run_tic_now)
        run_sim_tic(m);
    if (a.tab_pressed && g.values.verbosity >= 2)
        koru_log("view mode %d\n", g.loop.view_mode);
    if (a.demo_seek != 0)
        koru_log("Demo playback not built yet\n");
    if (a.change_rider != 0 && g_track.viewed_slot >= 0)
        g_track.viewed_slot = running_order_step(g_track.viewed_slot, a.change_rider);
    if (a.screenshot)
        koru_log("Screenshot writer not built yet\n");
    if (a.select_camera)
        g.loop.track_camera = a.camera_index;
}

void log_control_vector(const float* c)
{
    koru_log("control vector %g %g %g %g %g %g %g %g %g\n", double(c[0]), double(c[1]),
             double(c[2]), double(c[3]), double(c[4]), double(c[5]), double(c[6]), double(c[7]),
             double(c[8]));
}

void run_tics(MainLoop& m)
{
    Game& g = *m.game;
    LoopState& s = g.loop;
    double now = koru_seconds();
    double tic_time = 0;
    while (next_tic(m.clock, now, &tic_time)) {
        KoruEvent e;
        while (take_tic_event(g.window, tic_time, now, &e)) {
            checkpoint(m, "getmessage");
            handle_event(m, e);
        }
        checkpoint(m, "processmessage");
        ControlCapture& capture = control_capture();
        if (capture_running(capture))
            capture_tic(capture, m.clock.play_clock);
        float previous[kControlCount];
        memcpy(previous, s.controls, sizeof previous);
        rebuild_control_vector(s.controls);
        if (g.values.verbosity >= 2 && memcmp(previous, s.controls, sizeof previous) != 0)
            log_control_vector(s.controls);

        TicPlan plan = plan_tic_controls(s.view_mode, s.menu, s.viewing_local, m.online);
        RiderSlot* local = viewed_local_rider(g);
        if (plan.control == TicControl::rider && local)
            apply_rider_controls(*local, s.controls, player_setup(), m.rider_input);
        else if (plan.control == TicControl::camera)
            camera_controls_tic(s, s.controls, previous, g_terrain);
        else if (plan.control != TicControl::none)
            note_once(m.notes.camera_controls, "Editor controls not built yet\n");
        // A setup changed in the menus reaches the player's bike through the
        // mechanic, menu or not; one he refused waits for the bike to stop.
        if (local)
            setup_follow_local(player_mechanic(), player_setup(), *local, m.clock.play_clock);
        if (plan.rest_skipped)
            continue;

        checkpoint(m, "action");
        run_online_hooks(m);
        look_up_view(m);
        checkpoint(m, "net");
        if (sim_tic_due(s.paused, g.has_track, m.online, m.network_tic)) {
            run_sim_tic(m);
            checkpoint(m, "tic");
        }
    }
    if (g_terrain)
        apply_ground_changes(*g_terrain, int32_t(g.loop.tic_number));
}

// Every few seconds of play the watched setup values the player changed
// are announced. Online they are for the other players, as a chat line;
// there is no client yet, so the notice is posted.
void setup_change_notice_step(MainLoop& m)
{
    SetupWatch& watch = player_setup_watch();
    bool any = setup_watch_update(watch, player_setup());
    if (m.clock.play_clock < m.next_setup_notice)
        return;
    m.next_setup_notice = m.clock.play_clock + kSetupNoticeInterval;
    if (any)
        post_message("%s", setup_change_notice(watch).c_str());
    setup_watch_clear(watch, player_setup());
}

void log_frame_statistics(const FrameClock& c)
{
    const uint32_t* h = c.gap_histogram;
    koru_log("%zu frames, steps %f to %f seconds; frame gaps under 1, 2, 4, 8, 16, 32, 64 tics "
             "and longer: %u %u %u %u %u %u %u %u\n",
             c.gap_log.size(), c.smallest_step, c.largest_step, h[0], h[1], h[2], h[3], h[4],
             h[5], h[6], h[7]);
}

}  // namespace

void run_main_loop(Game& g)
{
    g_loop = MainLoop{};
    MainLoop& m = g_loop;
    m.game = &g;
    LoopState& s = g.loop;
    frame_clock_start(m.clock, real_clock());
    m.stutter.last = koru_seconds();
    m.next_setup_notice = m.clock.play_clock + kSetupNoticeInterval;
    status_set_clear_input_hook(forget_mouse_button);
    sim_set_console(post_sim_line);
    if (g.values.console_commands)
        koru_log("Console commands not built yet\n");
    if (g.values.verbosity > 0)
        koru_log("Main loop started\n");

    for (;;) {
        // A close request that came while the status screen was up.
        if (g_status.close_requested)
            s.quit = true;
        if (s.quit)
            break;
        look_up_view(m);
        draw_frame(m);
        // Engine and effect sounds: there is no audio output yet.
        checkpoint(m, "sound");

        PaceSettings pace{double(g.values.lock_fps), g.values.warp, m.online};
        double step = pace_frame(m.clock, pace, real_clock());
        if (m.online)
            step = online_step_adjust(step, m.network_tic, s.tic_number, m.gate_drop_tic);
        frame_clock_advance(m.clock, step);

        if (g.cursor_x)
            s.cursor_x = koru_read_axis(g.cursor_x);
        if (g.cursor_y)
            s.cursor_y = koru_read_axis(g.cursor_y);

        s.menu_changed = false;
        s.menu_at_frame_start = s.menu;
        run_tics(m);

        // Warp races, erosion and the terrain refresh need a track, which
        // only the reset sequence loads.
        scene_update(*m.game);
        messages_update(m.clock.play_clock);
        setup_change_notice_step(m);
    }

    cancel_capture(control_capture());
    sim_set_console(nullptr);
    status_set_clear_input_hook(nullptr);
    if (g.values.verbosity > 0) {
        log_frame_statistics(m.clock);
        koru_log("Main loop ended\n");
    }
    m.game = nullptr;
}
