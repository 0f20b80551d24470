// Command-line host of the planex library: runs a problem file through every stage and
// reports what each produced, or writes the catalogue of every method and parameter.
#include "core/PRMComponent.h"
#include "core/PRMEvent.h"
#include "core/PRMParameter.h"
#include "core/Statistic.h"
#include "planner/CfgProblem.h"
#include "planner/PRM.h"
#include "planner/ProblemImporter.h"
#include "util/CRegistry.h"
#include "util/File.h"
#include "util/Messages.h"
#include "util/RandomGenerator.h"
#include "util/RotationFormat.h"
#include "util/StringConversions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char* kUsage =
    "usage:\n"
    "  planex run PROBLEM.xml [--out DIR] [--seed N] [--save-graph] [--quiet]\n"
    "                         [--optimizer NAME] [--no-optimize] [--view DIR]\n"
    "                         [--path-format quaternion|euler]\n"
    "      Loads the problem, builds the scene and the roadmap, answers the query,\n"
    "      optimizes the path and prints the measurements; writes DIR/path.xml (and\n"
    "      DIR/graph.xml with --save-graph). The path holds rotations as quaternions, or\n"
    "      with --path-format euler as roll, pitch and yaw, the angles queries are\n"
    "      written in. Exits 1 when the problem, or a file it\n"
    "      names (scene, robot, graph, path, settings), cannot be used, with one line\n"
    "      saying why; 3 when no path was found. Ctrl-C ends the stage in progress\n"
    "      early and the run goes on; a second Ctrl-C ends the run after writing what\n"
    "      there is (exit 130).\n"
    "      --view DIR also draws the run and plays the path back (a few seconds), and\n"
    "      writes DIR/view.html (open it in a browser: the scene with the roadmap, the\n"
    "      query path, the optimized path and the moving robot), DIR/scene.glb (glTF 2.0)\n"
    "      and, for a planar problem, DIR/top.svg (seen from above).\n"
    "  planex view PROBLEM.xml PATH.xml [--view DIR]\n"
    "      Writes the same view for a path file written earlier, without planning\n"
    "      (DIR: the current directory by default). Exits 1 on bad input.\n"
    "  planex check PROBLEM.xml PATH.xml [--step S]\n"
    "      Tests every motion of the path file with the certified straight-line test and\n"
    "      with a walk at step S (default: a thousandth of the workspace diagonal); prints\n"
    "      each motion's smallest clearance and, where it collides, the first colliding\n"
    "      configuration and its penetration depth. Exits 0 when every motion is free, 4\n"
    "      when one collides, 1 on bad input.\n"
    "  planex import PROBLEM.cfg [--out DIR] [--copy-meshes] [--reference mean|origin]\n"
    "      Reads a rigid-body problem (INI [problem] section: robot and world meshes, start\n"
    "      and goal poses, volume bounds) and writes DIR/PROBLEM.xml, the scene files and\n"
    "      the robot's definition for planex run. The poses place the mean of the robot\n"
    "      mesh's vertices (--reference origin: the mesh's origin). Meshes are named where\n"
    "      they are unless --copy-meshes copies them to DIR/meshes. Exits 1 on an error.\n"
    "  planex catalogue [FILE]\n"
    "      Writes every method of every family with its parameters (to standard output\n"
    "      without FILE).\n"
    "  planex --help\n";

/// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoPath = 3;
constexpr int kExitCollides = 4;
/// A second Ctrl-C ended the run (after writing what it had): 128 + SIGINT, as shells say.
constexpr int kExitInterrupted = 130;

/// How long the playback in a view lasts.
constexpr float kViewSeconds = 6.0f;

/// The local planner `planex check` proves motions with.
constexpr const char* kCertifiedPlanner = "Straight line - certified";

/// How often the progress line is redrawn while the roadmap grows.
constexpr std::chrono::milliseconds kProgressInterval{100};
constexpr int kProgressBarWidth = 40;

struct RunOptions
{
    std::string problem;
    std::string outDirectory = ".";
    std::optional<uint32_t> seed;
    bool saveGraph = false;
    bool quiet = false;
    bool optimize = true;
    std::optional<std::string> optimizer;
    planex::RotationFormat pathFormat = planex::RotationFormat::Quaternion;
    std::optional<std::string> viewDirectory;
};

