#pragma once

#include "localplanners/LocalPlannerStraightLine.h"
#include "robots/RobotDof.h"
#include "util/CVector.h"

#include <string>
#include <vector>

namespace planex
{

class RobotInfo;

/// "Straight line - certified": proves the straight motion free instead of sampling it.
///
/// A few plain collision tests in the middle of the motion reject most blocked motions
/// first. Then, at a tested configuration the collision layer measures, for every body of the robot
/// (a group holding geometry of its own), its distance to the obstacles less the clearance. Between
/// two configurations no point of a body moves farther than the body's displacement bound: the
/// translation distance, plus per rotation the angle turned times the farthest point of the body
/// from that rotation's centre (for an arm, each joint's angle change times the reach of the links
/// beyond it). A piece of the motion is free when, for every body, the bound is below the sum of
/// the distances at the piece's two ends; otherwise it is split where the ends leave the widest
/// stretch unproven. A configuration at distance 0 or less collides; a piece that cannot be proven
/// free before it is shorter than 1e-6 of the motion counts as colliding. "Free" is a proof up to
/// `kRelativeTolerance` of the scale of the motion (positions and reaches), which covers
/// single-precision configurations.
///
/// A robot the layer cannot measure (no description, a scaling DOF, a refused distance
/// query) is tested at a tenth of "Step size" instead, with one warning per robot.
/// Distance queries are counted as collision checks of the robot.
class LocalPlannerStraightLineCertified : public LocalPlannerStraightLine
{
public:
    static constexpr const char* kMethodName = "Straight line - certified";
    /// Slack of the proof, relative to 1 + the largest position value + the largest reach.
    static constexpr float kRelativeTolerance = 1e-5f;
    /// Pieces shorter than this fraction of the motion are not split further.
    static constexpr float kSmallestPiece = 1e-6f;
    /// The fallback walk's step, as a fraction of "Step size".
    static constexpr float kFallbackStepFraction = 0.1f;

    explicit LocalPlannerStraightLineCertified(Metric* metrics);

    bool collidesEdge(Robot& robot, int obstacles, const CVector& a, const CVector& b) override;

    /// For each body of `robot`, the bound on how far any of its points moves along the
    /// straight motion from `a` to `b`; empty when the robot cannot be measured. For tests
    /// and diagnostics.
    std::vector<float> displacementBounds(Robot& robot, const CVector& a, const CVector& b);
    /// The bodies' groups of the last measured robot, in the order of the bounds.
    const std::vector<int>& getBodies() const { return bodies_; }

private:
    /// A run of DOFs of one type that move one group: they are bounded together.
    struct Run
    {
        DofType type = DofType::Unknown;
        int group = -1;
        std::size_t firstValue = 0;
        std::size_t valueCount = 0;
        std::size_t firstDof = 0;
    };

    /// Reads the robot's runs and bodies and the coefficient of every run for every body.
    /// False when the robot cannot be measured.
    bool buildModel(Robot& robot);
    /// Measures the robot exactly at `configuration` into the first margin row and learns
    /// its bodies from it. False when the layer cannot measure the robot.
    bool findBodies(Robot& robot, const CVector& configuration);
    /// The coefficient of every run for every body.
    void computeCoefficients(Robot& robot);
    /// Places the robot at `configuration` and writes each body's distance less clearance,
    /// or the body's limit where the distance is at least that. False when the layer refuses
    /// the query or the bodies changed.
    bool measure(Robot& robot, const CVector& configuration, const float* limits, float* margins);
    /// Each body's displacement bound for the motion between `from` and `to`.
    void bound(const RobotInfo& info, const CVector& from, const CVector& to, float* perBody) const;
    bool certifiedCollides(Robot& robot, const CVector& a, const CVector& b);
    bool walkCollides(Robot& robot, const CVector& a, const CVector& b);
    /// Warns once per robot that its motions are walked instead.
    void reportFallback(Robot& robot);

    std::vector<Run> runs_;
    /// The bodies found last, and the robot they belong to; a robot whose groups changed no
    /// longer answers with them, and they are found again.
    std::vector<int> bodies_;
    const Robot* bodiesOf_ = nullptr;
    /// runs_ × bodies_: how far a body's points move per unit of the run's change (a
    /// translation distance or a rotation angle); 0 where the run does not move the body.
    std::vector<float> coefficients_;
    float largestReach_ = 0.0f;

    // The pending breakpoints of the motion, a stack whose top is the start of the piece
    // under test; kept between calls so that testing allocates nothing once warm.
    std::vector<float> times_;
    std::vector<CVector> configurations_;
    std::vector<float> margins_; // one row of bodies_.size() per breakpoint
    std::vector<float> bounds_;
    std::vector<float> limits_;
    std::vector<int> measuredGroups_;
    CVector probe_;
    std::vector<std::string> walkedRobots_;
};

} // namespace planex
