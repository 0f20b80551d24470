// The host as a user runs it: `planex run` on the narrow-passage problem whose scene names a
// mesh file that breaks the importer ends with one message naming the scene and the cause and
// exit status 1, writes no path, and its own process stays clean (no signal, no sanitizer
// report).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

struct BrokenMesh
{
    const char* file;        // relative to the source tree
    const char* cause;       // the end of the message
    const char* environment; // extra variables for the run
};

void PrintTo(const BrokenMesh& mesh, std::ostream* out)
{
    *out << mesh.file;
}

class HostSceneLoad : public testing::TestWithParam<BrokenMesh>
{
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("planex_") + test->test_suite_name() + "_" + test->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        directory_ = fs::path(testing::TempDir()) / name;
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path directory_;
};

TEST_P(HostSceneLoad, EndsWithOneMessageAndExitStatusOne)
{
    const BrokenMesh& broken = GetParam();
    const fs::path source = PLANEX_SOURCE_DIR;
    const fs::path mesh = source / broken.file;
    const fs::path scene = directory_ / "scene.xml";
    const fs::path problem = directory_ / "problem.xml";
    std::ofstream(scene) << replaced(readFile(source / "scenes/narrow_passage.xml"),
                                     "file=\"meshes/wall_with_hole.obj\"",
                                     "file=\"" + mesh.string() + "\"");
    std::ofstream(problem) << replaced(readFile(source / "problems/narrow_passage_rigid_body.xml"),
                                       "../scenes/narrow_passage.xml", scene.string());

    // A short time limit cuts the file that parses forever.
    const fs::path out = directory_ / "out";
    const std::string command = std::string("PLANEX_MESH_IMPORT_TIMEOUT=2 ") + broken.environment +
                                " '" + PLANEX_HOST_EXECUTABLE + "' run '" + problem.string() +
                                "' --quiet --out '" + out.string() + "' > '" +
                                (directory_ / "stdout").string() + "' 2> '" +
                                (directory_ / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    const std::string output = readFile(directory_ / "stdout");
    const std::string errors = readFile(directory_ / "stderr");

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output << errors; // a signal would show as 128 + N
    // One line on standard error names the problem, the scene, the mesh and the cause.
    // Without a helper the robot's own mesh (the rigid body's rod) fails first, while the
    // problem loads: the line names the cause all the same.
    const std::string expected =
        *broken.environment != '\0'
            ? std::string(broken.cause)
            : "planex: cannot build the scene of '" + problem.string() + "': Error loading file " +
                  scene.string() + " (FILE_ERROR: " + scene.string() + ": line 8: <mesh> " +
                  "cannot read mesh file " + mesh.string() + ": " + broken.cause;
    const std::size_t at = errors.find(expected);
    ASSERT_NE(at, std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n', at), errors.size() - 1) << "the message is the last line";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(output.find("Error loading"), std::string::npos) << output;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(out / "path.xml"));
}

INSTANTIATE_TEST_SUITE_P(
    BrokenMeshes, HostSceneLoad,
    testing::Values(
        BrokenMesh{"kinetra/tests/data/malformed/crash1.dae",
                   "the importer crashed with signal 11 (SIGSEGV))", ""},
        BrokenMesh{"kinetra/tests/data/malformed/crash2.ply",
                   "the importer crashed with signal 11 (SIGSEGV))", ""},
        BrokenMesh{"kinetra/tests/data/malformed/crash3.dae",
                   "too large (the importer needs more than 4096 MiB of memory))", ""},
        BrokenMesh{"kinetra/tests/data/malformed/crash4.ply", "Cannot parse string", ""},
        BrokenMesh{"kinetra/tests/data/malformed/crash5.ply",
                   "too large (the importer needs more than 4096 MiB of memory))", ""},
        BrokenMesh{"kinetra/tests/data/malformed/crash6.ply", "the importer timed out after 2 s)",
                   ""},
        BrokenMesh{"kinetra/tests/data/malformed/crash7.ply",
                   "the importer crashed with signal 6 (SIGABRT))", ""},
        BrokenMesh{"kinetra/tests/data/malformed/crash8.stl", "Cannot parse string", ""},
        // A good mesh, but no helper to read it with: said so, never read in the host.
        BrokenMesh{"scenes/meshes/wall_with_hole.obj",
                   "the mesh import helper /nonexistent/planex-mesh-import cannot be run)",
                   "PLANEX_MESH_IMPORT_HELPER=/nonexistent/planex-mesh-import"}),
    [](const testing::TestParamInfo<BrokenMesh>& info)
    { return "input" + std::to_string(info.index + 1); });

} // namespace
