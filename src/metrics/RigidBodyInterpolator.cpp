#include "metrics/RigidBodyInterpolator.h"

#include "metrics/Metric.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Messages.h"
#include "util/Quaternion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace planex
{

namespace
{

/// Steps beyond this count are not told apart (the count must fit an int).
constexpr float kMaxStepCount = static_cast<float>(std::numeric_limits<int>::max() / 4);

} // namespace

RigidBodyInterpolator::RigidBodyInterpolator(const CVector& a, const CVector& b, Metric& metric,
                                             float step, bool bisection)
    : a_(a), b_(b), info_(metric.getRobot()->getInfo()), step_(step), bisection_(bisection)
{
    if (a.empty() || b.empty())
        warning("In RigidBodyInterpolator: size config = 0");
    total_ = metric.distanceRoot(a, b, false);
    if (bisection_ && step_ > 0.0f)
    {
        // Rounded up, so that the last piece before b is never longer than a step.
        const float steps = std::min(std::ceil(total_ / step_), kMaxStepCount);
        count_ = steps > 0.0f ? static_cast<int>(steps) : 0;
        // The largest power of two not above the count; none for a single step.
        interval_ =
            count_ > 1 ? static_cast<int>(std::bit_floor(static_cast<unsigned>(count_))) : 0;
        offset_ = interval_;
    }
}

bool RigidBodyInterpolator::finished() const
{
    // A step that is not positive, or a motion that is shorter than one step or cannot be
    // measured (NaN or infinite values), yields nothing.
    if (!(step_ > 0.0f) || !(step_ <= total_) || !std::isfinite(total_))
        return true;
    if (bisection_)
        return interval_ < 1 || (offset_ >= count_ && interval_ / 2 < 1);
    return step_ / total_ + 2.0f * t_ >= 2.0f;
}

CVector RigidBodyInterpolator::next()
{
    if (bisection_)
    {
        if (offset_ >= count_)
        {
            interval_ /= 2;
            offset_ = interval_;
        }
        t_ = static_cast<float>(offset_) * step_ / total_;
        offset_ += 2 * interval_;
    }
    else
    {
        const float previous = t_;
        t_ += step_ / total_;
        // A step too small to move the fraction any more would never end the motion.
        if (t_ > 1.0f || t_ <= previous)
            t_ = 1.0f;
    }
    return at(t_);
}

float RigidBodyInterpolator::interpolatePeriodic(float from, float to, float t)
{
    float angle;
    if (to <= from)
        angle = from - to < kPi ? from + (to - from) * t : from + (to + kTwoPi - from) * t;
    else
        angle = to - from >= kPi ? from - (from + kTwoPi - to) * t : from + (to - from) * t;
    if (angle > kTwoPi)
        angle -= kTwoPi;
    else if (angle < 0.0f)
        angle += kTwoPi;
    return angle;
}

CVector RigidBodyInterpolator::at(float t) const
{
    CVector result;
    at(t, result);
    return result;
}

void RigidBodyInterpolator::at(float t, CVector& result) const
{
    result = a_;
    const std::size_t available = std::min(a_.size(), b_.size());
    const float* a = a_.data();
    const float* b = b_.data();
    float* out = result.data();
    std::size_t v = 0;
    for (const RobotDof& dof : info_->getDofs())
    {
        const auto count = static_cast<std::size_t>(dof.valueCount());
        if (v + count > available)
            break;
        switch (dof.getType())
        {
        case DofType::Translation:
        case DofType::Scaling:
            out[v] = a[v] + (b[v] - a[v]) * t;
            break;
        case DofType::Rotation:
            out[v] =
                dof.isPeriodic() ? interpolatePeriodic(a[v], b[v], t) : a[v] + (b[v] - a[v]) * t;
            break;
        case DofType::Quaternion:
            storeQuaternion(slerp(quaternionAt(a + v), quaternionAt(b + v), t), out + v);
            break;
        case DofType::Unknown:
            break;
        }
        v += count;
    }
}

} // namespace planex
