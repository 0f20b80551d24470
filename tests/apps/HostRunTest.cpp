// `planex run` as a user runs it, with the mistakes and interruptions users make: Ctrl-C in
// the optimization ends that stage and the run goes on, a second Ctrl-C ends the run after
// writing what it has; output goes only where asked (no empty directory name, a symbolic
// link at the path file is replaced, a failed graph write is a failure, a path file of an
// earlier run does not outlive a run that found none); a path read as the answer must be
// collision-free.

#include "HostFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using planex::test::readFile;
using planex::test::replaced;
using Clock = std::chrono::steady_clock;

struct HostResult
{
    int status = -1; // exit status, or 128 + signal
    std::string output;
    std::string errors;
    double seconds = 0.0;
};

class HostRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        directory_ =
            fs::path(testing::TempDir()) / (std::string("planex_") + test->test_suite_name() + "_" +
                                            test->name() + "_" + std::to_string(getpid()));
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    /// Writes a problem made from a shipped one; its relative names resolve as the shipped
    /// problem's do (against the installation the executable belongs to).
    fs::path problem(const std::string& shipped,
                     const std::vector<std::pair<std::string, std::string>>& edits)
    {
        std::string text = readFile(fs::path(PLANEX_SOURCE_DIR) / "problems" / shipped);
        for (const auto& [from, to] : edits)
            text = replaced(text, from, to);
        const fs::path file = directory_ / ("problem_" + std::to_string(++problems_) + ".xml");
        std::ofstream(file) << text;
        return file;
    }

    /// Runs the host with `arguments`; after each delay of `interrupts` it sends a SIGINT.
    HostResult run(const std::vector<std::string>& arguments,
                   const std::vector<std::chrono::milliseconds>& interrupts = {})
    {
        std::vector<std::string> all = {PLANEX_HOST_EXECUTABLE};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        const fs::path output = directory_ / "stdout";
        const fs::path errors = directory_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const Clock::time_point start = Clock::now();
        pid_t child = -1;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        HostResult result;
        if (spawned != 0)
        {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        for (const std::chrono::milliseconds delay : interrupts)
        {
            std::this_thread::sleep_for(delay);
            kill(child, SIGINT);
        }
        int status = 0;
        waitpid(child, &status, 0);
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.output = readFile(output);
        result.errors = readFile(errors);
        return result;
    }

    fs::path directory_;
    int problems_ = 0;
};

// The maze with the point robot plans in well under a second; the slow form of the
// clearance optimizer then takes minutes, so a Ctrl-C a few seconds in meets it.
const std::vector<std::pair<std::string, std::string>> kSlowOptimization = {
    {"<Optimization name=\"Smooth all dofs\"/>",
     "<Optimization name=\"Clearance*\"><Param name=\"Fast algorithm\" value=\"false\"/>"
     "<Param name=\"Retraction steps\" value=\"10000\"/></Optimization>"}};

TEST_F(HostRunTest, CtrlCEndsTheStageInProgressAndASecondOneTheRun)
{
    const fs::path slow = problem("maze_point.xml", kSlowOptimization);
    const fs::path out = directory_ / "out";

    // One Ctrl-C: the optimization stops with the path it has, which is written. On a
    // loaded machine the press may come while the roadmap still grows; then the run is tried
    // again with a later press (the optimization itself lasts minutes).
    HostResult once;
    for (const std::chrono::seconds delay :
         {std::chrono::seconds(4), std::chrono::seconds(12), std::chrono::seconds(30)})
    {
        fs::remove_all(out);
        once =
            run({"run", slow.string(), "--quiet", "--seed", "1", "--out", out.string()}, {delay});
        if (once.errors.find("the optimization ended early") != std::string::npos ||
            once.errors.find("ended early") == std::string::npos)
            break;
    }
    EXPECT_EQ(once.status, 0) << once.output << once.errors;
    EXPECT_EQ(once.errors, "planex: Ctrl-C: the optimization ended early\n");
    EXPECT_NE(once.output.find("Path of "), std::string::npos) << once.output;
    EXPECT_TRUE(fs::is_regular_file(out / "path.xml"));
    EXPECT_LT(once.seconds, 90.0);

    // Two presses a few milliseconds apart (once killed most runs), here while the roadmap
    // grows for a minute: the construction ends, the run skips what is left and ends after
    // writing what there is, with the status a shell gives an interrupted command.
    std::vector<std::pair<std::string, std::string>> longConstruction = kSlowOptimization;
    longConstruction.emplace_back("<Termination name=\"Path found\">\n      <Param "
                                  "name=\"Maximum running time\" value=\"10000\"/>",
                                  "<Termination name=\"Running time\">\n      <Param "
                                  "name=\"Maximum running time\" value=\"60000\"/>");
    const fs::path slower = problem("maze_point.xml", longConstruction);
    fs::remove_all(out);
    HostResult twice = run(
        {"run", slower.string(), "--quiet", "--seed", "1", "--save-graph", "--out", out.string()},
        {std::chrono::seconds(3), std::chrono::milliseconds(10)});
    EXPECT_EQ(twice.status, 130) << twice.output << twice.errors;
    EXPECT_EQ(twice.errors.rfind("planex: Ctrl-C: the roadmap construction ended early", 0), 0u)
        << twice.errors;
    EXPECT_NE(twice.errors.find("the run ends with what it has\n"), std::string::npos)
        << twice.errors;
    EXPECT_TRUE(fs::is_regular_file(out / "graph.xml"));
    EXPECT_LT(twice.seconds, 50.0);
}

