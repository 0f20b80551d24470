/*
 * Measures the weighted Euclidean distance between two configurations of the active robot, summing
 * each DOF's squared weighted difference over the values both configurations hold. The DOF
 * descriptions are copied into a compact term list that is rebuilt only when the description's DOF
 * stamp changes, and both weighted walks read it on every call.
 */
#include "metrics/MetricWeightedEuclidean.h"

#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/CVector.h"
#include "util/Quaternion.h"

#include <algorithm>

namespace planex
{

namespace
{

/// The rotational term of a quaternion DOF is this share of the rotation angle between the
/// two orientations.
constexpr float kQuaternionAngleShare = 0.5f;

constexpr float kExceedsLimit = -1.0f;

float quaternionAngle(const float* p, const float* q)
{
    return angleBetween(quaternionAt(p), quaternionAt(q));
}

} // namespace

MetricWeightedEuclidean::MetricWeightedEuclidean() : Metric("Weighted Euclidean") {}

const std::vector<MetricWeightedEuclidean::Term>&
MetricWeightedEuclidean::termsOf(const RobotInfo& info)
{
    // A different stamp means the DOFs changed; the list is cleared and filled again, one term per
    // DOF in order.
    if (info.getDofsStamp() != termsStamp_)
    {
        terms_.clear();
        for (const RobotDof& dof : info.getDofs())
            terms_.push_back(
                Term{dof.valueCount(), dof.getType(), dof.isPeriodic(), dof.getWeight()});
        termsStamp_ = info.getDofsStamp();
    }
    return terms_;
}

// Both walks index values by a running value index, so DOFs after a quaternion read their
// own values; the values of a DOF that either configuration lacks are not compared.

float MetricWeightedEuclidean::distance(const CVector& a, const CVector& b, bool rotations)
{
    const std::vector<Term>& terms = termsOf(*getRobot()->getInfo());
    // The base sets includeRotations_ to true, so rotational terms count whatever the caller
    // passes.
    const bool withRotations = rotations || includeRotations_;
    const std::size_t available = std::min(a.size(), b.size());
    const float* x = a.data();
    const float* y = b.data();
    float sum = 0.0f;
    std::size_t v = 0;
    for (const Term& dof : terms)
    {
        const auto count = static_cast<std::size_t>(dof.valueCount);
        // A DOF whose values run past the shorter configuration ends the sum; the DOFs after it
        // are not compared either.
        if (v + count > available)
            break;
        float term = 0.0f;
        switch (dof.type)
        {
        case DofType::Translation:
        case DofType::Scaling:
            term = x[v] - y[v];
            break;
        case DofType::Rotation:
            if (withRotations)
                term = dof.periodic ? angularDistance(x[v], y[v]) : x[v] - y[v];
            break;
        case DofType::Quaternion:
            if (withRotations)
                term = kQuaternionAngleShare * quaternionAngle(x + v, y + v);
            break;
        case DofType::Unknown:
            break;
        }
        // The weight scales the difference before squaring: weight 2 and difference 0.5 give a
        // term of 1, adding 1 to the sum.
        term *= dof.weight;
        sum += term * term;
        v += count;
    }
    return sum;
}

float MetricWeightedEuclidean::distanceBounded(const CVector& a, const CVector& b, float limit,
                                               bool rotations)
{
    const std::vector<Term>& terms = termsOf(*getRobot()->getInfo());
    const bool withRotations = rotations || includeRotations_;
    const std::size_t available = std::min(a.size(), b.size());
    const float* x = a.data();
    const float* y = b.data();
    float sum = 0.0f;
    std::size_t v = 0;
    for (const Term& dof : terms)
    {
        const auto count = static_cast<std::size_t>(dof.valueCount);
        if (v + count > available)
            break;
        float term = 0.0f;
        switch (dof.type)
        {
        // Unlike distance, scalings add nothing here and every rotation is measured the shorter
        // way round, periodic or not.
        case DofType::Translation:
            term = x[v] - y[v];
            break;
        case DofType::Rotation:
            if (withRotations)
                term = angularDistance(x[v], y[v]);
            break;
        case DofType::Quaternion:
            if (withRotations)
                term = kQuaternionAngleShare * quaternionAngle(x + v, y + v);
            break;
        case DofType::Scaling:
        case DofType::Unknown:
            break;
        }
        term *= dof.weight;
        sum += term * term;
        // Checked after each DOF, so a walk can stop early: with limit 1 and terms 0.64 then 0.81,
        // the sum 1.45 exceeds it and -1 returns before a third DOF is read.
        if (sum > limit)
            return kExceedsLimit;
        v += count;
    }
    return sum;
}

float MetricWeightedEuclidean::distanceTranslation(const CVector& a, const CVector& b)
{
    const RobotInfo& info = *getRobot()->getInfo();
    // The first getNumTranslations values are taken as the translations, unweighted, and the
    // shorter configuration caps the count.
    const std::size_t count =
        std::min({static_cast<std::size_t>(info.getNumTranslations()), a.size(), b.size()});
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float difference = a[i] - b[i];
        sum += difference * difference;
    }
    return sum;
}

} // namespace planex
