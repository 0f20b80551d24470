/*
 * Records measurements as parallel name and value lists and filters every write through
 * isStatisticEnabled. That check reads the user's Statistics settings section on first use and
 * caches it until refreshSettings is called. The typed setters only format their value as text and
 * hand it to setEntry. anyClearanceStatisticEnabled asks the same filter about each clearance
 * name.
 */
#include "core/Statistic.h"

#include "util/CRegistry.h"
#include "util/StringConversions.h"

#include <cstdlib>

namespace planex
{

namespace
{

/// The clearance measurements, in the order they are tested.
constexpr const char* kClearanceStatistics[] = {"path_min_clearance", "path_max_clearance",
                                                "path_avg_clearance", "path_bad_clearance"};

} // namespace

void Statistic::setEntry(const std::string& name, const std::string& value)
{
    // Checked before the search, so a disabled name neither appends a new entry nor overwrites an
    // earlier value.
    if (!isStatisticEnabled(name.c_str()))
        return;
    for (std::size_t i = 0; i < statisticNames.size(); ++i)
    {
        if (statisticNames[i] == name)
        {
            statisticValues[i] = value;
            return;
        }
    }
    // Both lists grow together, keeping statisticValues[i] the value of statisticNames[i].
    statisticNames.push_back(name);
    statisticValues.push_back(value);
}

void Statistic::setIntEntry(const std::string& name, int value)
{
    setEntry(name, intToString(value));
}

void Statistic::setFloatEntry(const std::string& name, float value)
{
    setEntry(name, floatToString(value));
}

void Statistic::setBoolEntry(const std::string& name, bool value)
{
    setEntry(name, value ? "1" : "0");
}

bool Statistic::isStatisticEnabled(const char* name) const
{
    // recordAll_ wins even over a null name and skips reading the settings entirely.
    if (recordAll_)
        return true;
    if (name == nullptr)
        return false;
    if (!settingsRead_)
    {
        settingsRead_ = true;
        settings_ = std::make_shared<CRegistry>();
        try
        {
            settings_->openKey(kSettingsKey, 0, CRegistry::kFullAccess);
        }
        catch (const CRegistryException&)
        {
            // No settings file or no "Statistics" section: every measurement is off.
            settings_.reset();
        }
    }
    // A switch counts as enabled only when atoi gives exactly 1: "1" and "1x" qualify, while "2",
    // "yes" and an empty value do not.
    return settings_ != nullptr && std::atoi(settings_->getStringValue(name).c_str()) == 1;
}

bool Statistic::anyClearanceStatisticEnabled() const
{
    // Stops at the first enabled name, so at most four names are looked up.
    for (const char* name : kClearanceStatistics)
        if (isStatisticEnabled(name))
            return true;
    return false;
}

const std::string* Statistic::find(const std::string& name) const
{
    for (std::size_t i = 0; i < statisticNames.size(); ++i)
        if (statisticNames[i] == name)
            return &statisticValues[i];
    return nullptr;
}

} // namespace planex
