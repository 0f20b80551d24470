#pragma once

// The robots of the example problems, one of each kind (point, planar body, rigid body, arm,
// rope), with random configurations inside their ranges, and the method names of a family
// as its catalogue lists them: for suites that must cover every method on every kind.
#include "core/PRMComponent.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "planner/PRM.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace planex::testing
{

constexpr int kTriples = 40;

const char* const kProblems[] = {"corridor.xml", "maze_planar_body.xml",
                                 "narrow_passage_rigid_body.xml", "arm.xml", "rope.xml"};

/// The names of the methods of `family`, in catalogue order.
inline std::vector<std::string> methodNames(const char* family)
{
    PRM prm(false);
    std::vector<std::string> names;
    for (const auto& method : prm.getComponent(family)->getMethods())
        names.push_back(method->getName());
    return names;
}

/// A configuration drawn uniformly inside the robot's ranges (unit quaternions).
inline CVector randomConfiguration(const RobotInfo& info, std::mt19937& random)
{
    std::vector<float> q;
    for (const RobotDof& dof : info.getDofs())
    {
        if (dof.getType() == DofType::Quaternion)
        {
            std::normal_distribution<float> normal;
            float v[4];
            float norm = 0.0f;
            for (float& x : v)
            {
                x = normal(random);
                norm += x * x;
            }
            norm = std::sqrt(norm);
            for (const float x : v)
                q.push_back(x / norm);
            continue;
        }
        std::uniform_real_distribution<float> uniform(dof.getMin(), dof.getMax());
        for (int k = 0; k < dof.valueCount(); ++k)
            q.push_back(uniform(random));
    }
    return CVector(std::move(q));
}

/// An example problem loaded with its scene, its robot and samples of it.
struct Loaded
{
    PRM prm{false};
    Robot* robot = nullptr;
    Metric* metrics = nullptr;
    LocalPlanner* planners = nullptr;
    std::vector<CVector> samples;

    explicit Loaded(const std::string& problem)
    {
        EXPECT_TRUE(prm.loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/" + problem));
        prm.createEnvironment();
        robot = prm.getComponent("Robot")->activeAs<Robot>();
        metrics = static_cast<Metric*>(prm.getComponent("Metric"));
        planners = static_cast<LocalPlanner*>(prm.getComponent("Local planner"));
        std::mt19937 random(20261213u);
        for (int n = 0; n < 3 * kTriples; ++n)
            samples.push_back(randomConfiguration(*robot->getInfo(), random));
    }
};

/// Float slack for a comparison of values around `value`.
inline float slack(float value)
{
    return 1e-4f * (1.0f + std::abs(value));
}

/// A test name made of the letters and digits of a method name.
inline std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (const char c : info.param)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

} // namespace planex::testing
