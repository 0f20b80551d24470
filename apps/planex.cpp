// Command-line host of the planex library.
#include "components/PRMComponent.h"
#include "planner/PRM.h"

#include <cstdio>
#include <string>

namespace
{

constexpr const char* kFamilies[] = {
    "Construction",  "Robot",         "Sampling",     "Neighbor",    "Metric",
    "Local planner", "Adding method", "Optimization", "Termination", "Graph construction"};

void printUsage()
{
    std::printf("usage: planex run <problem.xml>\n");
}

void printMessages(const planex::PRM& prm)
{
    for (const std::string& message : prm.getMessages())
        std::printf("message: %s\n", message.c_str());
}

int runProblem(const std::string& fileName)
{
    planex::PRM prm(false);
    if (!prm.loadXML(fileName))
    {
        printMessages(prm);
        return 1;
    }
    std::printf("Loaded problem %s\n", fileName.c_str());
    for (const char* familyName : kFamilies)
    {
        const planex::PRMComponent* family = prm.getComponent(familyName);
        const planex::PRMComponent* method = family ? family->getActiveMethod() : nullptr;
        std::printf("  %-20s %s\n", familyName,
                    method ? method->getName().c_str() : "(no method built yet)");
    }
    prm.createEnvironment();
    std::printf("Built the scene%s\n", prm.getMessages().empty() ? "" : " (with messages)");
    printMessages(prm);
    std::printf("The planning stages are not built yet: nothing was planned.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "run")
        return runProblem(argv[2]);
    printUsage();
    return 2;
}
