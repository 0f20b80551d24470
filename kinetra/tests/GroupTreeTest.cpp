// The group tree: IDs, labels, destroying and emptying, cloning, and the error codes.

#include "KinetraTestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

namespace kinetra::testing
{
namespace
{

// Each entry point is called with arguments that look usable, so KIN_NOT_INIT can only come from
// the missing session; this plain TEST runs without the fixture's SetUp, so no session is open.
TEST(KinetraLifetime, EveryFunctionRefusesBeforeInitialisation)
{
    // These are shared output buffers for every lambda, captured by reference; their values are
    // never inspected, they only give the out-pointers somewhere to write.
    int id = 0, count = 0;
    float f = 0;
    KIN_Result result{};
    // Wrapping each call as a std::function<int()> lets one loop check them all, and the loop
    // index tells which entry in this list failed.
    const std::vector<std::function<int()>> calls = {
        [&] { return KIN_End(); },
        [&] { return KIN_SuspendVisualisation(); },
        [&] { return KIN_ResumeVisualisation(); },
        [&] { return KIN_SetViewOptions(0, 2); },
        [&] { return KIN_SetViewParams(0, 1, 1, 1, 0, 0, 0, 0, 1, 0); },
        [&] { return KIN_GetViewParams(0, &f, &f, &f, &f, &f, &f, &f, &f, &f); },
        [&] { return KIN_AddGroupKeyState(1, 0, &f, nullptr, nullptr, nullptr, 1, 1); },
        [&] { return KIN_ClearGroupKeyStates(1, 1); },
        [&] { return KIN_AddViewKeyState(0, 0, &f, &f, &f); },
        [&] { return KIN_ClearViewKeyStates(0); },
        [&] { return KIN_CreateGroup(&id, 0, 1, "a", 0, 1); },
        [&] { return KIN_GetID(&id, "a"); },
        [&] { return KIN_DestroyGroup(1); },
        [&] { return KIN_EmptyGroup(1, 1); },
        [&] { return KIN_SetGroupVisibility(1, 0, 1, 1); },
        [&] { return KIN_SetGroupColor(1, 1, 1, 1, 1, 1, 0); },
        [&] { return KIN_SetObjectColor(1, 1, 1, 1, 1, 0); },
        [&] { return KIN_CloneGroupRecursive(&id, 1, 0, 1, &id, 0, 1, 0); },
        [&] { return KIN_LoadScene("x.xml", 0, 0); },
        [&] { return KIN_SetGroupPosition(1, 0, 0, 0); },
        [&] { return KIN_SetGroupOrientation(1, 0, 0, 0); },
        [&] { return KIN_SetGroupScaling(1, 1, 1, 1); },
        [&] { return KIN_SetGroupQuaternion(1, 0, 0, 0, 1); },
        [&] { return KIN_SetObjectQuaternion(1, 0, 0, 0, 1); },
        [&] { return KIN_SetGroupClearance(1, 0); },
        [&] { return KIN_CreateSphere(0, 1, 0, 0, 0, &id, ""); },
        [&] { return KIN_CreateBox(0, 1, 1, 1, 0, 0, 0, &id, ""); },
        [&] { return KIN_CreateCylinder(0, 1, 1, 0, 0, 0, &id, ""); },
        [&] { return KIN_CreatePolyline(0, 1, &id, &f, &id, ""); },
        [&] { return KIN_CheckGroupCollision(1, 2, 0, &count); },
        [&] { return KIN_CheckPointCollision(1, 0, 0, 0, 0, &count); },
        [&] { return KIN_CheckLineCollision(1, 0, 0, 0, 1, 1, 1, 0, &count); },
        [&] { return KIN_GetClosestPairs(1, 2, &count); },
        [&] { return KIN_GetPenetrationDepths(1, 2, &count); },
        [&] { return KIN_GetResults(&result, 1); },
    };
    // The streamed index names the failing entry, for example "call 0" is KIN_End and "call 10" is
    // KIN_CreateGroup.
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), KIN_NOT_INIT) << "call " << i;
}