/// The planner a Ctrl-C stops; set for the whole of a run.
std::atomic<planex::PRM*> interruptTarget{nullptr};
/// Ctrl-C presses during the run: the first ends the stage in progress, the second also
/// skips the stages left, so that the run ends after writing what it has.
std::atomic<int> interrupts{0};

extern "C" void onInterrupt(int)
{
    // Only atomic loads and stores: all are safe in a signal handler.
    interrupts.fetch_add(1);
    if (planex::PRM* prm = interruptTarget.load())
        prm->requestStop();
}

/// Sends Ctrl-C to `prm` while it lives; puts back the handler that was there before.
class InterruptScope
{
public:
    explicit InterruptScope(planex::PRM& prm)
    {
        interrupts = 0;
        interruptTarget = &prm;
        struct sigaction action
        {
        };
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptScope()
    {
        sigaction(SIGINT, &previous_, nullptr);
        interruptTarget = nullptr;
    }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    /// A second Ctrl-C came: the run writes what it has and ends.
    static bool endRun() { return interrupts.load() >= 2; }

private:
    struct sigaction previous_
    {
    };
};

std::optional<uint32_t> parseSeed(std::string_view text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<RunOptions> parseRun(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "planex run: missing problem file\n");
        return std::nullopt;
    }
    RunOptions options;
    options.problem = argv[2];
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--no-optimize")
            options.optimize = false;
        else if (argument == "--save-graph")
            options.saveGraph = true;
        else if (argument == "--quiet")
            options.quiet = true;
        else if (argument == "--optimizer" && hasValue)
            options.optimizer = argv[++i];
        else if (argument == "--out" && hasValue)
        {
            options.outDirectory = argv[++i];
            if (options.outDirectory.empty())
            {
                std::fprintf(stderr, "planex run: --out needs a directory name\n");
                return std::nullopt;
            }
        }
        else if (argument == "--path-format" && hasValue)
        {
            const std::optional<planex::RotationFormat> format =
                planex::rotationFormatFromName(argv[++i]);
            if (!format)
            {
                std::fprintf(stderr, "planex run: --path-format needs quaternion or euler\n");
                return std::nullopt;
            }
            options.pathFormat = *format;
        }
        else if (argument == "--view" && hasValue)
            options.viewDirectory = argv[++i];
        else if (argument == "--seed" && hasValue)
        {
            options.seed = parseSeed(argv[++i]);
            if (!options.seed)
            {
                std::fprintf(stderr, "planex run: --seed needs a number from 0 to 4294967295\n");
                return std::nullopt;
            }
        }
        else
        {
            std::fprintf(stderr, "planex run: unknown or incomplete argument '%s'\n",
                         argument.c_str());
            return std::nullopt;
        }
    }
    return options;
}

/// Every message in the planner's log reports a problem that ends the stage it came from.
/// Prints them as one line on standard error, after `context` (which names the file the
/// problem is in), empties the log and returns true; false when the log is empty.
bool reportMessages(planex::PRM& prm, const std::string& context)
{
    if (prm.getMessages().empty())
        return false;
    std::string line = "planex: " + context + ":";
    const char* separator = " ";
    for (const std::string& message : prm.getMessages())
    {
        line += separator + message;
        separator = " ";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    prm.clearMessages();
    return true;
}

/// The user's settings file must hold the measurement switches when it exists.
bool settingsUsable(const std::string& file)
{
    planex::CRegistry registry;
    try
    {
        registry.openKey(planex::Statistic::kSettingsKey, 0, planex::CRegistry::kFullAccess);
        return true;
    }
    catch (const planex::CRegistryException& error)
    {
        std::error_code status;
        if (error.getErrorCode() == ENOENT && std::filesystem::exists(file, status))
            std::fprintf(stderr, "planex: the settings file '%s' has no [Statistics] section\n",
                         file.c_str());
        else
            std::fprintf(stderr, "planex: cannot read the settings file '%s': %s\n", file.c_str(),
                         std::strerror(error.getErrorCode()));
        return false;
    }
}

/// Builds the roadmap on a worker thread while this thread shows the termination
/// criterion's progress (on a terminal) and Ctrl-C requests a stop.
void buildRoadmap(planex::PRM& prm, planex::Statistic& statistic, bool showProgress)
{
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            prm.createPRM(&statistic);
            done = true;
        });
    while (!done)
    {
        if (showProgress)
        {
            const int progress = std::clamp(prm.getConstructionProgress(), 0, 100);
            const int filled = progress * kProgressBarWidth / 100;
            std::fprintf(stderr, "\r  [%s%s] %3d%%", std::string(filled, '#').c_str(),
                         std::string(kProgressBarWidth - filled, ' ').c_str(), progress);
        }
        std::this_thread::sleep_for(kProgressInterval);
    }
    worker.join();
    if (showProgress)
        std::fprintf(stderr, "\r%*s\r", kProgressBarWidth + 10, "");
}

