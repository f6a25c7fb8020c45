// The cache of loaded models by name, their coarser levels found by file
// name, and freeing by load generation.
#include "render/model.h"

#include "files/file_index.h"
#include "platform/log.h"
#include "render/gl_wrapper.h"
#include "render/model_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

ModelState g_models{};

namespace {

constexpr size_t kInitialModels = 16;
// 2^x beyond this is further than any camera reaches; larger numbers are
// taken for a misnamed file rather than a level.
constexpr long kMaxLodPower = 64;

int32_t g_last_handle = 0;

// Cached models last a generation longer each time they are asked for, so
// a track that shares a model with the one before keeps it; start-up
// models (generation 0) stay forever.
const Model* refreshed(Model* model)
{
    if (model->generation != 0)
        model->generation = g_models.generation;
    return model;
}

const Model* cached_model(const char* name)
{
    for (const std::unique_ptr<Model>& model : g_models.models)
        if (model->name == name)
            return refreshed(model.get());
    for (const std::unique_ptr<Model>& model : g_models.models) {
        if (strcasecmp(model->name.c_str(), name) == 0) {
            koru_log("Warning: case mismatch on '%.900s'\n", name);
            return refreshed(model.get());
        }
    }
    return nullptr;
}

bool ends_with(const std::string& text, const char* tail)
{
    const size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

}  // namespace

std::vector<ModelLodName> model_lod_names(const char* name, const char* const* names)
{
    std::vector<ModelLodName> found;
    if (!name || name[0] != '@' || !names)
        return found;
    std::string base = name + 1;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    base += "_lod";
    for (const char* const* entry = names; *entry; ++entry) {
        // The file index matches names without regard to letter case, so
        // the levels are found the same way.
        if (strncasecmp(*entry, base.c_str(), base.size()) != 0)
            continue;
        const char* digits = *entry + base.size();
        if (*digits < '0' || *digits > '9')
            continue;
        const long power = strtol(digits, nullptr, 10);
        if (power > kMaxLodPower)
            continue;
        std::string file = *entry;
        // The file layer opens a compressed file by its plain name.
        if (ends_with(file, ".gz"))
            file.resize(file.size() - 3);
        found.push_back({"@" + file, std::ldexp(1.0, int(power))});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const ModelLodName& a, const ModelLodName& b) { return a.threshold < b.threshold; });
    return found;
}

const Model* load_model(const char* name)
{
    if (!name)
        return nullptr;
    if (const Model* cached = cached_model(name))
        return cached;
    ModelLevel own{name, 0.0, {}};
    if (!model_file_read(name, own.file))
        return nullptr;
    auto model = std::make_unique<Model>(Model{name, g_models.generation, {}, ++g_last_handle});
    model->levels.push_back(std::move(own));
    if (name[0] == '@') {
        for (ModelLodName& lod : model_lod_names(name, file_index_build())) {
            ModelLevel level{lod.name, lod.threshold, {}};
            // A coarser level that does not read is only a missed saving.
            if (model_file_read(lod.name.c_str(), level.file))
                model->levels.push_back(std::move(level));
        }
    }
    if (g_models.models.capacity() == 0)
        g_models.models.reserve(kInitialModels);
    g_models.models.push_back(std::move(model));
    // Tools and the server read models with no GL at all; a game that reads
    // one before its window exists uploads it later with model_upload.
    if (slgl_ready() && slgl_version_supported())
        model_upload(g_models.models.back().get());
    return g_models.models.back().get();
}

int model_next_generation()
{
    return ++g_models.generation;
}

void delete_models(bool all)
{
    size_t kept = 0;
    for (std::unique_ptr<Model>& model : g_models.models) {
        if (!all && (model->generation == 0 || model->generation == g_models.generation)) {
            g_models.models[kept++] = std::move(model);
            continue;
        }
        if (g_models.verbose)
            koru_log("deleting model %.900s\n", model->name.c_str());
        model_release(model.get());
        model.reset();
    }
    g_models.models.resize(kept);
    if (all)
        g_models.models.shrink_to_fit();
}
