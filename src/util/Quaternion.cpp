/*
 * Rotation helpers for a Quaternion whose scalar part is w: wrapping and comparing angles,
 * composing rotations, converting to and from roll/pitch/yaw, measuring the angle between
 * rotations, spherical interpolation, and two kinds of random rotation. The Euler conversion goes
 * through rotation-matrix entries, and angleBetween and slerp treat q and -q as the same rotation.
 * The random rotations draw from the process-wide generator through rand(1), so under a fixed seed
 * the number and order of draws decide the result.
 */
#include "util/Quaternion.h"

#include "util/RandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace planex
{

namespace
{

// For unit quaternions this is the cosine of half the angle between them, and its sign tells q
// from -q.
float dot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Below this cosine gap slerp blends linearly: sin(omega) is too small to divide by.
constexpr float kSlerpLinearThreshold = 1e-05f;

// Below this value of cos(pitch) the roll and yaw axes coincide (gimbal lock).
constexpr float kGimbalLockThreshold = 1.9073486e-06f;

} // namespace

// Only one turn is applied, so input far out of range stays out: -7 gives about -0.717.
float wrapAngleOnce(float angle)
{
    if (angle < 0.0f)
        return angle + kTwoPi;
    if (angle > kTwoPi)
        return angle - kTwoPi;
    return angle;
}

// Example: a = 0.1 and b = 6.2 give 6.1, about 12.38 and about 0.18, so 0.18 is returned, which is
// the way across zero.
float angularDistance(float a, float b)
{
    return std::min({std::fabs(a - b), b + kTwoPi - a, a + kTwoPi - b});
}

Quaternion multiply(const Quaternion& a, const Quaternion& b)
{
    return Quaternion{a.w * b.x + a.x * b.w + a.z * b.y - a.y * b.z,
                      a.w * b.y + a.y * b.w + a.x * b.z - a.z * b.x,
                      a.w * b.z + a.z * b.w + a.y * b.x - a.x * b.y,
                      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion fromEuler(float roll, float pitch, float yaw)
{
    const float c1 = std::cos(roll / 2.0f);
    const float s1 = std::sin(roll / 2.0f);
    const float c2 = std::cos(pitch / 2.0f);
    const float s2 = std::sin(pitch / 2.0f);
    const float c3 = std::cos(yaw / 2.0f);
    const float s3 = std::sin(yaw / 2.0f);
    return Quaternion{s1 * c2 * c3 - c1 * s2 * s3, c1 * s2 * c3 + s1 * c2 * s3,
                      c1 * c2 * s3 - s1 * s2 * c3, c1 * c2 * c3 + s1 * s2 * s3};
}

CVector toEuler(const Quaternion& q)
{
    const float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float r10 = 2.0f * (q.x * q.y + q.w * q.z);
    const float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    const float r12 = 2.0f * (q.y * q.z - q.w * q.x);
    const float r20 = 2.0f * (q.x * q.z - q.w * q.y);
    const float r21 = 2.0f * (q.y * q.z + q.w * q.x);
    const float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    // This is |cos(pitch)| and never negative, so atan2 puts pitch in [-pi/2, pi/2].
    const float cosPitch = std::sqrt(r00 * r00 + r10 * r10);
    const float pitch = std::atan2(-r20, cosPitch);
    if (cosPitch > kGimbalLockThreshold)
    {
        return CVector(std::atan2(r21, r22), pitch, std::atan2(r10, r00));
    }
    // At gimbal lock, roll and yaw turn about one axis. Yaw is fixed at 0 and roll is read from
    // the entries that then hold the combined turn.
    return CVector(std::atan2(-r12, r11), pitch, 0.0f);
}

float angleBetween(const Quaternion& a, const Quaternion& b)
{
    // One orientation, value for value (q or -q), is at angle 0 exactly: the cosine of a
    // quaternion whose squared norm rounds below 1 would give acos an angle of about 1e-3.
    const bool same = a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    const bool negated = a.x == -b.x && a.y == -b.y && a.z == -b.z && a.w == -b.w;
    if (same || negated)
        return 0.0f;
    const float cosine = std::clamp(dot(a, b), -1.0f, 1.0f);
    const float theta = 2.0f * std::acos(cosine);
    // theta lies in [0, 2 pi]. A negative dot means the short way goes through -b: a dot of -1
    // gives 2 pi, folded to 0, and a dot of 0 gives pi.
    return theta > kPi ? kTwoPi - theta : theta;
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t)
{
    Quaternion to = b;
    float cosine = dot(a, b);
    // Negating b keeps the same rotation but flips the sign of the cosine, so the interpolation
    // takes the shorter arc.
    if (cosine < 0.0f)
    {
        to = Quaternion{-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float weightA;
    float weightB;
    if (1.0f - cosine <= kSlerpLinearThreshold)
    {
        weightA = 1.0f - t;
        weightB = t;
    }
    else
    {
        const float omega = std::acos(cosine);
        const float inverseSine = 1.0f / std::sin(omega);
        weightA = std::sin((1.0f - t) * omega) * inverseSine;
        weightB = std::sin(t * omega) * inverseSine;
    }
    return Quaternion{weightA * a.x + weightB * to.x, weightA * a.y + weightB * to.y,
                      weightA * a.z + weightB * to.z, weightA * a.w + weightB * to.w};
}

Quaternion randomRotation()
{
    // Three separate statements: the draws must be taken in this order.
    const float azimuth = static_cast<float>((rand(1) - 0.5) * kTwoPi);
    const float elevation = static_cast<float>((rand(1) - 0.5) * kTwoPi);
    // The half angle is in [-pi/2, pi/2], so the turn is in [-pi, pi]. The axis (cos az cos el,
    // sin az cos el, sin el) has unit length, which makes the result a unit quaternion.
    const float halfAngle = static_cast<float>((rand(1) - 0.5) * kTwoPi * 0.5);
    const float sinHalf = std::sin(halfAngle);
    return Quaternion{std::cos(azimuth) * std::cos(elevation) * sinHalf,
                      std::sin(azimuth) * std::cos(elevation) * sinHalf,
                      std::sin(elevation) * sinHalf, std::cos(halfAngle)};
}

Quaternion uniformRandomRotation()
{
    // Three separate statements: the draws must be taken in this order.
    const double u1 = rand(1);
    const double u2 = rand(1);
    const double u3 = rand(1);
    // x² + y² = 1 - u1 and z² + w² = u1, so the four components have squared sum 1 before the cast
    // to float.
    const double outer = std::sqrt(1.0 - u1);
    const double inner = std::sqrt(u1);
    const double a = 2.0 * std::numbers::pi * u2;
    const double b = 2.0 * std::numbers::pi * u3;
    return Quaternion{
        static_cast<float>(outer * std::sin(a)), static_cast<float>(outer * std::cos(a)),
        static_cast<float>(inner * std::sin(b)), static_cast<float>(inner * std::cos(b))};
}

} // namespace planex