/// The roadmap is drawn for a view: as lines, unless the problem asks for more.
void drawRoadmapForView(planex::PRM& prm)
{
    planex::PRMComponent* method = prm.getComponent("Graph construction")->getActiveMethod();
    const planex::PRMParameter* mode = method->getParameters().find("Draw graph");
    if (mode != nullptr && std::atoi(mode->getValue().c_str()) == 0)
        method->getParameters().setParameter("Draw graph", "1");
}

/// Plays the current path back and writes the view into `directory`; says where, or why not.
bool writeView(planex::PRM& prm, const std::string& problemFile, const std::string& directory,
               const std::string& note)
{
    prm.animateOver(kViewSeconds);
    std::string problem;
    const std::vector<std::string> written =
        prm.writeView(directory, std::filesystem::path(problemFile).stem().string(), note, problem);
    if (written.empty())
    {
        std::fprintf(stderr, "planex: cannot write the view: %s\n", problem.c_str());
        return false;
    }
    std::printf("View written to %s (open it in a browser); also", written[1].c_str());
    for (std::size_t i = 0; i < written.size(); ++i)
        if (i != 1)
            std::printf(" %s", written[i].c_str());
    std::printf("\n");
    return true;
}

void printStatistics(const planex::Statistic& statistic)
{
    std::printf("Measurements:\n");
    for (std::size_t i = 0; i < statistic.statisticNames.size(); ++i)
        std::printf("  %-34s %s\n", statistic.statisticNames[i].c_str(),
                    statistic.statisticValues[i].c_str());
}

