// `planex import` as a user runs it: a planar and a 3-D cfg problem with meshes made here
// import into files whose poses match a hand computation (the mean of the robot's vertices
// as its reference point, axis-angle turned into the query's roll, pitch and yaw, yaw
// wrapped into [0, 2 pi)), plan with `planex run` and pass `planex check`; malformed cfg files
// end with one error line that names the key.

#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include "HostFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;
using planex::test::readFile;

constexpr double kPi = 3.14159265358979323846;

/// A closed box mesh from `low` to `high`, faces outward.
std::string boxObj(const std::array<double, 3>& low, const std::array<double, 3>& high)
{
    // Corner k takes x, y and z from `high` where bits 0, 1 and 2 of k are set; corner 5 (binary
    // 101) is (high x, low y, high z). OBJ vertex numbers start at 1, so vertex k + 1 is corner k.
    std::ostringstream obj;
    for (int corner = 0; corner < 8; ++corner)
        obj << "v " << ((corner & 1) ? high[0] : low[0]) << ' ' << ((corner & 2) ? high[1] : low[1])
            << ' ' << ((corner & 4) ? high[2] : low[2]) << '\n';
    // There are two triangles per side, twelve in all. 1 3 4 and 1 4 2 use the corners with low z,
    // and 5 6 8 and 5 8 7 those with high z. The remaining pairs cover the low and high sides in
    // y, then in x.
    obj << "f 1 3 4\nf 1 4 2\nf 5 6 8\nf 5 8 7\nf 1 2 6\nf 1 6 5\n"
           "f 3 7 8\nf 3 8 4\nf 1 5 7\nf 1 7 3\nf 2 4 8\nf 2 8 6\n";
    return obj.str();
}

// Holds the exit status of a host run (-1 until set), with its standard output and error text.
struct Result
{
    int status = -1;
    std::string output;
    std::string errors;
};

std::string attribute(const planex::XMLNode* node, const std::string& name)
{
    // The value of the first attribute named `name`, or empty text when the node has none.
    const auto attributes = node->getAttributes(name);
    return attributes.empty() ? std::string() : attributes.front()->second;
}

