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
// Selects the entry of that texture name (letter case ignored, as in data
// names), as a bike setup stores it; null or "" selects "default". False,
// and the choice left, when the list has no such picture.
bool skin_list_select_texture(SkinList& list, const char* texture);
void skin_list_free(SkinList& list);

// The four lists a rider chooses his looks from.
struct SkinLists {
    SkinList rider_bodies;  // riding gear
    SkinList rider_heads;   // helmets
    SkinList bikes;         // the selected bike's graphics
    SkinList wheels;
};

// Builds the four lists from the file index's names, the bike list with the
// prefix of `bike` (empty for a bike without one).
void skin_lists_build(SkinLists& lists, const char* bike, const char* const* index_names);

// The pictures a bike setup names, as texture names ("" for the default).
struct SkinChoice {
    const char* rider_body;
    const char* rider_head;
    const char* bike;
    const char* wheels;
};
// Selects in each list the picture the choice names. A name a list does not
// hold leaves that list on "default" and logs one line naming it; the
// choice itself is not changed (drawing falls back to the bike's own
// picture when it cannot be loaded).
void skin_lists_select(SkinLists& lists, const SkinChoice& choice);
void skin_lists_free(SkinLists& lists);

// The skin prefix of a bike: bikes that share a frame share their skins.
// Null for a name the table does not know.
const char* bike_skin_prefix(const char* bike);
