/*
 * Builds one track folder in an archive: it shapes the terrain from the course description,
 * derives the shadow mask from the sun direction, the tile types, the height range and the
 * scenery, and then writes each file under "<folder>/". Shaping and scenery layout must succeed
 * before anything is added.
 */
#include "track_build.h"

#include "heightfield.h"
#include "lighting.h"
#include "map.h"
#include "png_encode.h"
#include "scenery_layout.h"
#include "shadows.h"
#include "sky.h"
#include "shaping.h"
#include "surfaces.h"

#include <cstdio>
#include <string>

bool add_track(Archive& archive, const CourseDescription& description)
{
    ShapedTrack track;
    std::string error;
    // A shaping failure is reported with the folder name, and the archive is left untouched.
    if (!shape_track(description, track, error)) {
        fprintf(stderr, "sl_datagen: %s: %s\n", description.folder, error.c_str());
        return false;
    }
    double sun[3];
    light_sun_direction(description.light, sun);
    // Shadows are cast along the same sun direction that the "lighting" file is built from.
    std::vector<unsigned char> visibility = shadows_compute(track.field, sun);
    std::vector<TileType> types = surface_types();
    // One range is shared by the header and the PNG, so the two agree on the scale of the heights.
    HeightRange range = heightfield_range(track.field);

    SceneryFiles scenery;
    if (!scenery_layout(description, track, scenery, error)) {
        fprintf(stderr, "sl_datagen: %s: %s\n", description.folder, error.c_str());
        return false;
    }

    std::string folder = std::string(description.folder) + "/";
    // The && chain stops at the first failed add, but files already added stay in the archive.
    return archive_add(archive, folder + "desc", bytes_of(std::string(description.display_name) + "\n")) &&
           archive_add(archive, folder + "terrain.hf", heightfield_header(track.field, range)) &&
           archive_add(archive, folder + "terrain.png", heightfield_png(track.field, range)) &&
           archive_add(archive, folder + "tileinfo", tileinfo_text(types)) &&
           archive_add(archive, folder + "tilemap.gz", gzip_encode(tilemap_bytes(track, types, description.seed))) &&
           archive_add(archive, folder + "shadows.pgm.gz", gzip_encode(shadows_pgm(visibility, track.field.size))) &&
           archive_add(archive, folder + "lighting", lighting_text(description.light, description.folder)) &&
           archive_add(archive, folder + "map.png", map_png(track)) &&
           add_track_sky(archive, description.folder, description.light) &&
           archive_add(archive, folder + "billboards", bytes_of(scenery.billboards)) &&
           archive_add(archive, folder + "statues", bytes_of(scenery.statues)) &&
           archive_add(archive, folder + "flaggers", bytes_of(scenery.flaggers)) &&
           archive_add(archive, folder + "cameras", bytes_of(scenery.cameras)) &&
           archive_add(archive, folder + "timing_gates", bytes_of(scenery.timing_gates));
}
