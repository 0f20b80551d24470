// planex side by side with OMPL's PRM on the project's rigid-body problems: the planar body in
// the example maze and in a generated 10 x 10 maze, SE(2); the free-flying body at the narrow
// passage and in the twisting passage among a 50 000-triangle mesh, SE(3). The generated
// problems are written at run time (GeneratedProblems.h).
//
// OMPL plans in its SE2/SE3 state space with the robot's position bounds and the planex
// metric's rotation weight as the rotation subspace's weight. Its state validity checker
// places planex's own robot and runs planex's collision test, and its motion validator is
// planex's active local planner between the two states (the problem's, "Straight line -
// certified"): both planners see the same geometry through the same checks, counted by the
// same counter. planex runs with the problem's own methods and with its narrow-passage
// samplers, with the random rotation and with rotations uniform over all rotations (the
// latter only on problems with a free-flying body). Every run stops at the first solution or the
// time limit (wall clock, as both planners measure it); each configuration runs the same seeds.
// Printed per problem and planner: runs solved, median CPU seconds to the first solution (solved
// runs), median roadmap vertices, median collision checks, and CPU microseconds per check (the
// whole run divided by its checks). Times are process CPU time (OMPL's PRM grows its roadmap on a
// second thread), so other load on the machine counts little.
//
//   ompl_comparison_bench [--seeds N] [--time SECONDS] [--problem FILE] [--without-ompl]
//
// --without-ompl runs planex's configurations only (for profiling planex alone).
// --problem takes a file name of the list (twisting_passage_rigid_body.xml,
// generated_maze_planar_body.xml, an example's) or the path of any rigid-body problem.
//
// Built only when OMPL (Debian libompl-dev) is found; OMPL is never a dependency of the
// library.
#include "GeneratedProblems.h"
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "planner/PRM.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/CVector.h"
#include "util/Quaternion.h"
#include "util/RandomGenerator.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <ompl/base/MotionValidator.h>
#include <ompl/base/StateValidityChecker.h>
#include <ompl/base/spaces/SE2StateSpace.h>
#include <ompl/base/spaces/SE3StateSpace.h>
#include <ompl/geometric/SimpleSetup.h>
#include <ompl/geometric/planners/prm/PRM.h>
#include <ompl/util/Console.h>
#include <ompl/util/RandomNumbers.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace planex;
namespace ob = ompl::base;
namespace og = ompl::geometric;

const char* const kProblems[] = {"maze_planar_body.xml", "narrow_passage_rigid_body.xml"};

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

/// An example problem by its name, any other by its path.
std::string problemPath(const std::string& problem)
{
    if (problem.find('/') != std::string::npos)
        return problem;
    return std::string(PLANEX_SOURCE_DIR) + "/problems/" + problem;
}

std::string problemName(const std::string& problem)
{
    return std::filesystem::path(problem).filename().string();
}

