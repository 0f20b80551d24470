/*
 * Implements obstacle-based sampling. A free uniform start is returned or dropped. A colliding
 * start is moved along up to "Max trials" random translation directions, each with up to ten steps
 * of growing length, and the first free step is returned. Every collision-tested step counts as a
 * sample. start_, candidate_ and direction_ are member buffers reused across calls.
 */
#include "sampling/SamplingOBPRM.h"

#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/RandomGenerator.h"

#include <cmath>

namespace planex
{

namespace
{

/// Steps along one direction before trying another.
constexpr int kStepsPerDirection = 10;

} // namespace

SamplingOBPRM::SamplingOBPRM(Metric* metrics) : Sampling("OBPRM", metrics)
{
    parameters_.addBool("Keep collision free samples", "false", "", "", &keepFreeSamples_);
    parameters_.addScalar("Growfactor", "2", "0", "100", &growFactor_);
    parameters_.addInt("Max trials", "3", "1", "100", &maxTrials_);
    addUniformRotationsParameter();
}

bool SamplingOBPRM::canHandleRobot(const Robot& robot) const
{
    return robot.getInfo()->getRobotType() != RobotType::Manipulator;
}

CVector SamplingOBPRM::sample(Robot& robot)
{
    const RobotInfo& info = *robot.getInfo();
    drawUniformRandom(info, start_);
    addNrSamples(1);
    if (!collides(robot, start_))
        return keepFreeSamples_ ? start_ : CVector();

    const auto translations = static_cast<std::size_t>(info.getNumTranslations());
    direction_.resize(translations);
    for (int trial = 0; trial < maxTrials_; ++trial)
    {
        // A translation whose range is a single value (z of a robot in a planar workspace)
        // gets no share of the direction: any move would leave its range.
        float length = 0.0f;
        std::size_t drawn = 0;
        for (const RobotDof& dof : info.getDofs())
        {
            if (dof.getType() != DofType::Translation || drawn >= translations)
                continue;
            const float component =
                dof.getMin() < dof.getMax() ? static_cast<float>(rand(2)) - 1.0f : 0.0f;
            direction_[drawn++] = component;
            length += component * component;
        }
        length = std::sqrt(length);
        // An all-zero direction cannot be normalised, so this trial is spent without moving.
        if (length == 0.0f)
            continue;

        float scale = 1.0f;
        // Each step is measured from the start, not added to the previous one: with Growfactor 2,
        // the steps lie 1, 2, 4, and so on, units from the start along the unit direction.
        for (int step = 0; step < kStepsPerDirection; ++step)
        {
            candidate_ = start_;
            bool inside = true;
            std::size_t value = 0;
            std::size_t translation = 0;
            for (const RobotDof& dof : info.getDofs())
            {
                if (dof.getType() == DofType::Translation && translation < translations)
                {
                    candidate_[value] += scale * direction_[translation] / length;
                    inside = inside && candidate_[value] >= dof.getMin() &&
                             candidate_[value] <= dof.getMax();
                    ++translation;
                }
                value += static_cast<std::size_t>(dof.valueCount());
            }
            // Once a step leaves a translation range, larger steps along the same direction would
            // leave it too, so this direction ends.
            if (!inside)
                break;
            addNrSamples(1);
            if (!collides(robot, candidate_))
                return candidate_;
            scale *= growFactor_;
        }
    }
    // Empty when every trial either left the ranges or stayed in collision.
    return {};
}

} // namespace planex
