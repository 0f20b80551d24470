/*
 * Implements the parameter kinds, each of which writes into one variable through a pointer.
 * setValue stores the text and lets the kind's parse convert it with the lenient C functions.
 * accepts is a separate, strict check that uses parseWholeNumber or parseFiniteNumber against the
 * minimum and maximum texts. requirement phrases that check for refusal messages. The string and
 * bool kinds keep the base accepts, so any text passes them.
 */
#include "core/PRMParameter.h"

#include "util/CVector.h"
#include "util/StringConversions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace planex
{

namespace
{

/// `value` lies within the declared bounds; a bound that is no number does not limit.
template <typename Number, typename Parse>
bool withinBounds(Number value, const std::string& minimum, const std::string& maximum, Parse parse)
{
    const auto lowest = parse(minimum);
    const auto highest = parse(maximum);
    // A bound the parser gives no value for leaves that side open. With minimum "0" and such a
    // maximum, 5 passes and -1 fails.
    return (!lowest || value >= *lowest) && (!highest || value <= *highest);
}

/// "from A to B", "from A" or "up to B", whichever bounds are numbers.
std::string rangeText(bool hasMinimum, const std::string& minimum, bool hasMaximum,
                      const std::string& maximum)
{
    // Each phrase starts with a space so it can follow the kind's noun: "1" and "10" give " from 1
    // to 10".
    if (hasMinimum && hasMaximum)
        return " from " + minimum + " to " + maximum;
    if (hasMinimum)
        return " from " + minimum;
    if (hasMaximum)
        return " up to " + maximum;
    return "";
}

/// A whole number of type `Integer` within the bounds.
template <typename Integer>
bool acceptsWholeNumber(const std::string& text, const std::string& minimum,
                        const std::string& maximum)
{
    const std::optional<long long> value = parseWholeNumber(text);
    // The long long value is checked against the limits of Integer before the bounds. With a
    // 32-bit int, 3000000000 is refused for an int parameter whatever its bounds are.
    return value && *value >= std::numeric_limits<Integer>::min() &&
           *value <= std::numeric_limits<Integer>::max() &&
           withinBounds(*value, minimum, maximum, parseWholeNumber);
}

/// A finite number that stays finite as a float, within the bounds.
bool acceptsFloat(const std::string& text, const std::string& minimum, const std::string& maximum)
{
    const std::optional<double> value = parseFiniteNumber(text);
    // The float limit keeps the narrowing in parse finite. 1e39 is a finite double but is above
    // the largest float (about 3.4e38), so it is refused.
    return value && std::abs(*value) <= std::numeric_limits<float>::max() &&
           withinBounds(*value, minimum, maximum, parseFiniteNumber);
}

} // namespace

PRMParameter::PRMParameter(std::string name, std::string minimum, std::string maximum)
    : name_(std::move(name)), minimum_(std::move(minimum)), maximum_(std::move(maximum))
{
}

void PRMParameter::setValue(std::string text)
{
    // The text has been moved into value_, so parse must read value_ and not the argument.
    value_ = std::move(text);
    parse(value_);
}

// Each derived constructor sets the default itself: a virtual call from the base
// constructor would not reach the derived parser.

PRMParameterInt::PRMParameterInt(std::string name, std::string value, std::string minimum,
                                 std::string maximum, int* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    // variable_ is set in the initializer list before this call, so parse writes through the bound
    // pointer; every kind below keeps this order.
    setValue(std::move(value));
}

// atoi reads a leading number and stops there: "12abc" gives 12, and "abc" gives 0.
void PRMParameterInt::parse(const std::string& text)
{
    *variable_ = std::atoi(text.c_str());
}

bool PRMParameterInt::accepts(const std::string& text) const
{
    return acceptsWholeNumber<int>(text, getMinimum(), getMaximum());
}

std::string PRMParameterInt::requirement() const
{
    // Only bounds that parse as whole numbers are named, the same ones withinBounds enforces.
    return "a whole number" + rangeText(parseWholeNumber(getMinimum()).has_value(), getMinimum(),
                                        parseWholeNumber(getMaximum()).has_value(), getMaximum());
}

PRMParameterLong::PRMParameterLong(std::string name, std::string value, std::string minimum,
                                   std::string maximum, long* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

void PRMParameterLong::parse(const std::string& text)
{
    *variable_ = std::atol(text.c_str());
}

bool PRMParameterLong::accepts(const std::string& text) const
{
    // Checked against the limits of long, which can be wider than those of int.
    return acceptsWholeNumber<long>(text, getMinimum(), getMaximum());
}

std::string PRMParameterLong::requirement() const
{
    return "a whole number" + rangeText(parseWholeNumber(getMinimum()).has_value(), getMinimum(),
                                        parseWholeNumber(getMaximum()).has_value(), getMaximum());
}

PRMParameterScalar::PRMParameterScalar(std::string name, std::string value, std::string minimum,
                                       std::string maximum, float* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

// The double from atof is narrowed here; only accepts keeps out values beyond the float range.
void PRMParameterScalar::parse(const std::string& text)
{
    *variable_ = static_cast<float>(std::atof(text.c_str()));
}

bool PRMParameterScalar::accepts(const std::string& text) const
{
    return acceptsFloat(text, getMinimum(), getMaximum());
}

std::string PRMParameterScalar::requirement() const
{
    return "a number" + rangeText(parseFiniteNumber(getMinimum()).has_value(), getMinimum(),
                                  parseFiniteNumber(getMaximum()).has_value(), getMaximum());
}

PRMParameterString::PRMParameterString(std::string name, std::string value, std::string minimum,
                                       std::string maximum, std::string* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

// No accepts override, so any text is stored as given.
void PRMParameterString::parse(const std::string& text)
{
    *variable_ = text;
}

PRMParameterBool::PRMParameterBool(std::string name, std::string value, std::string minimum,
                                   std::string maximum, bool* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

void PRMParameterBool::parse(const std::string& text)
{
    std::string lower = text;
    // Each char reaches tolower as an unsigned char, because a negative char value is outside its
    // defined input. "YES" becomes "yes" and gives true.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    *variable_ = lower == "true" || lower == "yes" || (!lower.empty() && lower.front() == '1');
}

PRMParameterVectorScalar::PRMParameterVectorScalar(std::string name, std::string value,
                                                   std::string minimum, std::string maximum,
                                                   CVector* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

void PRMParameterVectorScalar::parse(const std::string& text)
{
    *variable_ = CVector(stringToFloatList(text));
}

bool PRMParameterVectorScalar::accepts(const std::string& text) const
{
    // Value i is bounded by the i-th bound, or by the last one when the bounds are shorter.
    const std::vector<std::string> values = stringToStringList(text);
    const std::vector<std::string> minima = stringToStringList(getMinimum());
    const std::vector<std::string> maxima = stringToStringList(getMaximum());
    // With minima "0 1" and values "5 2 3", 5 is bounded by 0, 2 by 1 and 3 by 1 again. Text with
    // no tokens skips the loop and is accepted.
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const std::string minimum = minima.empty() ? "" : minima[std::min(i, minima.size() - 1)];
        const std::string maximum = maxima.empty() ? "" : maxima[std::min(i, maxima.size() - 1)];
        if (!acceptsFloat(values[i], minimum, maximum))
            return false;
    }
    return true;
}

std::string PRMParameterVectorScalar::requirement() const
{
    // Unlike the single-number kinds, a bound is named whenever its text is non-empty, and it
    // appears as the raw list, for example " from 0 1 to 5 5".
    return "a list of numbers" +
           rangeText(!getMinimum().empty(), getMinimum(), !getMaximum().empty(), getMaximum());
}

} // namespace planex
