/*
 * Resolves scenery names to textures and models on first use and caches each result in the
 * file-wide g_assets record, so each name is loaded, and warned about on failure, at most once
 * until scene_assets_forget clears the record. Numbered scenery names use per-number vectors with
 * a three-way state. Flare and sky pictures, which are plain text, use a text-keyed map.
 * scene_assets_load_track touches every name the loaded track uses and counts new failures through
 * the shared missing counter; later calls only load names not seen before.
 */
#include "scene/scene_assets.h"

#include "race/lighting.h"
#include "race/race_messages.h"
#include "race/scenery.h"
#include "render/model.h"
#include "render/texture.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// no: not tried yet; loaded: the load gave a nonzero texture or model; missing: it failed, so
// later calls return 0 or null without retrying or warning again.
enum class Resolved : uint8_t { no, loaded, missing };

// The four per-name vectors are indexed by scenery name number and always resized together by
// grow, so an index valid in one is valid in all four.
struct SceneAssets {
    std::vector<Resolved> texture_state;  // by scenery name number
    std::vector<uint32_t> textures;
    std::vector<Resolved> model_state;
    std::vector<const Model*> models;
    // One look per statue, in the order of g_scenery.statues.
    std::vector<StatueLook> looks;
    // Flare pictures and sky names are not scenery names: kept by text.
    std::unordered_map<std::string, uint32_t> by_text;
    // Failed loads since the last forget, counting both numbered and text names.
    int32_t missing;
};
SceneAssets g_assets;

// Only the texture state's size is checked, because all four vectors are resized together; new
// entries are not-tried, 0 or null. For example, name 7 with size 3 makes every vector size 8.
void grow(int32_t name)
{
    size_t need = size_t(name) + 1;
    if (g_assets.texture_state.size() < need) {
        g_assets.texture_state.resize(need, Resolved::no);
        g_assets.textures.resize(need, 0);
        g_assets.model_state.resize(need, Resolved::no);
        g_assets.models.resize(need, nullptr);
    }
}

// A picture named by the track: only data names that stay inside the data
// folders are opened.
uint32_t load_named_picture(const char* name)
{
    // A null or empty name gives 0 with no warning and no map entry.
    if (!name || !*name)
        return 0;
    auto found = g_assets.by_text.find(name);
    if (found != g_assets.by_text.end())
        return found->second;
    // A name rejected by scenery_file_allowed is treated like a failed load: it is warned about
    // and cached as 0.
    uint32_t texture = scenery_file_allowed(name) ? load_texture(name) : 0;
    if (!texture) {
        race_message("Warning: can't load picture '%.900s'\n", name);
        g_assets.missing++;
    }
    // The 0 of a failure is cached too, so later lookups of that name hit the map and do not warn
    // again.
    g_assets.by_text.emplace(name, texture);
    return texture;
}

}  // namespace

// The text is looked up before grow, so a number without text returns 0 and grows nothing.
uint32_t scene_texture(int32_t name)
{
    const char* text = scenery_name(name);
    if (!text)
        return 0;
    grow(name);
    size_t i = size_t(name);
    if (g_assets.texture_state[i] == Resolved::no) {
        g_assets.textures[i] = scenery_file_allowed(text) ? load_texture(text) : 0;
        g_assets.texture_state[i] = g_assets.textures[i] ? Resolved::loaded : Resolved::missing;
        if (!g_assets.textures[i]) {
            race_message("Warning: can't load picture '%.900s'\n", text);
            g_assets.missing++;
        }
    }
    return g_assets.textures[i];
}

// Same scheme as scene_texture but with its own state vector, so one name number can be resolved
// separately as a texture and as a model.
const Model* scene_model(int32_t name)
{
    const char* text = scenery_name(name);
    if (!text)
        return nullptr;
    grow(name);
    size_t i = size_t(name);
    if (g_assets.model_state[i] == Resolved::no) {
        g_assets.models[i] = scenery_file_allowed(text) ? load_model(text) : nullptr;
        g_assets.model_state[i] = g_assets.models[i] ? Resolved::loaded : Resolved::missing;
        if (!g_assets.models[i]) {
            race_message("Warning: can't load model '%.900s'\n", text);
            g_assets.missing++;
        }
    }
    return g_assets.models[i];
}

uint32_t billboard_texture(const Billboard& billboard)
{
    return scene_texture(billboard.picture);
}

// The index is bounded by both element_count and kMaxFlareElements. Because 0 also means a failed
// load, a failed element calls load_named_picture on every call, and the map answers it without a
// new warning.
uint32_t flare_element_texture(LensFlare& flare, int32_t element)
{
    if (element < 0 || element >= flare.element_count || element >= kMaxFlareElements)
        return 0;
    FlareElement& e = flare.elements[element];
    if (!e.texture)
        e.texture = load_named_picture(e.picture);
    return e.texture;
}

const std::vector<StatueLook>& statue_looks()
{
    std::vector<StatueLook>& looks = g_assets.looks;
    // Starts at the current count, so only statues added since the last call get looks; existing
    // looks are not recomputed.
    for (size_t i = looks.size(); i < g_scenery.statues.size(); i++) {
        const Statue& s = g_scenery.statues[i];
        StatueLook look{nullptr, 0, 0, 0};
        look.model = scene_model(s.model);
        // Without a model the picture has nothing to go on.
        if (look.model) {
            look.colour = scene_texture(s.picture);
            look.normal_map = scene_texture(s.normal_map);
            look.specular_map = scene_texture(s.specular_map);
        }
        looks.push_back(look);
    }
    // If the statue list shrank, the trailing looks are dropped so the counts match.
    if (looks.size() > g_scenery.statues.size())
        looks.resize(g_scenery.statues.size());
    return looks;
}

const uint32_t* sky_textures()
{
    // Every sky slot except the last, which environment_texture fills. An empty name leaves its
    // slot at 0.
    for (int i = 0; i < kSkyPictures - 1; i++)
        if (!g_lighting.sky_textures[i] && g_lighting.sky[i][0])
            g_lighting.sky_textures[i] = load_named_picture(g_lighting.sky[i]);
    return g_lighting.sky_textures;
}

uint32_t environment_texture()
{
    // Reflections need it even when the sky is not drawn.
    uint32_t& texture = g_lighting.sky_textures[kSkyPictures - 1];
    if (!texture && g_lighting.sky[kSkyPictures - 1][0])
        texture = load_named_picture(g_lighting.sky[kSkyPictures - 1]);
    return texture;
}

// Returns only this call's failures, the change in the missing counter. For example, 2 missing
// before and 3 new failures returns 3.
int32_t scene_assets_load_track()
{
    int32_t before = g_assets.missing;
    sky_textures();
    environment_texture();
    for (int32_t f = 0; f < g_lighting.flare_count; f++)
        for (int32_t e = 0; e < g_lighting.flares[f].element_count; e++)
            flare_element_texture(g_lighting.flares[f], e);
    for (const Billboard& b : g_scenery.billboards)
        billboard_texture(b);
    statue_looks();
    return g_assets.missing - before;
}

// The next call retries every name and missing restarts at 0. Texture numbers cached in flare
// elements and in g_lighting.sky_textures are not cleared here.
void scene_assets_forget()
{
    g_assets = SceneAssets{};
}

int32_t scene_assets_missing()
{
    return g_assets.missing;
}
