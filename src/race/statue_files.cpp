// The "statues" file: one record per statue, "[ x y z ] angle model picture
// shape", y above the ground and "null" for a missing name, until a record
// does not read.
#include "race/race_messages.h"
#include "race/scenery.h"
#include "race/status.h"

#include "files/stream.h"

#include <cstdio>

namespace {

// The label for both the status line and each progress step.
constexpr char kStage[] = "Loading statues";

const char* name_or_null(int32_t number)
{
    // Missing names are written as "null" so each record keeps its seven fields.
    const char* name = scenery_name(number);
    return name ? name : "null";
}

}  // namespace

void read_statues_from(DataStream* stream, const Terrain* terrain, bool progress)
{
    char model[kSceneryNameSize], picture[kSceneryNameSize], shape[kSceneryNameSize];
    for (;;) {
        float v[4];
        // All seven fields must read; each name is taken as at most 1,023 non-space characters
        // plus its NUL, and the trailing space skips white space up to the next record.
        if (stream_scanf(stream, "[ %f %f %f ] %f %1023s %1023s %1023s ", &v[0], &v[1], &v[2], &v[3], model,
                         picture, shape) != 7)
            break;
        // A statue that add_statue refuses ends the file there, like a record that does not read.
        if (add_statue(terrain, v[0], v[1], v[2], v[3], model, picture, shape) < 0)
            break;
        if (progress)
            loading_progress(kStage);
    }
}

bool read_statues(const char* path, const Terrain* terrain)
{
    // Statues from here on come from this file and are the only ones write_statues saves; marked
    // even when the file does not open.
    g_scenery.first_file_statue = int32_t(g_scenery.statues.size());
    DataStream* stream = stream_open(path, "rb");
    if (!stream)
        return false;
    show_status_logged(kStage);
    read_statues_from(stream, terrain, true);
    stream_close(stream);
    show_status_done(kStage, true);
    return true;
}

bool write_statues(const char* track_folder)
{
    char name[kSceneryNameSize + 32];
    // snprintf cuts a long folder name short instead of overrunning the buffer.
    snprintf(name, sizeof name, "@%s/statues", track_folder);
    DataStream* stream = stream_open(name, "wb");
    if (!stream) {
        race_message("Can't open 'statues'\n");
        return false;
    }
    const SceneryState& s = g_scenery;
    for (size_t i = size_t(s.first_file_statue); i < s.statues.size(); i++) {
        const Statue& st = s.statues[i];
        // The y written is the height above ground, matching the reading's y, not position[1].
        stream_printf(stream, "[%f %f %f] %f %s %s %s\n", double(st.position[0]), double(st.height_above_ground),
                      double(st.position[2]), double(st.angle), name_or_null(st.model), name_or_null(st.picture),
                      name_or_null(st.shape_name));
    }
    // A failed close means the write did not complete.
    if (!stream_close(stream)) {
        race_message("Can't write 'statues'\n");
        return false;
    }
    return true;
}
