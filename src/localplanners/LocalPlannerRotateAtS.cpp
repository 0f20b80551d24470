/*
 * "Rotate-At-S" splits a motion into a translation to the fraction s of the way, a turn on the
 * spot, and a translation to the end. Each piece is listed with the straight-line resolution list.
 */
#include "localplanners/LocalPlannerRotateAtS.h"

#include "robots/Robot.h"
#include "util/CVector.h"

#include <algorithm>

namespace planex
{

LocalPlannerRotateAtS::LocalPlannerRotateAtS(Metric* metrics)
    : LocalPlannerStraightLine("Rotate-At-S", metrics)
{
    // Binds "s" with range 0 to 1 and default 0.5.
    parameters_.addScalar("s", "0.5", "0", "1", &s_);
}

std::vector<CVector> LocalPlannerRotateAtS::interpolate(Robot& robot, const CVector& a,
                                                        const CVector& b, bool forChecking)
{
    // The corners: both at the fraction s of the translation, the first still in a's
    // orientation, the second already in b's.
    CVector first = a;
    CVector second = b;
    const RobotInfo* info = robot.getInfo();
    // Only the leading translation values are moved, limited by both sizes. Example: a = (0, 0,
    // θa), b = (4, 2, θb) and s = 0.25 give corners (1, 0.5, θa) and (1, 0.5, θb).
    const auto numTranslations =
        static_cast<std::size_t>(info != nullptr ? info->getNumTranslations() : 0);
    const std::size_t translations = std::min({numTranslations, a.size(), b.size()});
    for (std::size_t i = 0; i < translations; ++i)
    {
        const float position = a[i] + (b[i] - a[i]) * s_;
        first[i] = position;
        second[i] = position;
    }

    std::vector<CVector> list;
    appendResolutionList(list, a, first, forChecking);
    // Each corner is pushed explicitly and also starts the next piece's list.
    list.push_back(first);
    appendResolutionList(list, first, second, forChecking);
    list.push_back(second);
    appendResolutionList(list, second, b, forChecking);
    return list;
}

} // namespace planex
