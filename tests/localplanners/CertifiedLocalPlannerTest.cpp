// The certified straight-line test against two oracles on the shipped robots: a walk at a
// step of 1e-4 (it never finds a collision on a motion the test called free) and the motion
// of the bodies' own points (no point moves farther than the body's displacement bound).

#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "localplanners/LocalPlannerStraightLineCertified.h"
#include "metrics/Metric.h"
#include "metrics/RigidBodyInterpolator.h"
#include "planner/PRM.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "sampling/Sampling.h"
#include "util/CVector.h"
#include "util/RandomGenerator.h"

#include "kinetra/ViewerState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace planex;

namespace
{

std::string problemFile(const std::string& name)
{
    return std::string(PLANEX_SOURCE_DIR) + "/problems/" + name;
}

/// A planner on a shipped problem with the certified test active.
struct CertifiedPlanner
{
    explicit CertifiedPlanner(const std::string& problem, bool visualise, bool withScene)
        : prm(visualise)
    {
        EXPECT_TRUE(prm.loadXML(problemFile(problem)));
        if (withScene)
            prm.createEnvironment();
        else // the translations still need bounds to be sampled in
            static_cast<Robot*>(prm.getComponent("Robot"))->setWorkspaceBounds(CVector(20, 20, 20));
        auto* family = static_cast<LocalPlanner*>(prm.getComponent("Local planner"));
        EXPECT_TRUE(family->selectMethod(LocalPlannerStraightLineCertified::kMethodName));
        planner = static_cast<LocalPlannerStraightLineCertified*>(family->getActivePlanner());
        robot = prm.getComponent("Robot")->activeAs<Robot>();
        metric = prm.getComponent("Metric")->activeAs<Metric>();
        sampling = static_cast<Sampling*>(prm.getComponent("Sampling"));
        scene = robot->getEnvironment()->getSceneGroup();
    }

