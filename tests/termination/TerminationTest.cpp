/*
 * Tests each termination criterion against a component set built by ComponentsTest over the
 * corridor scene: catalogue names and default values, the running-time limit, the node count,
 * visibility coverage, the path-found check and the variance killer. Each test first calls select,
 * which makes one criterion active and resets it, then drives terminate while the helpers change
 * the roadmap: growTo adds vertices with no edges between them, and insertQuery adds one
 * unconnected query. Order matters: a query inserted into an empty roadmap takes vertices 0 and 1,
 * and growTo numbers later vertices after them.
 */
#include "support/ComponentsTestSupport.h"

#include "neighbors/Neighbor.h"
#include "neighbors/NeighborVisibilitySampling.h"
#include "queries/Queries.h"
#include "queries/QueryAdding.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "termination/Termination.h"
#include "termination/TerminationQueryConnected.h"
#include "termination/TerminationVarianceKiller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

class TerminationTest : public ComponentsTest
{
protected:
    Termination& family() { return *components_->getTermination(); }

    /// Makes `name` the active criterion and sets its parameters.
    Termination& select(const std::string& name, const std::vector<std::string>& names = {},
                        const std::vector<std::string>& values = {})
    {
        // The name check below confirms that this call made `name` the active criterion. The reset
        // with the construction event gives each test the starting state of a construction run,
        // before any earlier terminate call has run.
        family().setMethodParameters(name, names, values, true);
        Termination& criterion = *family().getActiveCriterion();
        EXPECT_EQ(criterion.getName(), name);
        criterion.reset(PRM_EVENT_CONSTRUCTION);
        return criterion;
    }

    /// Adds roadmap vertices (each its own component) until the roadmap holds `count`.
    void growTo(int count)
    {
        CGraph& graph = *components_->getGraph();
        // Every vertex gets the same configuration, because the criteria tested here look only at
        // vertex counts and components.
        const CVector configuration{0, 0, 0};
        while (graph.getNumVertices() < count)
        {
            // Ids follow the current count, so an id equals its index. After insertQuery has
            // placed vertices 0 and 1, growTo(10) adds ids 2 to 9.
            const int id = graph.getNumVertices();
            graph.addVertex(id, &configuration);
            // Registering the vertex without adding edges leaves it in a component of its own, so
            // no query is connected by accident.
            components_->getConnectedComponents()->registerVertex(id);
        }
    }

    /// One query, inserted into the roadmap, its ends not connected.
    void insertQuery()
    {
        Queries& queries = *components_->getQueries();
        // In an empty roadmap these two ends become vertices 0 and 1. The tests rely on this when
        // they call merge(0, 1) to connect the query.
        queries.addQuery(CVector{-18, -15, 0}, CVector{18, -15, 0});
        queries.insertQueries(components_->getGraph(), false);
    }

