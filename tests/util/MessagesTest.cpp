/*
 * Tests the message helpers. warning prints "Warning: ", the text and a newline to standard
 * output, unless message box mode or the host switch sends it to standard error. fatalError prints
 * "Error: " with the text and exits with code 1. round converts a float to int with the rules
 * below.
 */
#include "util/Messages.h"

#include <gtest/gtest.h>

#include <limits>

namespace planex
{
namespace
{

// Restores the process-wide switch whatever the test does.
class MessagesTest : public ::testing::Test
{
protected:
    // Both switches are reset to their defaults after every test, including one that failed
    // midway.
    void TearDown() override
    {
        setMessageBoxMode(false);
        setWarningsToStandardError(false);
    }
};

TEST_F(MessagesTest, WarningGoesToStandardOutputByDefault)
{
    EXPECT_FALSE(messageBoxMode());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    warning("disk almost full");
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: disk almost full\n");
    EXPECT_EQ(error, "");
}

TEST_F(MessagesTest, WarningGoesToStandardErrorInMessageBoxMode)
{
    setMessageBoxMode(true);
    EXPECT_TRUE(messageBoxMode());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    warning("robot not found");
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(error, "Warning: robot not found\n");
}

TEST_F(MessagesTest, AHostCanSendWarningsToStandardError)
{
    setWarningsToStandardError(true);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    warning("lookup table missing");
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(error, "Warning: lookup table missing\n");
}

TEST(MessagesDeathTest, FatalErrorReportsAndExitsWithFailure)
{
    // The ^ and $ anchors require stderr to be exactly this one line.
    EXPECT_EXIT(fatalError("addConnection, connection already exists"),
                ::testing::ExitedWithCode(1),
                "^Error: addConnection, connection already exists\n$");
}

// round takes halves down (2.5 → 2, -2.5 → -2) and truncates negatives toward zero (-1.7 → -1,
// -0.4 → 0). Out-of-range values saturate at the int limits, and NaN gives 0.
TEST(RoundTest, HalvesGoDownAndNegativesTruncate)
{
    struct Case
    {
        float value;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 0},
        {2.4f, 2},
        {2.5f, 2},
        {2.6f, 3},
        {3.0f, 3},
        {-0.4f, 0},
        {-1.7f, -1},
        {-2.5f, -2},
        {1e10f, std::numeric_limits<int>::max()},
        {-1e10f, std::numeric_limits<int>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(round(c.value), c.expected) << c.value;
    }
}

} // namespace
} // namespace planex
