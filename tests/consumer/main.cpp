// Plans one problem through the installed library: loads it, builds the scene and the
// roadmap, answers the query and prints whether a path was found and how many
// configurations it has.
#include "components/PRMComponent.h" // a header under its former name still compiles
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: planex_consumer PROBLEM.xml\n");
        return 2;
    }
    planex::seedRandom(1u);
    planex::PRM prm(false);
    if (!prm.loadXML(argv[1]))
    {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    planex::Statistic statistic;
    prm.createEnvironment();
    prm.createPRM(&statistic);
    const bool solved = prm.queryPRM(&statistic) && !prm.getPath().empty();
    std::printf("%s, path of %zu configurations\n", solved ? "solved" : "not solved",
                prm.getPath().size());
    return solved ? 0 : 3;
}
