// The spatial index against its oracle, the linear scan: over random roadmaps of every robot
// kind, grown one vertex at a time (with removals of the last vertex in between), the index
// must return the scan's list for every new vertex, same vertices in the same order, for
// every limit and maximum distance. Quantized configurations put many vertices at exactly
// the same distance (and on top of each other), so that ties are tested as hard as nearness.
#include "robots/RobotsTestSupport.h"

#include "neighbors/Neighbor.h"
#include "neighbors/NeighborCollector.h"
#include "neighbors/NeighborIndex.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "roadmap/CVertex.h"
#include "robots/RopeRobot.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The linear scan of `Neighbor::scanNeighbors`: every vertex, in position order.
std::vector<CVertex*> scan(const CVertex& newVertex, const CGraph& graph, Metric& metric, int limit,
                           float maxDistance)
{
    NeighborCollector collector(newVertex, limit, maxDistance, metric);
    for (int position = 0; position < graph.getNumVertices(); ++position)
        collector.consider(*graph.getVertex(position), true);
    return collector.getCandidates();
}

std::string idList(const std::vector<CVertex*>& vertices)
{
    std::string text;
    for (const CVertex* vertex : vertices)
        text += std::to_string(vertex->getID()) + ' ';
    return text;
}

/// Unit quaternions a quantized roadmap draws from: the identity and quarter and half turns.
const std::vector<Quaternion>& quantizedRotations()
{
    static const std::vector<Quaternion> rotations = {
        fromEuler(0.0f, 0.0f, 0.0f),       fromEuler(kPi / 2.0f, 0.0f, 0.0f),
        fromEuler(0.0f, kPi / 2.0f, 0.0f), fromEuler(0.0f, 0.0f, kPi / 2.0f),
        fromEuler(kPi, 0.0f, 0.0f),        fromEuler(0.0f, kPi, kPi / 2.0f),
    };
    return rotations;
}

class NeighborIndexTest : public RobotsTest
{
protected:
    /// Makes the robot of `kind` active.
    void useRobot(const std::string& kind)
    {
        if (kind == "point")
        {
            ASSERT_TRUE(robots_->selectMethod("Point"));
        }
        else if (kind == "rigid body")
        {
            ASSERT_TRUE(robots_->addRobotFile("../robots/rigid_body.xml"));
        }
        else if (kind == "planar body")
        {
            ASSERT_TRUE(robots_->addRobotFile("../robots/planar_body.xml"));
        }
        else if (kind == "arm")
        {
            ASSERT_TRUE(robots_->addRobotFile("../robots/arm.xml"));
        }
        else if (kind == "euler")
        {
            const std::string rotation = "type=\"rotation\" weight=\"2\" isPeriodic=\"true\"";
            addRobot(dofsText(dofText("translation", "x") + dofText("translation", "y") +
                              dofText("translation", "z") + "<DOF name=\"point\" axis=\"x\" " +
                              rotation + "/>" + "<DOF name=\"point\" axis=\"y\" " + rotation +
                              "/>" + "<DOF name=\"point\" axis=\"z\" " + rotation + "/>"));
        }
        else if (kind == "rope")
        {
            auto rope = std::make_unique<RopeRobot>(planners_.get(), environment_.get());
            rope->getParameters().setParameter("Number of segments", "4");
            rope->getParameters().setParameter("Adjust angles", "1");
            rope->reset(PRM_EVENT_ENVIRONMENT);
            robots_->addMethod(std::move(rope), log_.get(), true);
        }
        else if (kind == "mixed")
        {
            // A scaling DOF (measured only without a maximum distance) and a rotation that is
            // not periodic (the shorter way round only with one).
            addRobot(dofsText(dofText("translation", "x") + dofText("translation", "y") +
                                  dofText("rotation", "z", "weight=\"1.5\" min=\"-4\" max=\"4\"") +
                                  dofText("scaling", "x", "weight=\"0.5\""),
                              "freeflying"));
        }
        ASSERT_NE(robots_->getActiveRobot(), nullptr);
        ASSERT_NE(robots_->getActiveRobot()->getInfo(), nullptr);
    }