// Sessions nest: a second KIN_Initialisation returns OK without resetting the tree, and each
// KIN_End closes only one level, so the tree lives until the End calls match the Initialisation
// calls.
TEST(KinetraLifetime, NestedInitialisationsShareOneSession)
{
    ASSERT_EQ(KIN_Initialisation(0, 0, 1), KIN_OK);
    int id = 0;
    ASSERT_EQ(KIN_CreateGroup(&id, 0, 1, "kept", 0, 1), KIN_OK);
    // This nested start keeps the existing tree, so "kept" stays registered through the first
    // KIN_End below.
    ASSERT_EQ(KIN_Initialisation(0, 0, 1), KIN_OK);
    EXPECT_EQ(KIN_End(), KIN_OK);
    int found = 0;
    EXPECT_EQ(KIN_GetID(&found, "kept"), KIN_OK);
    EXPECT_EQ(found, id);
    EXPECT_EQ(KIN_End(), KIN_OK);
    // With both levels ended, lookups refuse with KIN_NOT_INIT rather than searching.
    EXPECT_EQ(KIN_GetID(&found, "kept"), KIN_NOT_INIT);
    // A new session starts from an empty tree.
    ASSERT_EQ(KIN_Initialisation(0, 0, 1), KIN_OK);
    // KIN_LABEL_NOT_FOUND instead of KIN_NOT_INIT shows that the session is open again but the
    // label from the earlier session is gone.
    EXPECT_EQ(KIN_GetID(&found, "kept"), KIN_LABEL_NOT_FOUND);
    EXPECT_EQ(KIN_End(), KIN_OK);
}

// Codes 0 through -18 each have a name; -4 is named UNKNOWN_ERROR, and so are codes outside that
// range, such as -19 below it and 7 above zero.
TEST(KinetraErrorName, NamesEveryCode)
{
    const std::vector<std::pair<int, const char*>> names = {
        {0, "OK"},
        {-1, "NOT_INIT"},
        {-2, "NO_SUCH_GROUP"},
        {-3, "NO_SUCH_PARENT_GROUP"},
        {-4, "UNKNOWN_ERROR"},
        {-5, "NO_SUCH_OBJECT"},
        {-6, "ILLEGAL_VALUE"},
        {-7, "GROUPS_IN_SAME_SUBTREE"},
        {-8, "LABEL_NOT_FOUND"},
        {-9, "LABEL_ALREADY_EXISTS"},
        {-10, "FILE_ERROR"},
        {-11, "VIS_NOT_RUNNING"},
        {-12, "CLONE_IN_SUBGROUP"},
        {-13, "VIEW_NOT_VISIBLE"},
        {-14, "GROUPS_DO_NOT_OVERLAP"},
        {-15, "GROUP_NOT_COL_CAPABLE"},
        {-16, "TEXTURE_ERROR"},
        {-17, "ILLEGAL_KEY_STATE"},
        {-18, "IS_DYNAMIC"},
        {-19, "UNKNOWN_ERROR"},
        {7, "UNKNOWN_ERROR"},
    };
    // The code is streamed after the assertion so that a failure shows which entry mismatched.
    for (const auto& [code, name] : names)
        EXPECT_STREQ(KIN_ErrorName(code), name) << code;
}

using GroupTree = KinetraTest;

// The group helper fails the test on any error. Ids are positive and rise in creation order, so b
// exceeds a. A repeated label is refused, while empty and null labels both mean "no label" and
// never clash with each other.
TEST_F(GroupTree, LabelsAreUniqueAndEmptyMeansUnlabelled)
{
    const int a = group(0, "a");
    const int b = group(a, "b");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    int id = 0;
    EXPECT_EQ(KIN_CreateGroup(&id, 0, 1, "a", 0, 1), KIN_LABEL_ALREADY_EXISTS);
    EXPECT_EQ(KIN_CreateGroup(&id, 0, 1, "", 0, 1), KIN_OK);
    EXPECT_EQ(KIN_CreateGroup(&id, 0, 1, nullptr, 0, 1), KIN_OK);
    EXPECT_EQ(KIN_GetID(&id, "b"), KIN_OK);
    EXPECT_EQ(id, b);
    // An empty label never matches any group, even though unlabelled groups exist.
    EXPECT_EQ(KIN_GetID(&id, ""), KIN_LABEL_NOT_FOUND);
    // On a miss, KIN_GetID writes -1 into the out value rather than leaving the earlier id in
    // place.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(KIN_GetID(&id, "missing"), KIN_LABEL_NOT_FOUND);
}

