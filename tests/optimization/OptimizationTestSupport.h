#pragma once

// A small planner for the optimizer tests: the robot-test fixture plus the optimization
// family, a disc-shaped robot moving in the plane and a box obstacle at the origin.

#include "optimization/Optimization.h"
#include "robots/RobotsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace planex::testing
{

/// The disc's radius: a sphere of this radius around the robot's position.
inline constexpr float kDiscRadius = 0.25f;
/// The obstacle is the box [-kBoxHalf, kBoxHalf] in x, y and z.
inline constexpr float kBoxHalf = 1.0f;
/// Side of the workspace the disc's translations are bounded by, as the planner bounds them
/// when the scene is built; wide enough for every path and obstacle of these tests.
inline constexpr float kWorkspaceSize = 20.0f;

class OptimizationTest : public RobotsTest
{
protected:
    void SetUp() override
    {
        RobotsTest::SetUp();
        optimizations_ = std::make_unique<Optimization>(
            log_.get(), metrics_.get(), nullptr, nullptr, environment_.get(), nullptr, nullptr);
        addObstacle(-kBoxHalf, -kBoxHalf, -kBoxHalf, kBoxHalf, kBoxHalf, kBoxHalf);
    }

    void TearDown() override
    {
        optimizations_.reset();
        RobotsTest::TearDown();
    }

    static std::string translation(const char* axis, const char* weight = "1")
    {
        return std::string("<DOF name=\"disc\" type=\"translation\" axis=\"") + axis +
               "\" weight=\"" + weight + "\"/>";
    }

    /// A disc robot "disc" moved by the given DOFs (by default x and y), its translations
    /// bounded by the workspace. Unset bounds would keep the lower one at the unset marker (a
    /// tiny positive value), so the samplers would draw and clamp no negative coordinate.
    Robot& addDisc(const std::string& dofs = translation("x") + translation("y"))
    {
        const int group = environment_->createGroup("disc", environment_->getRobotsGroup(), 1);
        environment_->createSphere(group, 0.0f, 0.0f, 0.0f, kDiscRadius);
        Robot& disc = addRobot(dofsText(dofs, "translating2d"), "disc");
        robots_->setWorkspaceBounds(CVector{kWorkspaceSize, kWorkspaceSize, kWorkspaceSize});
        return disc;
    }

    Optimization& method(const std::string& name)
    {
        auto* method = static_cast<Optimization*>(optimizations_->findMethod(name));
        EXPECT_NE(method, nullptr) << name;
        return *method;
    }

    void setParameter(const std::string& methodName, const std::string& parameter,
                      const std::string& value)
    {
        ASSERT_NE(method(methodName).getParameters().find(parameter), nullptr) << parameter;
        method(methodName).getParameters().setParameter(parameter, value);
    }

    std::vector<CVector> optimize(const std::string& name, const std::vector<CVector>& path,
                                  bool stopped = false)
    {
        const std::atomic<bool> stop{stopped};
        return method(name).optimize(*planners_->getActivePlanner(), path, stop, nullptr);
    }

    Robot& activeRobot() { return *robots_->getActiveRobot(); }

    /// True when every motion between neighbours of `path` is free.
    bool pathFree(const std::vector<CVector>& path)
    {
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            if (activeRobot().collidesEdge(path[i], path[i + 1], environment_->getSceneGroup()))
                return false;
        return true;
    }

    /// A free zig-zag path of the disc below the box, from (-4, 0) to (4, 0).
    static std::vector<CVector> zigZag()
    {
        return {{-4.0f, 0.0f}, {-3.0f, -2.0f}, {-2.0f, -3.0f}, {-1.0f, -2.0f}, {0.0f, -3.0f},
                {1.0f, -2.0f}, {2.0f, -3.0f},  {3.0f, -2.0f},  {4.0f, 0.0f}};
    }

    std::unique_ptr<Optimization> optimizations_;
};

/// True for the optimizers that move the path away from obstacles, which may lengthen it.
inline bool raisesClearance(const std::string& name)
{
    return name == "Retract to MA" || name == "Clearance" || name == "Clearance*";
}

/// The optimizers that are built, in catalogue order.
inline const std::vector<std::string>& optimizerNames()
{
    static const std::vector<std::string> names{
        "No optimization",          "Smooth single dofs", "Smooth all dofs", "Remove useless nodes",
        "Remove redundant configs", "Retract to MA",      "Clearance",       "Clearance*"};
    return names;
}

} // namespace planex::testing
