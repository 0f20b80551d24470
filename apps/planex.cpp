// Command-line host of the planex library: runs a problem file through every stage and
// reports what each produced, or writes the catalogue of every method and parameter.
#include "BenchCommand.h"
#include "CommandLine.h"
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

using namespace planex::host;

namespace
{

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
int view(const ViewOptions& options)
{
    const std::string& problemFile = options.problem;
    const std::string& pathFile = options.path;
    const std::string& directory = options.directory;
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
    {
        if (!text.empty())
            text += ' ';
        text += planex::floatToExactString(value);
    }
    return text;
}

int check(const CheckOptions& options)
{
    const std::string& problem = options.problem;
    const std::string& pathFile = options.path;
    const float step = options.step;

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

int importProblem(const ImportOptions& arguments)
{
    const std::string& file = arguments.file;
    const planex::ProblemImporter::Options& options = arguments.options;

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

int catalogue(const CatalogueOptions& options)
{
    planex::PRM prm(false);
    const std::string text = "<?xml version=\"1.0\" ?>\n" + prm.toXMLString(true);
    if (!options.file)
    {
        std::fputs(text.c_str(), stdout);
        return kExitOk;
    }
    if (!planex::File::write(*options.file, text))
    {
        std::fprintf(stderr, "planex: cannot write %s\n", options.file->c_str());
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
    CommandLine commandLine;
    if (const std::optional<int> done = parseCommandLine(argc, argv, commandLine))
        return *done;
    switch (commandLine.command)
    {
    case Command::Run:
        return run(commandLine.run);
    case Command::View:
        return view(commandLine.view);
    case Command::Check:
        return check(commandLine.check);
    case Command::Import:
        return importProblem(commandLine.import);
    case Command::Catalogue:
        return catalogue(commandLine.catalogue);
    case Command::Bench:
        return planex::benchCommand(commandLine.bench.arguments);
    }
    return kExitUsage;
}
