// Mesh files are parsed by the import helper in a child process: files that crash, hang or
// exhaust the importer become load errors that change nothing and leave no child behind; the
// helper's answer is checked before use; the shipped meshes load as they always did.

#include "KinetraTestSupport.h"
#include "MeshWireFormat.h"
#include "kinetra/ViewerState.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace kinetra::testing
{
namespace
{

using detail::ImportedMesh;
using detail::MeshWireFormat;

// The test's time limit for one import: the file that parses forever is cut after it.
constexpr float kTimeoutSeconds = 2.0f;

// Builds an absolute path under the source tree, so the malformed meshes and the shipped scenes
// are found whatever the working directory of the test run.
std::string sourceFile(const std::string& name)
{
    return std::string(KINETRA_SOURCE_DIR) + "/" + name;
}

// The helper built next to this test executable.
std::string builtHelper()
{
    // Resolves the running test executable through the Linux /proc/self/exe link and takes its
    // directory, so the real helper is found beside the test binary and not through PATH.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "planex-mesh-import")
        .string();
}

bool noChildLeft()
{
    // A non-blocking waitpid on any child returns -1 with ECHILD only when this process has no
    // children at all. A child still running gives 0, and a finished but unreaped one is reaped
    // and gives its pid, so either case makes this false.
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Totals from one viewer snapshot. The box fields start at the opposite float extremes so that the
// first vertex replaces them; with no mesh vertices they keep those extremes.
struct SceneCounts
{
    std::size_t groups = 0;
    std::size_t objects = 0;
    std::size_t meshes = 0;
    std::size_t triangles = 0;
    std::size_t vertices = 0;
    std::size_t polylines = 0;
    std::array<float, 3> min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max()};
    std::array<float, 3> max{std::numeric_limits<float>::lowest(),
                             std::numeric_limits<float>::lowest(),
                             std::numeric_limits<float>::lowest()};
};

// What the layer holds: counts and, over every mesh, the box of its vertices in its own
// object frame.
SceneCounts sceneCounts()
{
    ViewerSnapshot snapshot;
    EXPECT_TRUE(takeViewerSnapshot(snapshot));
    SceneCounts counts;
    counts.groups = snapshot.groups.size();
    counts.objects = snapshot.objects.size();
    for (const ViewerObject& object : snapshot.objects)
    {
        // Polyline objects are counted here and skipped for the mesh totals; the comparison adds
        // as 0 or 1.
        counts.polylines += object.shape == ViewerShape::Polyline;
        if (object.shape != ViewerShape::Mesh)
            continue;
        ++counts.meshes;
        // Triangles hold three indices and points hold three coordinates each, so a mesh of 8
        // vertices and 12 triangles has 24 points and 36 indices.
        counts.triangles += object.triangles.size() / 3;
        counts.vertices += object.points.size() / 3;
        // Points are flat x, y, z runs, so i % 3 picks the axis: index 7 is the y of the third
        // vertex.
        for (std::size_t i = 0; i < object.points.size(); ++i)
        {
            counts.min[i % 3] = std::min(counts.min[i % 3], object.points[i]);
            counts.max[i % 3] = std::max(counts.max[i % 3], object.points[i]);
        }
    }
    return counts;
}

class MeshImport : public KinetraTest
{
protected:
    int visualise() const override { return 1; }
    void SetUp() override
    {
        KinetraTest::SetUp();
        // A null helper and a memory limit of 0 leave those to the environment or to the built-in
        // values; with 0, the crash cases expect the 4096 MiB limit in their messages. The "2 s"
        // expected from the timed-out file comes from kTimeoutSeconds.
        ASSERT_EQ(KIN_SetMeshImportOptions(nullptr, kTimeoutSeconds, 0), KIN_OK);
    }

    // A scene of one sphere and the mesh, under a labelled group.
    static std::string sceneWithMesh(const TemporaryDirectory& directory, const std::string& mesh)
    {
        // The mesh path goes into the attribute as written and must hold no double quote. Relative
        // names resolve beside scene.xml, which the later cube.obj loads rely on.
        return directory.write("scene.xml", "<scene><group label=\"with mesh\">"
                                            "<sphere radius=\"1\"/><mesh file=\"" +
                                                mesh + "\"/></group></scene>");
    }
};

TEST_F(MeshImport, FilesThatBreakTheImporterBecomeLoadErrorsAndChangeNothing)
{
    // Pairs a file under tests/data/malformed with the cause expected after the common prefix of
    // the error text.
    struct Case
    {
        const char* file;
        const char* cause;
    };
    // The causes cover death by signal (Linux signal numbers), the memory limit, a parse error
    // reported by the importer itself, and the time limit.
    const Case cases[] = {
        {"crash1.dae", "the importer crashed with signal 11 (SIGSEGV)"},
        {"crash2.ply", "the importer crashed with signal 11 (SIGSEGV)"},
        {"crash3.dae", "too large (the importer needs more than 4096 MiB of memory)"},
        {"crash4.ply", "Cannot parse string"},
        {"crash5.ply", "too large (the importer needs more than 4096 MiB of memory)"},
        {"crash6.ply", "the importer timed out after 2 s"},
        {"crash7.ply", "the importer crashed with signal 6 (SIGABRT)"},
        {"crash8.stl", "Cannot parse string"},
    };
    // Both handlers are read before any import. The comparison after the loop then shows that
    // starting and reaping the children left the process's SIGCHLD and SIGPIPE handling as it
    // found it.
    struct sigaction childBefore
    {
    }, pipeBefore{};
    ::sigaction(SIGCHLD, nullptr, &childBefore);
    ::sigaction(SIGPIPE, nullptr, &pipeBefore);

    TemporaryDirectory directory;
    // Every case loads into this one group, so a partial load by any of them would show in the
    // counts compared with the baseline.
    const int parent = group(0, "parent");
    const SceneCounts before = sceneCounts();
    for (const Case& c : cases)
    {
        const std::string mesh = sourceFile("kinetra/tests/data/malformed/") + c.file;
        const std::string scene = sceneWithMesh(directory, mesh);
        // KIN_FILE_ERROR is the outcome even for the files that kill the helper; the test process
        // itself goes on.
        EXPECT_EQ(KIN_LoadScene(scene.c_str(), parent, 0), KIN_FILE_ERROR) << c.file;
        const std::string error = KIN_LastErrorText();
        // The text must read "cannot read mesh file <path>: <cause>", with the absolute path as
        // the scene names it.
        EXPECT_NE(error.find("cannot read mesh file " + mesh + ": " + c.cause), std::string::npos)
            << error;
        // One line is required however the helper ended or whatever it printed.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Objects and groups are compared with the counts taken before the loop, so the sphere
        // placed ahead of the mesh in the scene must not remain either.
        EXPECT_EQ(sceneCounts().objects, before.objects) << c.file;
        EXPECT_EQ(sceneCounts().groups, before.groups) << c.file;
        // Checked after each case, including the one cut by the time limit, so a helper left
        // running or unreaped fails at the file that caused it.
        EXPECT_TRUE(noChildLeft()) << c.file;
    }
    struct sigaction childAfter
    {
    }, pipeAfter{};
    ::sigaction(SIGCHLD, nullptr, &childAfter);
    ::sigaction(SIGPIPE, nullptr, &pipeAfter);
    // Only sa_handler is compared; flags and masks are not checked.
    EXPECT_EQ(childAfter.sa_handler, childBefore.sa_handler);
    EXPECT_EQ(pipeAfter.sa_handler, pipeBefore.sa_handler);

    // The layer goes on: a good mesh loads into the same parent.
    directory.write("cube.obj", cubeObj());
    const std::string good = sceneWithMesh(directory, "cube.obj");
    ASSERT_EQ(KIN_LoadScene(good.c_str(), parent, 0), KIN_OK) << KIN_LastErrorText();
    // The cube loads into the same parent that took all eight failures, so the importer still
    // works after them.
    EXPECT_EQ(pointHits(parent, 0.5f, 0.5f, 0.5f), 1);
}

TEST_F(MeshImport, ShippedFilesLoadAsBeforeIsolation)
{
    // Measured with the importer running in the planner's process, before meshes were
    // imported in a child process.
    struct Case
    {
        const char* file;
        SceneCounts expected;
    };
    // Scenes without meshes give only an object count. Their other fields stay at zero and at the
    // default float extremes, which is also what sceneCounts reports when no mesh is present, so
    // the box checks hold for them too.
    const Case cases[] = {
        {"scenes/corridor.xml", {.objects = 8}},
        {"scenes/maze.xml", {.objects = 33}},
        {"scenes/arm_open.xml", {.objects = 6}},
        {"scenes/narrow_passage.xml",
         {.objects = 5,
          .meshes = 1,
          .triangles = 32,
          .vertices = 16,
          .min = {-0.5f, -20, -20},
          .max = {0.5f, 20, 20}}},
        {"robots/rigid_body.xml",
         {.objects = 2,
          .meshes = 1,
          .triangles = 12,
          .vertices = 8,
          .min = {-2, -0.4f, -0.4f},
          .max = {2, 0.4f, 0.4f}}},
    };
    for (const Case& c : cases)
    {
        // A fresh group per file, destroyed at the end of the iteration, so each snapshot holds
        // only that file's objects.
        const int parent = group(0);
        ASSERT_EQ(KIN_LoadScene(sourceFile(c.file).c_str(), parent, 0), KIN_OK)
            << c.file << ": " << KIN_LastErrorText();
        const SceneCounts counts = sceneCounts();
        EXPECT_EQ(counts.objects, c.expected.objects) << c.file;
        EXPECT_EQ(counts.meshes, c.expected.meshes) << c.file;
        EXPECT_EQ(counts.triangles, c.expected.triangles) << c.file;
        EXPECT_EQ(counts.vertices, c.expected.vertices) << c.file;
        EXPECT_EQ(counts.polylines, 0u) << c.file;
        for (int axis = 0; axis < 3; ++axis)
        {
            // EXPECT_FLOAT_EQ allows a few units in the last place. For scenes without meshes,
            // both sides hold the float extremes.
            EXPECT_FLOAT_EQ(counts.min[axis], c.expected.min[axis]) << c.file << " axis " << axis;
            EXPECT_FLOAT_EQ(counts.max[axis], c.expected.max[axis]) << c.file << " axis " << axis;
        }
        ASSERT_EQ(KIN_DestroyGroup(parent), KIN_OK);
    }
}

TEST_F(MeshImport, AMeshNamedSeveralTimesIsImportedOnceWithItsLines)
{
    // A triangle and a line through three points (two segments); the unused corner (2, 2, 2)
    // still counts for the mesh's vertices and box, as it always did.
    TemporaryDirectory directory;
    // OBJ indices start at 1, so "l 3 4 5" joins (0,1,0), (0,0,1) and (2,2,2), and the face uses
    // the first three vertices.
    directory.write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 2 2 2\nf 1 2 3\nl 3 4 5\n");
    const std::string runs = directory.path("runs.txt");
    // The wrapper appends one line to runs.txt at each start and then execs the real helper with
    // the same arguments. The log therefore counts launches while imports behave as usual.
    const std::string helper =
        directory.write("counting-helper", "#!/bin/sh\necho run >> '" + runs + "'\nexec '" +
                                               builtHelper() + "' \"$@\"\n");
    // owner_all sets the execute bits; without them the wrapper could not be started.
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    ASSERT_EQ(KIN_SetMeshImportOptions(helper.c_str(), kTimeoutSeconds, 0), KIN_OK);
    // The same file is named three times: twice as "lines.obj", and once as "./lines.obj" inside a
    // subgroup, with scale 2 on two of them. A single helper start means all three share one
    // import whatever the spelling or scale.
    const std::string scene = directory.write(
        "scene.xml", "<scene><mesh file=\"lines.obj\" scale=\"2\"/><mesh file=\"lines.obj\"/>"
                     "<group><mesh file=\"./lines.obj\" scale=\"2\"/></group></scene>");
    const int parent = group(0);
    ASSERT_EQ(KIN_LoadScene(scene.c_str(), parent, 0), KIN_OK) << KIN_LastErrorText();

    std::ifstream runLog(runs);
    // Counts newline characters in the log, one per helper start.
    const long helperRuns =
        std::count(std::istreambuf_iterator<char>(runLog), std::istreambuf_iterator<char>(), '\n');
    EXPECT_EQ(helperRuns, 1);
    const SceneCounts counts = sceneCounts();
    // Each reference gives one mesh with one triangle and all five vertices, and the line's two
    // segments become two polyline objects per reference: 3, 3, 15 and 6.
    EXPECT_EQ(counts.meshes, 3u);
    EXPECT_EQ(counts.triangles, 3u);
    EXPECT_EQ(counts.vertices, 15u);
    EXPECT_EQ(counts.polylines, 6u);
    // The box is in each mesh's own frame with its scale applied. The corner (2, 2, 2) scaled by 2
    // gives the maximum 4 on every axis, and the origin vertex gives the minimum 0.
    EXPECT_EQ(counts.min, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(counts.max, (std::array<float, 3>{4, 4, 4}));
    // The scaled triangle lies where the scale puts it.
    EXPECT_EQ(lineHits(parent, 0.5f, 0.5f, -1, 0.5f, 0.5f, 1), 1);
    // Scaled by 2, the triangle has corners (0,0), (2,0) and (0,2), so inside it x + y stays below
    // 2. At (1.5, 0.2) the sum 1.7 is inside it but outside the unscaled triangle, whose bound is
    // 1. At (2.5, 0.2) the sum 2.7 misses both.
    EXPECT_EQ(lineHits(parent, 1.5f, 0.2f, -1, 1.5f, 0.2f, 1), 1);
    EXPECT_EQ(lineHits(parent, 2.5f, 0.2f, -1, 2.5f, 0.2f, 1), 0);
}

TEST_F(MeshImport, VertexMeanOfAGroupsOwnMeshesInItsFrame)
{
    // Corners of a tetrahedron (mean 1/4 1/4 1/4) and a duplicated corner, which is merged:
    // the mean is over distinct positions. The second copy is scaled by 2, turned a quarter
    // about z ((x, y) -> (-y, x)) and centred at (10, 0, 0); the sphere and the subgroup's
    // mesh do not count.
    TemporaryDirectory directory;
    // The fifth vertex repeats (1, 0, 0), and no face uses it.
    directory.write("tetra.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 1 0 0\n"
                                 "f 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n");
    const std::string scene = directory.write(
        "scene.xml", "<scene><group label=\"body\"><sphere radius=\"5\" center=\"9 9 9\"/>"
                     "<mesh file=\"tetra.obj\"/><mesh file=\"tetra.obj\" scale=\"2\" "
                     "center=\"10 0 0\" orientation=\"0 0 1.5707963267948966\"/>"
                     "<group><mesh file=\"tetra.obj\" center=\"100 0 0\"/></group>"
                     "</group></scene>");
    ASSERT_EQ(KIN_LoadScene(scene.c_str(), group(0), 0), KIN_OK) << KIN_LastErrorText();
    int body = -1;
    // The group is looked up by its label.
    ASSERT_EQ(KIN_GetID(&body, "body"), KIN_OK);

    float mean[3] = {-1, -1, -1};
    int count = -1;
    // Only the two meshes placed directly in body count; the sphere and the nested group's mesh
    // are left out.
    ASSERT_EQ(KIN_GetGroupVertexMean(body, mean, &count), KIN_OK);
    // Four distinct corners for each of the two direct copies.
    EXPECT_EQ(count, 8);
    // First copy sums to (1, 1, 1); the second to (10 * 4 - 2, 2, 2).
    EXPECT_NEAR(mean[0], (1.0 + 38.0) / 8.0, 1e-5);
    EXPECT_NEAR(mean[1], 3.0 / 8.0, 1e-5);
    EXPECT_NEAR(mean[2], 3.0 / 8.0, 1e-5);

    // A group with no meshes reports a count of 0 and a zero mean, not an error.
    const int empty = group(0);
    ASSERT_EQ(KIN_GetGroupVertexMean(empty, mean, &count), KIN_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mean[0], 0.0f);
    // An id never created reports KIN_NO_SUCH_GROUP, and a null mean output is refused.
    EXPECT_EQ(KIN_GetGroupVertexMean(12345, mean, &count), KIN_NO_SUCH_GROUP);
    EXPECT_EQ(KIN_GetGroupVertexMean(body, nullptr, &count), KIN_ILLEGAL_VALUE);
}

TEST_F(MeshImport, SettingsNameTheHelperAndItsLimits)
{
    struct Case
    {
        const char* name;
        const char* helper;   // option
        int memoryLimitMiB;   // option
        const char* variable; // environment variable set for the case
        const char* value;
        const char* cause;
    };
    // Each case sets either the option or the environment variable. The last sets both, with
    // differing limits, so the option's 4096 MiB must override the variable's 1 MiB.
    const Case cases[] = {
        {"helper option", "/nonexistent/helper", 0, nullptr, nullptr,
         "the mesh import helper /nonexistent/helper cannot be run"},
        {"helper variable", nullptr, 0, "PLANEX_MESH_IMPORT_HELPER", "/nonexistent/variable",
         "the mesh import helper /nonexistent/variable cannot be run"},
        {"memory option", nullptr, 1, nullptr, nullptr,
         "too large (the importer needs more than 1 MiB of memory)"},
        {"memory variable", nullptr, 0, "PLANEX_MESH_IMPORT_MEMORY_MIB", "1",
         "too large (the importer needs more than 1 MiB of memory)"},
        {"memory variable not a number", nullptr, 0, "PLANEX_MESH_IMPORT_MEMORY_MIB", "4G",
         "PLANEX_MESH_IMPORT_MEMORY_MIB holds '4G'"},
        {"the option wins", nullptr, 4096, "PLANEX_MESH_IMPORT_MEMORY_MIB", "1", nullptr},
    };
    TemporaryDirectory directory;
    directory.write("cube.obj", cubeObj());
    const std::string scene = sceneWithMesh(directory, "cube.obj");
    const int parent = group(0);
    for (const Case& c : cases)
    {
        // Options are set again on every case, which clears the helper and limit of the case
        // before: a null helper and a limit of 0 fall back to the variable or the built-in value.
        ASSERT_EQ(KIN_SetMeshImportOptions(c.helper, kTimeoutSeconds, c.memoryLimitMiB), KIN_OK);
        // The variable exists only for this one load and is removed before any check, so a failing
        // expectation cannot carry it into the next case.
        if (c.variable != nullptr)
            ::setenv(c.variable, c.value, 1);
        const int rc = KIN_LoadScene(scene.c_str(), parent, 0);
        const std::string error = KIN_LastErrorText();
        if (c.variable != nullptr)
            ::unsetenv(c.variable);
        if (c.cause == nullptr)
        {
            EXPECT_EQ(rc, KIN_OK) << c.name << ": " << error;
            // A successful load adds objects to the shared parent, so it is emptied before the
            // next case.
            ASSERT_EQ(KIN_EmptyGroup(parent, 1), KIN_OK);
            continue;
        }
        EXPECT_EQ(rc, KIN_FILE_ERROR) << c.name;
        // 1 MiB is too little even for the cube, so the cause names that limit.
        EXPECT_NE(error.find(c.cause), std::string::npos) << c.name << ": " << error;
    }
    // Checked once after all cases, including those whose helper could not be started.
    EXPECT_TRUE(noChildLeft());

    // A timeout of 0 is accepted, and with it PLANEX_MESH_IMPORT_TIMEOUT is read; a value that is
    // not a number fails the load and is quoted back.
    ASSERT_EQ(KIN_SetMeshImportOptions(nullptr, 0, 0), KIN_OK);
    ::setenv("PLANEX_MESH_IMPORT_TIMEOUT", "soon", 1);
    EXPECT_EQ(KIN_LoadScene(scene.c_str(), parent, 0), KIN_FILE_ERROR);
    EXPECT_NE(std::string(KIN_LastErrorText()).find("PLANEX_MESH_IMPORT_TIMEOUT holds 'soon'"),
              std::string::npos)
        << KIN_LastErrorText();
    ::unsetenv("PLANEX_MESH_IMPORT_TIMEOUT");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The timeout must be finite, non-negative and below a bound that 1e6 s exceeds; the memory
    // limit must be non-negative.
    EXPECT_EQ(KIN_SetMeshImportOptions(nullptr, -1, 0), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetMeshImportOptions(nullptr, nan, 0), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetMeshImportOptions(nullptr, 1e6f, 0), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetMeshImportOptions(nullptr, 1, -1), KIN_ILLEGAL_VALUE);
}

// ---- The helper's answer --------------------------------------------------------------------

ImportedMesh triangleWithLine()
{
    // Four vertices, a triangle over the first three and a segment from the third to the fourth,
    // so both index lists go through the format.
    ImportedMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.triangles = {{0, 1, 2}};
    mesh.segments = {{2, 3}};
    return mesh;
}

// Byte offsets of the layout in MeshWireFormat.h.
constexpr std::size_t kVertexCountAt = 12;
// The counts are 64-bit, as the std::uint64_t patches written at these offsets below show;
// coordinates are doubles, three per vertex.
constexpr std::size_t kTriangleCountAt = 20;
constexpr std::size_t kFirstCoordinateAt = 36;

template <typename Value> std::string patched(std::string bytes, std::size_t at, Value value)
{
    // memcpy writes the value's bytes in host order at any offset, with no alignment requirement.
    // bytes is a copy, so good stays intact for the next answer.
    std::memcpy(bytes.data() + at, &value, sizeof(Value));
    return bytes;
}

TEST(MeshWireFormat, AMeshAndAMessageComeBackAsSent)
{
    const ImportedMesh sent = triangleWithLine();
    ImportedMesh received;
    std::string message;
    ASSERT_EQ(MeshWireFormat::decode(MeshWireFormat::encodeMesh(sent), received, message),
              MeshWireFormat::Decoded::Mesh)
        << message;
    EXPECT_EQ(received.vertices, sent.vertices);
    EXPECT_EQ(received.triangles, sent.triangles);
    EXPECT_EQ(received.segments, sent.segments);

    // Messages arrive as one line of printable ASCII, cut when long.
    EXPECT_EQ(MeshWireFormat::decode(MeshWireFormat::encodeError("bad\nfile\x1b[2J\xc3\xa9"),
                                     received, message),
              MeshWireFormat::Decoded::ImportError);
    // The newline becomes a space, the escape byte is dropped, and each of the two bytes above
    // 0x7f becomes '?'.
    EXPECT_EQ(message, "bad file [2J??");
    // 1000 characters exceed the limit, so the message comes back at exactly kMaxMessageBytes and
    // ends in "...".
    MeshWireFormat::decode(MeshWireFormat::encodeError(std::string(1000, 'x')), received, message);
    EXPECT_EQ(message.size(), MeshWireFormat::kMaxMessageBytes);
    EXPECT_EQ(message.substr(message.size() - 3), "...");
}

TEST(MeshWireFormat, MalformedAnswersAreRefused)
{
    const std::string good = MeshWireFormat::encodeMesh(triangleWithLine());
    // Indices follow all coordinates: 36 + 4 vertices × 3 × 8 bytes = 132.
    const std::size_t indicesAt = kFirstCoordinateAt + 4 * 3 * sizeof(double);
    const std::string error = MeshWireFormat::encodeError("refused");
    // Each answer differs from a valid one in one respect. Offsets 4 and 8 hold the version and
    // the kind, and offset 12 of an error answer holds its message length. 132 + 4 is the
    // triangle's second index, set to 4, one past the last vertex. 148 = 132 + 12 + 4 is the
    // segment's second index, set to 2^31. The 5007 matches the 7 bytes of "refused" plus 5000, so
    // the length agrees with the bytes and exceeds only the limit.
    const std::vector<std::pair<const char*, std::string>> answers = {
        {"nothing", ""},
        {"another program's output", "hello world, this is not a mesh\n"},
        {"another version", patched(good, 4, std::uint32_t{2})},
        {"unknown kind", patched(good, 8, std::uint32_t{7})},
        {"cut short", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"more vertices than bytes", patched(good, kVertexCountAt, std::uint64_t{1} << 40)},
        {"more triangles than bytes", patched(good, kTriangleCountAt, std::uint64_t{1} << 33)},
        {"not a number",
         patched(good, kFirstCoordinateAt, std::numeric_limits<double>::quiet_NaN())},
        {"infinite",
         patched(good, kFirstCoordinateAt + 8, -std::numeric_limits<double>::infinity())},
        {"triangle index out of range", patched(good, indicesAt + 4, std::uint32_t{4})},
        {"line index out of range", patched(good, indicesAt + 12 + 4, std::uint32_t{1u << 31})},
        {"message longer than its bytes", patched(error, 12, std::uint32_t{100})},
        {"message longer than allowed",
         patched(error + std::string(5000, 'x'), 12, std::uint32_t{5007})},
    };
    for (const auto& [name, bytes] : answers)
    {
        ImportedMesh mesh;
        std::string message;
        // Each must be refused as Malformed, neither as a mesh nor as an import error, and must
        // come with an explanation.
        EXPECT_EQ(MeshWireFormat::decode(bytes, mesh, message), MeshWireFormat::Decoded::Malformed)
            << name;
        EXPECT_FALSE(message.empty()) << name;
    }
}

} // namespace
} // namespace kinetra::testing
