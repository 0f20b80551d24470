// Problem files through the planner's loader, followed by a short construction and a query
// of what was loaded.
#include "FuzzSandbox.h"

#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "planner/PRM.h"

using namespace planex;

namespace
{

PRM& planner()
{
    static PRM prm(false);
    return prm;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    planner();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz::FuzzSandbox& sandbox = fuzz::FuzzSandbox::instance();
    sandbox.write("problem.xml", fuzz::inputText(data, size));
    PRM& prm = planner();
    if (prm.loadXML(sandbox.path("problem.xml")))
    {
        prm.clearMessages();
        // Whatever the file asks for, the construction stays short.
        prm.getComponent("Termination")
            ->setMethodParameters("Maximal nodes", {"Max number of nodes", "Maximum running time"},
                                  {"20", "200"}, true);
        prm.createEnvironment();
        Statistic statistic(true);
        prm.createPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
        prm.queryPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
    }
    prm.clearMessages();
    return 0;
}
