/*
 * Checks the viewer keyframes that a local planner's animate call records, using a disc robot that
 * translates in x and y and turns about z. The fixture returns true from visualise(), and each
 * test animates a path and then takes a snapshot of the group and camera keys recorded through
 * CEnvironment. One test traces a straight move and checks its timing, angle wrapping and camera,
 * while the other checks the cases that record nothing.
 */
#include "RobotsTestSupport.h"

#include "environment/CEnvironment.h"
#include "kinetra/ViewerState.h"
#include "util/Quaternion.h"

#include <atomic>

namespace planex::testing
{
namespace
{

class AnimateTest : public RobotsTest
{
protected:
    bool visualise() const override { return true; }

    // A disc that moves in x, y and turns about z.
    Robot& addDisc()
    {
        // The body group hangs under the robots group, and the sphere of radius 0.5 is the disc's
        // only geometry.
        const int body = environment_->createGroup("Body", environment_->getRobotsGroup(), 1);
        environment_->createSphere(body, 0.0f, 0.0f, 0.0f, 0.5f);
        return addRobot(dofsText("<DOF name=\"Body\" type=\"translation\" axis=\"x\"/>"
                                 "<DOF name=\"Body\" type=\"translation\" axis=\"y\"/>"
                                 "<DOF name=\"Body\" type=\"rotation\" axis=\"z\"/>",
                                 "carlike"),
                        "Body");
    }

    // A failed snapshot is reported but returns an empty state, so the checks that follow fail
    // instead of crashing.
    static kinetra::ViewerSnapshot snapshot()
    {
        kinetra::ViewerSnapshot state;
        EXPECT_TRUE(CEnvironment::takeViewerSnapshot(state));
        return state;
    }
};

TEST_F(AnimateTest, KeysEveryDenseConfigurationWithWrappedAnglesAndACamera)
{
    Robot& disc = addDisc();
    LocalPlanner& planner = selectPlanner("Straight line - resolution");
    const std::vector<CVector> path = {CVector(0.0f, 0.0f, -0.5f), CVector(3.0f, 0.0f, -0.5f)};
    std::atomic<bool> stop{false};
    std::string text;
    planner.animate(path, disc, stop, 1.0f, 500.0f, text, true);

    const kinetra::ViewerSnapshot state = snapshot();
    // A 3-unit move has to be split into several dense configurations, and each group key has a
    // matching camera key.
    ASSERT_GE(state.groupKeys.size(), 4u);
    ASSERT_EQ(state.viewKeys.size(), state.groupKeys.size());
    for (std::size_t k = 0; k < state.groupKeys.size(); ++k)
    {
        const auto& key = state.groupKeys[k];
        EXPECT_EQ(key.group, state.groupKeys.front().group);
        // 500 ms time steps are keyed a second apart.
        EXPECT_FLOAT_EQ(key.time, static_cast<float>(k));
        // The path's angle of -0.5 is keyed wrapped into 0..2π as 2π - 0.5.
        EXPECT_NEAR(key.orientation[2], kTwoPi - 0.5f, 1e-5f);
        // Planar robots are watched from above.
        EXPECT_FLOAT_EQ(state.viewKeys[k].camera.eye[2], 100.0f);
        // The camera tracks the disc along x.
        EXPECT_FLOAT_EQ(state.viewKeys[k].camera.eye[0], key.position[0]);
    }
    EXPECT_FLOAT_EQ(state.groupKeys.front().position[0], 0.0f);
    EXPECT_FLOAT_EQ(state.groupKeys.back().position[0], 3.0f);
}

TEST_F(AnimateTest, APathOfOneConfigurationOrAStopBuildsNoKeys)
{
    Robot& disc = addDisc();
    LocalPlanner& planner = selectPlanner("Straight line - resolution");
    std::string text;
    std::atomic<bool> stop{false};
    // A single configuration gives no motion to key.
    planner.animate({CVector(0.0f, 0.0f, 0.0f)}, disc, stop, 1.0f, 500.0f, text, false);
    EXPECT_TRUE(snapshot().groupKeys.empty());

    // With stop already set, the animation returns before recording any key.
    stop = true;
    planner.animate({CVector(0.0f, 0.0f, 0.0f), CVector(3.0f, 0.0f, 0.0f)}, disc, stop, 1.0f,
                    500.0f, text, false);
    EXPECT_TRUE(snapshot().groupKeys.empty());
}

} // namespace
} // namespace planex::testing
