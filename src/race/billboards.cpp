// The "billboards" file: one record per picture, "[ x y z ] size aspect
// picture", y above the ground, until a record does not read.
#include "race/race_messages.h"
#include "race/scenery.h"
#include "race/status.h"

#include "files/stream.h"

#include <cstdio>

namespace {

// Status text shown when loading starts and ends, and sent with each progress tick.
constexpr char kStage[] = "Loading billboards";

}  // namespace

// Each record must scan all six fields and be accepted by add_billboard (a negative result ends
// it). The first record that fails stops the loop. Billboards added before it stay, so a bad
// record cuts the file short rather than undoing it.
void read_billboards_from(DataStream* stream, const Terrain* terrain, bool progress)
{
    for (;;) {
        float v[5];
        char picture[kSceneryNameSize];
        // The trailing space in the format skips the whitespace and newline after the picture, so
        // the next scan starts at its '['.
        if (stream_scanf(stream, "[ %f %f %f ] %f %f %1023s ", &v[0], &v[1], &v[2], &v[3], &v[4], picture) != 6)
            break;
        if (add_billboard(terrain, v[0], v[1], v[2], v[3], v[4], picture) < 0)
            break;
        if (progress)
            loading_progress(kStage);
    }
}

// False only when the file cannot be opened; a file whose records stop reading part way still
// returns true.
bool read_billboards(const char* path, const Terrain* terrain)
{
    DataStream* stream = stream_open(path, "rb");
    if (!stream)
        return false;
    show_status_logged(kStage);
    read_billboards_from(stream, terrain, true);
    stream_close(stream);
    show_status_done(kStage, true);
    return true;
}

bool write_billboards(const char* track_folder)
{
    char name[kSceneryNameSize + 32];
    // Billboards from first_file_billboard on are saved, and read_flaggers sets that index just
    // after adding its own billboards. So the flagger billboards are left out and only the ones
    // added later are written.
    snprintf(name, sizeof name, "@%s/billboards", track_folder);
    DataStream* stream = stream_open(name, "wb");
    if (!stream) {
        race_message("Can't open 'billboards'\n");
        return false;
    }
    const SceneryState& s = g_scenery;
    for (size_t i = size_t(s.first_file_billboard); i < s.billboards.size(); i++) {
        const Billboard& b = s.billboards[i];
        const char* picture = scenery_name(b.picture);
        if (!picture)
            continue;
        // The y written is height_above_ground, matching the reader's y above the ground.
        stream_printf(stream, "[%f %f %f] %f %f ", double(b.position[0]), double(b.height_above_ground),
                      double(b.position[2]), double(b.size), double(b.aspect));
        // White is written as the bare picture name. Any other colour gets a "#rrggbb#" prefix,
        // for example 255,128,0 becomes "#ff8000#tree", and the reader takes it back as part of
        // the picture token.
        if (b.colour[0] == 255 && b.colour[1] == 255 && b.colour[2] == 255)
            stream_printf(stream, "%s\n", picture);
        else
            stream_printf(stream, "#%02x%02x%02x#%s\n", b.colour[0], b.colour[1], b.colour[2], picture);
    }
    // A failed close is reported as a failed write even though the records were all sent.
    if (!stream_close(stream)) {
        race_message("Can't write 'billboards'\n");
        return false;
    }
    return true;
}
