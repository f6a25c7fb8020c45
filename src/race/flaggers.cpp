// The "flaggers" file: the start flag man, the lap board and any number of
// extra flag men, each a record of numbers followed by its pictures. The
// first record that does not read ends the file.
#include "race/race_messages.h"
#include "race/scenery.h"
#include "race/scenery_text.h"
#include "race/status.h"

#include "files/stream.h"

#include <algorithm>

namespace {

// Status text for the start and end of loading the flaggers.
constexpr char kStage[] = "Loading flaggers";

// `count` picture names into `numbers`. False when one does not read or
// cannot be kept.
bool read_pictures(DataStream* stream, int32_t* numbers, int count)
{
    char name[kSceneryNameSize];
    for (int i = 0; i < count; i++) {
        // The spaces on both sides skip the whitespace around each name, so names may sit on
        // separate lines.
        if (stream_scanf(stream, " %1023s ", name) != 1)
            return false;
        numbers[i] = scenery_intern(name);
        // A negative intern result means the name could not be kept. The entry is already written,
        // but the caller discards the whole record.
        if (numbers[i] < 0)
            return false;
    }
    return true;
}

// The record holds the walk's start point, its end point, then billboard size, aspect and walk
// time. The billboard stands at the start point and shows the first picture. g_scenery is only
// changed once the billboard exists.
bool read_starter(DataStream* stream, const Terrain* terrain)
{
    StartFlagger f{};
    float v[9];
    if (stream_scanf(stream, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                     &v[6], &v[7], &v[8]) != 9 ||
        !scenery_numbers_ok(v, 9) || !read_pictures(stream, f.pictures, kStartFlaggerPictures))
        return false;
    for (int i = 0; i < 3; i++) {
        f.from[i] = v[i];
        f.to[i] = v[3 + i];
    }
    f.walk_time = v[8];
    f.billboard = add_billboard(terrain, v[0], v[1], v[2], v[6], v[7], scenery_name(f.pictures[0]));
    if (f.billboard < 0)
        return false;
    g_scenery.flaggers.starter = f;
    g_scenery.flaggers.has_starter = true;
    return true;
}

bool read_lap_board(DataStream* stream, const Terrain* terrain)
{
    LapBoard board{};
    float v[5];
    if (stream_scanf(stream, " [ %f %f %f ] %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5 ||
        !scenery_numbers_ok(v, 5) || !read_pictures(stream, board.pictures, kLapBoardPictures))
        return false;
    board.billboard = add_billboard(terrain, v[0], v[1], v[2], v[3], v[4], scenery_name(board.pictures[0]));
    if (board.billboard < 0)
        return false;
    g_scenery.flaggers.lap_board = board;
    g_scenery.flaggers.has_lap_board = true;
    return true;
}

bool read_extra(DataStream* stream, const Terrain* terrain, int32_t checkpoint_count)
{
    // Reaching the cap returns false, which ends the loop in read_flaggers_from just as an
    // unreadable record does.
    if (int32_t(g_scenery.flaggers.extra.size()) >= kMaxExtraFlaggers)
        return false;
    ExtraFlagger f{};
    float v[5];
    int c[kExtraFlaggerCheckpoints];
    if (stream_scanf(stream, " [ %f %f %f ] %f %f %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &c[0], &c[1],
                     &c[2], &c[3]) != 9 ||
        !scenery_numbers_ok(v, 5) || !read_pictures(stream, f.pictures, kExtraFlaggerPictures))
        return false;
    // Checkpoint numbers are clamped to -1..count-1. With 10 checkpoints, 12 becomes 9 and -5
    // becomes -1; with none, last is -1 and every entry becomes -1.
    int32_t last = std::max(checkpoint_count, 0) - 1;
    for (int i = 0; i < kExtraFlaggerCheckpoints; i++)
        f.checkpoints[i] = std::clamp(c[i], -1, last);
    f.billboard = add_billboard(terrain, v[0], v[1], v[2], v[3], v[4], scenery_name(f.pictures[0]));
    if (f.billboard < 0)
        return false;
    g_scenery.flaggers.extra.push_back(f);
    return true;
}

}  // namespace

void read_flaggers_from(DataStream* stream, const Terrain* terrain, int32_t checkpoint_count)
{
    // The order is fixed: extra flag men are read only after both the starter and the lap board
    // read. A bad starter record leaves the lap board and extras unread.
    if (read_starter(stream, terrain) && read_lap_board(stream, terrain))
        while (read_extra(stream, terrain, checkpoint_count)) {
        }
}

bool read_flaggers(const char* path, const Terrain* terrain, int32_t checkpoint_count)
{
    show_status_logged(kStage);
    DataStream* stream = stream_open(path, "rb");
    if (stream) {
        read_flaggers_from(stream, terrain, checkpoint_count);
        stream_close(stream);
    }
    // This is set whether or not the file opened, so billboards added from here on are the ones
    // write_billboards saves.
    g_scenery.first_file_billboard = int32_t(g_scenery.billboards.size());
    show_status_done(kStage, true);
    return stream != nullptr;
}
