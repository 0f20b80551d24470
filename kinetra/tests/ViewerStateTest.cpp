// What the layer keeps for a viewer: only with visualisation on, and then colours,
// visibility, camera, options and key states as set.

#include "kinetra/ViewerState.h"
#include "KinetraTestSupport.h"

#include <algorithm>

namespace kinetra::testing
{
namespace
{

// Fixture with visualisation on, so the layer keeps viewer state that the tests can inspect
// through snapshots.
class ViewerOn : public KinetraTest
{
protected:
    int visualise() const override { return 1; }

    // Takes a snapshot and records a test failure if none could be taken.
    static ViewerSnapshot snapshot()
    {
        ViewerSnapshot result;
        EXPECT_TRUE(takeViewerSnapshot(result));
        return result;
    }
    // The find_if result is dereferenced without a check, so callers must pass an id present in
    // the snapshot; the same holds for objectIn.
    static const ViewerGroup& groupIn(const ViewerSnapshot& s, int id)
    {
        return *std::find_if(s.groups.begin(), s.groups.end(),
                             [id](const ViewerGroup& g) { return g.id == id; });
    }
    static const ViewerObject& objectIn(const ViewerSnapshot& s, int id)
    {
        return *std::find_if(s.objects.begin(), s.objects.end(),
                             [id](const ViewerObject& o) { return o.id == id; });
    }
};

TEST_F(ViewerOn, ColoursInheritAndRecursiveColouringOverrides)
{
    // body hangs directly under robot, while tip and marked hang under link, so colours reach them
    // through one or two levels.
    const int robot = group(0, "robot");
    const int link = group(robot, "link");
    const int body = sphere(robot, 1, 0, 0, 0);
    const int tip = sphere(link, 1, 0, 0, 0);
    const int marked = sphere(link, 1, 0, 0, 0);
    ASSERT_EQ(KIN_SetGroupColor(robot, 0, 0, 1, 1, 0, 0), KIN_OK);
    // Gives marked its own red, which wins over the group colour set just before.
    ASSERT_EQ(KIN_SetObjectColor(marked, 1, 0, 0, 1, 0), KIN_OK);
    ViewerSnapshot s = snapshot();
    // body and tip have no colour of their own and show the robot's blue; tip gets it through the
    // uncoloured link.
    EXPECT_EQ(objectIn(s, body).color, (ViewerColor{0, 0, 1, 1}));
    EXPECT_EQ(objectIn(s, tip).color, (ViewerColor{0, 0, 1, 1}));
    EXPECT_EQ(objectIn(s, marked).color, (ViewerColor{1, 0, 0, 1}));
    EXPECT_TRUE(objectIn(s, marked).hasOwnColor);
    // Recursive colouring (a drawn robot in collision turns red as a whole).
    ASSERT_EQ(KIN_SetGroupColor(robot, 1, 0.2f, 0.2f, 2.0f, 1, 0), KIN_OK);
    s = snapshot();
    EXPECT_EQ(objectIn(s, marked).color, (ViewerColor{1, 0.2f, 0.2f, 1})); // alpha clamped
    EXPECT_FALSE(objectIn(s, marked).hasOwnColor);
    // Unknown ids get the object or group error code.
    EXPECT_EQ(KIN_SetObjectColor(999, 1, 0, 0, 1, 0), KIN_NO_SUCH_OBJECT);
    EXPECT_EQ(KIN_SetGroupColor(999, 1, 0, 0, 1, 0, 0), KIN_NO_SUCH_GROUP);
}

TEST_F(ViewerOn, VisibilityAndClonesKeepTheirLook)
{
    const int robot = group(0, "robot");
    const int link = group(robot, "link");
    int hidden = 0;
    // Made through KIN_CreateGroup directly; with these arguments the group reports as invisible
    // in the snapshot.
    ASSERT_EQ(KIN_CreateGroup(&hidden, 0, 0, "hidden", 0, 0), KIN_OK);
    sphere(link, 1, 0, 0, 0);
    ASSERT_EQ(KIN_SetGroupColor(link, 0, 1, 0, 1, 0, 0), KIN_OK);
    // Hiding robot keeps link's own visible flag set but clears its shownInViewer, which depends
    // on the ancestors as well.
    ASSERT_EQ(KIN_SetGroupVisibility(robot, 0, 0, 0), KIN_OK);
    ViewerSnapshot s = snapshot();
    EXPECT_FALSE(groupIn(s, robot).visible);
    EXPECT_TRUE(groupIn(s, link).visible);
    EXPECT_FALSE(groupIn(s, link).shownInViewer);
    EXPECT_FALSE(groupIn(s, hidden).visible);

    int copies[2] = {0, 0};
    const int old[2] = {robot, link};
    // Clones robot and link together; copies[0] and copies[1] receive the new ids in the order of
    // old.
    ASSERT_EQ(KIN_CloneGroupRecursive(copies, robot, 0, 2, old, 0, 1, 0), KIN_OK);
    s = snapshot();
    // The copies keep visibility and colour, the copy of link hangs under the copy of robot, and
    // no label is carried over.
    EXPECT_FALSE(groupIn(s, copies[0]).visible);
    EXPECT_EQ(groupIn(s, copies[1]).color, (ViewerColor{0, 1, 0, 1}));
    EXPECT_EQ(groupIn(s, copies[1]).parent, copies[0]);
    EXPECT_EQ(groupIn(s, copies[1]).label, "");

    // Showing robot again makes link shown in the viewer.
    ASSERT_EQ(KIN_SetGroupVisibility(robot, 0, 1, 1), KIN_OK);
    s = snapshot();
    EXPECT_TRUE(groupIn(s, link).shownInViewer);
    // View 1 is rejected with KIN_VIEW_NOT_VISIBLE, while view 0 works throughout.
    EXPECT_EQ(KIN_SetGroupVisibility(robot, 1, 1, 1), KIN_VIEW_NOT_VISIBLE);
}

TEST_F(ViewerOn, CameraOptionsAndSuspension)
{
    float v[9];
    ASSERT_EQ(KIN_GetViewParams(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
              KIN_OK);
    // The defaults before any call are 40 in the first value and 1 in the eighth, matching the
    // default list in the viewer-off test.
    EXPECT_EQ(v[0], 40);
    EXPECT_EQ(v[7], 1);
    ASSERT_EQ(KIN_SetViewParams(0, 1, 2, 3, 4, 5, 6, 0, 0, 1), KIN_OK);
    ASSERT_EQ(KIN_GetViewParams(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
              KIN_OK);
    // Values that were set are read back in the same positions.
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[5], 6);
    EXPECT_EQ(v[8], 1);
    // Setting all of the last three values to zero is rejected.
    EXPECT_EQ(KIN_SetViewParams(0, 1, 2, 3, 4, 5, 6, 0, 0, 0), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetViewParams(1, 1, 2, 3, 4, 5, 6, 0, 0, 1), KIN_VIEW_NOT_VISIBLE);
    ASSERT_EQ(KIN_SetViewOptions(0, 2), KIN_OK);
    // Options 2 and 10 are accepted and kept in the order given; 32 is refused.
    ASSERT_EQ(KIN_SetViewOptions(0, 10), KIN_OK);
    EXPECT_EQ(KIN_SetViewOptions(0, 32), KIN_ILLEGAL_VALUE);
    ASSERT_EQ(KIN_SuspendVisualisation(), KIN_OK);
    ViewerSnapshot s = snapshot();
    EXPECT_EQ(s.viewOptions, (std::vector<int>{2, 10}));
    // One suspension gives a depth of 1; the second resume still returns KIN_OK and leaves the
    // depth at 0 rather than below it.
    EXPECT_EQ(s.suspendDepth, 1);
    EXPECT_EQ(s.camera.eye, (ViewerVector{1, 2, 3}));
    ASSERT_EQ(KIN_ResumeVisualisation(), KIN_OK);
    ASSERT_EQ(KIN_ResumeVisualisation(), KIN_OK);
    EXPECT_EQ(snapshot().suspendDepth, 0);
}

TEST_F(ViewerOn, KeyStatesAreOrderedByTimeAndReplaced)
{
    const int robot = group(0, "robot");
    const int link = group(robot, "link");
    const float position[] = {1, 2, 3};
    const float quaternion[] = {0, 0, 0, 2};
    // Robot keys are added at time 1.0 and then at 0.5; the snapshot lists them by time, not by
    // order of insertion.
    ASSERT_EQ(
        KIN_AddGroupKeyState(robot, 1.0f, position, nullptr, nullptr, nullptr, KIN_KEY_POSITION, 1),
        KIN_OK);
    ASSERT_EQ(KIN_AddGroupKeyState(robot, 0.5f, position, nullptr, quaternion, nullptr,
                                   KIN_KEY_POSITION | KIN_KEY_QUATERNION, 1),
              KIN_OK);
    const float moved[] = {7, 8, 9};
    // A second key at time 1.0 for robot replaces the first rather than adding one, so robot keeps
    // two keys in all.
    ASSERT_EQ(
        KIN_AddGroupKeyState(robot, 1.0f, moved, nullptr, nullptr, nullptr, KIN_KEY_POSITION, 0),
        KIN_OK);
    // The link's key at time 0.0 comes after both robot keys, so entries are ordered by group
    // before time.
    ASSERT_EQ(
        KIN_AddGroupKeyState(link, 0.0f, position, nullptr, nullptr, nullptr, KIN_KEY_POSITION, 1),
        KIN_OK);
    const float eye[] = {0, 50, 0}, target[] = {0, 0, 0}, up[] = {0, 0, 1};
    ASSERT_EQ(KIN_AddViewKeyState(0, 2.0f, eye, target, up), KIN_OK);
    // Added out of order, the view keys come back sorted, with the one at 1.0 first.
    ASSERT_EQ(KIN_AddViewKeyState(0, 1.0f, eye, target, up), KIN_OK);

    ViewerSnapshot s = snapshot();
    ASSERT_EQ(s.groupKeys.size(), 3u);
    EXPECT_EQ(s.groupKeys[0].group, robot);
    EXPECT_EQ(s.groupKeys[0].time, 0.5f);
    // The quaternion (0, 0, 0, 2) is stored with length 1, which gives w = 1.
    EXPECT_EQ(s.groupKeys[0].quaternion[3], 1.0f); // normalised
    EXPECT_EQ(s.groupKeys[1].position[0], 7.0f);
    EXPECT_FALSE(s.groupKeys[1].interpolate);
    ASSERT_EQ(s.viewKeys.size(), 2u);
    EXPECT_EQ(s.viewKeys[0].time, 1.0f);

    // Rejected inputs follow: a negative time, an empty mask, the unknown bit 16, a position flag
    // with no position array, and a group that does not exist.
    EXPECT_EQ(KIN_AddGroupKeyState(robot, -1.0f, position, nullptr, nullptr, nullptr,
                                   KIN_KEY_POSITION, 1),
              KIN_ILLEGAL_KEY_STATE);
    EXPECT_EQ(KIN_AddGroupKeyState(robot, 1.0f, position, nullptr, nullptr, nullptr, 0, 1),
              KIN_ILLEGAL_KEY_STATE);
    EXPECT_EQ(KIN_AddGroupKeyState(robot, 1.0f, position, nullptr, nullptr, nullptr, 16, 1),
              KIN_ILLEGAL_KEY_STATE);
    EXPECT_EQ(
        KIN_AddGroupKeyState(robot, 1.0f, nullptr, nullptr, nullptr, nullptr, KIN_KEY_POSITION, 1),
        KIN_ILLEGAL_VALUE);
    EXPECT_EQ(
        KIN_AddGroupKeyState(999, 1.0f, position, nullptr, nullptr, nullptr, KIN_KEY_POSITION, 1),
        KIN_NO_SUCH_GROUP);

    // After this call no group keys remain, the link's included.
    ASSERT_EQ(KIN_ClearGroupKeyStates(robot, 1), KIN_OK);
    ASSERT_EQ(KIN_ClearViewKeyStates(0), KIN_OK);
    s = snapshot();
    EXPECT_TRUE(s.groupKeys.empty());
    EXPECT_TRUE(s.viewKeys.empty());
}

TEST_F(ViewerOn, DestroyedGroupsLeaveNothingBehind)
{
    const int robot = group(0, "robot");
    const int ball = sphere(robot, 1, 0, 0, 0);
    ASSERT_EQ(KIN_SetObjectColor(ball, 1, 0, 0, 1, 0), KIN_OK);
    const float position[] = {1, 2, 3};
    ASSERT_EQ(
        KIN_AddGroupKeyState(robot, 1.0f, position, nullptr, nullptr, nullptr, KIN_KEY_POSITION, 1),
        KIN_OK);
    // Destroying robot removes its sphere, the sphere's own colour and the robot's key state from
    // the viewer state.
    ASSERT_EQ(KIN_DestroyGroup(robot), KIN_OK);
    const ViewerSnapshot s = snapshot();
    EXPECT_EQ(s.groups.size(), 1u); // the root
    EXPECT_TRUE(s.objects.empty());
    EXPECT_TRUE(s.groupKeys.empty());
}

using ViewerOff = KinetraTest;

TEST_F(ViewerOff, VisualCallsReportThatNoViewerRuns)
{
    const int robot = group(0, "robot");
    const int ball = sphere(robot, 1, 0, 0, 0);
    const float position[] = {1, 2, 3};
    // Without a viewer, every visual call returns KIN_VIS_NOT_RUNNING.
    EXPECT_EQ(KIN_SetGroupColor(robot, 1, 0, 0, 1, 1, 0), KIN_VIS_NOT_RUNNING);
    EXPECT_EQ(KIN_SetObjectColor(ball, 1, 0, 0, 1, 0), KIN_VIS_NOT_RUNNING);
    EXPECT_EQ(KIN_SetGroupVisibility(robot, 0, 0, 1), KIN_VIS_NOT_RUNNING);
    EXPECT_EQ(KIN_SuspendVisualisation(), KIN_VIS_NOT_RUNNING);
    EXPECT_EQ(KIN_SetViewOptions(0, 2), KIN_VIS_NOT_RUNNING);
    EXPECT_EQ(KIN_SetViewParams(0, 1, 2, 3, 4, 5, 6, 0, 0, 1), KIN_VIS_NOT_RUNNING);
    EXPECT_EQ(
        KIN_AddGroupKeyState(robot, 1.0f, position, nullptr, nullptr, nullptr, KIN_KEY_POSITION, 1),
        KIN_VIS_NOT_RUNNING);
    float v[9] = {};
    // Even with KIN_VIS_NOT_RUNNING, the nine outputs are filled with the defaults checked below.
    EXPECT_EQ(KIN_GetViewParams(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
              KIN_VIS_NOT_RUNNING);
    const float defaults[9] = {40, 40, 40, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(v[i], defaults[i]);
    ViewerSnapshot s;
    // takeViewerSnapshot returns false and leaves the snapshot empty.
    EXPECT_FALSE(takeViewerSnapshot(s));
    EXPECT_TRUE(s.groups.empty());
    // Everything else works as with a viewer.
    EXPECT_EQ(pointHits(robot, 0, 0, 0), 1);
}

} // namespace
} // namespace kinetra::testing
