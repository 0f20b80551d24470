#pragma once

// A small planner for the robot tests: an environment, the metric, local-planner and robot
// families wired as the component set wires them, and robots made from DOFS text.

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/CVector.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace planex::testing
{

/// The repository's data directories (robots/, scenes/) lie at "../" from this directory.
inline std::string dataBaseDirectory()
{
    return std::string(PLANEX_SOURCE_DIR) + "/tests/";
}

/// A robot whose description is given as the text of a "DOFS" element; its group is the
/// group labelled `name`, when there is one.
class TextRobot : public Robot
{
public:
    TextRobot(const std::string& name, const std::string& dofs, LocalPlanner* localPlanners,
              CEnvironment* environment)
        : Robot(name, localPlanners, environment)
    {
        const XMLParser parser =
            XMLParser::fromString("<Entry><Name value=\"" + name + "\"/>" + dofs + "</Entry>");
        const auto elements = parser.getRoot()->getChildren("DOFS");
        info_ = std::make_unique<RobotInfo>(environment);
        info_->fromXMLNode(elements.front());
        group_ = environment->getID(name);
    }
};

/// A DOFS element of `type` holding the given DOF elements.
inline std::string dofsText(const std::string& dofs, const std::string& type = "freeflying")
{
    return "<DOFS type=\"" + type + "\">" + dofs + "</DOFS>";
}

/// A DOF of the group-less kind (named "point") for configuration-space arithmetic.
inline std::string dofText(const std::string& type, const std::string& axis,
                           const std::string& extra = "")
{
    return "<DOF name=\"point\" type=\"" + type + "\" axis=\"" + axis + "\" " + extra + "/>";
}

class RobotsTest : public ::testing::Test
{
protected:
    virtual bool visualise() const { return false; }

    void SetUp() override
    {
        log_ = std::make_unique<MessageLog>(visualise());
        environment_ = std::make_unique<CEnvironment>(visualise());
        environment_->setBaseDirectory(dataBaseDirectory());
        metrics_ = std::make_unique<Metric>(log_.get());
        planners_ = std::make_unique<LocalPlanner>(log_.get(), metrics_.get());
        robots_ = std::make_unique<Robot>(log_.get(), planners_.get(), environment_.get());
        metrics_->setRobots(robots_.get());
    }

    void TearDown() override
    {
        robots_.reset();
        planners_.reset();
        metrics_.reset();
        environment_.reset();
    }

    /// Adds a robot made from `dofs` (a DOFS element) and makes it active.
    Robot& addRobot(const std::string& dofs, const std::string& name = "Test robot")
    {
        auto robot = std::make_unique<TextRobot>(name, dofs, planners_.get(), environment_.get());
        return static_cast<Robot&>(*robots_->addMethod(std::move(robot), log_.get(), true));
    }

    LocalPlanner& selectPlanner(const std::string& name)
    {
        EXPECT_TRUE(planners_->selectMethod(name)) << name;
        return *planners_->getActivePlanner();
    }

    /// A solid box in the scene.
    void addObstacle(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        environment_->createBox(environment_->getSceneGroup(), x0, y0, z0, x1, y1, z1);
    }

    std::unique_ptr<MessageLog> log_;
    std::unique_ptr<CEnvironment> environment_;
    std::unique_ptr<Metric> metrics_;
    std::unique_ptr<LocalPlanner> planners_;
    std::unique_ptr<Robot> robots_;
};

} // namespace planex::testing
