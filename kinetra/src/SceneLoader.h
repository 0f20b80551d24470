#pragma once

// Reads the layer's XML scene files (format in kinetra/README.md) into a description that
// can be checked as a whole before anything is created, so that a bad file changes nothing.

#include "MathTypes.h"
#include "MeshLoader.h"
#include "SceneTree.h"
#include "kinetra/ViewerState.h"

#include <optional>
#include <string>
#include <vector>

namespace kinetra::detail
{

struct SceneObjectDescription
{
    Shape shape;
    Vec3 centre = Vec3::Zero();
    Quat rotation = Quat::Identity();
    std::string label;
    std::optional<ViewerColor> color;
};

struct SceneGroupDescription
{
    std::string label;
    bool collisionFlag = true;
    bool visible = true;
    Vec3 position = Vec3::Zero();
    Quat rotation = Quat::Identity();
    Vec3 scaling = Vec3::Ones();
    double clearance = 0.0;
    std::optional<ViewerColor> color;
    std::vector<SceneObjectDescription> objects;
    std::vector<SceneGroupDescription> groups;
};

class SceneLoader
{
public:
    // Reads the file and every mesh it names (each mesh file imported once, as the options
    // say). The root description stands for the parent group the scene is loaded into: only
    // its objects and groups are used. False with error set on any problem.
    static bool load(const std::string& path, const MeshImportOptions& options,
                     SceneGroupDescription& root, std::string& error);

    // Every label of the description, in document order (duplicates included).
    static void collectLabels(const SceneGroupDescription& root, std::vector<std::string>& labels);
};

} // namespace kinetra::detail
