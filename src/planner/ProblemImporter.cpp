#include "planner/ProblemImporter.h"

#include "environment/CEnvironment.h"
#include "util/File.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace planex
{

namespace
{

namespace fs = std::filesystem;

constexpr const char* kDefinitionFile = "RobotLookupTable.xml";
constexpr const char* kMeshDirectory = "meshes";
constexpr const char* kAxes[3] = {"x", "y", "z"};

/// Below this cos(pitch) the rotation is at gimbal lock: roll and yaw turn about one axis,
/// so yaw is set to 0 and the whole turn given to roll.
constexpr double kGimbalLock = 1e-12;

/// The weight of a rotation DOF is the robot's reach, so that turning by one radian counts
/// as far as the robot's farthest point moves; a robot without extent gets this.
constexpr double kSmallestRotationWeight = 1.0;

/// Problem settings every imported problem starts from: the sampler, neighbor method and
/// optimizer of the example problems and the certified straight-line test.
constexpr const char* kPlannerChoices[][2] = {{"Sampling", "Uniform random"},
                                              {"Neighbor", "Heuristic loop"},
                                              {"Metric", "Weighted Euclidean"},
                                              {"Local_planner", "Straight line - certified"},
                                              {"Adding_method", "In construction step"},
                                              {"Optimization", "Smooth all dofs"}};
constexpr const char* kMaximumRunningTime = "60000";

constexpr double kTwoPi = 6.283185307179586;

/// Roll, pitch and yaw of a unit quaternion x, y, z, w: the angles of the rotation
/// Rz(yaw) * Ry(pitch) * Rx(roll) that query files give.
std::array<double, 3> eulerAngles(const std::array<double, 4>& q)
{
    const auto [x, y, z, w] = q;
    const double r00 = 1.0 - 2.0 * (y * y + z * z);
    const double r10 = 2.0 * (x * y + w * z);
    const double r20 = 2.0 * (x * z - w * y);
    const double cosPitch = std::hypot(r00, r10);
    const double pitch = std::atan2(-r20, cosPitch);
    if (cosPitch > kGimbalLock)
        return {std::atan2(2.0 * (y * z + w * x), 1.0 - 2.0 * (x * x + y * y)), pitch,
                std::atan2(r10, r00)};
    return {std::atan2(-2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + z * z)), pitch, 0.0};
}

std::string number(double value)
{
    // Adding 0 turns -0 into 0, which reads better and means the same.
    return floatToExactString(static_cast<float>(value) + 0.0f);
}

std::string numbers(const std::array<double, 3>& values)
{
    return number(values[0]) + " " + number(values[1]) + " " + number(values[2]);
}

/// XML attribute values are written as they are: a name with one of these would break the file.
bool writableInAttribute(const std::string& text)
{
    return text.find_first_of("\"<>&") == std::string::npos;
}

void addParam(XMLNode* parent, const std::string& name, const std::string& value)
{
    XMLNode* param = parent->addChild("Param");
    param->addAttribute("name", name);
    param->addAttribute("value", value);
}

bool writeFile(const fs::path& file, const XMLNode& root, std::string& error)
{
    if (File::write(file.string(), "<?xml version=\"1.0\"?>\n" + root.toString(0)))
        return true;
    error = file.string() + ": cannot be written";
    return false;
}

/// A scene file holding one group `label` with the mesh `mesh` moved by `centre`.
bool writeMeshScene(const fs::path& file, const std::string& label, const std::string& mesh,
                    const std::array<double, 3>& centre, std::string& error)
{
    XMLNode scene("scene", nullptr);
    scene.addAttribute("version", "1");
    XMLNode* group = scene.addChild("group");
    group->addAttribute("label", label);
    if (!mesh.empty())
    {
        XMLNode* element = group->addChild("mesh");
        element->addAttribute("file", mesh);
        element->addAttribute("center", numbers(centre));
    }
    return writeFile(file, scene, error);
}

/// The name a scene file gives a mesh: a copy under the output directory, or the file.
bool meshReference(const std::string& mesh, const std::string& key, const fs::path& out,
                   const std::string& copyName, bool copy, std::string& reference,
                   std::string& error)
{
    if (mesh.empty())
        return true;
    if (!copy)
    {
        reference = mesh;
    }
    else
    {
        std::error_code code;
        fs::create_directories(out / kMeshDirectory, code);
        const fs::path target = out / kMeshDirectory / copyName;
        if (fs::absolute(target, code).lexically_normal() != fs::path(mesh) &&
            !fs::copy_file(mesh, target, fs::copy_options::overwrite_existing, code))
        {
            error =
                key + ": cannot copy " + mesh + " to " + target.string() + ": " + code.message();
            return false;
        }
        reference = std::string(kMeshDirectory) + "/" + copyName;
    }
    if (writableInAttribute(reference))
        return true;
    error = key + ": the file name " + reference + " holds one of \" < > &";
    return false;
}

/// Writes the robot scene file with the mesh moved so that the reference point is the
/// group's origin, and measures the robot's reach about that point. Both scenes are loaded
/// through the collision layer, as the planner will load them, which also proves they load.
bool writeRobotScene(const fs::path& robotScene, const fs::path& worldScene,
                     const std::string& label, const std::string& mesh,
                     ProblemImporter::ReferencePoint referencePoint,
                     std::array<double, 3>& reference, double& reach, std::string& error)
{
    CEnvironment environment(false);
    std::string cause;
    if (environment.loadScene(worldScene.string(), environment.getSceneGroup(), &cause) < 0)
    {
        error = "world: " + cause;
        return false;
    }
    const auto loadRobot = [&](const std::array<double, 3>& centre)
    {
        if (!writeMeshScene(robotScene, label, mesh, centre, error))
            return -1;
        if (environment.loadScene(robotScene.string(), environment.getRobotsGroup(), &cause) < 0)
        {
            error = "robot: " + cause;
            return -1;
        }
        return environment.getID(label);
    };

    const int unmoved = loadRobot({0.0, 0.0, 0.0});
    if (unmoved < 0)
        return false;
    std::array<float, 3> mean{};
    if (environment.vertexMean(unmoved, mean) == 0)
    {
        error = "robot: the mesh has no vertices";
        return false;
    }
    reference = {0.0, 0.0, 0.0};
    if (referencePoint == ProblemImporter::ReferencePoint::VertexMean)
        reference = {mean[0], mean[1], mean[2]};
    environment.destroyGroup(unmoved);

    const int moved = loadRobot({-reference[0], -reference[1], -reference[2]});
    if (moved < 0)
        return false;
    float shift = 0.0f;
    float bodyReach = 0.0f;
    environment.bodyReach(moved, moved, shift, bodyReach);
    reach = bodyReach;
    return true;
}

/// Copies an element and everything below it.
std::unique_ptr<XMLNode> copyOf(const XMLNode& node)
{
    auto copy = std::make_unique<XMLNode>(node.getName(), nullptr);
    for (const XMLAttribute* attribute : node.getAttributes())
        copy->addAttribute(attribute->first, attribute->second);
    for (const XMLNode* child : node.getChildren())
        copy->addChild(copyOf(*child));
    return copy;
}

std::unique_ptr<XMLNode> robotEntry(const CfgProblem& problem, const std::string& robotFile,
                                    const std::string& label, const std::string& name,
                                    double rotationWeight)
{
    auto entry = std::make_unique<XMLNode>("Entry", nullptr);
    entry->addAttribute("filename", robotFile);
    entry->addChild("Name")->addAttribute("value", label);
    entry->addChild("Description")->addAttribute("value", "Imported from " + name + ".cfg");
    XMLNode* dofs = entry->addChild("DOFS");
    dofs->addAttribute("type", problem.planar ? "carlike" : "freeflying");
    const int translations = problem.planar ? 2 : 3;
    for (int i = 0; i < translations; ++i)
    {
        XMLNode* dof = dofs->addChild("DOF");
        dof->addAttribute("name", label);
        dof->addAttribute("type", "translation");
        dof->addAttribute("axis", kAxes[i]);
        dof->addAttribute("weight", "1");
        dof->addAttribute("min", number(problem.volumeMin[i]));
        dof->addAttribute("max", number(problem.volumeMax[i]));
    }
    XMLNode* rotation = dofs->addChild("DOF");
    rotation->addAttribute("name", label);
    rotation->addAttribute("type", problem.planar ? "rotation" : "quaternion");
    if (problem.planar)
        rotation->addAttribute("axis", "z");
    rotation->addAttribute("weight", number(rotationWeight));
    if (problem.planar)
        rotation->addAttribute("isPeriodic", "true");
    return entry;
}

/// Adds the robot's entry to the definition file in `out`, replacing an entry for the same
/// robot file and keeping the others.
bool writeDefinition(const fs::path& out, std::unique_ptr<XMLNode> entry,
                     const std::string& robotFile, std::string& error)
{
    const fs::path file = out / kDefinitionFile;
    XMLNode table("RobotLookupTable", nullptr);
    std::error_code code;
    if (fs::exists(file, code))
    {
        const XMLParser existing(file.string());
        if (existing.getRoot() != nullptr)
            for (const XMLNode* old : existing.getRoot()->getChildren("Entry"))
            {
                const auto names = old->getAttributes("filename");
                if (names.empty() || names.front()->second != robotFile)
                    table.addChild(copyOf(*old));
            }
    }
    table.addChild(std::move(entry));
    return writeFile(file, table, error);
}

void addQuery(XMLNode* queries, const CfgProblem& problem)
{
    XMLNode* query = queries->addChild("Query");
    query->addAttribute("nr", "1");
    const std::pair<const char*, const CfgProblem::Pose*> parts[] = {{"Start", &problem.start},
                                                                     {"Goal", &problem.goal}};
    for (const auto& [part, pose] : parts)
    {
        std::vector<double> values(pose->position.begin(),
                                   pose->position.begin() + (problem.planar ? 2 : 3));
        if (problem.planar)
        {
            double yaw = std::fmod(pose->theta, kTwoPi);
            values.push_back(yaw < 0.0 ? yaw + kTwoPi : yaw);
        }
        else
        {
            const std::array<double, 3> angles = eulerAngles(problem.quaternion(*pose));
            values.insert(values.end(), angles.begin(), angles.end());
        }
        XMLNode* configuration = query->addChild(part)->addChild("Configuration");
        for (std::size_t i = 0; i < values.size(); ++i)
            addParam(configuration, std::string("v").append(std::to_string(i)), number(values[i]));
    }
}

std::unique_ptr<XMLNode> problemFile(const CfgProblem& problem, const std::string& worldScene,
                                     const std::string& robotScene, const std::string& label,
                                     const std::string& name)
{
    auto root = std::make_unique<XMLNode>("Problem", nullptr);
    XMLNode* info = root->addChild("Info");
    addParam(info, "source", name + ".cfg");
    XMLNode* scene = root->addChild("Scene");
    XMLNode* construction = scene->addChild("Construction");
    construction->addAttribute("name", "Load from file");
    // The workspace is centred at the origin and holds the volume; the robot's own bounds
    // are the volume.
    std::string size;
    for (int i = 0; i < (problem.planar ? 2 : 3); ++i)
    {
        if (i > 0)
            size += ' ';
        size +=
            number(2.0 * std::max(std::abs(problem.volumeMin[i]), std::abs(problem.volumeMax[i])));
    }
    addParam(construction, "Size of workspace", size);
    addParam(construction, "Filename", worldScene);
    addParam(construction, "Create bounding box", "0");
    addParam(construction, "Transformation (t r s)", "");
    addParam(construction, "Width outline bounding box", "1");
    XMLNode* robot = scene->addChild("Robot");
    robot->addAttribute("name", label);
    robot->addAttribute("import", robotScene);

    XMLNode* prm = root->addChild("Prm");
    for (const auto& [family, method] : kPlannerChoices)
        prm->addChild(family)->addAttribute("name", method);
    XMLNode* termination = prm->addChild("Termination");
    termination->addAttribute("name", "Path found");
    addParam(termination, "Maximum running time", kMaximumRunningTime);
    prm->addChild("Graph_construction")->addAttribute("name", "From components");

    addQuery(root->addChild("Queries"), problem);
    return root;
}

} // namespace