    /// A configuration of the active robot within its bounds; with `quantized` each value is
    /// one of a few, and rotations are quarter turns.
    CVector randomConfiguration(std::mt19937& random, bool quantized)
    {
        const RobotInfo& info = *robots_->getActiveRobot()->getInfo();
        std::vector<float> values;
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const auto draw = [&](float low, float high)
        {
            const float u = unit(random);
            return quantized ? low + (high - low) * std::floor(u * 5.0f) / 4.0f
                             : low + (high - low) * u;
        };
        for (const RobotDof& dof : info.getDofs())
        {
            switch (dof.getType())
            {
            case DofType::Translation:
                values.push_back(draw(dof.hasMin() ? dof.getMin() : -10.0f,
                                      dof.hasMax() ? dof.getMax() : 10.0f));
                break;
            case DofType::Rotation:
                values.push_back(
                    draw(dof.hasMin() ? dof.getMin() : 0.0f, dof.hasMax() ? dof.getMax() : kTwoPi));
                break;
            case DofType::Scaling:
                values.push_back(draw(0.5f, 2.0f));
                break;
            case DofType::Quaternion:
            {
                Quaternion q{};
                if (quantized)
                {
                    const auto& rotations = quantizedRotations();
                    q = rotations[random() % rotations.size()];
                }
                else
                {
                    std::normal_distribution<float> normal(0.0f, 1.0f);
                    float norm = 0.0f;
                    do
                    {
                        q = Quaternion{normal(random), normal(random), normal(random),
                                       normal(random)};
                        norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                    } while (norm < 1e-3f);
                    q = Quaternion{q.x / norm, q.y / norm, q.z / norm, q.w / norm};
                }
                float stored[4];
                storeQuaternion(q, stored);
                values.insert(values.end(), stored, stored + 4);
                break;
            }
            case DofType::Unknown:
                break;
            }
        }
        return CVector(values);
    }

    Metric& metric() { return *metrics_->activeAs<Metric>(); }

    /// A typical distance between two configurations of the active robot.
    float typicalDistance(bool quantized)
    {
        std::mt19937 random(7);
        float sum = 0.0f;
        for (int i = 0; i < 20; ++i)
            sum += metric().distanceRoot(randomConfiguration(random, quantized),
                                         randomConfiguration(random, quantized), false);
        return sum / 20.0f;
    }

    /// Grows a roadmap of `count` vertices (removing the last one now and then) and compares
    /// the index with the scan for every new vertex and for a vertex outside the roadmap.
    void compare(const std::string& kind, bool quantized, int count)
    {
        const float typical = typicalDistance(quantized);
        const std::vector<float> maxDistances = {-1.0f, 0.2f * typical, 0.5f * typical,
                                                 3.0f * typical};
        const std::vector<int> limits = {-1, 0, 1, 3, 20};
        for (const float maxDistance : maxDistances)
        {
            for (const int limit : limits)
            {
                SCOPED_TRACE(kind + (quantized ? " quantized" : "") + ", limit " +
                             std::to_string(limit) + ", max distance " +
                             std::to_string(maxDistance));
                std::mt19937 random(1000u * static_cast<unsigned>(limit + 2) +
                                    static_cast<unsigned>(maxDistance * 10.0f));
                CGraph graph;
                NeighborIndex index;
                int answered = 0;
                std::vector<CVertex*> found;
                for (int step = 0; step < count; ++step)
                {
                    const int id = graph.getNumVertices();
                    const CVector configuration = randomConfiguration(random, quantized);
                    graph.addVertex(id, &configuration);
                    const CVertex& newVertex = *graph.getVertex(id);
                    const std::vector<CVertex*> expected =
                        scan(newVertex, graph, metric(), limit, maxDistance);
                    if (index.nearest(newVertex, graph, metric(), limit, maxDistance, found))
                    {
                        ++answered;
                        ASSERT_EQ(idList(found), idList(expected)) << "vertex " << id;
                    }
                    if (step % 23 == 22)
                    {
                        const CVector outside = randomConfiguration(random, quantized);
                        const CVertex probe(graph.getNumVertices(), &outside);
                        if (index.nearest(probe, graph, metric(), limit, maxDistance, found))
                        {
                            ASSERT_EQ(idList(found),
                                      idList(scan(probe, graph, metric(), limit, maxDistance)));
                        }
                    }
                    if (step % 17 == 16)
                        graph.removeVertex(graph.getNumVertices() - 1);
                }
                // The index sums the metric's terms itself: to the bit as the metric does.
                if (answered > 0)
                {
                    for (int pair = 0; pair < 50; ++pair)
                    {
                        const CVector a = randomConfiguration(random, quantized);
                        const CVector b = randomConfiguration(random, quantized);
                        const float expected =
                            maxDistance > 0.0f ? metric().distanceBounded(a, b, kInfinity, false)
                                               : metric().distance(a, b, false);
                        ASSERT_EQ(index.squaredDistance(a, b), expected);
                    }
                }
                // Only the one question the scan answers as fast (every vertex, no limit)
                // is left to the scan.
                if (limit >= 0 || maxDistance > 0.0f)
                {
                    EXPECT_GT(answered, count * 9 / 10);
                }
            }
        }
    }
};

