/*
 * Runs one planned run of a campaign in this process and turns it into a RunRecord. It loads the
 * problem file into a fresh planner, applies the problem's overrides and then the variation's,
 * builds the scene and the roadmap, and runs the query and the optimization as far as the
 * campaign's last stage reaches, timing each step. After every step the planner's message log is
 * read, and any message ends the run as BadInput with a context. checkOverrides tries each
 * override on its own empty planner, so a campaign's settings can be refused before any run
 * starts.
 */
#include "campaign/RunExecutor.h"

#include "core/PRMComponent.h"
#include "core/PRMParameter.h"
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <chrono>

namespace planex
{

namespace
{

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump with changes to the wall clock, so durations are never negative.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The planner's messages as one text, emptying its log; empty when there are none.
std::string takeMessages(PRM& prm)
{
    std::string text;
    for (const std::string& message : prm.getMessages())
        text += (text.empty() ? "" : " ") + message;
    prm.clearMessages();
    return text;
}

// The record is taken by value, so the IDs and stage times set so far stay in the returned record.
// Context "variation fast" with reason "x" gives the message "variation fast: x"; an empty reason
// leaves the context alone.
RunRecord badInput(RunRecord record, const std::string& context, const std::string& why)
{
    record.status = RunStatus::BadInput;
    record.message = context + (why.empty() ? "" : ": " + why);
    return record;
}

} // namespace

// Overrides apply in order and stop at the first refusal, so later ones are not applied. An empty
// method stands for the family's active method. Parameters are split into parallel name and value
// vectors in the order of override.parameters. When the planner refuses them, its messages become
// the reason and its log is emptied.
bool RunExecutor::applyOverrides(PRM& prm, const std::vector<MethodOverride>& overrides,
                                 std::string& problem)
{
    for (const MethodOverride& override : overrides)
    {
        PRMComponent* family = prm.getComponent(override.family);
        if (family == nullptr)
        {
            problem = "there is no family " + override.family;
            return false;
        }
        std::string method = override.method;
        if (method.empty())
        {
            if (family->getActiveMethod() == nullptr)
            {
                problem = override.family + " has no method to set parameters of";
                return false;
            }
            method = family->getActiveMethod()->getName();
        }
        if (family->findMethod(method) == nullptr)
        {
            problem = override.family + " has no method '" + method + "'";
            return false;
        }
        std::vector<std::string> names;
        std::vector<std::string> values;
        for (const auto& [name, value] : override.parameters)
        {
            names.push_back(name);
            values.push_back(value);
        }
        if (!family->setMethodParameters(method, names, values, true))
        {
            problem = takeMessages(prm);
            return false;
        }
    }
    return true;
}

std::vector<std::string> RunExecutor::checkOverrides(const Campaign& campaign)
{
    std::vector<std::string> refusals;
    const auto check = [&](const std::vector<MethodOverride>& overrides, const std::string& owner)
    {
        for (const MethodOverride& override : overrides)
        {
            // Overrides of the family named Robot are skipped by this check and only applied in
            // execute.
            if (override.family == "Robot")
                continue;
            // A planner of its own for each override: one refusal does not hide the next.
            PRM prm(false);
            std::string problem;
            if (!applyOverrides(prm, {override}, problem))
                refusals.push_back(owner + ": " + problem);
        }
    };
    for (const CampaignProblem& problem : campaign.problems())
        check(problem.overrides, "problem " + problem.name);
    for (const CampaignVariation& variation : campaign.variations())
        check(variation.overrides, "variation " + variation.name);
    return refusals;
}

RunRecord RunExecutor::execute(const Campaign& campaign, const PlannedRun& run)
{
    const CampaignProblem& problem = campaign.problems().at(run.problem);
    const CampaignVariation& variation = campaign.variations().at(run.variation);
    RunRecord record;
    record.runId = run.id;
    record.problem = problem.name;
    record.variation = variation.name;
    record.run = run.run;
    record.seed = run.seed;

    // The load time spans seeding, loading the file, applying both sets of overrides and building
    // the scene.
    const Clock::time_point loadStart = Clock::now();
    seedRandom(run.seed);
    PRM prm(false);
    const std::string file = "'" + problem.file + "'";
    // A failed load and a load that leaves messages both count as bad input, each with the same
    // context.
    if (!prm.loadXML(problem.file))
        return badInput(record, "cannot load the problem file " + file, takeMessages(prm));
    if (const std::string why = takeMessages(prm); !why.empty())
        return badInput(record, "cannot load the problem file " + file, why);
    std::string refusal;
    if (!applyOverrides(prm, problem.overrides, refusal))
        return badInput(record, "problem " + problem.name + "'s settings", refusal);
    if (!applyOverrides(prm, variation.overrides, refusal))
        return badInput(record, "variation " + variation.name, refusal);
    prm.createEnvironment();
    if (const std::string why = takeMessages(prm); !why.empty())
        return badInput(record, "cannot build the scene of " + file, why);
    record.timeLoad = secondsSince(loadStart);

    // A campaign compares by the measurements: all of them, whatever the user's settings.
    Statistic statistic(true);
    const Clock::time_point roadmapStart = Clock::now();
    prm.createPRM(&statistic);
    // Statistics are collected after each step with that step's event, into the one Statistic that
    // supplies the measurements.
    prm.getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
    record.timeRoadmap = secondsSince(roadmapStart);
    if (const std::string why = takeMessages(prm); !why.empty())
        return badInput(record, "cannot build the roadmap of " + file, why);

    bool solved = false;
    if (campaign.lastStage() >= CampaignStage::Query)
    {
        const Clock::time_point queryStart = Clock::now();
        solved = prm.queryPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
        record.timeQuery = secondsSince(queryStart);
        if (const std::string why = takeMessages(prm); !why.empty())
            return badInput(record, "cannot answer the query of " + file, why);
    }
    // Optimization runs only when the query found a path, so an unsolved run keeps
    // timeOptimization at its default.
    if (solved && campaign.lastStage() >= CampaignStage::Optimization)
    {
        const Clock::time_point optimizationStart = Clock::now();
        prm.optimizePath(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_OPTIMIZATION);
        record.timeOptimization = secondsSince(optimizationStart);
        if (const std::string why = takeMessages(prm); !why.empty())
            return badInput(record, "cannot optimize the path of " + file, why);
    }
    // A campaign that stops at the roadmap gives Built whatever happened; otherwise the query's
    // result decides. For example, last stage Optimization with a failed query gives NotSolved.
    record.status = campaign.lastStage() == CampaignStage::Roadmap ? RunStatus::Built
                    : solved                                       ? RunStatus::Solved
                                                                   : RunStatus::NotSolved;
    // Names and values are paired by index, and every entry becomes a measurement whose column
    // addRun creates when the name is new.
    for (std::size_t i = 0; i < statistic.statisticNames.size(); ++i)
        record.measurements.emplace_back(statistic.statisticNames[i], statistic.statisticValues[i]);
    return record;
}

} // namespace planex
