// The physics world: made once at start-up, destroyed at shutdown.
#include "sim/world.h"

#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <type_traits>

// Feet and slugs over a track a few thousand feet wide need double precision;
// a header of the single-precision build would make dReal a float.
static_assert(std::is_same_v<dReal, double>, "the physics needs ODE's double-precision build");

SimWorld g_sim = {nullptr, nullptr};

namespace {

constexpr dReal kGravity = -32.0;  // ft/s^2 along y

bool g_library_open = false;

// ODE's messages go to the game's log; after an error or a debug message
// ODE itself ends the process, so the text is printed on standard error too.
void log_message(const char* kind, int number, const char* format, va_list args, bool fatal)
{
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    koru_log("ODE %s %d: %s\n", kind, number, text);
    if (fatal)
        fprintf(stderr, "ODE %s %d: %s\n", kind, number, text);
}

void on_ode_error(int number, const char* format, va_list args)
{
    log_message("error", number, format, args, true);
}

void on_ode_debug(int number, const char* format, va_list args)
{
    log_message("internal error", number, format, args, true);
}

void on_ode_message(int number, const char* format, va_list args)
{
    log_message("message", number, format, args, false);
}

}  // namespace

bool sim_world_create()
{
    if (g_sim.world)
        return true;
    dSetErrorHandler(on_ode_error);
    dSetDebugHandler(on_ode_debug);
    dSetMessageHandler(on_ode_message);
    if (!g_library_open) {
        if (!dInitODE2(0)) {
            koru_log("Can't initialise the physics library\n");
            return false;
        }
        g_library_open = true;
    }
    // The headers can say double while the library loaded at run time is a
    // single-precision build; every vector handed over would be misread.
    if (!dCheckConfiguration("ODE_double_precision")) {
        koru_log("The physics library is not the double-precision build\n");
        dCloseODE();
        g_library_open = false;
        return false;
    }
    g_sim.world = dWorldCreate();
    g_sim.contacts = g_sim.world ? dJointGroupCreate(0) : nullptr;
    if (!g_sim.world || !g_sim.contacts) {
        koru_log("The physics library can't make a world\n");
        sim_world_destroy();
        return false;
    }
    dWorldSetGravity(g_sim.world, 0, kGravity, 0);
    return true;
}

void sim_contacts_destroy()
{
    if (g_sim.contacts) {
        dJointGroupDestroy(g_sim.contacts);
        g_sim.contacts = nullptr;
    }
}

void sim_world_destroy()
{
    sim_contacts_destroy();
    if (g_sim.world) {
        dWorldDestroy(g_sim.world);
        g_sim.world = nullptr;
    }
    if (g_library_open) {
        dCloseODE();
        g_library_open = false;
    }
}
