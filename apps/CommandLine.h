#pragma once

#include "planner/ProblemImporter.h"
#include "util/RotationFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace planex::host
{

/// `planex run`: plan a problem and write its path.
struct RunOptions
{
    std::string problem;
    std::string outDirectory = ".";
    std::optional<uint32_t> seed;
    bool saveGraph = false;
    bool quiet = false;
    bool optimize = true;
    std::optional<std::string> optimizer;
    RotationFormat pathFormat = RotationFormat::Quaternion;
    std::optional<std::string> viewDirectory;
};

/// `planex view`: the view of a path file written earlier.
struct ViewOptions
{
    std::string problem;
    std::string path;
    std::string directory = ".";
};

/// `planex check`: prove or refute every motion of a path file.
struct CheckOptions
{
    std::string problem;
    std::string path;
    float step = 0.0f; // 0: a thousandth of the workspace diagonal
};

/// `planex import`: a rigid-body problem of another tool as planex files.
struct ImportOptions
{
    std::string file;
    ProblemImporter::Options options;
};

/// `planex catalogue`: every method of every family with its parameters.
struct CatalogueOptions
{
    std::optional<std::string> file; // standard output without one
};

/// `planex bench`: a benchmark campaign, or the merge of its shards' results. Its arguments
/// are read by the campaign runner's own parser (apps/BenchCommand.cpp).
struct BenchArguments
{
    std::vector<std::string> arguments;
};

enum class Command
{
    Run,
    View,
    Check,
    Import,
    Catalogue,
    Bench
};

/// The host's command line: one subcommand per command, each with its own --help.
struct CommandLine
{
    Command command = Command::Run;
    RunOptions run;
    ViewOptions view;
    CheckOptions check;
    ImportOptions import;
    CatalogueOptions catalogue;
    BenchArguments bench;
};

/// Reads the command line into `commandLine`. Returns the exit status when the host is done
/// already: 0 after printing a help text, 2 after a usage error (said on standard error);
/// nothing when `commandLine` holds a command to carry out.
std::optional<int> parseCommandLine(int argc, char** argv, CommandLine& commandLine);

} // namespace planex::host
