/*
 * Compares the real time between successive checkpoints with the watch's threshold and reports any
 * stall.
 */
#include "app/stutter.h"

#include "app/messages.h"

bool stutter_checkpoint(StutterWatch& watch, const char* label, double now)
{
    double gap = now - watch.last;
    // Advanced even while off, so switching the threshold on measures from the latest checkpoint.
    watch.last = now;
    if (watch.threshold > 0 && gap > watch.threshold) {
        post_message("Stutter in %s - %f seconds", label, gap);
        return true;
    }
    return false;
}
