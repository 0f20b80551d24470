/*
 * Defines the planex command line with CLI11: one subcommand each for run, view, check, import,
 * catalogue and bench. Most options write straight into the fields of CommandLine, but values that
 * need their own error wording (seed, step) or must be told apart when absent (optimizer, view)
 * are first kept as text in Texts. After CLI11 has parsed, finish() records which command was
 * chosen, turns those texts into values, and refuses bad ones with a one-line message. The bench
 * subcommand is not parsed here; its words are passed on whole. parseCommandLine returns an exit
 * status when the program should stop at once, or nullopt to go on.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace planex::host
{

namespace
{

// Matches the usage status that the bench runner returns.
constexpr int kExitUsage = 2;

// Takes the full uint32_t range. "-1" is refused because unsigned from_chars accepts no sign, and
// "4294967296" is refused as out of range.
std::optional<uint32_t> parseSeed(std::string_view text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// !(value > 0) refuses zero, negatives and NaN alike, and isfinite refuses an overflow such as
// "1e40" that strtof turns into infinity. Empty text and trailing characters ("0.5x") are refused
// as well.
std::optional<float> parsePositive(const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(value > 0.0f) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// Refuses an empty name: an empty output directory would mean "wherever".
const CLI::Validator
    kNonEmpty([](std::string& value)
              { return value.empty() ? std::string("needs a directory name") : ""; },
              "", "non-empty");

/// The option texts kept as given, so that a value's own check can word its refusal.
struct Texts
{
    std::string seed;
    std::string optimizer;
    // Defaults like this one are shown in the help through capture_default_str.
    std::string pathFormat = "quaternion";
    std::string view;
    std::string step;
    std::string reference = "mean";
    bool noOptimize = false;
};

// Seed, optimizer and view are parsed into text so that finish() can tell a given option from an
// absent one through count(), and can word its own refusal of a bad seed.
void addRun(CLI::App& app, RunOptions& run, Texts& texts)
{
    CLI::App* command = app.add_subcommand("run", "plan a problem and write its path");
    command->footer(
        "Loads the problem, builds the scene and the roadmap, answers the query, optimizes\n"
        "the path, prints the measurements and writes DIR/path.xml. Exits 1 when the\n"
        "problem, or a file it names (scene, robot, graph, path, settings), cannot be used,\n"
        "with one line saying why; 3 when no path was found. Ctrl-C ends the stage in\n"
        "progress early and the run goes on; a second Ctrl-C ends the run after writing\n"
        "what there is (exit 130).");
    command->add_option("problem", run.problem, "the problem file")
        ->required()
        ->type_name("PROBLEM.xml");
    command->add_option("--out", run.outDirectory, "where path.xml (and graph.xml) go")
        ->type_name("DIR")
        ->check(kNonEmpty)
        ->capture_default_str();
    command->add_option("--seed", texts.seed, "seed of the random generator, 0 to 4294967295")
        ->type_name("N");
    command->add_flag("--save-graph", run.saveGraph, "also write DIR/graph.xml");
    command->add_flag("--quiet", run.quiet, "no progress bar");
    command->add_option("--optimizer", texts.optimizer, "the path optimizer, by its name")
        ->type_name("NAME");
    command->add_flag("--no-optimize", texts.noOptimize, "keep the query path as it is");
    // IsMember admits only "quaternion" and "euler", which finish() relies on when it converts the
    // name.
    command
        ->add_option("--path-format", texts.pathFormat,
                     "rotations in path.xml (euler: roll, pitch, yaw)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"quaternion", "euler"}))
        ->capture_default_str();
    command
        ->add_option("--view", texts.view,
                     "also draw the run and write DIR/view.html, DIR/scene.glb, DIR/top.svg")
        ->type_name("DIR");
}

void addView(CLI::App& app, ViewOptions& view)
{
    CLI::App* command =
        app.add_subcommand("view", "write the view of a path file, without planning");
    command->footer("Writes DIR/view.html, DIR/scene.glb and, for a planar problem, DIR/top.svg.\n"
                    "Exits 1 on bad input.");
    command->add_option("problem", view.problem, "the problem file")
        ->required()
        ->type_name("PROBLEM.xml");
    command->add_option("path", view.path, "the path file")->required()->type_name("PATH.xml");
    command->add_option("--view", view.directory, "where the view's files go")
        ->type_name("DIR")
        ->capture_default_str();
}

void addCheck(CLI::App& app, CheckOptions& check, Texts& texts)
{
    CLI::App* command = app.add_subcommand("check", "prove or refute every motion of a path file");
    command->footer(
        "Tests every motion with the certified straight-line test and with a walk; prints\n"
        "each motion's smallest clearance and, where it collides, the first colliding\n"
        "configuration and its penetration depth. Exits 0 when every motion is free, 4 when\n"
        "one collides, 1 on bad input.");
    command->add_option("problem", check.problem, "the problem file")
        ->required()
        ->type_name("PROBLEM.xml");
    command->add_option("path", check.path, "the path file")->required()->type_name("PATH.xml");
    command->add_option("--step", texts.step, "step of the walk (default: diagonal / 1000)")
        ->type_name("S");
}

void addImport(CLI::App& app, ImportOptions& import, Texts& texts)
{
    CLI::App* command =
        app.add_subcommand("import", "turn a rigid-body .cfg problem into planex files");
    command->footer(
        "Reads the INI [problem] section (robot and world meshes, start and goal poses,\n"
        "volume bounds) and writes DIR/PROBLEM.xml, the scene files and the robot's\n"
        "definition for planex run. Exits 1 on an error.");
    import.options.outDirectory = ".";
    command->add_option("file", import.file, "the problem")->required()->type_name("PROBLEM.cfg");
    command->add_option("--out", import.options.outDirectory, "where the files go")
        ->type_name("DIR")
        ->capture_default_str();
    command->add_flag("--copy-meshes", import.options.copyMeshes,
                      "copy the meshes to DIR/meshes (default: name them where they are)");
    command
        ->add_option("--reference", texts.reference,
                     "what the poses place: the robot mesh's vertex mean or its origin")
        ->type_name("POINT")
        ->check(CLI::IsMember({"mean", "origin"}))
        ->capture_default_str();
}

// The file name goes into a string owned by parseCommandLine and reaches CommandLine only when it
// was given.
void addCatalogue(CLI::App& app, std::string& file)
{
    CLI::App* command =
        app.add_subcommand("catalogue", "write every method of every family with its parameters");
    command->add_option("file", file, "the file to write (default: standard output)")
        ->type_name("FILE");
}

/// `planex bench` hands its arguments as given to the campaign runner, which reads them (and
/// its --help) itself.
void addBench(CLI::App& app)
{
    // set_help_flag() with no name removes this subcommand's own help flag, and prefix_command()
    // leaves every word after "bench" unparsed. Both are needed so that --help and bench's own
    // options reach its runner.
    CLI::App* command = app.add_subcommand(
        "bench", "run a benchmark campaign, or merge its shards (planex bench --help)");
    command->set_help_flag();
    command->prefix_command();
}

/// Reads the values whose check needs their own wording; false after saying why.
bool finish(CLI::App& app, CommandLine& line, const Texts& texts, const std::string& catalogue)
{
    // Exactly one subcommand is required, so the final else can only be catalogue.
    if (app.got_subcommand("run"))
    {
        line.command = Command::Run;
        CLI::App* run = app.get_subcommand("run");
        // Optimization is on unless --no-optimize was given.
        line.run.optimize = !texts.noOptimize;
        if (run->count("--seed") > 0)
        {
            line.run.seed = parseSeed(texts.seed);
            if (!line.run.seed)
            {
                std::fprintf(stderr, "planex run: --seed needs a number from 0 to 4294967295\n");
                return false;
            }
        }
        if (run->count("--optimizer") > 0)
            line.run.optimizer = texts.optimizer;
        if (run->count("--view") > 0)
            line.run.viewDirectory = texts.view;
        // The dereference relies on IsMember having admitted only names that
        // rotationFormatFromName knows.
        line.run.pathFormat = *rotationFormatFromName(texts.pathFormat);
    }
    else if (app.got_subcommand("view"))
        line.command = Command::View;
    else if (app.got_subcommand("check"))
    {
        line.command = Command::Check;
        if (app.get_subcommand("check")->count("--step") > 0)
        {
            const std::optional<float> step = parsePositive(texts.step);
            if (!step)
            {
                std::fprintf(stderr, "planex check: --step needs a positive number\n");
                return false;
            }
            line.check.step = *step;
        }
    }
    else if (app.got_subcommand("bench"))
    {
        line.command = Command::Bench;
        // remaining() returns the words CLI11 left alone, in their order, which benchCommand then
        // parses itself.
        line.bench.arguments = app.get_subcommand("bench")->remaining();
    }
    else if (app.got_subcommand("import"))
    {
        line.command = Command::Import;
        // Any value other than "origin" can only be "mean", as IsMember allows just those two.
        line.import.options.referencePoint = texts.reference == "origin"
                                                 ? ProblemImporter::ReferencePoint::MeshOrigin
                                                 : ProblemImporter::ReferencePoint::VertexMean;
    }
    else
    {
        line.command = Command::Catalogue;
        if (app.get_subcommand("catalogue")->count("file") > 0)
            line.catalogue.file = catalogue;
    }
    return true;
}

} // namespace

// Texts and catalogueFile live in this frame because CLI11 writes into them during parse; finish()
// then copies what is needed into commandLine.
std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& commandLine)
{
    CLI::App app("Plans collision-free paths with probabilistic roadmaps.", "planex");
    // Exactly one subcommand: none or two are parse errors.
    app.require_subcommand(1);
    app.footer("Run 'planex COMMAND --help' for a command's options.");
    Texts texts;
    std::string catalogueFile;
    addRun(app, commandLine.run, texts);
    addView(app, commandLine.view);
    addCheck(app, commandLine.check, texts);
    addImport(app, commandLine.import, texts);
    addCatalogue(app, catalogueFile);
    addBench(app);
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& help)
    {
        return app.exit(help);
    }
    catch (const CLI::CallForAllHelp& help)
    {
        return app.exit(help);
    }
    catch (const CLI::ParseError& error)
    {
        std::fprintf(stderr, "planex: %s\nRun 'planex --help' or 'planex COMMAND --help'.\n",
                     error.what());
        return kExitUsage;
    }
    // A value refused by finish() has already been explained on stderr, so only the status remains
    // to return.
    if (!finish(app, commandLine, texts, catalogueFile))
        return kExitUsage;
    // nullopt means parsing succeeded and the chosen command should run.
    return std::nullopt;
}

} // namespace planex::host
