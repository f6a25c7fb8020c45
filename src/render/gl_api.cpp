#include "render/gl_api.h"

#include "platform/log.h"

#include <cstring>

GlEntryPoints gl;

int gl_load_entry_points(void* (*get_proc)(const char* name))
{
    int missing = 0;
    // A function pointer cannot be assigned from void* without a cast; the
    // lookup hands back untyped addresses by design.
#define SLGL_LOAD_ENTRY_POINT(ret, name, params)                                   \
    gl.name = reinterpret_cast<ret(APIENTRYP) params>(get_proc("gl" #name));      \
    if (!gl.name && strcmp(#name, "GetTexLevelParameteriv") != 0) {               \
        koru_log("Can't load GL entry point %s\n", "gl" #name);                   \
        ++missing;                                                                 \
    }
    SLGL_ENTRY_POINTS(SLGL_LOAD_ENTRY_POINT)
#undef SLGL_LOAD_ENTRY_POINT
    return missing;
}
