#pragma once

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "robots/Robot.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace planex::bench
{

/// The robot families of a planner without a viewer, wired as the planner wires them: a
/// message log, the environment (file names resolved against `bench/`), the metric, local
/// planner and robot families. Members are destroyed in reverse order, the robots first and
/// the log last; a benchmark's own families declared in a derived struct go before them.
struct RobotFamilies
{
    std::unique_ptr<MessageLog> log = std::make_unique<MessageLog>(false);
    std::unique_ptr<CEnvironment> environment = std::make_unique<CEnvironment>(false);
    std::unique_ptr<Metric> metrics = std::make_unique<Metric>(log.get());
    std::unique_ptr<LocalPlanner> planners =
        std::make_unique<LocalPlanner>(log.get(), metrics.get());
    std::unique_ptr<Robot> robots;

    RobotFamilies()
    {
        environment->setBaseDirectory(std::string(PLANEX_SOURCE_DIR) + "/bench/");
        robots = std::make_unique<Robot>(log.get(), planners.get(), environment.get());
        metrics->setRobots(robots.get());
    }

    /// Loads `scene` (unless empty) into the scene group and adds the robot of `robotFile`
    /// (unless empty); a benchmark without its data ends the process.
    void load(const std::string& scene, const std::string& robotFile)
    {
        if (!scene.empty() && environment->loadScene(scene, environment->getSceneGroup()) < 0)
            std::abort();
        if (!robotFile.empty() && !robots->addRobotFile(robotFile))
            std::abort();
    }

    Robot& robot() const { return *robots->getActiveRobot(); }
    int scene() const { return environment->getSceneGroup(); }
};

} // namespace planex::bench
