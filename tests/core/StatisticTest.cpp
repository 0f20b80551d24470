/*
 * Tests Statistic, which records named measurements only for names switched on in the [Statistics]
 * section of the settings file named by PLANEX_CONFIG. Each test installs its own file through
 * ScopedSettings before it creates a Statistic. The tests then check which names are enabled, how
 * entries are stored and formatted, and that the switches stay cached until refreshSettings.
 * Statistic(true) ignores the file and records every name.
 */
#include "core/Statistic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace planex;

namespace
{

namespace fs = std::filesystem;

/// Points the settings file at a private file for the lifetime of the object; `text`
/// (when given) becomes its contents, otherwise the file does not exist.
class ScopedSettings
{
public:
    // The directory name holds the process id and the test name, so concurrent processes and
    // separate tests never share a file. The file is written only when text is given, so the
    // missing-file case can be tested too.
    explicit ScopedSettings(const std::optional<std::string>& text)
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() /
                     ("planex_statistic_" + std::to_string(::getpid()) + "_" + test->name());
        fs::create_directories(directory_);
        const fs::path file = directory_ / "settings.ini";
        if (text)
            std::ofstream(file) << *text;
        // Any earlier value is saved, so the destructor can put back what the environment held
        // before.
        if (const char* previous = std::getenv("PLANEX_CONFIG"))
            previous_ = previous;
        setenv("PLANEX_CONFIG", file.c_str(), 1);
    }

    ~ScopedSettings()
    {
        if (previous_)
            setenv("PLANEX_CONFIG", previous_->c_str(), 1);
        else
            unsetenv("PLANEX_CONFIG");
        // Removing the whole directory also deletes a settings file that a test has rewritten.
        fs::remove_all(directory_);
    }

    // Copying is deleted, so the variable is restored and the directory removed exactly once.
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
    fs::path directory_;
    std::optional<std::string> previous_;
};

} // namespace

TEST(StatisticTest, WithoutSettingsNothingIsRecorded)
{
    // Covers a missing file and a file whose only section is not [Statistics]; in neither case is
    // nr_nodes recorded.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>{}, std::optional<std::string>{"[Other]\nnr_nodes=1\n"}})
    {
        ScopedSettings settings(text);
        Statistic statistic;
        statistic.setIntEntry("nr_nodes", 3);
        EXPECT_TRUE(statistic.statisticNames.empty());
        EXPECT_FALSE(statistic.anyClearanceStatisticEnabled());
    }
}

TEST(StatisticTest, ANameIsEnabledWhenItsValueReadsAsOne)
{
    // Values read as the number one: "1 " and "01" count, while "true", "2", "0", an empty value
    // and an absent name do not.
    ScopedSettings settings("[Statistics]\n"
                            "one=1\nblank=1 \nleading=01\nword=true\ntwo=2\nzero=0\nempty=\n");
    Statistic statistic;
    struct Case
    {
        const char* name;
        bool enabled;
    };
    for (const Case& c :
         {Case{"one", true}, Case{"blank", true}, Case{"leading", true}, Case{"word", false},
          Case{"two", false}, Case{"zero", false}, Case{"empty", false}, Case{"absent", false}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statistic.isStatisticEnabled(c.name), c.enabled);
    }
}

TEST(StatisticTest, EntriesAreReplacedInPlaceAndFormatted)
{
    ScopedSettings settings("[Statistics]\na=1\nb=1\nc=1\n");
    Statistic statistic;
    statistic.setIntEntry("a", 7);
    // Floats are stored as text with three decimals, so 1.23456 becomes "1.235".
    statistic.setFloatEntry("b", 1.23456f);
    // A name that is not enabled is dropped silently and takes no slot.
    statistic.setEntry("disabled", "x");
    statistic.setBoolEntry("c", true);
    // Setting an enabled name again overwrites its value in its first position, so the order stays
    // a, b, c.
    statistic.setIntEntry("a", -2);
    // A false boolean is stored as "0".
    statistic.setBoolEntry("c", false);
    EXPECT_EQ(statistic.statisticNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(statistic.statisticValues, (std::vector<std::string>{"-2", "1.235", "0"}));
    ASSERT_NE(statistic.find("b"), nullptr);
    EXPECT_EQ(*statistic.find("b"), "1.235");
    EXPECT_EQ(statistic.find("disabled"), nullptr);
}

TEST(StatisticTest, ClearanceStatisticsAreAskedForTogether)
{
    {
        // Enabling a single clearance statistic such as path_bad_clearance is enough for
        // anyClearanceStatisticEnabled.
        ScopedSettings settings("[Statistics]\npath_bad_clearance=1\n");
        EXPECT_TRUE(Statistic().anyClearanceStatisticEnabled());
    }
    {
        ScopedSettings settings("[Statistics]\nnr_nodes=1\n");
        EXPECT_FALSE(Statistic().anyClearanceStatisticEnabled());
        // A host that records everything ignores the settings.
        Statistic all(true);
        EXPECT_TRUE(all.anyClearanceStatisticEnabled());
        all.setIntEntry("time_query", 5);
        EXPECT_EQ(all.statisticNames, std::vector<std::string>{"time_query"});
    }
}

// The switches are read once per stage (a large settings file once cost seconds, read again
// for every measurement); a refresh picks up a change.
TEST(StatisticTest, SettingsAreReadOnceUntilRefreshed)
{
    ScopedSettings settings("[Statistics]\nnr_nodes=1\n");
    Statistic statistic;
    EXPECT_TRUE(statistic.isStatisticEnabled("nr_nodes"));
    // Rewrites the same file through the variable's path. The existing Statistic keeps its cached
    // switches until refreshSettings is called.
    std::ofstream(std::getenv("PLANEX_CONFIG")) << "[Statistics]\nnr_nodes=0\n";
    EXPECT_TRUE(statistic.isStatisticEnabled("nr_nodes"));
    statistic.refreshSettings();
    EXPECT_FALSE(statistic.isStatisticEnabled("nr_nodes"));
}