int run(const RunOptions& options)
{
    if (options.seed)
        planex::seedRandom(*options.seed);
    // Drawing costs time and memory: the planner draws only for a view.
    planex::PRM prm(options.viewDirectory.has_value());
    const std::string problem = "'" + options.problem + "'";
    // A message after a load that succeeded comes from the data the library reads on its
    // own (the robot lookup table).
    if (!prm.loadXML(options.problem))
    {
        if (!reportMessages(prm, "cannot load the problem file " + problem))
            std::fprintf(stderr, "planex: cannot load the problem file %s\n", problem.c_str());
        return kExitFailure;
    }
    if (reportMessages(prm, "cannot load the problem file " + problem))
        return kExitFailure;
    std::printf("Problem %s\n", options.problem.c_str());
    for (const char* family :
         {"Robot", "Sampling", "Neighbor", "Local planner", "Termination", "Optimization"})
    {
        const planex::PRMComponent* method = prm.getComponent(family)->getActiveMethod();
        std::printf("  %-14s %s\n", family, method ? method->getName().c_str() : "(none)");
    }
    if (options.optimizer && !prm.getComponent("Optimization")->selectMethod(*options.optimizer))
    {
        std::fprintf(stderr, "planex: no optimizer named '%s'\n", options.optimizer->c_str());
        return kExitUsage;
    }

    if (options.viewDirectory)
        drawRoadmapForView(prm);

    // Every measurement is recorded unless the user's settings file exists; then its
    // switches decide.
    const std::string settingsFile = planex::CRegistry::settingsFilePath();
    std::error_code settingsError;
    const bool settingsExist = std::filesystem::exists(settingsFile, settingsError);
    if (settingsExist && !settingsUsable(settingsFile))
        return kExitFailure;

    prm.createEnvironment();
    if (reportMessages(prm, "cannot build the scene of " + problem))
        return kExitFailure;

    planex::Statistic statistic(!settingsExist);
    const bool terminal = !options.quiet && isatty(STDERR_FILENO) == 1;
    InterruptScope interruptScope(prm);
    // Says once per stage that a Ctrl-C ended it early.
    int interruptsSeen = 0;
    const auto noteInterrupt = [&](const char* stage)
    {
        if (interrupts.load() == interruptsSeen)
            return;
        interruptsSeen = interrupts.load();
        if (stage == nullptr)
            std::fprintf(stderr, "planex: Ctrl-C: the run ends with what it has\n");
        else
            std::fprintf(stderr, "planex: Ctrl-C: %s ended early%s\n", stage,
                         InterruptScope::endRun() ? "; the run ends with what it has" : "");
    };

    buildRoadmap(prm, statistic, terminal);
    prm.getStatistics(&statistic, planex::PRM_EVENT_CONSTRUCTION);
    noteInterrupt("the roadmap construction");
    if (reportMessages(prm, "cannot build the roadmap of " + problem))
        return kExitFailure;

    bool solved = false;
    if (!InterruptScope::endRun())
    {
        solved = prm.queryPRM(&statistic);
        prm.getStatistics(&statistic, planex::PRM_EVENT_QUERY);
        noteInterrupt("the query");
        if (reportMessages(prm, "cannot answer the query of " + problem))
            return kExitFailure;
    }
    if (solved && options.optimize && !InterruptScope::endRun())
    {
        const std::size_t before = prm.getPath().size();
        prm.optimizePath(&statistic);
        prm.getStatistics(&statistic, planex::PRM_EVENT_OPTIMIZATION);
        noteInterrupt("the optimization");
        if (reportMessages(prm, "cannot optimize the path of " + problem))
            return kExitFailure;
        std::printf("Optimized path: %zu configurations (from %zu)\n", prm.getPath().size(),
                    before);
    }
    printStatistics(statistic);
    // From here on the run ends as it would anyway; a Ctrl-C now changes nothing.
    const bool endedByUser = InterruptScope::endRun();
    if (endedByUser)
        noteInterrupt(nullptr);

    // Saving is not interrupted: the files are replaced whole or not at all.
    std::error_code error;
    std::filesystem::create_directories(options.outDirectory, error);
    if (!std::filesystem::is_directory(options.outDirectory, error))
    {
        std::fprintf(stderr, "planex: cannot create the output directory '%s'\n",
                     options.outDirectory.c_str());
        return kExitFailure;
    }
    bool written = true;
    const std::string graphFile = options.outDirectory + "/graph.xml";
    if (options.saveGraph && !prm.saveGraph(graphFile))
    {
        std::fprintf(stderr, "planex: cannot write %s\n", graphFile.c_str());
        written = false;
    }
    const std::string pathFile = options.outDirectory + "/path.xml";
    if (!solved)
    {
        std::printf("No path found.\n");
        // A path file of an earlier run would read as this run's answer.
        if (std::filesystem::symlink_status(pathFile, error).type() !=
                std::filesystem::file_type::not_found &&
            !std::filesystem::is_directory(pathFile, error) &&
            std::filesystem::remove(pathFile, error))
            std::printf("Removed %s of an earlier run.\n", pathFile.c_str());
        if (options.viewDirectory && !writeView(prm, options.problem, *options.viewDirectory, ""))
            return kExitFailure;
        return !written ? kExitFailure : endedByUser ? kExitInterrupted : kExitNoPath;
    }
    if (!prm.savePath(pathFile, options.pathFormat))
    {
        std::fprintf(stderr, "planex: cannot write %s\n", pathFile.c_str());
        return kExitFailure;
    }
    std::printf("Path of %zu configurations written to %s (rotations: %s)\n", prm.getPath().size(),
                pathFile.c_str(), planex::rotationFormatName(options.pathFormat));
    if (options.viewDirectory && !writeView(prm, options.problem, *options.viewDirectory, ""))
        return kExitFailure;
    return !written ? kExitFailure : endedByUser ? kExitInterrupted : kExitOk;
}

