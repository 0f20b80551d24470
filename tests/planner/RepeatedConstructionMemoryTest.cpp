// Building the roadmap again on one planner replaces the roadmap and reuses what the
// construction keeps (spatial index, shortest-path tables, collision caches): with the same
// seed every construction is the same, so the live heap after the third to fifth
// construction is the one after the second. A roadmap, index or table kept from an earlier
// run would add its whole size per run (about 0.5 MB here); the allowance is a tenth of what
// the first construction added (measured: runs differ by at most 3 KB).
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers own the allocator and count what it holds; GCC installs no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace planex;

namespace
{

/// Heap bytes in use by the whole process.
long long liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

struct MemoryCase
{
    const char* problem;
    const char* neighbor;
    int vertices;
};

class RepeatedConstructionMemoryTest : public ::testing::TestWithParam<MemoryCase>
{
};

TEST_P(RepeatedConstructionMemoryTest, LiveHeapStaysAfterTheSecondConstruction)
{
    const MemoryCase& c = GetParam();
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/" + c.problem));
    prm.createEnvironment();
    ASSERT_TRUE(prm.getComponent("Sampling")->selectMethod("Uniform random"));
    ASSERT_TRUE(prm.getComponent("Neighbor")->selectMethod(c.neighbor));
    PRMComponent* termination = prm.getComponent("Termination");
    ASSERT_TRUE(termination->selectMethod("Maximal nodes"));
    termination->getActiveMethod()->getParameters().setParameter("Max number of nodes",
                                                                 std::to_string(c.vertices));
    ASSERT_TRUE(prm.getComponent("Adding method")->selectMethod("In query phase"));

    constexpr int kRuns = 5;
    std::vector<long long> heap;
    std::vector<std::string> vertices;
    const long long before = liveHeapBytes();
    for (int run = 0; run < kRuns; ++run)
    {
        seedRandom(20261213u);
        Statistic statistic(true);
        prm.createPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
        ASSERT_TRUE(prm.getMessages().empty()) << prm.getMessages().front();
        const std::string* count = statistic.find("nr_nodes");
        ASSERT_NE(count, nullptr);
        vertices.push_back(*count);
        heap.push_back(liveHeapBytes());
    }
    EXPECT_GE(std::stoi(vertices.front()), c.vertices - 1);
    const long long roadmap = heap[0] - before;
    ASSERT_GT(roadmap, 0);
    const long long allowance = roadmap / 10;
    for (int run = 2; run < kRuns; ++run)
    {
        EXPECT_EQ(vertices[run], vertices[0]) << "run " << run;
        EXPECT_LE(heap[run], heap[1] + allowance)
            << "run " << run << ": " << heap[run] - heap[1] << " bytes more than after run 1 ("
            << roadmap << " bytes for the first roadmap)";
    }
}

INSTANTIATE_TEST_SUITE_P(Problems, RepeatedConstructionMemoryTest,
                         ::testing::Values(MemoryCase{"narrow_passage_rigid_body.xml",
                                                      "Heuristic loop", 1500},
                                           MemoryCase{"maze_planar_body.xml", "Nearest-k", 1500},
                                           MemoryCase{"corridor.xml", "Forest", 1500}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info)
                         {
                             std::string name = info.param.problem;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

} // namespace
