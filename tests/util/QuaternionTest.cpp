#include "util/Quaternion.h"

#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace planex
{
namespace
{

constexpr float kTolerance = 1e-5f;

void expectNear(const Quaternion& actual, const Quaternion& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

Quaternion negated(const Quaternion& q)
{
    return Quaternion{-q.x, -q.y, -q.z, -q.w};
}

Quaternion aboutZ(float angle)
{
    return Quaternion{0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)};
}

TEST(QuaternionTest, AngularDistanceWrapsAroundTheCircle)
{
    struct Case
    {
        float a;
        float b;
        float expected;
    };
    const Case cases[] = {
        {0.1f, 6.2f, 0.1831855f}, {6.2f, 0.1f, 0.1831855f}, {1.0f, 2.0f, 1.0f},
        {0.0f, kPi, kPi},         {0.0f, kTwoPi, 0.0f},     {3.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(angularDistance(c.a, c.b), c.expected, kTolerance) << c.a << ", " << c.b;
    }
}

TEST(QuaternionTest, MultiplyAppliesTheFirstRotationFirst)
{
    // Roll, then pitch, then yaw: chaining the single-axis rotations with multiply must give
    // the combined Euler conversion, which is written out independently.
    const float angles[][3] = {{0.3f, 0.0f, 0.0f}, {0.3f, -0.7f, 1.2f}, {-2.0f, 1.0f, 3.0f}};
    for (const auto& a : angles)
    {
        const Quaternion chained =
            multiply(multiply(fromEuler(a[0], 0.0f, 0.0f), fromEuler(0.0f, a[1], 0.0f)),
                     fromEuler(0.0f, 0.0f, a[2]));
        expectNear(chained, fromEuler(a[0], a[1], a[2]));
    }
    // Rotations about one axis add up.
    expectNear(multiply(aboutZ(0.4f), aboutZ(0.5f)), aboutZ(0.9f));
    expectNear(multiply(Quaternion::identity(), aboutZ(0.5f)), aboutZ(0.5f));
}

TEST(QuaternionTest, ToEulerOfTheIdentityIsZero)
{
    const CVector angles = toEuler(Quaternion::identity());
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_EQ(angles[1], 0.0f);
    EXPECT_EQ(angles[2], 0.0f);
}

TEST(QuaternionTest, EulerRoundTripAwayFromGimbalLock)
{
    const float angles[][3] = {
        {0.3f, 0.2f, 0.1f}, {-1.0f, 1.2f, 2.5f}, {3.0f, -1.4f, -3.0f}, {0.0f, 0.0f, -0.5f}};
    for (const auto& a : angles)
    {
        const CVector back = toEuler(fromEuler(a[0], a[1], a[2]));
        EXPECT_NEAR(back[0], a[0], 1e-4f);
        EXPECT_NEAR(back[1], a[1], 1e-4f);
        EXPECT_NEAR(back[2], a[2], 1e-4f);
    }
}

TEST(QuaternionTest, GimbalLockPutsTheWholeTurnIntoRoll)
{
    // At pitch pi/2 only roll - yaw matters; yaw comes back as 0.
    const float rollYaw[][2] = {{0.3f, 0.2f}, {-1.0f, 1.0f}, {0.0f, 0.5f}};
    for (const auto& ry : rollYaw)
    {
        const Quaternion q = fromEuler(ry[0], kPi / 2.0f, ry[1]);
        const CVector back = toEuler(q);
        EXPECT_NEAR(back[0], ry[0] - ry[1], 1e-4f);
        EXPECT_NEAR(back[1], kPi / 2.0f, 1e-3f);
        EXPECT_EQ(back[2], 0.0f);
        EXPECT_NEAR(angleBetween(fromEuler(back[0], back[1], back[2]), q), 0.0f, 1e-3f);
    }
}

TEST(QuaternionTest, AngleBetweenIsTheShorterTurn)
{
    const Quaternion q = fromEuler(0.4f, -0.3f, 1.1f);
    EXPECT_EQ(angleBetween(Quaternion::identity(), negated(Quaternion::identity())), 0.0f);
    // Rounding keeps |q|^2 a hair off 1, and acos is steep there.
    EXPECT_NEAR(angleBetween(q, negated(q)), 0.0f, 1e-3f);
    EXPECT_NEAR(angleBetween(q, q), 0.0f, 1e-3f);
    EXPECT_NEAR(angleBetween(Quaternion::identity(), aboutZ(kPi / 2.0f)), kPi / 2.0f, 1e-5f);
    // A turn of 3 pi / 2 one way is pi / 2 the other way.
    EXPECT_NEAR(angleBetween(Quaternion::identity(), aboutZ(1.5f * kPi)), kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(angleBetween(Quaternion::identity(), aboutZ(kPi)), kPi, 1e-5f);
}

TEST(QuaternionTest, SlerpFollowsTheShorterArc)
{
    const Quaternion a = aboutZ(0.2f);
    const Quaternion b = aboutZ(1.4f);
    expectNear(slerp(a, b, 0.0f), a);
    expectNear(slerp(a, b, 1.0f), b);
    expectNear(slerp(a, b, 0.25f), aboutZ(0.5f));
    // -b is the same rotation as b: the interpolation must not take the long way round.
    expectNear(slerp(a, negated(b), 0.25f), aboutZ(0.5f));
    // Equal rotations take the linear branch and stay put.
    const Quaternion c = fromEuler(1.0f, 0.5f, -0.5f);
    expectNear(slerp(c, c, 0.7f), c);
}

TEST(QuaternionTest, SlerpDoesNotRenormalize)
{
    // Inputs of length 2 stay at length 2 along the arc instead of being pulled back to 1.
    const Quaternion a{0.0f, 0.0f, 0.0f, 2.0f};
    const Quaternion b{0.0f, 0.0f, 2.0f, 0.0f};
    const Quaternion half = slerp(a, b, 0.5f);
    EXPECT_GT(std::sqrt(half.z * half.z + half.w * half.w), 1.5f);
}

TEST(QuaternionTest, RandomRotationsAreUnitWithNonNegativeScalar)
{
    seedRandom(12345);
    for (int i = 0; i < 1000; ++i)
    {
        const Quaternion q = randomRotation();
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        EXPECT_GE(q.w, 0.0f);
    }
    // Exactly three draws per rotation, so the stream stays in step with other users.
    seedRandom(7);
    (void)randomRotation();
    const uint32_t afterRotation = randInt();
    seedRandom(7);
    (void)randInt();
    (void)randInt();
    (void)randInt();
    EXPECT_EQ(randInt(), afterRotation);
}

// Uniform over all rotations, the turn angle θ has the distribution (θ - sin θ) / π: a share
// of 0.0075 below 30 degrees, 0.18 below 90 and 0.67 below 150. The random rotation puts
// more than ten times that share below 30 degrees. Each draw takes three numbers.
TEST(QuaternionTest, UniformRandomRotationsSpreadTheTurnAngleAsAllRotationsDo)
{
    constexpr int kDraws = 40000;
    const Quaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    const float limits[] = {kPi / 6.0f, kPi / 2.0f, 5.0f * kPi / 6.0f};
    const auto share = [](float limit) { return (limit - std::sin(limit)) / kPi; };
    for (const bool uniform : {true, false})
    {
        seedRandom(20261213u);
        int below[3] = {0, 0, 0};
        double squares[4] = {0.0, 0.0, 0.0, 0.0};
        for (int i = 0; i < kDraws; ++i)
        {
            const Quaternion q = uniform ? uniformRandomRotation() : randomRotation();
            ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
            const float angle = angleBetween(identity, q);
            for (int k = 0; k < 3; ++k)
                below[k] += angle < limits[k];
            squares[0] += q.x * q.x, squares[1] += q.y * q.y;
            squares[2] += q.z * q.z, squares[3] += q.w * q.w;
        }
        if (!uniform)
        {
            EXPECT_GT(below[0], 10 * share(limits[0]) * kDraws);
            continue;
        }
        // Bounds of at least five standard deviations of a binomial count.
        for (int k = 0; k < 3; ++k)
        {
            const double expected = share(limits[k]) * kDraws;
            EXPECT_NEAR(below[k], expected, 5.0 * std::sqrt(expected) + 1.0) << limits[k];
        }
        for (const double sum : squares)
            EXPECT_NEAR(sum / kDraws, 0.25, 0.01);
    }
    // Three draws, as the random rotation takes.
    const auto nextAfter = [](Quaternion (*draw)())
    {
        seedRandom(7);
        (void)draw();
        return randInt();
    };
    EXPECT_EQ(nextAfter(uniformRandomRotation), nextAfter(randomRotation));
}

} // namespace
} // namespace planex
