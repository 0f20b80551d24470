// Parameter values in problem files: values that break a method's arithmetic (undefined
// conversions, motions of countless steps, endless trials) are refused when the file is
// loaded, each with one message that names the method, the parameter, the value and the range.
#include "planner/PRM.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace planex;

namespace
{

// One case: the element, method and parameter that a generated problem file sets, the value
// written for it, and the single message the loader must report.
struct ParameterCase
{
    // The messages show this name with its underscore turned into a space, as "Local_planner"
    // becomes "Local planner".
    const char* family; // element name in the file
    const char* method;
    const char* parameter;
    // Written into the attribute verbatim, so text that is not a number ("many", "nan") or is
    // padded (" 1 ") reaches the loader unchanged.
    const char* value;
    // The whole expected message text, compared exactly.
    const char* message; // empty when the value is accepted
};

class ProblemParametersTest : public testing::TestWithParam<ParameterCase>
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from sharing a file;
        // within one process the name is reused, since TearDown removes it after each case.
        file_ = (std::filesystem::temp_directory_path() /
                 ("planex_parameters_" + std::to_string(::getpid()) + ".xml"))
                    .string();
    }
    void TearDown() override { std::filesystem::remove(file_); }

    std::string file_;
};

// Each case writes a problem file with one parameter setting, loads it, and checks the result.
TEST_P(ProblemParametersTest, OutOfRangeValuesAreRefusedAtLoad)
{
    const ParameterCase& c = GetParam();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // loadXML reads it. The first case writes <Problem><Prm><Sampling name="Uniform grid"><Param
    // name="Grow factor" value="nan"/></Sampling></Prm></Problem>.
    std::ofstream(file_) << "<Problem><Prm><" << c.family << " name=\"" << c.method
                         << "\"><Param name=\"" << c.parameter << "\" value=\"" << c.value
                         << "\"/></" << c.family << "></Prm></Problem>\n";
    // A new planner for each case, so messages from an earlier case cannot carry over.
    PRM prm(false);
    const bool accepted = std::string(c.message).empty();
    // A refused value must make the whole load fail, not just be skipped.
    EXPECT_EQ(prm.loadXML(file_), accepted);
    // Exactly one message on refusal: a second message or a reworded one fails the case, and an
    // accepted value must leave none.
    EXPECT_EQ(prm.getMessages(),
              accepted ? std::vector<std::string>{} : std::vector<std::string>{c.message});
}

INSTANTIATE_TEST_SUITE_P(
    Findings, ProblemParametersTest,
    testing::Values(
        ParameterCase{"Sampling", "Uniform grid", "Grow factor", "nan",
                      "Component Sampling-Uniform grid: \"Grow factor\" = \"nan\" refused, it "
                      "must be a number from 0.01 to 1000."},
        ParameterCase{"Sampling", "Cell based", "Grow factor", "-1e30",
                      "Component Sampling-Cell based: \"Grow factor\" = \"-1e30\" refused, it "
                      "must be a number from 0.01 to 1000."},
        ParameterCase{"Sampling", "Cell based", "Grow factor", "inf",
                      "Component Sampling-Cell based: \"Grow factor\" = \"inf\" refused, it "
                      "must be a number from 0.01 to 1000."},
        ParameterCase{"Local_planner", "Straight line - resolution", "Step size", "1e-30",
                      "Component Local planner-Straight line - resolution: \"Step size\" = "
                      "\"1e-30\" refused, it must be a number from 0.001 to 2."},
        ParameterCase{"Local_planner", "Straight line - incremental", "Step size", "0",
                      "Component Local planner-Straight line - incremental: \"Step size\" = "
                      "\"0\" refused, it must be a number from 0.001 to 2."},
        ParameterCase{"Local_planner", "Rotate-At-S", "s", "-2147483648",
                      "Component Local planner-Rotate-At-S: \"s\" = \"-2147483648\" refused, it "
                      "must be a number from 0 to 1."},
        ParameterCase{"Sampling", "Nearest contact", "Max trials", "2147483648",
                      "Component Sampling-Nearest contact: \"Max trials\" = \"2147483648\" "
                      "refused, it must be a whole number from 1 to 100."},
        ParameterCase{"Termination", "Maximal nodes", "Max number of nodes", "many",
                      "Component Termination-Maximal nodes: \"Max number of nodes\" = \"many\" "
                      "refused, it must be a whole number from 1 to 10000000."},
        ParameterCase{"Neighbor", "Nearest-k", "Max nothing", "1",
                      "Component Neighbor-Nearest-k: there is no parameter \"Max nothing\"."},
        ParameterCase{"Sampling", "Uniform grids", "Grow factor", "2",
                      "Component Sampling-Uniform grids doesn't exist!"},
        // Values of the ranges, their sentinels included, are taken.
        ParameterCase{"Termination", "Maximal nodes", "Max number of nodes", "1", ""},
        ParameterCase{"Termination", "Path found", "Maximum running time", "20000", ""},
        ParameterCase{"Neighbor", "Nearest-k", "Max neighbors", "-1", ""},
        ParameterCase{"Local_planner", "Rotate-At-S", "s", " 1 ", ""}));

} // namespace