/// The values of the query's "Start" or "Goal" configuration in a problem file.
std::vector<double> queryValues(const planex::XMLNode& problem, const char* part)
{
    std::vector<double> values;
    // Takes the first Queries, its first Query, the first child named `part` and that child's
    // first Configuration, and expects each to exist. Every child of that configuration adds its
    // value in file order, and std::stod throws on a value that is not a number.
    const planex::XMLNode* query =
        problem.getChildren("Queries").front()->getChildren("Query").front();
    for (const planex::XMLNode* param :
         query->getChildren(part).front()->getChildren("Configuration").front()->getChildren())
        values.push_back(std::stod(attribute(param, "value")));
    return values;
}

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix product(const Matrix& a, const Matrix& b)
{
    // Zero-initialized so the sums start from 0.
    Matrix result{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                result[i][j] += a[i][k] * b[k][j];
    return result;
}

/// Rodrigues' rotation by `theta` about `axis` (not necessarily of unit length).
Matrix axisAngle(std::array<double, 3> axis, double theta)
{
    // The axis is scaled to unit length first, so {0, 0, 2} acts as {0, 0, 1}.
    const double length = std::hypot(axis[0], axis[1], axis[2]);
    for (double& value : axis)
        value /= length;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const auto [x, y, z] = axis;
    return Matrix{{{c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                   {y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s},
                   {z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)}}};
}

/// Rz(yaw) * Ry(pitch) * Rx(roll), the rotation a query's three angles stand for.
Matrix euler(double roll, double pitch, double yaw)
{
    const Matrix rx{
        {{1, 0, 0}, {0, std::cos(roll), -std::sin(roll)}, {0, std::sin(roll), std::cos(roll)}}};
    const Matrix ry{
        {{std::cos(pitch), 0, std::sin(pitch)}, {0, 1, 0}, {-std::sin(pitch), 0, std::cos(pitch)}}};
    const Matrix rz{
        {{std::cos(yaw), -std::sin(yaw), 0}, {std::sin(yaw), std::cos(yaw), 0}, {0, 0, 1}}};
    // Applied to a column vector, the roll about x acts first, then the pitch about y, then the
    // yaw about z.
    return product(rz, product(ry, rx));
}

void expectSameRotation(const Matrix& expected, const Matrix& actual)
{
    // Rotations are compared as matrices, entry by entry within 1e-6, because different angle
    // triples can stand for the same rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], 1e-6) << "entry " << i << ", " << j;
}

class HostImport : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own directory named after its suite and test. The directory is
        // cleared first, so files of an earlier run cannot satisfy a check; cfg files and meshes
        // go in input/.
        directory_ = fs::path(testing::TempDir()) /
                     (std::string("planex_") + test->test_suite_name() + "_" + test->name());
        fs::remove_all(directory_);
        fs::create_directories(directory_ / "input");
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path write(const std::string& name, const std::string& contents) const
    {
        // Relative mesh names in a cfg resolve against this input directory, as the missing_mesh
        // case's expected message shows.
        const fs::path file = directory_ / "input" / name;
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

    Result host(const std::string& arguments) const
    {
        // The shell runs the command with paths single-quoted. Both streams go to files that each
        // call overwrites, so the Result holds only this call's output.
        const std::string command = std::string("'") + PLANEX_HOST_EXECUTABLE + "' " + arguments +
                                    " > '" + (directory_ / "stdout").string() + "' 2> '" +
                                    (directory_ / "stderr").string() + "'";
        Result result;
        const int status = std::system(command.c_str());
        // A command ended by a signal gets 128 plus the signal number, as a shell reports it.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.output = readFile(directory_ / "stdout");
        result.errors = readFile(directory_ / "stderr");
        return result;
    }

    /// Imports `cfg` into out/, plans the problem (writing paths/path.xml) and checks its path.
    fs::path importAndPlan(const fs::path& cfg, const std::string& options = "",
                           const std::string& runOptions = "")
    {
        const fs::path out = directory_ / "out";
        const Result imported =
            host("import '" + cfg.string() + "' --out '" + out.string() + "' " + options);
        // EXPECT rather than ASSERT, so a failed stage still lets the later stages and the
        // caller's checks run and report.
        EXPECT_EQ(imported.status, 0) << imported.output << imported.errors;
        importErrors_ = imported.errors;
        const fs::path problem = out / (cfg.stem().string() + ".xml");
        // The import must name the problem file it wrote, out/<cfg stem>.xml.
        EXPECT_NE(imported.output.find(problem.string()), std::string::npos) << imported.output;

        const fs::path paths = directory_ / "paths";
        // A fixed seed and no optimization keep the plan repeatable and quick. The path goes to
        // paths/path.xml, which check then tests against the problem.
        const Result planned =
            host("run '" + problem.string() + "' --quiet --seed 1 --no-optimize --out '" +
                 paths.string() + "' " + runOptions);
        EXPECT_EQ(planned.status, 0) << planned.output << planned.errors;
        const Result checked =
            host("check '" + problem.string() + "' '" + (paths / "path.xml").string() + "'");
        EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
        return problem;
    }

    fs::path directory_;
    std::string importErrors_; // the warnings of the last importAndPlan
};

TEST_F(HostImport, PlanarProblemWithOffCentreBounds)
{
    // The robot's vertices have the mean (10, 20, 0), far from the mesh's origin; the
    // obstacle is a block at the origin and the volume is off-centre in x.
    write("block.obj", boxObj({-1, -1, -0.5}, {1, 1, 0.5}));
    write("robot.obj", boxObj({9.75, 19.75, -0.5}, {10.25, 20.25, 0.5}));
    const fs::path cfg = write("planar.cfg", "# a planar problem\n"
                                             "[problem]\n"
                                             "robot = robot.obj\n"
                                             "world = block.obj\n"
                                             "start.x = -3\nstart.y = 0\n"
                                             "start.theta = -1.5707963267948966\n"
                                             "goal.x = 6\ngoal.y = 0.5\ngoal.theta = 3\n"
                                             "volume.min.x = -5\nvolume.max.x = 8\n"
                                             "volume.min.y = -4\nvolume.max.y = 4\n"
                                             "robot.scale = 2\n"
                                             "[solver]\nplanner = PRM\n");
    const fs::path problemFile = importAndPlan(cfg);
    EXPECT_NE(importErrors_.find("planar.cfg:15: unknown key robot.scale ignored"),
              std::string::npos)
        << importErrors_;
    EXPECT_NE(importErrors_.find("planar.cfg:16: section [solver] ignored"), std::string::npos)
        << importErrors_;

    const planex::XMLParser problem(problemFile.string());
    ASSERT_NE(problem.getRoot(), nullptr);
    const std::vector<double> start = queryValues(*problem.getRoot(), "Start");
    const std::vector<double> goal = queryValues(*problem.getRoot(), "Goal");
    // A planar configuration holds x, y and one angle.
    ASSERT_EQ(start.size(), 3u);
    ASSERT_EQ(goal.size(), 3u);
    EXPECT_FLOAT_EQ(start[0], -3.0f);
    EXPECT_FLOAT_EQ(start[1], 0.0f);
    EXPECT_FLOAT_EQ(start[2], static_cast<float>(1.5 * kPi)); // -pi/2 wrapped
    EXPECT_FLOAT_EQ(goal[0], 6.0f);
    EXPECT_FLOAT_EQ(goal[1], 0.5f);
    // 3 already lies in [0, 2 pi), so wrapping leaves it unchanged.
    EXPECT_FLOAT_EQ(goal[2], 3.0f);

    const std::string robot = readFile(problemFile.parent_path() / "planar_robot.xml");
    // The center written is the vertex mean negated: (10, 20, 0) becomes -10 -20 0.
    EXPECT_NE(robot.find("center=\"-10 -20 0\""), std::string::npos) << robot;
    const std::string definition = readFile(problemFile.parent_path() / "RobotLookupTable.xml");
    // The lookup table's x range comes from volume.min.x and volume.max.x, -5 and 8.
    EXPECT_NE(definition.find("axis=\"x\" weight=\"1\" min=\"-5\" max=\"8\""), std::string::npos)
        << definition;
}

TEST_F(HostImport, SpatialProblemWithAxisAngleRotations)
{
    write("cube.obj", boxObj({-1, -1, -1}, {1, 1, 1}));
    write("robot.obj", boxObj({1, 0, 3}, {2, 0.5, 4})); // vertex mean (1.5, 0.25, 3.5)
    // Axes need not be unit length: (0, 0, 2) is the z axis, and the goal turns pi/3 about the
    // diagonal (1, 1, 0).
    const fs::path cfg = write("spatial.cfg", "[problem]\n"
                                              "robot=robot.obj\n"
                                              "world=cube.obj\n"
                                              "start.x=-4\nstart.y=0\nstart.z=0.5\n"
                                              "start.axis.x=0\nstart.axis.y=0\nstart.axis.z=2\n"
                                              "start.theta=1.5707963267948966\n"
                                              "goal.x=4\ngoal.y=1\ngoal.z=-0.5\n"
                                              "goal.axis.x=1\ngoal.axis.y=1\ngoal.axis.z=0\n"
                                              "goal.theta=1.0471975511965976\n"
                                              "volume.min.x=-6\nvolume.max.x=6\n"
                                              "volume.min.y=-3\nvolume.max.y=3\n"
                                              "volume.min.z=-3\nvolume.max.z=3\n");
    // The path is written with the angles the query uses, and checked as such.
    const fs::path problemFile = importAndPlan(cfg, "--copy-meshes", "--path-format euler");

    const planex::XMLParser problem(problemFile.string());
    ASSERT_NE(problem.getRoot(), nullptr);
    const std::vector<double> start = queryValues(*problem.getRoot(), "Start");
    const std::vector<double> goal = queryValues(*problem.getRoot(), "Goal");
    // A spatial configuration holds x, y, z and three angles, in that order.
    ASSERT_EQ(start.size(), 6u);
    ASSERT_EQ(goal.size(), 6u);
    EXPECT_EQ((std::array<double, 3>{start[0], start[1], start[2]}),
              (std::array<double, 3>{-4, 0, 0.5}));
    EXPECT_EQ((std::array<double, 3>{goal[0], goal[1], goal[2]}),
              (std::array<double, 3>{4, 1, -0.5}));
    // A quarter turn about z is a yaw of pi/2.
    EXPECT_NEAR(start[3], 0.0, 1e-7);
    EXPECT_NEAR(start[4], 0.0, 1e-7);
    EXPECT_NEAR(start[5], kPi / 2, 1e-6);
    // Both queries are checked by rebuilding a rotation from the written roll, pitch and yaw and
    // comparing it with the cfg's axis and angle.
    expectSameRotation(axisAngle({0, 0, 2}, kPi / 2), euler(start[3], start[4], start[5]));
    expectSameRotation(axisAngle({1, 1, 0}, kPi / 3), euler(goal[3], goal[4], goal[5]));

    const planex::XMLParser path((directory_ / "paths" / "path.xml").string());
    ASSERT_NE(path.getRoot(), nullptr);
    // --path-format euler marks the path's root with rotation="euler".
    EXPECT_EQ(attribute(path.getRoot(), "rotation"), "euler");
    const auto nodes = path.getRoot()->getChildren();
    ASSERT_GE(nodes.size(), 2u);
    // The first node of the path must carry the start's six values, and the last node the goal's,
    // within 1e-6.
    for (const auto& [node, query] : {std::pair{nodes.front(), start}, {nodes.back(), goal}})
    {
        std::istringstream values(attribute(node, "value"));
        // Reads whitespace-separated numbers until the text ends.
        std::vector<double> written{std::istream_iterator<double>(values), {}};
        ASSERT_EQ(written.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(written[i], query[i], 1e-6) << i;
    }

    const fs::path out = problemFile.parent_path();
    // --copy-meshes puts a copy of the robot mesh under out/meshes, and the robot file names it
    // relative to out/.
    EXPECT_TRUE(fs::exists(out / "meshes" / "robot.obj"));
    const std::string robot = readFile(out / "spatial_robot.xml");
    // The center is the vertex mean (1.5, 0.25, 3.5) negated.
    EXPECT_NE(robot.find("file=\"meshes/robot.obj\" center=\"-1.5 -0.25 -3.5\""), std::string::npos)
        << robot;
}

TEST_F(HostImport, ReferencePointCanBeTheMeshOrigin)
{
    write("robot.obj", boxObj({1, 0, 3}, {2, 0.5, 4}));
    const fs::path cfg = write("origin.cfg", "[problem]\nrobot=robot.obj\n"
                                             "start.x=0\nstart.y=0\ngoal.x=1\ngoal.y=1\n"
                                             "volume.min.x=-9\nvolume.max.x=9\n"
                                             "volume.min.y=-9\nvolume.max.y=9\n");
    // With --reference origin the center is 0 0 0, despite the vertex mean (1.5, 0.25, 3.5). This
    // cfg has no world key and still imports.
    const Result imported = host("import '" + cfg.string() + "' --reference origin --out '" +
                                 (directory_ / "out").string() + "'");
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_NE(readFile(directory_ / "out" / "origin_robot.xml").find("center=\"0 0 0\""),
              std::string::npos);
}

TEST_F(HostImport, MalformedFilesEndWithOneLineNamingTheKey)
{
    write("robot.obj", boxObj({0, 0, 0}, {1, 1, 1}));
    write("not_a_mesh.obj", "this is not a mesh\n");
    const std::string poses = "start.x=0\nstart.y=0\ngoal.x=1\ngoal.y=1\n"
                              "volume.min.x=-2\nvolume.max.x=2\nvolume.min.y=-2\nvolume.max.y=2\n";
    struct Case
    {
        const char* name;
        std::string contents;
        std::string message; // the end of the one error line
    };
    const Case cases[] = {
        {"no_robot", "[problem]\n" + poses, "no_robot.cfg: missing key robot"},
        {"missing_mesh", "[problem]\nrobot=nowhere.obj\n" + poses,
         ":2: robot: mesh file '" + (directory_ / "input" / "nowhere.obj").string() +
             "' does not exist"},
        {"bad_number", "[problem]\nrobot=robot.obj\nstart.x=1.5e\n" + poses.substr(10),
         ":3: start.x: '1.5e' is not a number"},
        {"not_finite", "[problem]\nrobot=robot.obj\n" + poses + "start.theta=inf\n",
         ":11: start.theta: 'inf' is not a number"},
        {"missing_goal", "[problem]\nrobot=robot.obj\nstart.x=0\nstart.y=0\ngoal.x=1\n",
         "missing_goal.cfg: missing key goal.y"},
        {"twice", "[problem]\nrobot=robot.obj\nrobot=robot.obj\n", ":3: robot: given twice"},
        {"no_equals", "[problem]\nrobot robot.obj\n",
         ":2: expected 'key = value', got 'robot robot.obj'"},
        {"zero_axis",
         "[problem]\nrobot=robot.obj\nstart.x=0\nstart.y=0\nstart.z=0\nstart.theta=1\n"
         "start.axis.x=0\nstart.axis.y=0\nstart.axis.z=0\n",
         "zero_axis.cfg: start.axis: a turn needs an axis that is not zero"},
        {"bad_volume",
         "[problem]\nrobot=robot.obj\nstart.x=0\nstart.y=0\ngoal.x=1\ngoal.y=1\n"
         "volume.min.x=3\nvolume.max.x=2\nvolume.min.y=0\nvolume.max.y=1\n",
         "bad_volume.cfg: volume.min.x is greater than volume.max.x"},
        {"unreadable_mesh", "[problem]\nrobot=not_a_mesh.obj\n" + poses, ""},
    };
    for (const Case& c : cases)
    {
        // Tags any failure in this pass with the case's name.
        SCOPED_TRACE(c.name);
        const fs::path cfg = write(std::string(c.name) + ".cfg", c.contents);
        // Each case writes to its own out directory, so a problem file from one case cannot
        // satisfy another case's check.
        const fs::path out = directory_ / "out" / c.name;
        const Result result = host("import '" + cfg.string() + "' --out '" + out.string() + "'");
        EXPECT_EQ(result.status, 1) << result.errors;
        ASSERT_FALSE(result.errors.empty());
        // rfind at 0 tests that the error text begins with "error: ".
        EXPECT_EQ(result.errors.rfind("error: ", 0), 0u) << result.errors;
        // The only newline must be the last character, so the errors are exactly one line.
        EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
        const std::string line = result.errors.substr(0, result.errors.size() - 1);
        // std::min keeps substr in range when the message is longer than the line; an empty
        // message compares against the empty tail.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.message.size())), c.message);
        if (std::string(c.name) == "unreadable_mesh")
        {
            EXPECT_NE(line.find("robot: "), std::string::npos) << line;
        }
        // A failed import leaves no problem file behind.
        EXPECT_FALSE(fs::exists(out / (std::string(c.name) + ".xml")));
    }
}

} // namespace