/// `planex view PROBLEM PATH [--view DIR]`: the view of a path file, without planning.
int view(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "planex view: needs a problem file and a path file\n");
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string problemFile = argv[2];
    const std::string pathFile = argv[3];
    std::string directory = ".";
    for (int i = 4; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--view" && i + 1 < argc)
            directory = argv[++i];
        else
        {
            std::fprintf(stderr, "planex view: unknown or incomplete argument '%s'\n",
                         argument.c_str());
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
    }

    planex::PRM prm(true);
    const std::string problem = "'" + problemFile + "'";
    if (!prm.loadXML(problemFile))
    {
        if (!reportMessages(prm, "cannot load the problem file " + problem))
            std::fprintf(stderr, "planex: cannot load the problem file %s\n", problem.c_str());
        return kExitFailure;
    }
    if (reportMessages(prm, "cannot load the problem file " + problem))
        return kExitFailure;
    // The path comes from the file, as the adding method "Load from file" reads it.
    prm.getComponent("Adding method")
        ->setMethodParameters("Load from file", {"Filename"}, {pathFile}, true);
    prm.createEnvironment();
    if (reportMessages(prm, "cannot build the scene of " + problem))
        return kExitFailure;
    if (!prm.queryPRM(nullptr) || prm.getPath().empty())
    {
        if (!reportMessages(prm, "cannot read the path file '" + pathFile + "'"))
            std::fprintf(stderr, "planex: cannot read the path file '%s'\n", pathFile.c_str());
        return kExitFailure;
    }
    return writeView(prm, problemFile, directory, "path read from " + pathFile) ? kExitOk
                                                                                : kExitFailure;
}

std::string configurationText(const planex::CVector& configuration)
{
    std::string text;
    for (float value : configuration)
        text += (text.empty() ? "" : " ") + planex::floatToExactString(value);
    return text;
}

int check(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "planex check: needs a problem file and a path file\n");
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string problem = argv[2];
    const std::string pathFile = argv[3];
    float step = 0.0f;
    for (int i = 4; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--step" && i + 1 < argc)
        {
            const std::string text = argv[++i];
            char* end = nullptr;
            step = std::strtof(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(step > 0.0f) || !std::isfinite(step))
            {
                std::fprintf(stderr, "planex check: --step needs a positive number\n");
                return kExitUsage;
            }
        }
        else
        {
            std::fprintf(stderr, "planex check: unknown or incomplete argument '%s'\n",
                         argument.c_str());
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
    }

    planex::PRM prm(false);
    const std::string quotedProblem = "'" + problem + "'";
    if (!prm.loadXML(problem))
    {
        if (!reportMessages(prm, "cannot load the problem file " + quotedProblem))
            std::fprintf(stderr, "planex: cannot load the problem file %s\n",
                         quotedProblem.c_str());
        return kExitFailure;
    }
    if (reportMessages(prm, "cannot load the problem file " + quotedProblem))
        return kExitFailure;
    prm.createEnvironment();
    if (reportMessages(prm, "cannot build the scene of " + quotedProblem))
        return kExitFailure;
    prm.getComponent("Local planner")->selectMethod(kCertifiedPlanner);
    if (!prm.loadPath(pathFile))
    {
        if (!reportMessages(prm, "cannot read the path file '" + pathFile + "'"))
            std::fprintf(stderr, "planex: cannot read the path file '%s'\n", pathFile.c_str());
        return kExitFailure;
    }
    std::string why;
    const std::vector<planex::MotionCheck> checks = prm.checkPath(prm.getPath(), step, why);
    if (!why.empty())
    {
        std::fprintf(stderr, "planex: cannot check '%s': %s\n", pathFile.c_str(), why.c_str());
        return kExitFailure;
    }

    // Configurations are printed in the rotation format of the file they came from.
    const planex::RotationFormat format = prm.getPathFormat();
    std::printf("Path %s (rotations: %s): %zu motions of robot %s\n", pathFile.c_str(),
                planex::rotationFormatName(format), checks.size(),
                prm.getComponent("Robot")->getActiveMethod()->getName().c_str());
    std::size_t colliding = 0;
    for (std::size_t i = 0; i < checks.size(); ++i)
    {
        const planex::MotionCheck& motion = checks[i];
        std::printf("  motion %zu: %s, smallest clearance %.6g (%d walk steps)\n", i + 1,
                    motion.free()         ? "free"
                    : motion.walkCollides ? "COLLIDES"
                                          : "NOT PROVEN FREE",
                    static_cast<double>(motion.smallestClearance), motion.walkSteps);
        if (!motion.free())
            ++colliding;
        if (motion.walkCollides)
        {
            std::printf("    first colliding configuration: %s\n",
                        configurationText(prm.inFormat(motion.firstCollision, format)).c_str());
            if (motion.penetration >= 0.0f)
                std::printf("    penetration depth: %.6g\n",
                            static_cast<double>(motion.penetration));
            else
                std::printf("    penetration depth: none (within the robot's clearance or "
                            "touching)\n");
        }
        else if (!motion.edgeTestFree)
        {
            std::printf("    the certified test cannot prove it free; the walk found no "
                        "collision\n");
        }
    }
    if (colliding == 0)
    {
        std::printf("All %zu motions are free.\n", checks.size());
        return kExitOk;
    }
    std::printf("%zu of %zu motions are not free.\n", colliding, checks.size());
    return kExitCollides;
}