// Destroying a group takes its whole subtree with it, here b and the sphere s, and frees every
// label in it. New ids keep rising past the destroyed ones.
TEST_F(GroupTree, DestroyingFreesLabelsAndSubtreesAndIdsAreNotReused)
{
    const int a = group(0, "a");
    const int b = group(a, "b");
    const int s = sphere(b, 1, 0, 0, 0);
    EXPECT_EQ(KIN_DestroyGroup(a), KIN_OK);
    int id = 0;
    EXPECT_EQ(KIN_GetID(&id, "b"), KIN_LABEL_NOT_FOUND);
    EXPECT_EQ(KIN_SetGroupPosition(b, 1, 2, 3), KIN_NO_SUCH_GROUP);
    EXPECT_EQ(KIN_SetObjectQuaternion(s, 0, 0, 0, 1), KIN_NO_SUCH_OBJECT);
    const int again = group(0, "a");
    // The recreated "a" gets an id above b, so the destroyed ids a and b are not handed out again.
    EXPECT_GT(again, b);
    // Id 0 serves as the parent of top-level groups, so it cannot be destroyed.
    EXPECT_EQ(KIN_DestroyGroup(0), KIN_ILLEGAL_VALUE);
    // The second destroy of a finds nothing and returns KIN_NO_SUCH_GROUP.
    EXPECT_EQ(KIN_DestroyGroup(a), KIN_NO_SUCH_GROUP);
}

// Point checks on a group also count objects in its subgroups, which is how the sphere in sub at
// x=10 is still seen through scene.
TEST_F(GroupTree, EmptyingRemovesObjectsAndOptionallySubgroups)
{
    const int scene = group(0, "scene");
    const int sub = group(scene, "sub");
    sphere(scene, 1, 0, 0, 0);
    sphere(sub, 1, 10, 0, 0);
    // Flag 0 removes only scene's own objects: the sphere at the origin goes, and the one in sub
    // stays.
    EXPECT_EQ(KIN_EmptyGroup(scene, 0), KIN_OK);
    EXPECT_EQ(pointHits(scene, 0, 0, 0), 0);
    EXPECT_EQ(pointHits(scene, 10, 0, 0), 1);
    // Flag 1 also removes the subgroups, which frees the label "sub".
    EXPECT_EQ(KIN_EmptyGroup(scene, 1), KIN_OK);
    EXPECT_EQ(pointHits(scene, 10, 0, 0), 0);
    int id = 0;
    EXPECT_EQ(KIN_GetID(&id, "sub"), KIN_LABEL_NOT_FOUND);
    // The emptied group keeps its label and can be refilled.
    EXPECT_EQ(KIN_GetID(&id, "scene"), KIN_OK);
    sphere(scene, 1, 5, 0, 0);
    EXPECT_EQ(pointHits(scene, 5, 0, 0), 1);
}

