// Program entry.
#include "app/startup.h"

#if defined(__x86_64__) || defined(__i386__)
#include <pmmintrin.h>
#endif

int main(int argc, char** argv)
{
#if defined(__x86_64__) || defined(__i386__)
    // Denormal numbers slow the physics and terrain arithmetic down badly and
    // are never needed there: flush them to zero, both as results and as
    // inputs, before any floating-point work is done.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
    return run_scrubline(argc, argv);
}
