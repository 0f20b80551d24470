// Robot lookup tables and robot definition files. The input is a lookup table, optionally
// followed by a line "%%" and a robot file; the table's entry "../robots/fuzz_robot.xml"
// describes that robot. Every robot the family accepts is placed, tested for collision and
// clearance and moved along a straight motion.
#include "FuzzSandbox.h"

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/CVector.h"
#include "util/XMLNode.h"

#include <memory>

using namespace planex;

namespace
{

constexpr std::string_view kSeparator = "\n%%\n";
constexpr const char* kRobotFile = "../robots/fuzz_robot.xml";

/// The middle of every bounded value (0 where a bound is unset), an identity quaternion.
CVector middleConfiguration(const RobotInfo& info)
{
    CVector configuration;
    for (const RobotDof& dof : info.getDofs())
    {
        if (dof.getType() == DofType::Quaternion)
        {
            for (const float value : {0.0f, 0.0f, 0.0f, 1.0f})
                configuration.append(value);
            continue;
        }
        for (int i = 0; i < dof.valueCount(); ++i)
            configuration.append(dof.hasMin() && dof.hasMax() ? 0.5f * (dof.getMin() + dof.getMax())
                                                              : 0.0f);
    }
    return configuration;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::inputText(data, size);
    const std::size_t separator = text.find(kSeparator);
    const std::string_view table = text.substr(0, separator);
    const std::string_view robotFile = separator == std::string_view::npos
                                           ? std::string_view()
                                           : text.substr(separator + kSeparator.size());
    if (!fuzz::namesOnlyShippedMeshes(robotFile))
        return 0;
    const fuzz::FuzzSandbox& sandbox = fuzz::FuzzSandbox::instance();
    sandbox.write("robots/RobotLookupTable.xml", table);
    sandbox.write("robots/fuzz_robot.xml", robotFile);

    MessageLog log(false);
    CEnvironment environment(false);
    environment.setBaseDirectory(sandbox.baseDirectory());
    Metric metrics(&log);
    LocalPlanner planners(&log, &metrics);
    Robot robots(&log, &planners, &environment);
    metrics.setRobots(&robots);
    robots.addRobotFile(kRobotFile);
    robots.setWorkspaceBounds(CVector{40.0f, 40.0f, 40.0f});

    const int obstacles = environment.getSceneGroup();
    environment.createBox(obstacles, 1.0f, 1.0f, 1.0f, 3.0f, 3.0f, 3.0f);
    for (const auto& method : robots.getMethods())
    {
        if (!robots.selectMethod(method->getName()))
            continue;
        Robot& robot = *robots.getActiveRobot();
        const RobotInfo* info = robot.getInfo();
        if (info == nullptr)
            continue;
        const CVector middle = middleConfiguration(*info);
        CVector moved = middle;
        if (moved.size() > 0)
            moved[0] += 5.0f;
        robot.collides(middle, obstacles);
        robot.clearance(middle);
        robot.collidesEdge(middle, moved, obstacles);
        std::unique_ptr<XMLNode> written(robot.getInfo()->toXMLNode(false));
    }
    return 0;
}