int importProblem(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string file = argv[2];
    planex::ProblemImporter::Options options;
    options.outDirectory = ".";
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--copy-meshes")
            options.copyMeshes = true;
        else if (argument == "--out" && hasValue)
            options.outDirectory = argv[++i];
        else if (argument == "--reference" && hasValue &&
                 (std::string_view(argv[i + 1]) == "mean" ||
                  std::string_view(argv[i + 1]) == "origin"))
            options.referencePoint = std::string_view(argv[++i]) == "mean"
                                         ? planex::ProblemImporter::ReferencePoint::VertexMean
                                         : planex::ProblemImporter::ReferencePoint::MeshOrigin;
        else
        {
            std::fprintf(stderr, "planex import: unknown or incomplete argument '%s'\n",
                         argument.c_str());
            return kExitUsage;
        }
    }

    std::string error;
    std::vector<std::string> warnings;
    const std::optional<planex::CfgProblem> problem =
        planex::CfgProblem::read(file, error, warnings);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
    if (!problem)
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return kExitFailure;
    }
    const std::string name = std::filesystem::path(file).stem().string();
    const std::string written = planex::ProblemImporter::write(*problem, name, options, error);
    if (written.empty())
    {
        std::fprintf(stderr, "error: %s: %s\n", file.c_str(), error.c_str());
        return kExitFailure;
    }
    std::printf("wrote %s (%s problem)\nplan it with: planex run %s\n", written.c_str(),
                problem->planar ? "planar" : "3-D", written.c_str());
    return kExitOk;
}

int catalogue(int argc, char** argv)
{
    if (argc > 3)
    {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    planex::PRM prm(false);
    const std::string text = "<?xml version=\"1.0\" ?>\n" + prm.toXMLString(true);
    if (argc == 2)
    {
        std::fputs(text.c_str(), stdout);
        return kExitOk;
    }
    if (!planex::File::write(argv[2], text))
    {
        std::fprintf(stderr, "planex: cannot write %s\n", argv[2]);
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    // Standard output carries results (the measurement table, the catalogue); the library's
    // warnings go to standard error with the host's own messages.
    planex::setWarningsToStandardError(true);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help")
    {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--help")
        {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
    if (command == "run")
    {
        const std::optional<RunOptions> options = parseRun(argc, argv);
        if (!options)
        {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
        return run(*options);
    }
    if (command == "catalogue")
        return catalogue(argc, argv);
    if (command == "check")
        return check(argc, argv);
    if (command == "view")
        return view(argc, argv);
    if (command == "import")
        return importProblem(argc, argv);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