    PRM prm;
    LocalPlannerStraightLineCertified* planner = nullptr;
    Robot* robot = nullptr;
    Metric* metric = nullptr;
    Sampling* sampling = nullptr;
    int scene = -1;
};

class CertifiedOracleTest : public testing::TestWithParam<const char*>
{
};

/// True when `robot` collides somewhere on the walk from `a` to `b` at `step`.
bool walkCollides(Robot& robot, Metric& metric, int scene, const CVector& a, const CVector& b,
                  float step)
{
    RigidBodyInterpolator walk(a, b, metric, step, false);
    while (!walk.finished())
        if (robot.collides(walk.next(), scene))
            return true;
    return false;
}

// Motions start near the obstacles and run a short way. Only motions free at both ends and
// half-way count, so that the colliding ones collide somewhere in between.
TEST_P(CertifiedOracleTest, NeverCallsFreeAMotionThatAFineWalkFindsColliding)
{
    CertifiedPlanner setup(GetParam(), false, true);
    Robot& robot = *setup.robot;
    const RobotInfo& info = *robot.getInfo();
    seedRandom(20261213u);
    int free = 0;
    int colliding = 0;
    for (int attempt = 0; attempt < 3000 && (free < 40 || colliding < 3); ++attempt)
    {
        // a: the last free configuration before an obstacle on a line from a free one.
        const CVector start = setup.sampling->uniformRandomConfiguration(info);
        if (robot.collides(start, setup.scene))
            continue;
        RigidBodyInterpolator approach(start, setup.sampling->uniformRandomConfiguration(info),
                                       *setup.metric, 0.1f, false);
        CVector a = start;
        while (!approach.finished())
        {
            CVector next = approach.next();
            if (robot.collides(next, setup.scene))
                break;
            a = std::move(next);
        }
        const CVector towards = setup.sampling->uniformRandomConfiguration(info);
        const RigidBodyInterpolator toward(a, towards, *setup.metric, 1.0f, false);
        const float length = 0.2f + rand(2.8f);
        const CVector b = toward.at(std::min(1.0f, length / toward.getTotal()));
        const RigidBodyInterpolator line(a, b, *setup.metric, 1.0f, false);
        if (robot.collides(b, setup.scene) || robot.collides(line.at(0.5f), setup.scene))
            continue;
        if (setup.planner->collidesEdge(robot, setup.scene, a, b))
        {
            if (walkCollides(robot, *setup.metric, setup.scene, a, b, 0.005f))
                ++colliding;
            continue;
        }
        // Every motion called free is walked; the first twelve at 1e-4.
        const float step = free < 12 ? 1e-4f : 0.005f;
        ++free;
        ASSERT_FALSE(walkCollides(robot, *setup.metric, setup.scene, a, b, step))
            << GetParam() << ": certified free, but a walk at " << step << " collides on motion "
            << free;
    }
    // Both answers must have come up, or the oracle proved nothing.
    EXPECT_GE(free, 12) << GetParam();
    EXPECT_GE(colliding, 3) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Robots, CertifiedOracleTest,
                         testing::Values("narrow_passage_rigid_body.xml", "maze_planar_body.xml",
                                         "arm.xml", "rope.xml"),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

using Point = std::array<double, 3>;

double distanceBetween(const Point& p, const Point& q)
{
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

/// `p` turned by the unit quaternion (x, y, z, w).
Point rotated(const std::array<float, 4>& q, const Point& p)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // t = 2 (v x p); p' = p + w t + v x t
    const Point t{2 * (y * p[2] - z * p[1]), 2 * (z * p[0] - x * p[2]), 2 * (x * p[1] - y * p[0])};
    return {p[0] + w * t[0] + (y * t[2] - z * t[1]), p[1] + w * t[1] + (z * t[0] - x * t[2]),
            p[2] + w * t[2] + (x * t[1] - y * t[0])};
}

/// Points of an object in its group's frame: box corners, the ends of a sphere's and a
/// cylinder's axes and rims, mesh vertices.
std::vector<Point> objectPoints(const kinetra::ViewerObject& object)
{
    std::vector<Point> local;
    switch (object.shape)
    {
    case kinetra::ViewerShape::Box:
        for (int corner = 0; corner < 8; ++corner)
            local.push_back({(corner & 1 ? 0.5 : -0.5) * object.size[0],
                             (corner & 2 ? 0.5 : -0.5) * object.size[1],
                             (corner & 4 ? 0.5 : -0.5) * object.size[2]});
        break;
    case kinetra::ViewerShape::Sphere:
    case kinetra::ViewerShape::Cylinder:
    {
        const double r = object.radius;
        const bool cylinder = object.shape == kinetra::ViewerShape::Cylinder;
        const double h = cylinder ? object.height / 2 : r;
        for (const double y : {-h, h})
            for (const auto& [x, z] : {std::pair{r, 0.0}, {-r, 0.0}, {0.0, r}, {0.0, -r}})
                local.push_back({x, cylinder ? y : 0.0, z});
        local.push_back({0.0, h, 0.0});
        local.push_back({0.0, -h, 0.0});
        break;
    }
    case kinetra::ViewerShape::Mesh:
        for (std::size_t i = 0; i + 2 < object.points.size(); i += 3)
            local.push_back({object.points[i], object.points[i + 1], object.points[i + 2]});
        break;
    case kinetra::ViewerShape::Polyline:
        break;
    }
    for (Point& point : local)
    {
        point = rotated(object.quaternion, point);
        for (int i = 0; i < 3; ++i)
            point[i] += object.centre[i];
    }
    return local;
}

/// World positions of every point of each body after placing the robot at `q`.
std::map<int, std::vector<Point>> bodyPoints(Robot& robot, const CVector& q,
                                             const std::vector<int>& bodies)
{
    robot.placeAt(q, *robot.getInfo());
    kinetra::ViewerSnapshot snapshot;
    EXPECT_TRUE(CEnvironment::takeViewerSnapshot(snapshot));
    std::map<int, std::vector<Point>> points;
    for (const kinetra::ViewerObject& object : snapshot.objects)
    {
        if (std::find(bodies.begin(), bodies.end(), object.group) == bodies.end())
            continue;
        const auto group = std::find_if(snapshot.groups.begin(), snapshot.groups.end(),
                                        [&](const auto& g) { return g.id == object.group; });
        const std::array<float, 16>& m = group->worldMatrix; // column-major
        for (const Point& p : objectPoints(object))
            points[object.group].push_back({m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                                            m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]});
    }
    return points;
}

class DisplacementBoundTest : public testing::TestWithParam<const char*>
{
};

// The bound must hold for the path each point travels, measured here along 200 pieces
// (which can only come out shorter than the true path).
TEST_P(DisplacementBoundTest, NoPointOfABodyTravelsFartherThanItsBound)
{
    CertifiedPlanner setup(GetParam(), true, false);
    Robot& robot = *setup.robot;
    const RobotInfo& info = *robot.getInfo();
    seedRandom(7u);
    constexpr int kPieces = 200;
    for (int motion = 0; motion < 12; ++motion)
    {
        const CVector a = setup.sampling->uniformRandomConfiguration(info);
        const CVector b = setup.sampling->uniformRandomConfiguration(info);
        const std::vector<float> bounds = setup.planner->displacementBounds(robot, a, b);
        const std::vector<int> bodies = setup.planner->getBodies();
        ASSERT_FALSE(bounds.empty()) << GetParam();
        ASSERT_EQ(bounds.size(), bodies.size());

        const RigidBodyInterpolator interpolator(a, b, *setup.metric, 1.0f, false);
        auto previous = bodyPoints(robot, a, bodies);
        std::map<int, std::vector<double>> travelled;
        for (int piece = 1; piece <= kPieces; ++piece)
        {
            auto current = bodyPoints(robot, interpolator.at(piece / float(kPieces)), bodies);
            for (auto& [body, points] : current)
            {
                std::vector<double>& lengths = travelled[body];
                lengths.resize(points.size(), 0.0);
                for (std::size_t i = 0; i < points.size(); ++i)
                    lengths[i] += distanceBetween(points[i], previous[body][i]);
            }
            previous = std::move(current);
        }
        bool someBodyMoves = false;
        for (std::size_t k = 0; k < bodies.size(); ++k)
        {
            const std::vector<double>& lengths = travelled[bodies[k]];
            ASSERT_FALSE(lengths.empty()) << GetParam() << ": body " << bodies[k];
            const double largest = *std::max_element(lengths.begin(), lengths.end());
            EXPECT_LE(largest, bounds[k] * (1.0 + 1e-4) + 1e-5)
                << GetParam() << ", motion " << motion << ", body " << bodies[k];
            someBodyMoves = someBodyMoves || largest > 1e-3;
        }
        EXPECT_TRUE(someBodyMoves) << GetParam() << ", motion " << motion;
    }
}

INSTANTIATE_TEST_SUITE_P(Robots, DisplacementBoundTest,
                         testing::Values("narrow_passage_rigid_body.xml", "maze_planar_body.xml",
                                         "arm.xml", "rope.xml"),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(CertifiedLocalPlannerTest, AMotionAndItsReverseGetTheSameAnswer)
{
    CertifiedPlanner setup("maze_planar_body.xml", false, true);
    Robot& robot = *setup.robot;
    seedRandom(3u);
    int checked = 0;
    for (int attempt = 0; attempt < 500 && checked < 40; ++attempt)
    {
        const CVector a = setup.sampling->uniformRandomConfiguration(*robot.getInfo());
        const CVector b = setup.sampling->uniformRandomConfiguration(*robot.getInfo());
        if (robot.collides(a, setup.scene) || robot.collides(b, setup.scene))
            continue;
        ++checked;
        EXPECT_EQ(setup.planner->collidesEdge(robot, setup.scene, a, b),
                  setup.planner->collidesEdge(robot, setup.scene, b, a));
    }
    EXPECT_EQ(checked, 40);
}

} // namespace