    static void sleepMilliseconds(int milliseconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

TEST_F(TerminationTest, CriteriaAndParametersAreNamedAsProblemFilesName)
{
    struct Expected
    {
        const char* name;
        std::vector<std::string> parameters;
        std::vector<std::string> values;
    };
    // Rows follow catalogue order, and names are compared character for character. Renaming a
    // criterion or a parameter here or in the code breaks the match with the problem files.
    const Expected table[] = {
        {"Running time", {"Maximum running time"}, {"500"}},
        {"Maximal nodes", {"Max number of nodes", "Maximum running time"}, {"100", "-1"}},
        {"Termination Visibily filtering",
         {"Coverage in percents", "Maxmimum running time"},
         {"99", "-1"}},
        {"Path found", {"Maximum running time"}, {"-1"}},
        {"Variance killer",
         {"Maximum time fist run", "Growfactor next runs", "Maximum running time"},
         {"200", "2", "1000"}},
    };
    EXPECT_EQ(family().getName(), "Termination");
    EXPECT_EQ(family().getActiveCriterion()->getName(), "Running time");
    // Asserted rather than expected, so the loop below never indexes past the catalogue.
    ASSERT_EQ(family().getMethods().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i)
    {
        const PRMComponent& criterion = *family().getMethods()[i];
        EXPECT_EQ(criterion.getName(), table[i].name);
        EXPECT_EQ(criterion.getParameters().getParameterNames(), table[i].parameters);
        EXPECT_EQ(criterion.getParameters().getParameterValues(), table[i].values);
    }

    // The family itself has no rule of its own: it stops.
    EXPECT_TRUE(family().terminate(4));
    CVector sample{1, 2, 3};
    // The default criterion, "Running time", accepts every sample.
    EXPECT_FALSE(family().getActiveCriterion()->rejectSample(sample));
}

TEST_F(TerminationTest, TheTimeLimitStartsAtTheFirstTestAndRestartsAfterItIsReached)
{
    Termination& criterion = select("Running time", {"Maximum running time"}, {"100"});
    // The limit is 100 ms. The first call only starts the timer, and sleeping 150 ms puts the
    // second call past the limit. Once the limit is reached, progress reads 100 and the next call
    // begins a new period.
    EXPECT_FALSE(criterion.terminate(4)); // starts the timer
    sleepMilliseconds(150);
    EXPECT_TRUE(criterion.terminate(4));
    EXPECT_EQ(family().getProgress(), 100);
    EXPECT_FALSE(criterion.terminate(4)); // a new period
    EXPECT_LT(family().getProgress(), 100);

    // Without a limit the timer never runs, however long the run takes.
    Termination& unlimited = select("Path found");
    // The default value -1 from the table is the no-limit value.
    ASSERT_EQ(unlimited.getMaxRunningTime(), Termination::kNoTimeLimit);
    EXPECT_FALSE(unlimited.timeLimitReached());
    sleepMilliseconds(5);
    EXPECT_FALSE(unlimited.timeLimitReached());
}

TEST_F(TerminationTest, MaximalNodesStopsOneBelowEachMultiple)
{
    Termination& criterion = select("Maximal nodes");
    struct Step
    {
        int vertices;
        bool stops;
        int progress;
    };
    // With the default maximum of 100, the criterion stops at 99 and at 199 and reports progress 0
    // there. In between, progress equals the vertex count: 98 gives 98 and 100 gives 100.
    for (const Step& step : {Step{0, false, 0}, Step{98, false, 98}, Step{99, true, 0},
                             Step{100, false, 100}, Step{198, false, 198}, Step{199, true, 0}})
    {
        SCOPED_TRACE(step.vertices);
        // growTo only adds vertices, so the steps must come in increasing order.
        growTo(step.vertices);
        EXPECT_EQ(criterion.terminate(4), step.stops);
        EXPECT_EQ(criterion.getProgress(), step.progress);
    }
}

TEST_F(TerminationTest, MaximalNodesBelowOneStopsAfterEverySample)
{
    // A problem file cannot give a maximum below 1; set directly, one still ends every run.
    EXPECT_FALSE(
        family().setMethodParameters("Maximal nodes", {"Max number of nodes"}, {"0"}, true));
    for (const char* maximum : {"0", "-5", "1"})
    {
        SCOPED_TRACE(maximum);
        Termination& criterion = select("Maximal nodes");
        // Setting the parameter object directly avoids the check that refused "0" above. With 0,
        // -5 or 1 as the maximum, every vertex count, 0 included, stops the run.
        criterion.getParameters().setParameter("Max number of nodes", maximum);
        for (int vertices : {0, 1, 7})
        {
            growTo(vertices);
            EXPECT_TRUE(criterion.terminate(4));
        }
    }
}

TEST_F(TerminationTest, VisibilityStopsAtTheCoverageAndClearsTheRejectionCount)
{
    auto& visibility = static_cast<NeighborVisibilitySampling&>(
        *components_->getNeighbor()->findMethod("Visibility filtering"));
    Termination& criterion = select("Termination Visibily filtering");

    // The default coverage is 99. At 98 rejections the run goes on, and progress equals the count.
    visibility.setRejectionCount(98);
    EXPECT_FALSE(criterion.terminate(4));
    EXPECT_EQ(criterion.getProgress(), 98);

    visibility.setRejectionCount(99);
    // Reaching the coverage stops the run and also clears the rejection count held by the neighbor
    // method.
    EXPECT_TRUE(criterion.terminate(4));
    EXPECT_EQ(criterion.getProgress(), 0);
    EXPECT_EQ(visibility.getRejectionCount(), 0);
}

TEST_F(TerminationTest, PathFoundNeedsTheQueriesInTheConstructionStep)
{
    // With queries added only in the query phase, the criterion stops at once and logs its
    // wrong-adding message.
    ASSERT_TRUE(components_->getQueryAdding()->selectMethod("In query phase"));
    Termination& criterion = select("Path found");
    EXPECT_TRUE(criterion.terminate(4));
    EXPECT_EQ(messages(), std::vector<std::string>{TerminationQueryConnected::kWrongAddingMessage});

    // Cleared so that the final empty-log check covers only the calls below.
    components_->getLog()->clear();
    ASSERT_TRUE(components_->getQueryAdding()->selectMethod("In construction step"));
    EXPECT_TRUE(criterion.terminate(4)); // no queries: nothing to wait for
    EXPECT_EQ(criterion.getProgress(), 100);

    insertQuery();
    EXPECT_FALSE(criterion.terminate(4));
    EXPECT_EQ(criterion.getProgress(), 0);
    // Putting both query ends in one component is all the criterion needs in order to stop.
    components_->getConnectedComponents()->merge(0, 1);
    EXPECT_TRUE(criterion.terminate(4));
    EXPECT_EQ(criterion.getProgress(), 100);
    EXPECT_TRUE(messages().empty());
}

TEST_F(TerminationTest, VarianceKillerStopsAtOnceWithoutQueries)
{
    // With no queries there is nothing to connect, so even a one-vertex roadmap stops at once.
    ASSERT_TRUE(components_->getQueryAdding()->selectMethod("Add no queries"));
    Termination& criterion = select("Variance killer");
    growTo(1);
    EXPECT_TRUE(criterion.terminate(4));
}

TEST_F(TerminationTest, VarianceKillerRestartsAnUnluckyRunWithALargerBudget)
{
    // The first run gets a 20 ms budget. The overall limit is set high enough that only the run
    // budget can end a run here.
    auto& criterion = static_cast<TerminationVarianceKiller&>(select(
        "Variance killer", {"Maximum time fist run", "Maximum running time"}, {"20", "1000000"}));
    insertQuery();
    growTo(10);

    EXPECT_FALSE(criterion.terminate(4)); // starts the run
    EXPECT_EQ(components_->getGraph()->getNumVertices(), 10);
    // Sleeping 40 ms overruns the 20 ms budget. The next call restarts the run, multiplies the
    // budget factor by the default grow factor of 2, and removes every vertex that is not a query
    // end.
    sleepMilliseconds(40);
    EXPECT_FALSE(criterion.terminate(4)); // over budget: restart
    EXPECT_FLOAT_EQ(criterion.getRunFactor(), 2.0f);

    // Only the query vertices are left, each in a component of its own.
    EXPECT_EQ(components_->getGraph()->getNumVertices(), 2);
    EXPECT_EQ(components_->getConnectedComponents()->getNumComponents(), 2);
    EXPECT_EQ(components_->getQueries()->getStartVertices(), std::vector<int>{0});
    EXPECT_EQ(components_->getQueries()->getNumQueries(), 1u);

    // Connecting the query ends the construction and forgets the larger budget.
    components_->getConnectedComponents()->merge(0, 1);
    // Once the query is connected, construction ends and the factor returns to 1, so a later run
    // starts again at the first-run budget.
    EXPECT_TRUE(criterion.terminate(4));
    EXPECT_FLOAT_EQ(criterion.getRunFactor(), 1.0f);
}
