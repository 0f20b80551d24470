/*
 * Holds the metric family, which creates the weighted Euclidean method, and the base behaviour of
 * its methods. Squared distances come from the virtual distance and distanceTranslation, which a
 * method overrides, and the root, bounded and one-DOF-excluded variants are derived from them.
 * Methods find the robot through the link set by setRobots.
 */
#include "metrics/Metric.h"

#include "metrics/MetricWeightedEuclidean.h"
#include "robots/Robot.h"
#include "util/CVector.h"
#include "util/Messages.h"

#include <cmath>

namespace planex
{

namespace
{

/// The "no distance" result of `distance` and `distanceBounded`.
constexpr float kNoDistance = -1.0f;

/// Values a quaternion DOF occupies after its first.
constexpr int kQuaternionTail = 3;

} // namespace

Metric::Metric(MessageLog* log) : PRMComponent("Metric")
{
    setLog(log);
    addMethod(std::make_unique<MetricWeightedEuclidean>(), log, true);
}

float Metric::distance(const CVector& /*a*/, const CVector& /*b*/, bool /*rotations*/)
{
    fatalError("Metric::distance is not implemented!");
}

float Metric::distanceRoot(const CVector& a, const CVector& b, bool rotations)
{
    const float squared = distance(a, b, rotations);
    // Passing -1 through keeps the no-distance result from becoming the square root of a negative
    // number, which would be NaN.
    return squared == kNoDistance ? kNoDistance : std::sqrt(squared);
}

float Metric::distanceBounded(const CVector& a, const CVector& b, float limit, bool rotations)
{
    const float squared = distance(a, b, rotations);
    return squared <= limit ? squared : kNoDistance;
}

float Metric::distanceTranslation(const CVector& /*a*/, const CVector& /*b*/)
{
    fatalError("Metric::distanceTranslation is not implemented!");
}

float Metric::distanceTranslationRoot(const CVector& a, const CVector& b)
{
    return std::sqrt(distanceTranslation(a, b));
}

float Metric::distanceExceptDof(const CVector& a, const CVector& b, int index, int quaternion)
{
    CVector c = b;
    // A quaternion covers four values, so index 3 with a quaternion copies values 3 to 6;
    // otherwise only value 3 is copied.
    const int last = quaternion >= 0 ? index + kQuaternionTail : index;
    for (int i = index; i <= last; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        if (i >= 0 && k < a.size() && k < c.size())
            c[k] = a[k];
    }
    // Copying a's values into c makes those DOFs' differences zero, so only the other DOFs add to
    // the sum.
    return distance(a, c, false);
}

float Metric::distanceExceptDofRoot(const CVector& a, const CVector& b, int index, int quaternion)
{
    return std::sqrt(distanceExceptDof(a, b, index, quaternion));
}

Robot* Metric::getRobot() const
{
    Robot* robot = robots_ != nullptr ? robots_->getActiveRobot() : nullptr;
    if (robot == nullptr)
        fatalError("In Metric::getRobot == NULL");
    return robot;
}

void Metric::setRobots(Robot* robots)
{
    robots_ = robots;
    // Each method is a Metric, so its own link is set here too; its getRobot fails with a fatal
    // error until then.
    for (const auto& method : getMethods())
        static_cast<Metric&>(*method).robots_ = robots;
}

} // namespace planex