class NeighborIndexKindTest : public NeighborIndexTest,
                              public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override { NeighborIndexTest::SetUp(); }
    void TearDown() override { NeighborIndexTest::TearDown(); }
};

TEST_P(NeighborIndexKindTest, AnswersAsTheLinearScanOnRandomRoadmaps)
{
    useRobot(GetParam());
    compare(GetParam(), false, 260);
}

TEST_P(NeighborIndexKindTest, AnswersAsTheLinearScanWithTiesAndDuplicates)
{
    useRobot(GetParam());
    compare(GetParam(), true, 160);
}

INSTANTIATE_TEST_SUITE_P(RobotKinds, NeighborIndexKindTest,
                         ::testing::Values("point", "rigid body", "euler", "planar body", "arm",
                                           "rope", "mixed"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

// Another robot (other weights) changes the metric: the index starts over and answers under
// the new one.
TEST_F(NeighborIndexTest, StartsOverWhenTheMetricChanges)
{
    const std::string light =
        dofsText(dofText("translation", "x") + dofText("translation", "y", "weight=\"1\""));
    const std::string heavy =
        dofsText(dofText("translation", "x") + dofText("translation", "y", "weight=\"8\""));
    addRobot(light, "Light");
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    CGraph graph;
    NeighborIndex index;
    std::vector<CVertex*> found;
    for (int id = 0; id < 300; ++id)
    {
        const CVector configuration{value(random), value(random)};
        graph.addVertex(id, &configuration);
    }
    const CVector probeValues{0.5f, 0.25f};
    const CVertex probe(300, &probeValues);
    ASSERT_TRUE(index.nearest(probe, graph, metric(), 5, 6.0f, found));
    EXPECT_EQ(idList(found), idList(scan(probe, graph, metric(), 5, 6.0f)));

    addRobot(heavy, "Heavy");
    ASSERT_TRUE(index.nearest(probe, graph, metric(), 5, 6.0f, found));
    EXPECT_EQ(idList(found), idList(scan(probe, graph, metric(), 5, 6.0f)));
}

// A configuration whose values the index cannot bound the rounding of is left to the scan.
TEST_F(NeighborIndexTest, LeavesUnusableConfigurationsToTheScan)
{
    ASSERT_TRUE(robots_->addRobotFile("../robots/rigid_body.xml"));
    CGraph graph;
    NeighborIndex index;
    std::vector<CVertex*> found;
    const CVector unit{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const CVector stretched{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 2.0f};
    graph.addVertex(0, &unit);
    const CVertex probe(1, &stretched);
    EXPECT_FALSE(index.nearest(probe, graph, metric(), 3, 10.0f, found));
    graph.addVertex(1, &stretched);
    EXPECT_FALSE(index.nearest(*graph.getVertex(0), graph, metric(), 3, 10.0f, found));
    // Once it is gone again, the index answers.
    graph.removeVertex(1);
    EXPECT_TRUE(index.nearest(*graph.getVertex(0), graph, metric(), 3, 10.0f, found));
}

// Through the neighbor methods: with and without the index, every method that scans gives
// the same lists while a roadmap of the free-flying body grows past the index's threshold.
TEST_F(NeighborIndexTest, NeighborMethodsGiveTheSameListsWithAndWithoutTheIndex)
{
    ASSERT_TRUE(robots_->addRobotFile("../robots/rigid_body.xml"));
    CConnectedComponents components;
    Neighbor indexed(log_.get(), &components);
    Neighbor scanned(log_.get(), &components);
    scanned.setSpatialIndex(false);
    std::mt19937 random(11);
    CGraph graph;
    for (const char* name : {"Heuristic loop", "Nearest-k", "Forest"})
    {
        ASSERT_TRUE(indexed.selectMethod(name));
        ASSERT_TRUE(scanned.selectMethod(name));
    }
    int compared = 0;
    for (int id = 0; id < 700; ++id)
    {
        const CVector configuration = randomConfiguration(random, false);
        graph.addVertex(id, &configuration);
        for (const char* name : {"Heuristic loop", "Nearest-k", "Forest"})
        {
            auto& a = static_cast<Neighbor&>(*indexed.findMethod(name));
            auto& b = static_cast<Neighbor&>(*scanned.findMethod(name));
            ASSERT_EQ(idList(a.getNeighbors(*graph.getVertex(id), graph, metric(), false)),
                      idList(b.getNeighbors(*graph.getVertex(id), graph, metric(), false)))
                << name << " vertex " << id;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2100);
}

} // namespace
