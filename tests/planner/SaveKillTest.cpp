// Saves survive a kill: a process killed at a random moment while it writes a large roadmap
// or path over an existing file leaves the complete old file or the complete new one.
#include "planner/PRM.h"
#include "roadmap/CGraph.h"
#include "util/CVector.h"

#include "TemporaryDirectoryTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace planex;

namespace
{

/// Kills per kind of save: enough to land in every phase of a write (opening, writing,
/// syncing, renaming) many times over.
constexpr int kKills = 30;
/// Vertices of the saved roadmaps, configurations of the saved paths: hundreds of kilobytes,
/// so that a write takes long enough to be interrupted in the middle.
constexpr int kRoadmapVertices = 5000;
constexpr int kPathConfigurations = 20000;

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream input(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), {});
}

/// A line of `count` vertices at offset `shift`, each joined to the next.
void fillRoadmap(CGraph& graph, int count, float shift)
{
    for (int i = 0; i < count; ++i)
    {
        const CVector configuration{static_cast<float>(i) + shift, shift, 1.0f};
        graph.addVertex(i, &configuration);
        if (i > 0)
            graph.addEdge(i - 1, i, 1.0f);
    }
}

/// A path file of `count` configurations at offset `shift`.
void writePathFile(const std::filesystem::path& file, int count, float shift)
{
    std::ofstream out(file);
    out << "<Path>";
    for (int i = 0; i < count; ++i)
        out << "<Node value=\"" << i * 1e-4f + shift << " 0 0\"/>";
    out << "</Path>\n";
}

class SaveKillTest : public planex::testing::TemporaryDirectoryTest
{
protected:
    /// Forks a child that saves `first` and `second` over `target` in turn forever, kills
    /// it at a random moment, and checks that `target` holds the complete text of one of
    /// the two saves; `kKills` times.
    void killWhileSaving(const std::filesystem::path& target, const std::function<void()>& first,
                         const std::function<void()>& second)
    {
        first();
        const std::string firstText = readFile(target);
        const auto start = std::chrono::steady_clock::now();
        second();
        const auto saveTime = std::chrono::steady_clock::now() - start;
        const std::string secondText = readFile(target);
        ASSERT_NE(firstText, secondText);

        // Moments up to two saves long, so that kills fall anywhere in a save.
        std::mt19937 generator(20261213u);
        std::uniform_int_distribution<long long> moment(
            0, 2 * std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count());
        for (int kill = 0; kill < kKills; ++kill)
        {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                while (true)
                {
                    first();
                    second();
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(moment(generator)));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string text = readFile(target);
            EXPECT_TRUE(text == firstText || text == secondText)
                << "kill " << kill << ": " << text.size() << " bytes";
        }
    }

    /// The names in the directory other than `kept`.
    std::vector<std::string> othersThan(const std::filesystem::path& kept) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path() != kept)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(SaveKillTest, ARoadmapIsTheOldOrTheNewOne)
{
    CGraph first;
    CGraph second;
    fillRoadmap(first, kRoadmapVertices, 0.0f);
    fillRoadmap(second, kRoadmapVertices + 1, 0.5f);
    const std::filesystem::path target = dir_ / "graph.xml";
    killWhileSaving(
        target, [&] { ASSERT_TRUE(writeGraphFile(first, target.string())); },
        [&] { ASSERT_TRUE(writeGraphFile(second, target.string())); });
}

TEST_F(SaveKillTest, APathIsTheOldOrTheNewOne)
{
    writePathFile(dir_ / "first.xml", kPathConfigurations, 0.0f);
    writePathFile(dir_ / "second.xml", kPathConfigurations, 0.5f);
    PRM first(false);
    PRM second(false);
    ASSERT_TRUE(first.loadPath((dir_ / "first.xml").string()));
    ASSERT_TRUE(second.loadPath((dir_ / "second.xml").string()));
    const std::filesystem::path target = dir_ / "path.xml";
    killWhileSaving(
        target, [&] { ASSERT_TRUE(first.savePath(target.string())); },
        [&] { ASSERT_TRUE(second.savePath(target.string())); });
}

// Without a kill, a save leaves nothing but the file it wrote.
TEST_F(SaveKillTest, SavesLeaveNoTemporaryFile)
{
    CGraph graph;
    fillRoadmap(graph, 100, 0.0f);
    const std::filesystem::path target = dir_ / "graph.xml";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writeGraphFile(graph, target.string()));
    PRM prm(false);
    writePathFile(dir_ / "input.xml", 10, 0.0f);
    ASSERT_TRUE(prm.loadPath((dir_ / "input.xml").string()));
    std::filesystem::remove(dir_ / "input.xml");
    ASSERT_TRUE(prm.savePath((dir_ / "path.xml").string()));
    ASSERT_TRUE(prm.savePath((dir_ / "path.xml").string()));
    std::filesystem::remove(dir_ / "path.xml");
    EXPECT_EQ(othersThan(target), std::vector<std::string>{});
}

} // namespace
