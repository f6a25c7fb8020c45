/*
 * Builds, for one bike, four lists of skin pictures (riding gear, helmet, bike graphics, wheels)
 * out of the file index names, and moves each list's current entry to the setup's textures.
 * skin_lists_build looks up the bike's prefix in kBikePrefixes, then skin_list_build keeps the
 * index names that skin_name_qualifies accepts. Every list starts with "default", which has no
 * texture. skin_lists_select then picks each list's entry from a SkinChoice and falls back to
 * "default" with a log line. The two parallel pointer arrays of a list come from
 * mem_alloc_or_stop, while the texts they point to are interned.
 */
#include "app/skin_lists.h"

#include "files/alloc.h"
#include "files/file_index.h"
#include "platform/log.h"
#include "platform/options.h"

#include <cstring>
#include <string>

namespace {

// One picture prefix shared by every bike model named in bikes.
struct BikePrefix {
    const char* prefix;
    const char* bikes[4];  // unused places are null
};

// Each prefix ends in '-', and qualifying compares only the prefix's own length, so "crf450-"
// matches no "crf450v2013-" picture while "crf450v2013-" matches its own.
const BikePrefix kBikePrefixes[] = {
    {"450sxfv2016-", {"450sxf(2018)", "450sxf(2017)", "450sxf(2016)"}},
    {"crf450v2017-", {"crf450(2018)", "crf450(2017)"}},
    {"fc450v2016-", {"fc450(2018)", "fc450(2017)"}},
    {"kx450fv2016-", {"kx450f(2018)", "kx450f(2017)", "kx450f(2016)"}},
    {"rmz450v2018-", {"rmz450(2018)"}},
    {"yz450fv2014-", {"yz450f(2018)", "yz450f(2017)", "yz450f(2016)"}},
    {"rmz450-", {"rmz450(2017)", "rmz450(2016)", "rmz450(2013)", "rmz450(2011)"}},
    {"crf450v2013-", {"crf450(2016)", "crf450(2013)"}},
    {"450sxfv2013-", {"450sxf(2013)"}},
    {"kx450f-", {"kx450f(2013)", "kx450f(2011)"}},
    {"yz450f-", {"yz450f(2013)", "yz450f(2011)"}},
    {"450sxf-", {"450sxf(2011)"}},
    {"crf450-", {"crf450(2011)"}},
    {"350sxfv2016-", {"350sxf(2017)"}},
    {"350sxfv2013-", {"350sxf(2013)"}},
    {"350sxf-", {"350sxf(2011)"}},
    {"250sx-", {"250sx(2012)"}},
    {"cr250-", {"cr250(2007)"}},
    {"kx250-", {"kx250(2006)"}},
    {"rm250-", {"rm250(2008)"}},
    {"yz250-", {"yz250(2012)"}},
    {"250sxfv2016-", {"250sxf(2018)", "250sxf(2017)", "250sxf(2016)"}},
    {"crf250v2018-", {"crf250(2018)"}},
    {"fc250v2016-", {"fc250(2018)", "fc250(2017)"}},
    {"kx250fv2017-", {"kx250f(2018)", "kx250f(2017)"}},
    {"rmz250v2010-", {"rmz250(2018)", "rmz250(2017)", "rmz250(2016)", "rmz250(2013)"}},
    {"yz250fv2014-", {"yz250f(2018)", "yz250f(2017)", "yz250f(2016)"}},
    {"crf250v2014-", {"crf250(2017)", "crf250(2016)"}},
    {"kx250fv2013-", {"kx250f(2016)", "kx250f(2013)"}},
    {"250sxfv2013-", {"250sxf(2013)"}},
    {"crf250v2010-", {"crf250(2013)"}},
    {"yz250fv2010-", {"yz250f(2013)"}},
    {"250sxf-", {"250sxf(2009)"}},
    {"crf250-", {"crf250(2009)", "crf250(2008)", "crf250(2007)"}},
    {"kx250f-", {"kx250f(2009)", "kx250f(2008)", "kx250f(2007)"}},
    {"rmz250-", {"rmz250(2009)", "rmz250(2008)", "rmz250(2007)"}},
    {"yz250f-", {"yz250f(2009)", "yz250f(2008)", "yz250f(2007)"}},
    {"yz250f_se-", {"yz250f_se(2006)"}},
    {"125sx-", {"125sx"}},
    {"cr125-", {"cr125", "rs50cr"}},
    {"kx125-", {"kx125", "rs50kx"}},
    {"rm125-", {"rm125", "rs50rm"}},
    {"yz125-", {"yz125", "rs50yz"}},
};

// Looks only at the first length characters of text, so a caller can test what is left after
// cutting ".scram" without copying the name.
bool ends_with(const char* text, size_t length, const char* suffix)
{
    size_t n = strlen(suffix);
    return length >= n && memcmp(text + length - n, suffix, n) == 0;
}

const char* base_name(const char* name)
{
    const char* slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// Grows both arrays together when full: capacity goes 0 to 8, then 8 to 16 and so on, copying the
// count existing pointers before freeing the old arrays. The strings themselves are not copied.
void append(SkinList& list, const char* texture, const char* name)
{
    if (list.count == list.capacity) {
        int32_t capacity = list.capacity ? list.capacity * 2 : 8;
        size_t bytes = sizeof(const char*) * size_t(capacity);
        auto* textures = static_cast<const char**>(mem_alloc_or_stop(bytes));
        auto* names = static_cast<const char**>(mem_alloc_or_stop(bytes));
        if (list.count) {
            memcpy(textures, list.textures, sizeof(const char*) * size_t(list.count));
            memcpy(names, list.names, sizeof(const char*) * size_t(list.count));
        }
        mem_free(list.textures);
        mem_free(list.names);
        list.textures = textures;
        list.names = names;
        list.capacity = capacity;
    }
    list.textures[list.count] = texture;
    list.names[list.count] = name;
    list.count++;
}

}  // namespace

// Example with prefix "cr125-": "bikes/cr125-red.png.scram" is cut to the length of
// "bikes/cr125-red.png", ends in ".png" but not "_norm.png" or "_spec.png", and its base name
// starts with "cr125-", so it qualifies.
bool skin_name_qualifies(const char* index_name, const char* prefix)
{
    size_t length = strlen(index_name);
    if (ends_with(index_name, length, ".scram"))
        length -= strlen(".scram");
    if (!ends_with(index_name, length, ".png") || ends_with(index_name, length, "_norm.png") ||
        ends_with(index_name, length, "_spec.png"))
        return false;
    return strncmp(base_name(index_name), prefix, strlen(prefix)) == 0;
}

// index_names is a null-terminated array; a null one leaves only "default". Tracing the example
// above gives the texture "@bikes/cr125-red.png" and the name "red". The current entry is reset to
// 0, "default".
void skin_list_build(SkinList& list, const char* prefix, const char* const* index_names)
{
    skin_list_free(list);
    append(list, nullptr, "default");
    for (const char* const* n = index_names; n && *n; n++) {
        if (!skin_name_qualifies(*n, prefix))
            continue;
        // The file layer finds a scrambled file by the plain name.
        std::string texture = std::string("@") + *n;
        if (ends_with(texture.c_str(), texture.size(), ".scram"))
            texture.resize(texture.size() - strlen(".scram"));
        // Skips the '@', then the folder and the prefix, and cuts ".png", which qualifying
        // guaranteed.
        std::string name(base_name(texture.c_str() + 1) + strlen(prefix));
        name.resize(name.size() - strlen(".png"));
        const char* kept_texture = koru_intern(texture.c_str());
        const char* kept_name = koru_intern(name.c_str());
        // An entry is added only when both texts could be interned.
        if (kept_texture && kept_name)
            append(list, kept_texture, kept_name);
    }
    list.current = 0;
}

// Exact, case-sensitive match on the shown name. A null name, or a name in no entry, leaves
// current as it was and returns false.
bool skin_list_select(SkinList& list, const char* name)
{
    for (int32_t i = 0; name && i < list.count; i++) {
        if (strcmp(list.names[i], name) == 0) {
            list.current = i;
            return true;
        }
    }
    return false;
}

// A null or empty texture means "default", entry 0. It fails only on a list that was never built.
bool skin_list_select_texture(SkinList& list, const char* texture)
{
    if (!texture || !texture[0]) {
        if (list.count == 0)
            return false;
        list.current = 0;
        return true;
    }
    // Entry 0, "default", has no texture of its own. Data names ignore
    // letter case, as the file index does.
    for (int32_t i = 1; i < list.count; i++) {
        if (file_name_compare(list.textures[i], texture) == 0) {
            list.current = i;
            return true;
        }
    }
    return false;
}

// Only the pointer arrays are freed; the interned texts stay. The list is left zeroed, so building
// or freeing it again starts from empty.
void skin_list_free(SkinList& list)
{
    mem_free(list.textures);
    mem_free(list.names);
    list = SkinList{};
}

// Linear search over every bike of every prefix. Null for a null or unknown bike name.
const char* bike_skin_prefix(const char* bike)
{
    if (!bike)
        return nullptr;
    for (const BikePrefix& p : kBikePrefixes)
        for (const char* b : p.bikes)
            if (b && strcmp(b, bike) == 0)
                return p.prefix;
    return nullptr;
}

void skin_lists_build(SkinLists& lists, const char* bike, const char* const* index_names)
{
    const char* bike_prefix = bike_skin_prefix(bike);
    skin_list_build(lists.rider_bodies, kRiderBodyPrefix, index_names);
    skin_list_build(lists.rider_heads, kRiderHeadPrefix, index_names);
    // Without a prefix every picture would qualify: only "default" then.
    skin_list_build(lists.bikes, bike_prefix ? bike_prefix : "", bike_prefix ? index_names : nullptr);
    skin_list_build(lists.wheels, kWheelsPrefix, index_names);
}

// A null or empty texture always selects "default" on a built list, so the log line appears only
// for a named texture that no entry has.
void skin_lists_select(SkinLists& lists, const SkinChoice& choice)
{
    const struct {
        SkinList& list;
        const char* texture;
        const char* what;
    } parts[] = {
        {lists.rider_bodies, choice.rider_body, "riding gear"},
        {lists.rider_heads, choice.rider_head, "helmet"},
        {lists.bikes, choice.bike, "bike graphics"},
        {lists.wheels, choice.wheels, "wheel graphics"},
    };
    for (const auto& p : parts) {
        if (!skin_list_select_texture(p.list, p.texture)) {
            p.list.current = 0;
            koru_log("The %s %s of the bike setup is not among the pictures; the list shows default\n",
                     p.what, p.texture);
        }
    }
}

// Frees the four lists in turn, so they can be built again.
void skin_lists_free(SkinLists& lists)
{
    skin_list_free(lists.rider_bodies);
    skin_list_free(lists.rider_heads);
    skin_list_free(lists.bikes);
    skin_list_free(lists.wheels);
}