/// One run: solved or not, CPU seconds, roadmap vertices, collision checks.
struct Run
{
    bool solved = false;
    double seconds = 0.0;
    double vertices = 0.0;
    double checks = 0.0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

void printRow(const std::string& problem, const std::string& planner, const std::vector<Run>& runs)
{
    std::vector<double> seconds;
    std::vector<double> vertices;
    std::vector<double> checks;
    double totalSeconds = 0.0;
    double totalChecks = 0.0;
    int solved = 0;
    for (const Run& run : runs)
    {
        if (run.solved)
        {
            ++solved;
            seconds.push_back(run.seconds);
        }
        vertices.push_back(run.vertices);
        checks.push_back(run.checks);
        totalSeconds += run.seconds;
        totalChecks += run.checks;
    }
    const double medianSeconds = median(seconds);
    std::printf("| %s | %s | %d/%zu | %s | %.0f | %.0f | %.1f |\n", problem.c_str(),
                planner.c_str(), solved, runs.size(),
                medianSeconds < 0.0 ? "-" : std::to_string(medianSeconds).substr(0, 6).c_str(),
                median(vertices), median(checks),
                totalChecks > 0.0 ? 1e6 * totalSeconds / totalChecks : 0.0);
    std::fflush(stdout);
}

/// The first query of a problem file in the robot's form: a quaternion DOF's three stored
/// angles (roll, pitch, yaw) become the quaternion.
bool readQuery(const std::string& problem, const RobotInfo& info, CVector& start, CVector& goal)
{
    const XMLParser parser(problemPath(problem));
    const XMLNode* root = parser.getRoot();
    if (root == nullptr)
        return false;
    for (const XMLNode* queries : root->getChildren("Queries"))
    {
        for (const XMLNode* query : queries->getChildren())
        {
            CVector* targets[] = {&start, &goal};
            const char* parts[] = {"Start", "Goal"};
            for (int part = 0; part < 2; ++part)
            {
                std::vector<float> stored;
                for (const XMLNode* side : query->getChildren(parts[part]))
                    for (const XMLNode* configuration : side->getChildren("Configuration"))
                        for (const XMLNode* parameter : configuration->getChildren("Param"))
                            for (const XMLAttribute* value : parameter->getAttributes("value"))
                                stored.push_back(std::stof(value->second));
                std::vector<float> values;
                std::size_t next = 0;
                for (const RobotDof& dof : info.getDofs())
                {
                    if (dof.getType() == DofType::Quaternion)
                    {
                        if (next + 3 > stored.size())
                            return false;
                        float q[4];
                        storeQuaternion(fromEuler(stored[next], stored[next + 1], stored[next + 2]),
                                        q);
                        values.insert(values.end(), q, q + 4);
                        next += 3;
                    }
                    else
                    {
                        if (next >= stored.size())
                            return false;
                        values.push_back(stored[next++]);
                    }
                }
                *targets[part] = CVector(values);
            }
            return true;
        }
    }
    return false;
}

/// A planex planner with the problem loaded and its scene built.
std::unique_ptr<PRM> loadPlanner(const std::string& problem)
{
    auto prm = std::make_unique<PRM>(false);
    if (!prm->loadXML(problemPath(problem)))
        return nullptr;
    prm->createEnvironment();
    if (!prm->getMessages().empty())
        return nullptr;
    return prm;
}

Robot& activeRobot(PRM& prm)
{
    return *prm.getComponent("Robot")->activeAs<Robot>();
}

/// True when the problem's robot turns with a quaternion.
bool turnsInSpace(const std::string& problem)
{
    std::unique_ptr<PRM> prm = loadPlanner(problem);
    if (!prm)
        return false;
    for (const RobotDof& dof : activeRobot(*prm).getInfo()->getDofs())
        if (dof.getType() == DofType::Quaternion)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// OMPL

/// The robot's two forms: OMPL's SE2 (x, y, yaw in [-π, π)) or SE3 state and planex's
/// configuration (x, y, angle in [0, 2π)) or (x, y, z, qx, qy, qz, qw).
struct StateForms
{
    bool planar = true;

    void toConfiguration(const ob::State* state, CVector& configuration) const
    {
        if (planar)
        {
            const auto* se2 = state->as<ob::SE2StateSpace::StateType>();
            const float yaw = static_cast<float>(se2->getYaw());
            configuration =
                CVector{static_cast<float>(se2->getX()), static_cast<float>(se2->getY()),
                        yaw < 0.0f ? yaw + kTwoPi : yaw};
            return;
        }
        const auto* se3 = state->as<ob::SE3StateSpace::StateType>();
        const auto& rotation = se3->rotation();
        configuration = CVector{static_cast<float>(se3->getX()), static_cast<float>(se3->getY()),
                                static_cast<float>(se3->getZ()), static_cast<float>(rotation.x),
                                static_cast<float>(rotation.y),  static_cast<float>(rotation.z),
                                static_cast<float>(rotation.w)};
    }

    void toState(const CVector& configuration, ob::State* state) const
    {
        if (planar)
        {
            auto* se2 = state->as<ob::SE2StateSpace::StateType>();
            se2->setXY(configuration[0], configuration[1]);
            const double yaw = configuration[2];
            se2->setYaw(yaw >= M_PI ? yaw - 2.0 * M_PI : yaw);
            return;
        }
        auto* se3 = state->as<ob::SE3StateSpace::StateType>();
        se3->setXYZ(configuration[0], configuration[1], configuration[2]);
        auto& rotation = se3->rotation();
        rotation.x = configuration[3];
        rotation.y = configuration[4];
        rotation.z = configuration[5];
        rotation.w = configuration[6];
    }
};

/// planex's collision test of the robot at a state.
class PlanexValidity : public ob::StateValidityChecker
{
public:
    PlanexValidity(const ob::SpaceInformationPtr& information, Robot& robot, int obstacles,
                   StateForms forms)
        : ob::StateValidityChecker(information), robot_(&robot), obstacles_(obstacles),
          forms_(forms)
    {
    }

    bool isValid(const ob::State* state) const override
    {
        CVector configuration;
        forms_.toConfiguration(state, configuration);
        return si_->satisfiesBounds(state) && !robot_->collides(configuration, obstacles_);
    }

private:
    Robot* robot_;
    int obstacles_;
    StateForms forms_;
};

/// planex's active local planner between two states.
class PlanexMotion : public ob::MotionValidator
{
public:
    PlanexMotion(const ob::SpaceInformationPtr& information, Robot& robot, int obstacles,
                 StateForms forms)
        : ob::MotionValidator(information), robot_(&robot), obstacles_(obstacles), forms_(forms)
    {
    }

    bool checkMotion(const ob::State* a, const ob::State* b) const override
    {
        CVector from;
        CVector to;
        forms_.toConfiguration(a, from);
        forms_.toConfiguration(b, to);
        const bool free = !robot_->collidesEdge(from, to, obstacles_);
        if (free)
            ++valid_;
        else
            ++invalid_;
        return free;
    }

    bool checkMotion(const ob::State* a, const ob::State* b,
                     std::pair<ob::State*, double>& lastValid) const override
    {
        const bool free = checkMotion(a, b);
        if (!free)
        {
            if (lastValid.first != nullptr)
                si_->copyState(lastValid.first, a);
            lastValid.second = 0.0;
        }
        return free;
    }

private:
    Robot* robot_;
    int obstacles_;
    StateForms forms_;
};

Run runOmpl(const std::string& problem, double timeLimit)
{
    Run run;
    std::unique_ptr<PRM> prm = loadPlanner(problem);
    if (!prm)
        return run;
    Robot& robot = activeRobot(*prm);
    const RobotInfo& info = *robot.getInfo();
    const int obstacles = robot.getEnvironment()->getSceneGroup();
    CVector start;
    CVector goal;
    if (!readQuery(problem, info, start, goal))
        return run;

    StateForms forms;
    forms.planar = info.getDofs().size() == 3;
    const int translations = forms.planar ? 2 : 3;
    ob::RealVectorBounds bounds(translations);
    for (int i = 0; i < translations; ++i)
    {
        bounds.setLow(i, info.getDof(static_cast<std::size_t>(i)).getMin());
        bounds.setHigh(i, info.getDof(static_cast<std::size_t>(i)).getMax());
    }
    // planex measures a rotation as weight x angle (a quaternion: x half the angle, which is
    // OMPL's SO3 distance); OMPL adds the subspace distances with these weights.
    const double rotationWeight = info.getDof(static_cast<std::size_t>(translations)).getWeight();
    ob::StateSpacePtr space;
    if (forms.planar)
    {
        auto se2 = std::make_shared<ob::SE2StateSpace>();
        se2->setBounds(bounds);
        se2->setSubspaceWeight(1, rotationWeight);
        space = se2;
    }
    else
    {
        auto se3 = std::make_shared<ob::SE3StateSpace>();
        se3->setBounds(bounds);
        se3->setSubspaceWeight(1, rotationWeight);
        space = se3;
    }
    og::SimpleSetup setup(space);
    const ob::SpaceInformationPtr& information = setup.getSpaceInformation();
    setup.setStateValidityChecker(
        std::make_shared<PlanexValidity>(information, robot, obstacles, forms));
    information->setMotionValidator(
        std::make_shared<PlanexMotion>(information, robot, obstacles, forms));
    ob::ScopedState<> startState(space);
    ob::ScopedState<> goalState(space);
    forms.toState(start, startState.get());
    forms.toState(goal, goalState.get());
    setup.setStartAndGoalStates(startState, goalState);
    auto planner = std::make_shared<og::PRM>(information);
    setup.setPlanner(planner);
    setup.setup();

    const int checksBefore = robot.getCollisionChecks();
    const double began = processSeconds();
    const ob::PlannerStatus status = setup.solve(timeLimit);
    run.seconds = processSeconds() - began;
    run.solved = status == ob::PlannerStatus::EXACT_SOLUTION;
    run.vertices = static_cast<double>(planner->milestoneCount());
    run.checks = robot.getCollisionChecks() - checksBefore;
    return run;
}

// ---------------------------------------------------------------------------------------
// planex

/// A planex configuration: the sampler and neighbor method (null: the problem's own), and
/// whether the sampler draws rotations uniformly over all rotations.
struct PlanexMethods
{
    const char* label;
    const char* sampler;
    const char* neighbor;
    bool uniformRotations = false;
};

Run runPlanex(const std::string& problem, const PlanexMethods& methods, uint32_t seed,
              double timeLimit)
{
    Run run;
    std::unique_ptr<PRM> prm = loadPlanner(problem);
    if (!prm)
        return run;
    if (methods.sampler != nullptr)
        prm->getComponent("Sampling")->selectMethod(methods.sampler);
    if (methods.neighbor != nullptr)
        prm->getComponent("Neighbor")->selectMethod(methods.neighbor);
    if (methods.uniformRotations)
        prm->getComponent("Sampling")
            ->getActiveMethod()
            ->getParameters()
            .setParameter("Uniform rotations", "true");
    PRMComponent* termination = prm->getComponent("Termination");
    termination->selectMethod("Path found");
    termination->getActiveMethod()->getParameters().setParameter(
        "Maximum running time", std::to_string(static_cast<int>(timeLimit * 1000.0)));
    seedRandom(seed);
    Statistic statistic(true);
    const double began = processSeconds();
    prm->createPRM(&statistic);
    // The query without a record: the path's clearance is a measurement, not planning, and
    // OMPL's time to a solution includes no such walk along the path.
    run.solved = prm->queryPRM(nullptr);
    run.seconds = processSeconds() - began;
    prm->getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
    prm->getStatistics(&statistic, PRM_EVENT_QUERY);
    const std::string* solved = statistic.find("query_solved");
    run.solved = run.solved && solved != nullptr && *solved == "1";
    const std::string* vertices = statistic.find("nr_nodes");
    const std::string* checks = statistic.find("nr_collision_checks");
    run.vertices = vertices != nullptr ? std::stod(*vertices) : 0.0;
    run.checks = checks != nullptr ? std::stod(*checks) : 0.0;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    int seeds = 10;
    double timeLimit = 20.0;
    bool withOmpl = true;
    std::vector<std::string> problems(std::begin(kProblems), std::end(kProblems));
    const std::filesystem::path generated =
        std::filesystem::temp_directory_path() / "planex_ompl_comparison_bench";
    problems.push_back(bench::writePlanarMaze(generated));
    problems.push_back(bench::writeTwistingPassage(generated));
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--without-ompl")
            withOmpl = false;
        else if (option == "--seeds" && hasValue)
            seeds = std::max(1, std::atoi(argv[++i]));
        else if (option == "--time" && hasValue)
            timeLimit = std::max(0.1, std::atof(argv[++i]));
        else if (option == "--problem" && hasValue)
        {
            // A problem of the list by its file name, or any problem file by its path.
            const std::string wanted = argv[++i];
            const auto known = std::find_if(problems.begin(), problems.end(),
                                            [&](const std::string& problem)
                                            { return problemName(problem) == wanted; });
            problems = {known != problems.end() ? *known : wanted};
        }
        else
        {
            std::fprintf(stderr,
                         "usage: %s [--seeds N] [--time SECONDS] [--problem FILE] "
                         "[--without-ompl]\n",
                         argv[0]);
            return 1;
        }
    }
    ompl::msg::setLogLevel(ompl::msg::LOG_WARN);
    ompl::RNG::setSeed(1);

    const PlanexMethods planexMethods[] = {
        {"planex (problem's methods)", nullptr, nullptr},
        {"planex Bridge test", "Bridge test", "Heuristic loop"},
        {"planex Gaussian", "Gaussian", "Heuristic loop"},
        {"planex (problem's methods), uniform rotations", nullptr, nullptr, true},
        {"planex Bridge test, uniform rotations", "Bridge test", "Heuristic loop", true},
    };
    std::printf("%d seeds, %.0f s limit per run (wall clock), times in CPU seconds\n\n", seeds,
                timeLimit);
    std::printf("| problem | planner | solved | median s to first solution | median vertices "
                "| median checks | us per check |\n|---|---|---|---|---|---|---|\n");
    for (const std::string& problem : problems)
    {
        std::vector<Run> runs;
        if (withOmpl)
        {
            for (int seed = 1; seed <= seeds; ++seed)
                runs.push_back(runOmpl(problem, timeLimit));
            printRow(problemName(problem), "OMPL PRM", runs);
        }
        const bool freeFlying = turnsInSpace(problem);
        for (const PlanexMethods& methods : planexMethods)
        {
            if (methods.uniformRotations && !freeFlying)
                continue;
            runs.clear();
            for (int seed = 1; seed <= seeds; ++seed)
                runs.push_back(runPlanex(problem, methods, static_cast<uint32_t>(seed), timeLimit));
            printRow(problemName(problem), methods.label, runs);
        }
    }
    return 0;
}
