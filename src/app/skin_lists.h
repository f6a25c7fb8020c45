// The skin lists: the looks a rider can choose for riding gear, helmet,
// bike and wheels, found among the data as picture files whose base name
// starts with the list's prefix. Each list starts with "default" (no
// texture of its own) and goes on in the order of the file index.
#pragma once
#include <cstdint>

struct SkinList {
    const char** textures;  // "@" + index name without ".scram"; null for "default"
    const char** names;     // base name without prefix, ".png" and ".scram"
    int32_t count;
    int32_t capacity;
    int32_t current;        // the selected entry
};

constexpr const char kRiderBodyPrefix[] = "rider_body-";
constexpr const char kRiderHeadPrefix[] = "rider_head-";
constexpr const char kWheelsPrefix[] = "wheels-";

// Whether a file-index name is a skin of the prefix: it ends in ".png" or
// ".png.scram", but not in "_norm.png", "_spec.png", "_norm.png.scram" or
// "_spec.png.scram" (the normal and specular maps of a picture), and the
// part after its last '/' starts with the prefix (letter case counts).
bool skin_name_qualifies(const char* index_name, const char* prefix);

// Empties the list and fills it from the null-ended name list of the file
// index. Strings are interned; the arrays come from the allocation wrappers.
void skin_list_build(SkinList& list, const char* prefix, const char* const* index_names);
// Selects the entry of that display name; false, and the choice left, when
// there is none.
bool skin_list_select(SkinList& list, const char* name);
void skin_list_free(SkinList& list);

// The skin prefix of a bike: bikes that share a frame share their skins.
// Null for a name the table does not know.
const char* bike_skin_prefix(const char* bike);
