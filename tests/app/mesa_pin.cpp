// Preloaded into the game when the tests run it: keeps Mesa's GL libraries
// loaded for the whole process. Mesa frees its caches by being unloaded,
// which the game's window shutdown does; kept loaded, a sanitizer build's
// leak check sees those caches as reachable (or names the driver, which the
// suppressions skip) instead of reporting them from an unknown module.
#include <dlfcn.h>

namespace {

__attribute__((constructor)) void pin_mesa()
{
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen(SL_MESA_DRI_DIR "/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}

}  // namespace
