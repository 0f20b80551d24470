/*
 * Keeps a component's parameters as an ordered list of owned typed objects. Each object is built
 * from its name, value, minimum and maximum texts and a pointer to the variable it controls. Names
 * and values are always read and written as text, so a host and a problem file reach every type
 * through the same calls. setParameters, setParameter and fromXMLNode all resolve names through
 * find, a linear search that stops at the first exact match. toXMLNode writes the same name/value
 * pairs that fromXMLNode reads back.
 */
#include "core/PRMParameters.h"

#include "util/XMLNode.h"

namespace planex
{

void PRMParameters::addBool(const std::string& name, const std::string& value,
                            const std::string& minimum, const std::string& maximum, bool* variable)
{
    // Appending keeps declaration order, which getParameterNames, getParameterValues and toXMLNode
    // follow. A repeated name is appended again, and only its first copy can then be reached by
    // name.
    parameters_.push_back(
        std::make_unique<PRMParameterBool>(name, value, minimum, maximum, variable));
}

void PRMParameters::addInt(const std::string& name, const std::string& value,
                           const std::string& minimum, const std::string& maximum, int* variable)
{
    parameters_.push_back(
        std::make_unique<PRMParameterInt>(name, value, minimum, maximum, variable));
}

void PRMParameters::addLong(const std::string& name, const std::string& value,
                            const std::string& minimum, const std::string& maximum, long* variable)
{
    parameters_.push_back(
        std::make_unique<PRMParameterLong>(name, value, minimum, maximum, variable));
}

void PRMParameters::addScalar(const std::string& name, const std::string& value,
                              const std::string& minimum, const std::string& maximum,
                              float* variable)
{
    parameters_.push_back(
        std::make_unique<PRMParameterScalar>(name, value, minimum, maximum, variable));
}

void PRMParameters::addVectorScalar(const std::string& name, const std::string& value,
                                    const std::string& minimum, const std::string& maximum,
                                    CVector* variable)
{
    parameters_.push_back(
        std::make_unique<PRMParameterVectorScalar>(name, value, minimum, maximum, variable));
}

void PRMParameters::addString(const std::string& name, const std::string& value,
                              const std::string& minimum, const std::string& maximum,
                              std::string* variable)
{
    parameters_.push_back(
        std::make_unique<PRMParameterString>(name, value, minimum, maximum, variable));
}

std::vector<std::string> PRMParameters::getParameterNames() const
{
    // Same order and length as getParameterValues, so names[i] pairs with values[i] as
    // setParameters expects.
    std::vector<std::string> names;
    names.reserve(parameters_.size());
    for (const auto& parameter : parameters_)
        names.push_back(parameter->getName());
    return names;
}

std::vector<std::string> PRMParameters::getParameterValues() const
{
    std::vector<std::string> values;
    values.reserve(parameters_.size());
    for (const auto& parameter : parameters_)
        values.push_back(parameter->getValue());
    return values;
}

PRMParameter* PRMParameters::find(const std::string& name) const
{
    for (const auto& parameter : parameters_)
        if (parameter->getName() == name)
            return parameter.get();
    return nullptr;
}

void PRMParameters::setParameter(const std::string& name, const std::string& value)
{
    if (PRMParameter* parameter = find(name))
        parameter->setValue(value);
}

void PRMParameters::setParameters(const std::vector<std::string>& names,
                                  const std::vector<std::string>& values)
{
    // Stops at the shorter list: with 3 names and 2 values, only the first two names are set, and
    // values without a name are dropped.
    for (std::size_t i = 0; i < values.size() && i < names.size(); ++i)
        setParameter(names[i], values[i]);
}

XMLNode* PRMParameters::toXMLNode(bool /*flag*/)
{
    auto* node = new XMLNode("Parameters", nullptr);
    for (const auto& parameter : parameters_)
        node->addAttribute(parameter->getName(), parameter->getValue());
    return node;
}

bool PRMParameters::fromXMLNode(XMLNode* node)
{
    if (node == nullptr)
        return false;
    // setParameter ignores attributes that match no parameter, so a file with extra entries still
    // loads. A null node is the only case reported as failure.
    for (const XMLAttribute* attribute : node->getAttributes())
        setParameter(attribute->first, attribute->second);
    return true;
}

} // namespace planex