TEST_F(HostRunTest, WritesOnlyWhereAsked)
{
    const fs::path corridor = fs::path(PLANEX_SOURCE_DIR) / "problems" / "corridor.xml";
    const std::vector<std::string> quick = {"--quiet", "--seed", "1", "--no-optimize"};
    const auto args = [&](const fs::path& problem, std::vector<std::string> more)
    {
        std::vector<std::string> all = {"run", problem.string()};
        all.insert(all.end(), quick.begin(), quick.end());
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };

    // An empty directory name is refused, not read as the root directory.
    EXPECT_EQ(run(args(corridor, {"--out", ""})).status, 2);

    // A link at the path file is replaced; the file it points to stays as it was.
    const fs::path out = directory_ / "out";
    fs::create_directories(out);
    const fs::path elsewhere = directory_ / "elsewhere.xml";
    std::ofstream(elsewhere) << "keep";
    fs::create_symlink(elsewhere, out / "path.xml");
    HostResult linked = run(args(corridor, {"--out", out.string()}));
    EXPECT_EQ(linked.status, 0) << linked.errors;
    EXPECT_FALSE(fs::is_symlink(out / "path.xml"));
    EXPECT_EQ(readFile(elsewhere), "keep");

    // A graph that cannot be written fails the run, though the path is written.
    fs::create_directories(out / "graph.xml");
    HostResult graphFails = run(args(corridor, {"--out", out.string(), "--save-graph"}));
    EXPECT_EQ(graphFails.status, 1);
    EXPECT_NE(graphFails.errors.find("cannot write " + (out / "graph.xml").string()),
              std::string::npos)
        << graphFails.errors;

    // No path found: the path file of the earlier run goes, and the run says so.
    // Only the start and a goal behind the wall, no samples: no path.
    const fs::path unsolvable = problem(
        "corridor.xml",
        {{"<Termination name=\"Path found\">\n      <Param name=\"Maximum running time\" "
          "value=\"5000\"/>",
          "<Termination name=\"Maximal nodes\">\n      <Param name=\"Max number of nodes\" "
          "value=\"2\"/>"},
         {"<Param name=\"x\" value=\"15.000\"/>\n          <Param name=\"y\" value=\"0.000\"/>",
          "<Param name=\"x\" value=\"15.000\"/>\n          <Param name=\"y\" "
          "value=\"15.000\"/>"}});
    HostResult unsolved = run(args(unsolvable, {"--out", out.string()}));
    EXPECT_EQ(unsolved.status, 3) << unsolved.output << unsolved.errors;
    EXPECT_NE(unsolved.output.find("Removed " + (out / "path.xml").string()), std::string::npos)
        << unsolved.output;
    EXPECT_FALSE(fs::exists(out / "path.xml"));
}

TEST_F(HostRunTest, PathReadAsTheAnswerMustBeFree)
{
    const fs::path wall = fs::path(PLANEX_SOURCE_DIR) / "tests/data/path_through_the_wall.xml";
    const fs::path problemFile =
        problem("narrow_passage_rigid_body.xml",
                {{"<Adding_method name=\"In construction step\"/>",
                  "<Adding_method name=\"Load from file\"><Param name=\"Filename\" value=\"" +
                      wall.string() + "\"/></Adding_method>"}});
    const HostResult refused = run({"run", problemFile.string(), "--quiet", "--no-optimize",
                                    "--out", (directory_ / "out").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "planex: cannot answer the query of '" + problemFile.string() +
                                  "': Error loading path: " + wall.string() +
                                  " (motion 1 of 1 collides)\n");
    EXPECT_FALSE(fs::exists(directory_ / "out" / "path.xml"));
}

} // namespace
