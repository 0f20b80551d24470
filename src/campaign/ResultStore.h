#pragma once

#include "campaign/RunRecord.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace planex
{

class Campaign;

/// A campaign's results in an SQLite database (results.db): the campaign it ran (its text,
/// digest and limits), its problems and variations in order, and one row per finished run
/// in the table `runs`: run ID, problem, variation, run number, seed, status, signal, exit
/// status, wall time of the process and of each stage (s), peak memory (MiB), host, start,
/// shard, message, then one column per measurement of the planner's statistics record,
/// added as measurements appear. Each run is written in a transaction of its own as it
/// ends, so a campaign that is killed keeps every run that had ended.
class ResultStore
{
public:
    /// Opens `file`, creating it and its tables when missing; nothing, with the reason in
    /// `problem`, when it cannot.
    static std::unique_ptr<ResultStore> open(const std::string& file, std::string& problem);
    ~ResultStore();
    ResultStore(const ResultStore&) = delete;
    ResultStore& operator=(const ResultStore&) = delete;

    /// The campaign's description: value of `key` ("name", "digest", "text", "file",
    /// "runs", "first_seed", "time_limit", "memory_limit", "stages", "planex_version",
    /// "created"), or nothing.
    std::optional<std::string> campaignValue(const std::string& key) const;
    /// Records the campaign, its problems and variations (with their settings).
    bool describe(const Campaign& campaign, std::string& problem);

    struct Problem
    {
        std::string name;
        std::string file;
    };
    struct Variation
    {
        std::string problem;
        std::string name;
        /// The overrides on that problem, one "Family: method; parameter = value" a line.
        std::string settings;
    };
    std::vector<Problem> problems() const;
    std::vector<Variation> variations() const;

    /// Writes (or replaces) the row of `record`'s run.
    bool addRun(const RunRecord& record, std::string& problem);
    std::set<std::string> runIds() const;
    /// Every run, in the campaign's order (problem, variation, run number).
    std::vector<RunRecord> runs() const;

    /// Adds the description and the runs of `other`, which must come from the same campaign
    /// text. A run this store holds already is kept as it is and named in `duplicates`.
    bool merge(const ResultStore& other, std::vector<std::string>& duplicates,
               std::string& problem);

    static constexpr const char* kFileName = "results.db";

private:
    explicit ResultStore(sqlite3* database) : database_(database) {}
    bool execute(const std::string& sql, std::string& problem);
    /// Ends the transaction in progress: commits when `written`, else rolls back with the
    /// database's last error in `problem`. True when committed.
    bool endTransaction(bool written, std::string& problem);
    /// The column that holds measurement `name`, added when missing.
    std::optional<std::string> measurementColumn(const std::string& name, std::string& problem);
    std::set<std::string> columns() const;
    bool copyDescription(const ResultStore& other, std::string& problem);

    sqlite3* database_;
};

} // namespace planex