// Each call breaks exactly one argument, so the expected code belongs to that argument alone.
TEST_F(GroupTree, ArgumentErrors)
{
    const int a = group(0, "a");
    const int b = group(a, "b");
    const int other = group(0, "other");
    int id = 0, count = 0;
    EXPECT_EQ(KIN_CreateGroup(&id, 999, 1, "x", 0, 1), KIN_NO_SUCH_PARENT_GROUP);
    EXPECT_EQ(KIN_CreateGroup(&id, 0, 2, "x", 0, 1), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_CreateGroup(nullptr, 0, 1, "x", 0, 1), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_CreateSphere(999, 1, 0, 0, 0, &id, ""), KIN_NO_SUCH_GROUP);
    // These calls give a zero radius, a NaN coordinate, a negative box side and a zero cylinder
    // height; each is refused as KIN_ILLEGAL_VALUE.
    EXPECT_EQ(KIN_CreateSphere(a, 0, 0, 0, 0, &id, ""), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_CreateSphere(a, 1, NAN, 0, 0, &id, ""), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_CreateBox(a, -1, 1, 1, 0, 0, 0, &id, ""), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_CreateCylinder(a, 1, 0, 0, 0, 0, &id, ""), KIN_ILLEGAL_VALUE);
    // The second polyline is given only one point, and that alone makes the two-polyline call
    // illegal; a polyline count of 0 is refused too.
    const int counts[] = {2, 1};
    const float points[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    EXPECT_EQ(KIN_CreatePolyline(a, 2, counts, points, &id, ""), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_CreatePolyline(a, 0, counts, points, &id, ""), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetGroupScaling(a, 1, 0, 1), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetGroupQuaternion(a, 0, 0, 0, 0), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetGroupClearance(a, -1), KIN_ILLEGAL_VALUE);
    // Id 0 accepts no placement, and an infinite coordinate is rejected like NaN.
    EXPECT_EQ(KIN_SetGroupPosition(0, 1, 0, 0), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetGroupPosition(a, INFINITY, 0, 0), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_SetObjectQuaternion(12345, 0, 0, 0, 1), KIN_NO_SUCH_OBJECT);
    // If either group is the other's ancestor, or both are the same group, the call is refused in
    // both argument orders.
    EXPECT_EQ(KIN_CheckGroupCollision(a, b, 0, &count), KIN_GROUPS_IN_SAME_SUBTREE);
    EXPECT_EQ(KIN_CheckGroupCollision(b, a, 0, &count), KIN_GROUPS_IN_SAME_SUBTREE);
    EXPECT_EQ(KIN_CheckGroupCollision(a, a, 0, &count), KIN_GROUPS_IN_SAME_SUBTREE);
    EXPECT_EQ(KIN_CheckGroupCollision(a, 999, 0, &count), KIN_NO_SUCH_GROUP);
    // A mode of 2 is refused.
    EXPECT_EQ(KIN_CheckGroupCollision(a, other, 2, &count), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_CheckGroupCollision(a, other, 0, nullptr), KIN_ILLEGAL_VALUE);
    // Groups a and other hold no objects, so nothing overlaps and penetration depths cannot be
    // computed.
    EXPECT_EQ(KIN_GetPenetrationDepths(a, other, &count), KIN_GROUPS_DO_NOT_OVERLAP);
    EXPECT_EQ(KIN_GetResults(nullptr, 1), KIN_ILLEGAL_VALUE);
}

// Group b has no objects, so the closest-pairs search finds 0 pairs. KIN_GetResults still fills
// one record as a "no pair" marker, with objectA set to -1.
TEST_F(GroupTree, ResultsWithoutAPairReportTheLargestDistance)
{
    const int a = group(0, "a");
    const int b = group(0, "b");
    sphere(a, 1, 0, 0, 0);
    int count = -1;
    EXPECT_EQ(KIN_GetClosestPairs(a, b, &count), KIN_OK);
    EXPECT_EQ(count, 0);
    KIN_Result result{};
    // The return value is the number of real results, which is 0 here even though one record was
    // written.
    EXPECT_EQ(KIN_GetResults(&result, 1), 0);
    EXPECT_EQ(result.objectA, -1);
    // 3.4028235e38f is the largest finite float, used here as the "no distance" value.
    EXPECT_EQ(result.distance, 3.4028235e38f);
    // Asking for zero records is allowed and also returns 0.
    EXPECT_EQ(KIN_GetResults(&result, 0), 0);
}

// A collision flag of 0 on drawing also excludes below, even though below has flag 1. The robot
// sphere at the origin overlaps drawing's sphere yet counts 0, and the point (5,0,0) inside
// below's sphere gets no hits.
TEST_F(GroupTree, CollisionFlagZeroTakesASubtreeOutOfEveryTest)
{
    const int scene = group(0, "scene");
    const int drawing = group(scene, "drawing", 0);
    const int below = group(drawing, "below", 1);
    sphere(drawing, 1, 0, 0, 0);
    sphere(below, 1, 5, 0, 0);
    const int robot = group(0, "robot");
    sphere(robot, 1, 0, 0, 0);
    EXPECT_EQ(collisions(robot, scene), 0);
    EXPECT_EQ(pointHits(scene, 5, 0, 0), 0);
    int count = -1;
    // Naming an excluded group directly is an error rather than a silent zero.
    EXPECT_EQ(KIN_CheckGroupCollision(robot, drawing, 0, &count), KIN_GROUP_NOT_COL_CAPABLE);
    // The count is reset from -1 to 0 even though the call failed.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KIN_CheckPointCollision(below, 5, 0, 0, 0, &count), KIN_GROUP_NOT_COL_CAPABLE);
    EXPECT_EQ(KIN_GetClosestPairs(drawing, robot, &count), KIN_GROUP_NOT_COL_CAPABLE);
}

// The segment from (-5,0,0) to (5,0,0) passes through the robot sphere and through the origin, and
// a line from (0,-1,0) to (0,1,0) crosses it, yet every check reports zero.
TEST_F(GroupTree, PolylinesNeverCollide)
{
    const int scene = group(0, "scene");
    const int robot = group(0, "robot");
    const int counts[] = {2};
    const float points[] = {-5, 0, 0, 5, 0, 0};
    int line = 0;
    ASSERT_EQ(KIN_CreatePolyline(scene, 1, counts, points, &line, "edge"), KIN_OK);
    sphere(robot, 1, 0, 0, 0);
    EXPECT_EQ(collisions(robot, scene), 0);
    EXPECT_EQ(pointHits(scene, 0, 0, 0), 0);
    EXPECT_EQ(lineHits(scene, 0, -1, 0, 0, 1, 0), 0);
}

using Cloning = KinetraTest;

// fresh[i] receives the clone of old[i], so the outputs follow the order of the old array rather
// than tree order. A seventh argument of 1 copies objects too. The labels stay with the originals,
// so the clones are unlabelled.
TEST_F(Cloning, ClonesAreUnlabelledCopiesInTheOrderAsked)
{
    const int robot = group(0, "robot");
    const int link = group(robot, "link");
    // The sphere sits at link's origin, and link is offset 5 along y from robot, so the sphere is
    // at (0,5,0).
    ASSERT_EQ(KIN_SetGroupPosition(link, 0, 5, 0), KIN_OK);
    sphere(link, 1, 0, 0, 0);
    const int copies = group(0, "copies");

    const int old[] = {link, robot};
    int fresh[] = {0, 0};
    ASSERT_EQ(KIN_CloneGroupRecursive(fresh, robot, copies, 2, old, 0, 1, 0), KIN_OK);
    EXPECT_NE(fresh[0], link);
    EXPECT_NE(fresh[1], robot);
    int id = 0;
    ASSERT_EQ(KIN_GetID(&id, "robot"), KIN_OK);
    EXPECT_EQ(id, robot);
    ASSERT_EQ(KIN_GetID(&id, "link"), KIN_OK);
    EXPECT_EQ(id, link);

    // The copy carries the placement and the object; moving it leaves the original alone.
    EXPECT_EQ(pointHits(copies, 0, 5, 0), 1);
    // Moving the clone of robot to x=20 moves its sphere to (20,5,0) and leaves the original
    // sphere at (0,5,0).
    ASSERT_EQ(KIN_SetGroupPosition(fresh[1], 20, 0, 0), KIN_OK);
    EXPECT_EQ(pointHits(copies, 20, 5, 0), 1);
    EXPECT_EQ(pointHits(copies, 0, 5, 0), 0);
    EXPECT_EQ(pointHits(robot, 0, 5, 0), 1);
    // The clone of the link is a child of the clone of the robot.
    ASSERT_EQ(KIN_SetGroupPosition(fresh[0], 0, 0, 0), KIN_OK);
    EXPECT_EQ(pointHits(copies, 20, 0, 0), 1);
}

// Cloning into robot itself or into a descendant such as link is refused. A missing source gives
// KIN_NO_SUCH_GROUP and a missing destination gives KIN_NO_SUCH_PARENT_GROUP.
TEST_F(Cloning, RefusesToCloneIntoItselfAndReportsForeignIds)
{
    const int robot = group(0, "robot");
    const int link = group(robot, "link");
    const int stranger = group(0, "stranger");
    int fresh[2] = {0, 0};
    const int old[] = {robot, stranger};
    EXPECT_EQ(KIN_CloneGroupRecursive(fresh, robot, link, 1, old, 0, 1, 0), KIN_CLONE_IN_SUBGROUP);
    EXPECT_EQ(KIN_CloneGroupRecursive(fresh, robot, robot, 1, old, 0, 1, 0), KIN_CLONE_IN_SUBGROUP);
    EXPECT_EQ(KIN_CloneGroupRecursive(fresh, 999, 0, 1, old, 0, 1, 0), KIN_NO_SUCH_GROUP);
    EXPECT_EQ(KIN_CloneGroupRecursive(fresh, robot, 999, 1, old, 0, 1, 0),
              KIN_NO_SUCH_PARENT_GROUP);
    // stranger is not in robot's subtree, so the call returns KIN_NO_SUCH_GROUP. The clone is
    // still made: fresh[0] holds an id newer than every group created here, and the foreign entry
    // gets -1.
    EXPECT_EQ(KIN_CloneGroupRecursive(fresh, robot, 0, 2, old, 0, 1, 0), KIN_NO_SUCH_GROUP);
    EXPECT_GT(fresh[0], stranger);
    EXPECT_EQ(fresh[1], -1);
}

// A seventh argument of 0 copies the groups without their objects, so the clone of robot contains
// no sphere and the origin gets no hits.
TEST_F(Cloning, WithoutObjectsCopiesOnlyTheGroups)
{
    const int robot = group(0, "robot");
    sphere(robot, 1, 0, 0, 0);
    int fresh = 0;
    ASSERT_EQ(KIN_CloneGroupRecursive(&fresh, robot, 0, 1, &robot, 0, 0, 0), KIN_OK);
    EXPECT_EQ(pointHits(fresh, 0, 0, 0), 0);
}

} // namespace
} // namespace kinetra::testing
