// Command-line host of the planex library: runs a problem file through every stage and
// reports what each produced.
#include "components/PRMComponent.h"
#include "components/Statistic.h"
#include "planner/PRM.h"
#include "planner/PRMEvent.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace
{

struct Options
{
    std::string problem;
    std::optional<std::string> optimizer;
    bool optimize = true;
    std::optional<std::string> pathFile;
};

void printUsage()
{
    std::printf("usage: planex run <problem.xml> [--optimizer NAME] [--no-optimize]"
                " [--save-path FILE]\n");
}

/// Strict parsing: every argument must be known and complete.
std::optional<Options> parseArguments(int argc, char** argv)
{
    if (argc < 3 || std::string(argv[1]) != "run")
        return std::nullopt;
    Options options;
    options.problem = argv[2];
    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--no-optimize")
            options.optimize = false;
        else if (argument == "--optimizer" && i + 1 < argc)
            options.optimizer = argv[++i];
        else if (argument == "--save-path" && i + 1 < argc)
            options.pathFile = argv[++i];
        else
        {
            std::fprintf(stderr, "planex: unknown or incomplete argument '%s'\n", argument.c_str());
            return std::nullopt;
        }
    }
    return options;
}

/// Prints and empties the planner's message log; true when there was a message.
bool flushMessages(planex::PRM& prm)
{
    const bool any = !prm.getMessages().empty();
    for (const std::string& message : prm.getMessages())
        std::printf("  message: %s\n", message.c_str());
    prm.clearMessages();
    return any;
}

std::string entry(const planex::Statistic& statistic, const char* name)
{
    const std::string* value = statistic.find(name);
    return value != nullptr ? *value : std::string("-");
}

int run(const Options& options)
{
    planex::PRM prm(false);
    if (!prm.loadXML(options.problem))
    {
        flushMessages(prm);
        return 1;
    }
    std::printf("Problem %s\n", options.problem.c_str());
    for (const char* family :
         {"Robot", "Sampling", "Neighbor", "Local planner", "Termination", "Optimization"})
    {
        const planex::PRMComponent* method = prm.getComponent(family)->getActiveMethod();
        std::printf("  %-14s %s\n", family, method ? method->getName().c_str() : "(none)");
    }
    flushMessages(prm);
    if (options.optimizer && !prm.getComponent("Optimization")->selectMethod(*options.optimizer))
    {
        std::fprintf(stderr, "planex: no optimizer named '%s'\n", options.optimizer->c_str());
        return 2;
    }

    prm.createEnvironment();
    flushMessages(prm);

    // Record every measurement, whatever the user's statistics settings say.
    planex::Statistic statistic(true);
    prm.createPRM(&statistic);
    prm.getStatistics(&statistic, planex::PRM_EVENT_CONSTRUCTION);
    std::printf("Roadmap: %s vertices, %s edges, %s components, %s ms\n",
                entry(statistic, "nr_nodes").c_str(), entry(statistic, "nr_edges").c_str(),
                entry(statistic, "nr_connected_components").c_str(),
                entry(statistic, "time_construction").c_str());
    flushMessages(prm);

    const bool solved = prm.queryPRM(&statistic);
    prm.getStatistics(&statistic, planex::PRM_EVENT_QUERY);
    flushMessages(prm);
    if (!solved)
    {
        std::printf("No path found.\n");
        return 3;
    }
    std::printf("Path: %zu configurations, length %s (query %s ms)\n", prm.getPath().size(),
                entry(statistic, "length_query_path").c_str(),
                entry(statistic, "time_query").c_str());

    if (options.optimize)
    {
        prm.optimizePath(&statistic);
        prm.getStatistics(&statistic, planex::PRM_EVENT_OPTIMIZATION);
        flushMessages(prm);
        std::printf("Optimized path: %zu configurations, length %s (%s ms)\n", prm.getPath().size(),
                    entry(statistic, "length_smoothed_path").c_str(),
                    entry(statistic, "optimization_time").c_str());
    }
    if (options.pathFile && !prm.savePath(*options.pathFile))
    {
        std::fprintf(stderr, "planex: cannot write %s\n", options.pathFile->c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parseArguments(argc, argv);
    if (!options)
    {
        printUsage();
        return 2;
    }
    return run(*options);
}
