#pragma once

#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CRegistry;

/// Measurements of planning runs as named text values, in the order they were first
/// recorded. The host creates and owns a record and passes it to the planner's stages.
///
/// Which measurements are recorded is the user's choice: a name is recorded only when the
/// "Statistics" section of the settings file holds it with a value that reads as the number
/// 1. Without a settings file or without that section nothing is recorded, so measuring can
/// never stop a planning stage. A host that wants every measurement regardless of the
/// settings builds its record with `recordAll`.
class Statistic
{
public:
    /// The settings key holding one switch per measurement name.
    static constexpr const char* kSettingsKey = "SOFTWARE\\PLANEX\\Statistics";

    explicit Statistic(bool recordAll = false) : recordAll_(recordAll) {}

    /// Records `value` under `name` when the name is enabled: replaces the value of an
    /// existing entry in place, or appends a new entry.
    void setEntry(const std::string& name, const std::string& value);
    /// "%d".
    void setIntEntry(const std::string& name, int value);
    /// "%.3f".
    void setFloatEntry(const std::string& name, float value);
    /// "1" or "0".
    void setBoolEntry(const std::string& name, bool value);

    /// True when `name` is recorded. The settings are read by the first call after the
    /// record was made or `refreshSettings` was called, so a stage reads them once.
    bool isStatisticEnabled(const char* name) const;
    /// The next `isStatisticEnabled` reads the settings file again (the planner calls it
    /// as it records a stage's measurements).
    void refreshSettings() { settingsRead_ = false; }

    /// True when one of the path clearance measurements is recorded; the planner computes
    /// them (a walk along the whole path) only then.
    bool anyClearanceStatisticEnabled() const;

    bool getRecordAll() const { return recordAll_; }

    /// The value recorded under `name`, or null.
    const std::string* find(const std::string& name) const;

    std::vector<std::string> statisticNames;
    std::vector<std::string> statisticValues;

private:
    bool recordAll_;
    /// The settings' "Statistics" section, null when there is none; read lazily.
    mutable std::shared_ptr<CRegistry> settings_;
    mutable bool settingsRead_ = false;
};

} // namespace planex