std::string ProblemImporter::write(const CfgProblem& problem, const std::string& name,
                                   const Options& options, std::string& error)
{
    std::error_code code;
    if (options.outDirectory.empty())
    {
        error = "the output directory has no name";
        return std::string();
    }
    const fs::path out = fs::absolute(options.outDirectory, code).lexically_normal();
    fs::create_directories(out, code);
    if (!fs::is_directory(out, code))
    {
        error = out.string() + ": cannot create the directory";
        return std::string();
    }
    const std::string label = name + " robot";
    const fs::path worldScene = out / (name + "_world.xml");
    const fs::path robotScene = out / (name + "_robot.xml");
    const fs::path problemPath = out / (name + ".xml");
    if (!writableInAttribute(out.string()) || !writableInAttribute(name))
    {
        error = out.string() + "/" + name + ": the name holds one of \" < > &";
        return std::string();
    }

    std::string worldMesh;
    std::string robotMesh;
    const std::string robotFile = fs::path(problem.robotMesh).filename().string();
    const std::string worldFile = fs::path(problem.worldMesh).filename().string();
    // Two meshes of one name get their role in front when copied.
    const bool sameNames = robotFile == worldFile;
    if (!meshReference(problem.worldMesh, "world", out,
                       sameNames ? "world_" + worldFile : worldFile, options.copyMeshes, worldMesh,
                       error) ||
        !meshReference(problem.robotMesh, "robot", out,
                       sameNames ? "robot_" + robotFile : robotFile, options.copyMeshes, robotMesh,
                       error))
        return std::string();

    std::array<double, 3> reference{};
    double reach = 0.0;
    if (!writeMeshScene(worldScene, name + " world", worldMesh, {0.0, 0.0, 0.0}, error) ||
        !writeRobotScene(robotScene, worldScene, label, robotMesh, options.referencePoint,
                         reference, reach, error))
        return std::string();

    const std::string robotFileName = robotScene.filename().string();
    const double weight = std::max(reach, kSmallestRotationWeight);
    if (!writeDefinition(out, robotEntry(problem, robotFileName, label, name, weight),
                         robotFileName, error))
        return std::string();
    // Relative names in problem files are taken from the program's directory, so the
    // problem names its scene files in full.
    if (!writeFile(problemPath,
                   *problemFile(problem, worldScene.string(), robotScene.string(), label, name),
                   error))
        return std::string();
    return problemPath.string();
}

} // namespace planex
