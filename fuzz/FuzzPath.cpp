// Path files read as the answer of a problem ("Load from file"), for the rope and for the
// free-flying robot (chosen by the input's length): measured, checked for clearance,
// optimized briefly and written again.
#include "FuzzSandbox.h"

#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "planner/PRM.h"

#include <memory>

using namespace planex;

namespace
{

/// A planner with the shipped problem loaded and its scene built, answering from the path
/// file in the sandbox and optimizing for a few milliseconds at most.
std::unique_ptr<PRM> plannerFor(const std::string& problem)
{
    auto prm = std::make_unique<PRM>(false);
    prm->loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/" + problem);
    prm->createEnvironment();
    prm->getComponent("Adding method")
        ->setMethodParameters("Load from file", {"Filename"},
                              {fuzz::FuzzSandbox::instance().path("path.xml")}, true);
    prm->getComponent("Optimization")
        ->setMethodParameters("Smooth all dofs", {"Time in ms"}, {"20"}, true);
    prm->clearMessages();
    return prm;
}

PRM& planner(bool rope)
{
    static const std::unique_ptr<PRM> ropePlanner = plannerFor("rope.xml");
    static const std::unique_ptr<PRM> rigidBodyPlanner =
        plannerFor("narrow_passage_rigid_body.xml");
    return rope ? *ropePlanner : *rigidBodyPlanner;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    planner(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz::FuzzSandbox& sandbox = fuzz::FuzzSandbox::instance();
    sandbox.write("path.xml", fuzz::inputText(data, size));
    PRM& prm = planner(size % 2 == 0);
    Statistic statistic(true);
    if (prm.queryPRM(&statistic))
    {
        prm.optimizePath(&statistic);
        prm.savePath(sandbox.path("written.xml"));
    }
    prm.clearMessages();
    return 0;
}
