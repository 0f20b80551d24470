// The host as a user runs it: `planex run` on the narrow-passage problem whose scene names a
// mesh file that breaks the importer ends with one line on standard error naming the scene and
// the cause, and exit status 1, writes no path, and its own process stays clean (no signal, no
// sanitizer report).

#include "HostFiles.h"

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
using planex::test::readFile;
using planex::test::replaced;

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
    // The library's warnings share standard error with the host's refusal; the refusal is
    // what must be one line.
    std::string errors;
    {
        std::istringstream lines(readFile(directory_ / "stderr"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Warning: ", 0) != 0)
                errors += line + "\n";
    }

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output << errors; // a signal would show as 128 + N
    // One line naming the file that holds the mesh and the importer's cause. Without a helper
    // the robot's own mesh fails first, while the problem file is read.
    const std::string scenePrefix =
        "planex: cannot build the scene of '" + problem.string() + "': Error loading file " +
        scene.string() + " (FILE_ERROR: " + scene.string() +
        ": line 8: <mesh> cannot read mesh file " + mesh.string() + ": ";
    if (broken.environment[0] == '\0')
        EXPECT_EQ(errors.rfind(scenePrefix + broken.cause, 0), 0u) << errors;
    else
        EXPECT_NE(errors.find(broken.cause), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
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
