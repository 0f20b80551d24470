#pragma once

// A small planner for the sampler tests: the robot test fixture plus the sampling family,
// with helpers to pick a robot, a scene and a sampler.

#include "robots/RobotsTestSupport.h"
#include "sampling/Sampling.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace planex::testing
{

/// Seed of every randomized sampler test.
inline constexpr uint32_t kSamplingSeed = 20240601u;

class SamplingTest : public RobotsTest
{
protected:
    void SetUp() override
    {
        RobotsTest::SetUp();
        samplings_ = std::make_unique<Sampling>(log_.get(), metrics_.get(), nullptr, nullptr,
                                                nullptr, nullptr);
        seedRandom(kSamplingSeed);
    }

    void TearDown() override
    {
        samplings_.reset();
        RobotsTest::TearDown();
    }

    Sampling& sampler(const std::string& name)
    {
        EXPECT_TRUE(samplings_->selectMethod(name)) << name;
        return *samplings_->getActiveSampler();
    }

    void setParameter(Sampling& sampling, const std::string& name, const std::string& value)
    {
        ASSERT_NE(sampling.getParameters().find(name), nullptr) << name;
        sampling.getParameters().setParameter(name, value);
    }

    /// The point robot, bounded by a workspace of the given size.
    Robot& pointRobot(float sizeX, float sizeY, float sizeZ)
    {
        robots_->setWorkspaceBounds(CVector{sizeX, sizeY, sizeZ});
        return *robots_->getActiveRobot();
    }

    /// A body robot named `name` made of one sphere of `radius`, with the given DOF elements.
    Robot& sphereRobot(const std::string& name, const std::string& dofs, const std::string& type,
                       float radius)
    {
        const int group = environment_->createGroup(name, environment_->getRobotsGroup(), 1);
        environment_->createSphere(group, 0.0f, 0.0f, 0.0f, radius);
        return addRobot(dofsText(dofs, type), name);
    }

    static std::string dof(const std::string& robot, const std::string& type,
                           const std::string& axis, const std::string& bounds)
    {
        return "<DOF name=\"" + robot + "\" type=\"" + type + "\" axis=\"" + axis + "\" " + bounds +
               "/>";
    }

    void loadScene(const std::string& file)
    {
        ASSERT_GE(environment_->loadScene(file, environment_->getSceneGroup()), 0) << file;
    }

    bool collides(Robot& robot, const CVector& q)
    {
        return robot.collides(q, environment_->getSceneGroup());
    }

    /// `count` calls of `getSample`.
    std::vector<CVector> draw(Sampling& sampling, Robot& robot, int count)
    {
        std::vector<CVector> samples;
        for (int i = 0; i < count; ++i)
            samples.push_back(sampling.getSample(robot));
        return samples;
    }

    std::unique_ptr<Sampling> samplings_;
};

} // namespace planex::testing
