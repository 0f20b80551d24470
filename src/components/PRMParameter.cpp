/*
 * Each parameter keeps its value as text and writes the parsed form into a variable it points to,
 * with one subclass per variable type. setValue stores the text and then calls the subclass's
 * parse, so the bound variable follows every change. Each constructor calls setValue to apply its
 * default. Minimum and maximum are only stored here.
 */
#include "components/PRMParameter.h"

#include "util/CVector.h"
#include "util/StringConversions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace planex
{

PRMParameter::PRMParameter(std::string name, std::string minimum, std::string maximum)
    : name_(std::move(name)), minimum_(std::move(minimum)), maximum_(std::move(maximum))
{
}

void PRMParameter::setValue(std::string text)
{
    value_ = std::move(text);
    // Parses the stored member, because `text` has just been moved from.
    parse(value_);
}

// Each derived constructor sets the default itself: a virtual call from the base
// constructor would not reach the derived parser.

PRMParameterInt::PRMParameterInt(std::string name, std::string value, std::string minimum,
                                 std::string maximum, int* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

// atoi gives 0 for text with no leading number, and "12abc" gives 12.
void PRMParameterInt::parse(const std::string& text)
{
    *variable_ = std::atoi(text.c_str());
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

PRMParameterScalar::PRMParameterScalar(std::string name, std::string value, std::string minimum,
                                       std::string maximum, float* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

// Read as a double, then narrowed to float.
void PRMParameterScalar::parse(const std::string& text)
{
    *variable_ = static_cast<float>(std::atof(text.c_str()));
}

PRMParameterString::PRMParameterString(std::string name, std::string value, std::string minimum,
                                       std::string maximum, std::string* variable)
    : PRMParameter(std::move(name), std::move(minimum), std::move(maximum)), variable_(variable)
{
    setValue(std::move(value));
}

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

// True for "true" or "yes" in any case, or for any text starting with '1' ("10" included);
// everything else, empty text included, is false.
void PRMParameterBool::parse(const std::string& text)
{
    // A lowercase copy, so "TRUE" and "Yes" match.
    std::string lower = text;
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

// The text becomes a list of floats, which replaces the whole vector.
void PRMParameterVectorScalar::parse(const std::string& text)
{
    *variable_ = CVector(stringToFloatList(text));
}

} // namespace planex
