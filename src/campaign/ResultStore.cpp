/*
 * Keeps a campaign's description and the results of its runs in an SQLite database, through a
 * small wrapper that finalizes prepared statements when it goes out of scope. open creates the
 * tables of kSchema. describe, copyDescription and addRun each write inside a BEGIN IMMEDIATE
 * transaction that endTransaction commits or rolls back. Rows of runs hold the fixed columns of
 * kRunColumns, then measurement columns that measurementColumn adds with ALTER TABLE when a new
 * name first appears; runs reads them back by column name. merge checks the campaign digest,
 * copies the other store's description, then adds each run whose ID is not held yet.
 */
#include "campaign/ResultStore.h"

#include "campaign/Campaign.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <map>

namespace planex
{

namespace
{

/// How long a writer waits for a lock another process holds (a merge reading a shard's
/// database while it is written, say).
constexpr int kBusyTimeoutMs = 10000;

/// The fixed columns of `runs`, in order; measurements follow.
constexpr const char* kRunColumns[] = {"run_id",
                                       "problem",
                                       "variation",
                                       "run",
                                       "seed",
                                       "status",
                                       "signal",
                                       "exit_code",
                                       "wall_time",
                                       "time_load",
                                       "time_roadmap",
                                       "time_query",
                                       "time_optimization",
                                       "peak_memory",
                                       "host",
                                       "started",
                                       "shard",
                                       "message"};

/// A measurement whose name is a fixed column's is stored under this prefix.
constexpr const char* kMeasurementPrefix = "measured_";

// Every statement uses IF NOT EXISTS, so opening an existing database keeps its tables and rows.
// The position columns carry the campaign's order, which the readers sort by. runs starts with the
// fixed columns only.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS campaign (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS problems (name TEXT PRIMARY KEY, position INTEGER NOT NULL,
  file TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS variations (problem TEXT NOT NULL, name TEXT NOT NULL,
  position INTEGER NOT NULL, settings TEXT NOT NULL, PRIMARY KEY (problem, name));
CREATE TABLE IF NOT EXISTS runs (run_id TEXT PRIMARY KEY, problem TEXT NOT NULL,
  variation TEXT NOT NULL, run INTEGER NOT NULL, seed INTEGER NOT NULL, status TEXT NOT NULL,
  signal INTEGER, exit_code INTEGER, wall_time REAL, time_load REAL, time_roadmap REAL,
  time_query REAL, time_optimization REAL, peak_memory REAL, host TEXT, started TEXT,
  shard TEXT, message TEXT);
)sql";

/// A prepared statement that finalizes itself.
class Statement
{
public:
    // A failed prepare leaves statement_ null, which valid() reports; sqlite3_finalize accepts a
    // null pointer as a no-op, so destruction is harmless either way.
    Statement(sqlite3* database, const std::string& sql)
    {
        sqlite3_prepare_v2(database, sql.c_str(), -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // Copying is deleted so that each prepared statement is finalized exactly once.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as select.text(0) in
    // copyDescription can be bound and then destroyed before the step.
    void bind(int index, const std::string& text)
    {
        sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    /// A negative time or a value that is not finite is stored as NULL: not measured.
    void bindMeasured(int index, double value)
    {
        // runs() reads a NULL stage time back as -1.0, and this turns -1.0 into NULL again; NaN
        // and infinity also become NULL, while 0.0 is stored as 0.
        if (value < 0.0 || !std::isfinite(value))
            sqlite3_bind_null(statement_, index);
        else
            sqlite3_bind_double(statement_, index, value);
    }
    /// A measurement: a whole number, a number or text, as it reads.
    void bindValue(int index, const std::string& text)
    {
        // The whole-number parse comes first, so "42" is stored as the integer 42, not 42.0. "3.5"
        // stops early at the dot and falls through to the double parse. "1e400" overflows and
        // "inf" is not finite, so both are bound as text. An empty string, " 42" and "+42" are
        // also bound as text, since from_chars accepts neither a leading space nor a plus sign.
        int64_t whole = 0;
        const char* end = text.data() + text.size();
        if (auto [stop, error] = std::from_chars(text.data(), end, whole);
            !text.empty() && error == std::errc() && stop == end)
        {
            sqlite3_bind_int64(statement_, index, whole);
            return;
        }
        double number = 0.0;
        if (auto [stop, error] = std::from_chars(text.data(), end, number);
            !text.empty() && error == std::errc() && stop == end && std::isfinite(number))
        {
            sqlite3_bind_double(statement_, index, number);
            return;
        }
        bind(index, text);
    }

    // A NULL column reads as the empty string, so callers cannot tell NULL from empty text.
    std::string text(int column) const
    {
        const unsigned char* value = sqlite3_column_text(statement_, column);
        return value ? reinterpret_cast<const char*>(value) : "";
    }
    // The caller picks what NULL reads as: runs() passes -1.0 for the stage times and 0.0 for wall
    // time and peak memory.
    double number(int column, double missing) const
    {
        return sqlite3_column_type(statement_, column) == SQLITE_NULL
                   ? missing
                   : sqlite3_column_double(statement_, column);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Double quotes are doubled inside the identifier, so a"b becomes "a""b"; names go into SQL text
// this way only because identifiers cannot be bound.
std::string quoted(const std::string& identifier)
{
    std::string text = "\"";
    for (char c : identifier)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

bool isFixedColumn(const std::string& name)
{
    for (const char* column : kRunColumns)
        if (name == column)
            return true;
    return false;
}

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// and ignores the locale: 0.1 gives "0.1".
std::string numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::unique_ptr<ResultStore> ResultStore::open(const std::string& file, std::string& problem)
{
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
    {
        problem = file + ": " + (database ? sqlite3_errmsg(database) : "cannot open");
        sqlite3_close(database);
        return nullptr;
    }
    std::unique_ptr<ResultStore> store(new ResultStore(database));
    sqlite3_busy_timeout(database, kBusyTimeoutMs);
    // The rollback journal (not WAL): shards write on shared file systems, where WAL's
    // shared memory does not work.
    if (!store->execute(kSchema, problem))
    {
        problem = file + ": " + problem;
        return nullptr;
    }
    return store;
}

ResultStore::~ResultStore()
{
    sqlite3_close(database_);
}

// sqlite3_exec runs every statement in `sql`, so kSchema's four CREATE statements need a single
// call. SQLite's message is copied into `problem` before it is freed.
bool ResultStore::execute(const std::string& sql, std::string& problem)
{
    char* error = nullptr;
    if (sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    problem = error ? error : sqlite3_errmsg(database_);
    sqlite3_free(error);
    return false;
}

// The last error is read before ROLLBACK, which could replace it. A failing ROLLBACK is ignored,
// because `problem` already holds the cause.
bool ResultStore::endTransaction(bool written, std::string& problem)
{
    if (written)
        return execute("COMMIT", problem);
    problem = sqlite3_errmsg(database_);
    std::string ignored;
    execute("ROLLBACK", ignored);
    return false;
}

// A failed prepare also yields nothing, the same as a missing key.
std::optional<std::string> ResultStore::campaignValue(const std::string& key) const
{
    Statement select(database_, "SELECT value FROM campaign WHERE key = ?");
    select.bind(1, key);
    if (select.valid() && sqlite3_step(select.get()) == SQLITE_ROW)
        return select.text(0);
    return std::nullopt;
}

// BEGIN IMMEDIATE takes the write lock at once, so a concurrent writer waits up to the busy
// timeout at the start instead of failing halfway. INSERT OR REPLACE lets describe run again on an
// existing database and overwrite each key. Once `written` is false, the && skips sqlite3_step for
// every later row, although each row is still prepared and bound. The whole description then rolls
// back.
bool ResultStore::describe(const Campaign& campaign, std::string& problem)
{
    if (!execute("BEGIN IMMEDIATE", problem))
        return false;
    std::map<std::string, std::string> values = {
        {"name", campaign.name()},
        {"digest", campaign.digest()},
        {"text", campaign.text()},
        {"file", campaign.file()},
        {"runs", std::to_string(campaign.runsPerVariation())},
        {"first_seed", std::to_string(campaign.firstSeed())},
        {"time_limit", numberText(campaign.timeLimit())},
        {"memory_limit", numberText(campaign.memoryLimit())},
        {"stages", std::to_string(static_cast<int>(campaign.lastStage()))},
        {"total_runs", std::to_string(campaign.runs().size())},
        {"planex_version", PLANEX_VERSION_TEXT}};
    // "created" is written only when absent, so describing the campaign again keeps the time of
    // the first description.
    if (!campaignValue("created"))
        values["created"] = utcTimestamp();
    bool written = true;
    for (const auto& [key, value] : values)
    {
        Statement insert(database_, "INSERT OR REPLACE INTO campaign VALUES (?, ?)");
        insert.bind(1, key);
        insert.bind(2, value);
        written = written && insert.valid() && sqlite3_step(insert.get()) == SQLITE_DONE;
    }
    // The problem's index p in the campaign is its stored position, which problems(), variations()
    // and runs() sort by.
    for (std::size_t p = 0; p < campaign.problems().size(); ++p)
    {
        const CampaignProblem& entry = campaign.problems()[p];
        Statement insert(database_, "INSERT OR REPLACE INTO problems VALUES (?, ?, ?)");
        insert.bind(1, entry.name);
        insert.bind(2, static_cast<int64_t>(p));
        insert.bind(3, entry.fileAsWritten);
        written = written && insert.valid() && sqlite3_step(insert.get()) == SQLITE_DONE;
        for (std::size_t v = 0; v < entry.variations.size(); ++v)
        {
            // entry.variations holds indices into campaign.variations(). The stored position is v,
            // the variation's place within this problem, not that index.
            const CampaignVariation& variation = campaign.variations()[entry.variations[v]];
            std::string settings;
            // Each settings line ends in a newline: lines "A" and "B" are stored as "A\nB\n".
            for (const std::string& line : campaign.settingsLines(entry, variation))
                settings += line + "\n";
            Statement add(database_, "INSERT OR REPLACE INTO variations VALUES (?, ?, ?, ?)");
            add.bind(1, entry.name);
            add.bind(2, variation.name);
            add.bind(3, static_cast<int64_t>(v));
            add.bind(4, settings);
            written = written && add.valid() && sqlite3_step(add.get()) == SQLITE_DONE;
        }
    }
    return endTransaction(written, problem);
}

std::vector<ResultStore::Problem> ResultStore::problems() const
{
    std::vector<Problem> list;
    // Sorting by name after position gives a fixed order when positions tie, for instance between
    // problems copied from several merged stores.
    Statement select(database_, "SELECT name, file FROM problems ORDER BY position, name");
    while (select.valid() && sqlite3_step(select.get()) == SQLITE_ROW)
        list.push_back({select.text(0), select.text(1)});
    return list;
}

std::vector<ResultStore::Variation> ResultStore::variations() const
{
    std::vector<Variation> list;
    // The LEFT JOIN keeps variations whose problem has no row; their NULL position sorts first,
    // since SQLite orders NULL before any value in ascending order.
    Statement select(database_, "SELECT v.problem, v.name, v.settings FROM variations v "
                                "LEFT JOIN problems p ON p.name = v.problem "
                                "ORDER BY p.position, v.problem, v.position, v.name");
    while (select.valid() && sqlite3_step(select.get()) == SQLITE_ROW)
        list.push_back({select.text(0), select.text(1), select.text(2)});
    return list;
}

std::set<std::string> ResultStore::columns() const
{
    std::set<std::string> names;
    Statement info(database_, "PRAGMA table_info(runs)");
    while (info.valid() && sqlite3_step(info.get()) == SQLITE_ROW)
        names.insert(info.text(1));
    return names;
}

std::optional<std::string> ResultStore::measurementColumn(const std::string& name,
                                                          std::string& problem)
{
    // A name that isPlainIdentifier refuses is reported here and never reaches the ALTER TABLE
    // text.
    if (!isPlainIdentifier(name))
    {
        problem = "the measurement name '" + name + "' cannot name a column";
        return std::nullopt;
    }
    // A measurement named "seed" would clash with the fixed column, so it is stored as
    // "measured_seed"; runs() strips the prefix again.
    const std::string column = isFixedColumn(name) ? kMeasurementPrefix + name : name;
    // columns() is read on every call, so a column added earlier in the same transaction is found.
    // The ALTER TABLE runs inside addRun's transaction and is rolled back with it.
    if (columns().count(column) == 0 &&
        !execute("ALTER TABLE runs ADD COLUMN " + quoted(column), problem))
        return std::nullopt;
    return column;
}

// names starts with the 18 fixed columns, and values holds only the measurements. The binds below
// must follow kRunColumns' order for indices 1 to 18; the measurement values then take index 19
// onward, in the order of record.measurements.
bool ResultStore::addRun(const RunRecord& record, std::string& problem)
{
    if (!execute("BEGIN IMMEDIATE", problem))
        return false;
    std::vector<std::string> names(std::begin(kRunColumns), std::end(kRunColumns));
    std::vector<std::string> values;
    for (const auto& [name, value] : record.measurements)
    {
        // The rollback happens here so that `problem` keeps measurementColumn's reason instead of
        // endTransaction's last SQLite error.
        const std::optional<std::string> column = measurementColumn(name, problem);
        if (!column)
        {
            std::string ignored;
            execute("ROLLBACK", ignored);
            return false;
        }
        names.push_back(*column);
        values.push_back(value);
    }
    // run_id is the primary key, so a run written again replaces its old row. Measurement columns
    // this record does not name are NULL in the new row.
    std::string sql = "INSERT OR REPLACE INTO runs (";
    std::string places;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        // The names are joined with ", " and one ? is added per name: for example ("run_id",
        // "problem", ...) VALUES (?, ?, ...).
        sql += (i ? ", " : "") + quoted(names[i]);
        places += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + places + ")";
    Statement insert(database_, sql);
    int index = 1;
    insert.bind(index++, record.runId);
    insert.bind(index++, record.problem);
    insert.bind(index++, record.variation);
    insert.bind(index++, static_cast<int64_t>(record.run));
    insert.bind(index++, static_cast<int64_t>(record.seed));
    insert.bind(index++, std::string(runStatusName(record.status)));
    insert.bind(index++, static_cast<int64_t>(record.signal));
    insert.bind(index++, static_cast<int64_t>(record.exitCode));
    // Stage times and peak memory go through bindMeasured, so their unmeasured markers are stored
    // as NULL; signal and exit code are always bound as integers.
    insert.bindMeasured(index++, record.wallTime);
    insert.bindMeasured(index++, record.timeLoad);
    insert.bindMeasured(index++, record.timeRoadmap);
    insert.bindMeasured(index++, record.timeQuery);
    insert.bindMeasured(index++, record.timeOptimization);
    insert.bindMeasured(index++, record.peakMemory);
    insert.bind(index++, record.host);
    insert.bind(index++, record.started);
    insert.bind(index++, record.shard);
    insert.bind(index++, record.message);
    for (const std::string& value : values)
        insert.bindValue(index++, value);
    // A failed prepare or step rolls the transaction back, so no partial row or new column is left
    // behind.
    return endTransaction(insert.valid() && sqlite3_step(insert.get()) == SQLITE_DONE, problem);
}

std::set<std::string> ResultStore::runIds() const
{
    std::set<std::string> ids;
    Statement select(database_, "SELECT run_id FROM runs");
    while (select.valid() && sqlite3_step(select.get()) == SQLITE_ROW)
        ids.insert(select.text(0));
    return ids;
}

// r.* includes every measurement column, and each value is matched by name, so the column order
// and any added columns do not matter. An unknown status text reads as Crashed. NULL measurement
// columns are skipped, so a record carries only the measurements its run stored.
std::vector<RunRecord> ResultStore::runs() const
{
    std::vector<RunRecord> list;
    Statement select(database_, "SELECT r.* FROM runs r "
                                "LEFT JOIN problems p ON p.name = r.problem "
                                "LEFT JOIN variations v ON v.problem = r.problem AND "
                                "v.name = r.variation "
                                "ORDER BY p.position, r.problem, v.position, r.variation, r.run");
    if (!select.valid())
        return list;
    const int count = sqlite3_column_count(select.get());
    while (sqlite3_step(select.get()) == SQLITE_ROW)
    {
        RunRecord record;
        for (int column = 0; column < count; ++column)
        {
            const std::string name = sqlite3_column_name(select.get(), column);
            if (name == "run_id")
                record.runId = select.text(column);
            else if (name == "problem")
                record.problem = select.text(column);
            else if (name == "variation")
                record.variation = select.text(column);
            else if (name == "run")
                record.run = static_cast<int>(sqlite3_column_int64(select.get(), column));
            else if (name == "seed")
                record.seed = static_cast<uint32_t>(sqlite3_column_int64(select.get(), column));
            else if (name == "status")
                record.status = runStatusFromName(select.text(column)).value_or(RunStatus::Crashed);
            else if (name == "signal")
                record.signal = static_cast<int>(sqlite3_column_int64(select.get(), column));
            else if (name == "exit_code")
                record.exitCode = static_cast<int>(sqlite3_column_int64(select.get(), column));
            else if (name == "wall_time")
                record.wallTime = select.number(column, 0.0);
            else if (name == "time_load")
                record.timeLoad = select.number(column, -1.0);
            else if (name == "time_roadmap")
                record.timeRoadmap = select.number(column, -1.0);
            else if (name == "time_query")
                record.timeQuery = select.number(column, -1.0);
            else if (name == "time_optimization")
                record.timeOptimization = select.number(column, -1.0);
            else if (name == "peak_memory")
                record.peakMemory = select.number(column, 0.0);
            else if (name == "host")
                record.host = select.text(column);
            else if (name == "started")
                record.started = select.text(column);
            else if (name == "shard")
                record.shard = select.text(column);
            else if (name == "message")
                record.message = select.text(column);
            else if (sqlite3_column_type(select.get(), column) != SQLITE_NULL)
            {
                // "measured_seed" reads back as "seed", while "measured_foo" keeps its name,
                // because foo is not a fixed column.
                const std::string measured =
                    name.rfind(kMeasurementPrefix, 0) == 0 &&
                            isFixedColumn(name.substr(std::string(kMeasurementPrefix).size()))
                        ? name.substr(std::string(kMeasurementPrefix).size())
                        : name;
                // The value is read as text, so a number stored by bindValue comes back as
                // SQLite's text form of that number.
                record.measurements.emplace_back(measured, select.text(column));
            }
        }
        list.push_back(std::move(record));
    }
    return list;
}

// All three tables of `other` are copied in one transaction, and rows with the same key are
// replaced. The store merged last therefore decides each description value, except "created".
bool ResultStore::copyDescription(const ResultStore& other, std::string& problem)
{
    if (!execute("BEGIN IMMEDIATE", problem))
        return false;
    bool written = true;
    {
        Statement select(other.database_, "SELECT key, value FROM campaign");
        while (select.valid() && sqlite3_step(select.get()) == SQLITE_ROW)
        {
            // The first start of the campaign is the earliest of its parts'.
            const std::optional<std::string> created = campaignValue("created");
            if (select.text(0) == "created" && created && *created <= select.text(1))
                continue;
            Statement insert(database_, "INSERT OR REPLACE INTO campaign VALUES (?, ?)");
            insert.bind(1, select.text(0));
            insert.bind(2, select.text(1));
            written = written && sqlite3_step(insert.get()) == SQLITE_DONE;
        }
    }
    for (const Problem& entry : other.problems())
    {
        // problems() does not return the position, so it is read from the other database for each
        // problem and copied as it stands.
        Statement position(other.database_, "SELECT position FROM problems WHERE name = ?");
        position.bind(1, entry.name);
        sqlite3_step(position.get());
        Statement insert(database_, "INSERT OR REPLACE INTO problems VALUES (?, ?, ?)");
        insert.bind(1, entry.name);
        insert.bind(2, sqlite3_column_int64(position.get(), 0));
        insert.bind(3, entry.file);
        written = written && sqlite3_step(insert.get()) == SQLITE_DONE;
    }
    {
        // SELECT * returns the schema's column order: problem, name, position, settings.
        Statement select(other.database_, "SELECT * FROM variations");
        while (select.valid() && sqlite3_step(select.get()) == SQLITE_ROW)
        {
            Statement insert(database_, "INSERT OR REPLACE INTO variations VALUES (?, ?, ?, ?)");
            insert.bind(1, select.text(0));
            insert.bind(2, select.text(1));
            insert.bind(3, sqlite3_column_int64(select.get(), 2));
            insert.bind(4, select.text(3));
            written = written && sqlite3_step(insert.get()) == SQLITE_DONE;
        }
    }
    return endTransaction(written, problem);
}

// A store without a digest, such as a freshly opened one, accepts any campaign; one with a
// different digest refuses. The description is copied before any run. held is read once before the
// loop, which is enough because run IDs in `other` are unique by primary key. Each run commits on
// its own, so a failure partway keeps the runs already added and returns false.
bool ResultStore::merge(const ResultStore& other, std::vector<std::string>& duplicates,
                        std::string& problem)
{
    const std::optional<std::string> theirs = other.campaignValue("digest");
    const std::optional<std::string> ours = campaignValue("digest");
    if (!theirs)
    {
        problem = "it holds no campaign";
        return false;
    }
    if (ours && *ours != *theirs)
    {
        problem = "it comes from another campaign text (digest " + *theirs + ", not " + *ours + ")";
        return false;
    }
    if (!copyDescription(other, problem))
        return false;
    const std::set<std::string> held = runIds();
    for (const RunRecord& record : other.runs())
    {
        if (held.count(record.runId) != 0)
        {
            duplicates.push_back(record.runId);
            continue;
        }
        if (!addRun(record, problem))
            return false;
    }
    return true;
}

} // namespace planex
