// Timings on the generated release's first track, read from the base archive
// in the build folder the way the game reads it, without any GL: the height
// and normal queries at random points, loading the track, and applying one
// ground deformation request.
#include "files/file_index.h"
#include "files/folders.h"
#include "files/stream.h"
#include "platform/log.h"
#include "terrain/deform.h"
#include "terrain/terrain_files.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void ignore(const char*) {}

// The first folder of the file index holding a "terrain.hf".
std::string first_track()
{
    for (const char* const* name = file_index_build(); *name; name++) {
        const char* slash = strrchr(*name, '/');
        if (slash && strcmp(slash, "/terrain.hf") == 0)
            return std::string(*name, size_t(slash - *name));
    }
    return {};
}

bool read_heights(const std::string& folder, Terrain& t)
{
    DataStream* stream = stream_open(("@" + folder + "/terrain.hf").c_str(), "rb");
    if (!stream)
        return false;
    bool read = heightfield_read(stream, folder.c_str(), t);
    stream_close(stream);
    return read;
}

struct Points {
    std::vector<float> x, z;
};

// Points spread over the ground and a little beyond its edges.
Points random_points(const Terrain& t, size_t count)
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> along(-0.05f * t.extent, 1.05f * t.extent);
    Points p;
    for (size_t i = 0; i < count; i++) {
        p.x.push_back(along(random));
        p.z.push_back(along(random));
    }
    return p;
}

constexpr size_t kPointCount = 4096;

void BM_TerrainHeight(benchmark::State& state)
{
    Terrain t{};
    std::string folder = first_track();
    if (folder.empty() || !read_heights(folder, t)) {
        state.SkipWithError("no track in the release");
        return;
    }
    Points p = random_points(t, kPointCount);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain_height(t, p.x[i], p.z[i]));
        i = (i + 1) & (kPointCount - 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    heightfield_free(t);
}
BENCHMARK(BM_TerrainHeight);

void BM_TerrainNormal(benchmark::State& state)
{
    Terrain t{};
    std::string folder = first_track();
    if (folder.empty() || !read_heights(folder, t)) {
        state.SkipWithError("no track in the release");
        return;
    }
    Points p = random_points(t, kPointCount);
    size_t i = 0;
    float n[3];
    for (auto _ : state) {
        terrain_normal(t, p.x[i], p.z[i], n);
        benchmark::DoNotOptimize(n);
        i = (i + 1) & (kPointCount - 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    heightfield_free(t);
}
BENCHMARK(BM_TerrainNormal);

// The whole terrain_load, as the reset sequence runs it.
void BM_TerrainLoad(benchmark::State& state)
{
    std::string folder = first_track();
    if (folder.empty()) {
        state.SkipWithError("no track in the release");
        return;
    }
    for (auto _ : state) {
        if (!terrain_load(folder.c_str())) {
            state.SkipWithError("the track does not load (no tileinfo/texturelist or tilemap?)");
            return;
        }
        terrain_free();
    }
}
BENCHMARK(BM_TerrainLoad)->Unit(benchmark::kMillisecond);

// Only the heights (header, samples, digest, base copy): what a track
// without its surface files still reads.
void BM_HeightfieldRead(benchmark::State& state)
{
    std::string folder = first_track();
    if (folder.empty()) {
        state.SkipWithError("no track in the release");
        return;
    }
    for (auto _ : state) {
        Terrain t{};
        if (!read_heights(folder, t)) {
            state.SkipWithError("terrain.hf does not read");
            return;
        }
        heightfield_free(t);
    }
}
BENCHMARK(BM_HeightfieldRead)->Unit(benchmark::kMillisecond);

// One deformation request applied where a tyre would leave it: a full
// push (the longest throw) of 16 samples at strength 1, with the surface
// parameters of the tile under it, at points spread over the ground.
void BM_DeformApply(benchmark::State& state)
{
    std::string folder = first_track();
    if (folder.empty() || !terrain_load(folder.c_str())) {
        state.SkipWithError("the track does not load");
        return;
    }
    Terrain& t = *g_terrain;
    Points p = random_points(t, kPointCount);
    size_t i = 0;
    for (auto _ : state) {
        float a = float(i) * 0.7f;
        DeformRequest q{p.x[i], p.z[i], cosf(a), sinf(a), 16};
        benchmark::DoNotOptimize(deform_apply(t, q, 1.0f));
        i = (i + 1) & (kPointCount - 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    terrain_free();
}
BENCHMARK(BM_DeformApply);

}  // namespace

int main(int argc, char** argv)
{
    // The release in the build folder is the data folder; an empty home
    // folder keeps a player's own files out of the timings.
    char home[] = "/tmp/sl_terrain_bench_XXXXXX";
    if (!mkdtemp(home)) {
        perror("mkdtemp");
        return 1;
    }
    setenv("SL_HOME", SL_BUILD_DIR, 1);
    setenv("XDG_DATA_HOME", home, 1);
    search_folders_reset();
    terrain_set_reporting(TerrainReporting{ignore, nullptr, 0});
    fprintf(stderr, "track: %s\n", first_track().c_str());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    search_folders_reset();
    rmdir(home);
    return 0;
}
