/*
 * Checks the weighted metric's distance forms on small robots built from DOF text: orientation
 * alone, periodic wrapping, the bounded early exit, scaling counted only in the full distance, the
 * translation-only and leave-one-DOF-out distances, value offsets after a quaternion, short
 * vectors, and that the base Metric family aborts. Each test first calls addRobot and then reads
 * the metric through metric(), so the robot must be added before any measuring.
 */
#include "robots/RobotsTestSupport.h"

#include "metrics/MetricWeightedEuclidean.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace planex;
using namespace planex::testing;

namespace
{

class MetricTest : public RobotsTest
{
protected:
    // Dereferences the active member of the metric family without a check, so a metric must be
    // active before this is called.
    Metric& metric() { return *metrics_->activeAs<Metric>(); }
};

// Three translation DOFs with no weight attribute, shared by the tests that need a plain
// three-dimensional point.
const std::string kTranslations =
    dofText("translation", "x") + dofText("translation", "y") + dofText("translation", "z");

} // namespace

TEST_F(MetricTest, OrientationAloneGivesADistance)
{
    addRobot(dofsText(kTranslations + dofText("quaternion", "xyz", "weight=\"2\"")));
    const Quaternion turned = fromEuler(0.0f, 0.0f, 1.0f);
    const CVector a{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const CVector b{1.0f, 2.0f, 3.0f, turned.x, turned.y, turned.z, turned.w};
    // Half the rotation angle, weighted: (2 · 0.5 · 1)².
    EXPECT_NEAR(metric().distance(a, b, false), 1.0f, 1e-5f);
    // The root of a squared distance of 1 is again 1.
    EXPECT_NEAR(metric().distanceRoot(a, b, false), 1.0f, 1e-5f);

    // q and -q are one orientation.
    const CVector negated{1.0f, 2.0f, 3.0f, -0.0f, -0.0f, -0.0f, -1.0f};
    EXPECT_NEAR(metric().distance(a, negated, false), 0.0f, 1e-6f);
}

TEST_F(MetricTest, PeriodicAnglesDifferTheShorterWayRound)
{
    addRobot(dofsText(dofText("rotation", "z", "weight=\"2\" isPeriodic=\"true\"") +
                      dofText("rotation", "x", "weight=\"2\"")));
    // The two angles are 6.2 − 0.1 = 6.1 apart; the other way round that is 2π − 6.1 ≈ 0.1831853.
    // Each is then multiplied by the weight 2.
    const float wrapped = 2.0f * 0.1831853f;
    const float straight = 2.0f * 6.1f;

    const CVector periodicOnly{0.1f, 0.0f};
    const CVector periodicOther{6.2f, 0.0f};
    EXPECT_NEAR(metric().distance(periodicOnly, periodicOther, false), wrapped * wrapped, 1e-4f);

    const CVector plainOnly{0.0f, 0.1f};
    const CVector plainOther{0.0f, 6.2f};
    // The second DOF is not periodic, so the full distance takes the straight 6.1: (2 · 6.1)² =
    // 148.84.
    EXPECT_NEAR(metric().distance(plainOnly, plainOther, false), straight * straight, 1e-3f);
    // The bounded distance wraps every rotation.
    EXPECT_NEAR(metric().distanceBounded(plainOnly, plainOther, 100.0f, false), wrapped * wrapped,
                1e-4f);
}

TEST_F(MetricTest, BoundedDistanceStopsOnceTheLimitIsPassed)
{
    addRobot(dofsText(kTranslations));
    const CVector a{0.0f, 0.0f, 0.0f};
    const CVector b{3.0f, 2.0f, 0.0f};
    // The squared distance is 3² + 2² = 13. A limit below it gives -1, and a limit equal to it
    // still returns 13.
    EXPECT_EQ(metric().distanceBounded(a, b, 10.0f, false), -1.0f);
    EXPECT_EQ(metric().distanceBounded(a, b, 13.0f, false), 13.0f);
    EXPECT_EQ(metric().distanceBounded(a, b, 9.0f, false), -1.0f);
}

TEST_F(MetricTest, ScalingCountsOnlyInTheFullDistance)
{
    addRobot(dofsText(dofText("translation", "x") + dofText("scaling", "x", "weight=\"3\"")));
    const CVector a{1.0f, 1.0f};
    const CVector b{2.0f, 2.0f};
    // The translation differs by 1 and the scaling by 1 with weight 3, giving 1 + 9. The bounded
    // form drops the scaling term and leaves 1.
    EXPECT_EQ(metric().distance(a, b, false), 1.0f + 9.0f);
    EXPECT_EQ(metric().distanceBounded(a, b, 100.0f, false), 1.0f);
}

TEST_F(MetricTest, TranslationDistanceIsUnweightedOverTheTranslations)
{
    addRobot(dofsText(dofText("translation", "x", "weight=\"5\"") +
                      dofText("translation", "y", "weight=\"5\"") +
                      dofText("rotation", "z", "weight=\"5\"")));
    const CVector a{0.0f, 0.0f, 0.0f};
    const CVector b{3.0f, 4.0f, 1.0f};
    // The translation distance ignores the weights: 3² + 4² = 25. The full distance weights each
    // DOF by 5: (15)² + (20)² = 625, plus (5 · 1)² = 25 for the rotation.
    EXPECT_EQ(metric().distanceTranslation(a, b), 25.0f);
    EXPECT_EQ(metric().distanceTranslationRoot(a, b), 5.0f);
    EXPECT_EQ(metric().distance(a, b, false), 25.0f * 25.0f + 25.0f);
}

TEST_F(MetricTest, DistanceExceptDofLeavesOneDofOut)
{
    addRobot(dofsText(kTranslations));
    const CVector a{1.0f, 2.0f, 0.0f};
    const CVector b{4.0f, 6.0f, 0.0f};
    // The differences are 3 and 4. Leaving out DOF 0 keeps 4² = 16, and leaving out DOF 1 keeps 3²
    // = 9.
    EXPECT_EQ(metric().distanceExceptDof(a, b, 0, -1), 16.0f);
    EXPECT_EQ(metric().distanceExceptDof(a, b, 1, -1), 9.0f);
    EXPECT_EQ(metric().distanceExceptDofRoot(a, b, 1, -1), 3.0f);

    // A quaternion DOF is left out with all four of its values.
    addRobot(dofsText(kTranslations + dofText("quaternion", "xyz")));
    const Quaternion turned = fromEuler(0.5f, 0.0f, 0.0f);
    const CVector p{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const CVector q{0.0f, 0.0f, 2.0f, turned.x, turned.y, turned.z, turned.w};
    // DOF 3 is the quaternion, held in values 3 to 6. With it left out, only the z translation
    // differs, so the result is 2² = 4.
    EXPECT_EQ(metric().distanceExceptDof(p, q, 3, 0), 4.0f);
}

TEST_F(MetricTest, ValuesAfterAQuaternionAreReadAtTheirOwnIndex)
{
    addRobot(dofsText(kTranslations + dofText("quaternion", "xyz") + dofText("rotation", "x")));
    const CVector a{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    const CVector b{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f};
    // Only value 7 differs, by 0.5, giving 0.25. This holds only if the offset steps over all four
    // quaternion values.
    EXPECT_EQ(metric().distance(a, b, false), 0.25f);
}

TEST_F(MetricTest, ShortConfigurationsAreComparedAsFarAsTheyGo)
{
    addRobot(dofsText(kTranslations));
    // A one-value configuration is compared on x alone, giving (4 − 1)² = 9. An empty one gives 0.
    EXPECT_EQ(metric().distance(CVector{1.0f}, CVector{4.0f, 5.0f, 6.0f}, false), 9.0f);
    EXPECT_EQ(metric().distance(CVector(), CVector{4.0f}, false), 0.0f);
}

TEST_F(MetricTest, TheFamilyItselfDoesNotMeasure)
{
    // No robot is added in this test. The family object and a Metric built from a log alone both
    // abort with these messages.
    EXPECT_DEATH(metrics_->distance(CVector{0.0f}, CVector{1.0f}, false),
                 "Metric::distance is not implemented!");
    EXPECT_DEATH(metrics_->distanceTranslation(CVector{0.0f}, CVector{1.0f}),
                 "Metric::distanceTranslation is not implemented!");
    Metric unlinked(log_.get());
    EXPECT_DEATH(unlinked.getRobot(), "In Metric::getRobot == NULL");
}
