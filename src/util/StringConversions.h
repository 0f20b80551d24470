#pragma once

#include <optional>
#include <string>
#include <vector>

namespace planex
{

/// Number and list conversions shared by every reader and writer of the XML files.
/// Reading is lenient (C `strtof`/`atoi`: text that is not a number gives 0) because that is
/// how problem and graph files have always been read.
std::string floatToString(float value); // "%.3f"
/// The shortest text that reads back as exactly `value` ("0.1", "3.1415927", "1e-05"), for
/// values that must survive a write and a read unchanged (configurations).
std::string floatToExactString(float value);
std::string intToString(int value); // "%d"
float stringToFloat(const std::string& text);
int stringToInt(const std::string& text);
/// Splits at blanks (no quoting) and converts each token with `atof`.
std::vector<float> stringToFloatList(const std::string& text);
std::vector<std::string> stringToStringList(const std::string& text);

/// Strict readings for checking values before they are used: the whole text (blanks around
/// it allowed) must be one finite decimal number, or one whole number, else nothing.
std::optional<double> parseFiniteNumber(const std::string& text);
std::optional<long long> parseWholeNumber(const std::string& text);

} // namespace planex
