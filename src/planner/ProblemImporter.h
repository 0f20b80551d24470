#pragma once

#include "planner/CfgProblem.h"

#include <string>

namespace planex
{

/// Turns a rigid-body cfg problem into planex files in one directory: a scene file for the
/// environment mesh, a scene file for the robot mesh, the robot's definition (in a
/// "RobotLookupTable.xml" next to them, with the position bounds of the problem) and a
/// problem file that plans it. Files are named after the problem: NAME.xml (the problem),
/// NAME_world.xml, NAME_robot.xml.
class ProblemImporter
{
public:
    /// The point of the robot mesh that the poses place.
    enum class ReferencePoint
    {
        VertexMean, // the mean of the mesh's distinct vertices
        MeshOrigin  // the origin of the mesh file's frame
    };

    struct Options
    {
        std::string outDirectory;
        bool copyMeshes = false; // copy the meshes to outDirectory/meshes instead of naming them
        ReferencePoint referencePoint = ReferencePoint::VertexMean;
    };

    /// Writes the files for `problem` (read from a file called `name`.cfg). Returns the
    /// problem file's path, or an empty text with one line in `error`.
    static std::string write(const CfgProblem& problem, const std::string& name,
                             const Options& options, std::string& error);
};

} // namespace planex
