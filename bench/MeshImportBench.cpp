// Loading scene files through the collision layer: each shipped scene and robot file, and a
// scene holding one closed mesh of 50 000 triangles (OBJ). The time covers reading the files,
// importing the meshes and building the layer's mesh data, as KIN_LoadScene does it.

#include "kinetra/Kinetra.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

namespace
{

std::string sourceFile(const std::string& name)
{
    return std::string(PLANEX_SOURCE_DIR) + "/" + name;
}

// A torus of rings x sides quads, two triangles each, faces outward: a closed mesh.
void writeTorusObj(const std::filesystem::path& path, int rings, int sides)
{
    constexpr double kMajorRadius = 10.0;
    constexpr double kMinorRadius = 3.0;
    std::ofstream out(path);
    char line[128];
    // Vertices are written ring by ring, so vertex (i, j) is line i * sides + j + 1 of the vertex
    // list, which is what index computes.
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j)
        {
            const double u = 2 * std::numbers::pi * i / rings;
            const double v = 2 * std::numbers::pi * j / sides;
            const double radial = kMajorRadius + kMinorRadius * std::cos(v);
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", radial * std::cos(u),
                          radial * std::sin(u), kMinorRadius * std::sin(v));
            out << line;
        }
    // The modulo wraps the last ring and side back to the first, which closes the torus. The +1
    // makes indices start at 1, as OBJ faces require. With 250 x 100, index(250, 0) gives 1.
    auto index = [rings, sides](int i, int j) { return (i % rings) * sides + (j % sides) + 1; };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j)
        {
            const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1),
                      d = index(i, j + 1);
            // Each quad a-b-c-d is split along its a-c diagonal into the triangles (a, b, c) and
            // (a, c, d).
            out << "f " << a << " " << b << " " << c << "\nf " << a << " " << c << " " << d << "\n";
        }
}

void loadRepeatedly(benchmark::State& state, const std::string& sceneFile)
{
    // The layer is started once per benchmark run and ended after the loop, so only loads are
    // timed.
    if (KIN_Initialisation(0, 0, 1) != KIN_OK)
        throw std::runtime_error("the collision layer does not start");
    for (auto _ : state)
    {
        int parent = -1;
        // A fresh parent group per iteration, destroyed after the load. Each iteration therefore
        // loads into an empty group and imported data does not pile up.
        KIN_CreateGroup(&parent, 0, 1, "", 0, 1);
        if (KIN_LoadScene(sceneFile.c_str(), parent, 0) != KIN_OK)
        {
            // Reports the layer's error text and leaves the loop. KIN_End is still reached.
            state.SkipWithError(KIN_LastErrorText());
            break;
        }
        KIN_DestroyGroup(parent);
    }
    KIN_End();
}

void LoadShippedFile(benchmark::State& state, const char* name)
{
    loadRepeatedly(state, sourceFile(name));
}

void LoadMesh50000Triangles(benchmark::State& state)
{
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / "planex_mesh_import_bench";
    std::filesystem::create_directories(directory);
    writeTorusObj(directory / "torus.obj", 250, 100); // 250 x 100 x 2 = 50 000 triangles
    // The temporary stream is closed at the end of this statement, so scene.xml is complete before
    // it is loaded.
    std::ofstream(directory / "scene.xml")
        << "<scene><group label=\"torus\"><mesh file=\"torus.obj\"/></group></scene>";
    // The files are written before loadRepeatedly, so writing them is never timed.
    loadRepeatedly(state, (directory / "scene.xml").string());
    std::filesystem::remove_all(directory);
}

void measureInMilliseconds(benchmark::internal::Benchmark* registered)
{
    // Each benchmark runs 5 times and only the aggregates over those runs are reported.
    registered->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK_CAPTURE(LoadShippedFile, corridor, "scenes/corridor.xml")->Apply(measureInMilliseconds);
BENCHMARK_CAPTURE(LoadShippedFile, maze, "scenes/maze.xml")->Apply(measureInMilliseconds);
BENCHMARK_CAPTURE(LoadShippedFile, narrow_passage, "scenes/narrow_passage.xml")
    ->Apply(measureInMilliseconds);
BENCHMARK_CAPTURE(LoadShippedFile, arm_open, "scenes/arm_open.xml")->Apply(measureInMilliseconds);
BENCHMARK_CAPTURE(LoadShippedFile, rigid_body_robot, "robots/rigid_body.xml")
    ->Apply(measureInMilliseconds);
BENCHMARK(LoadMesh50000Triangles)->Apply(measureInMilliseconds);

BENCHMARK_MAIN();
