/*
 * Implements the family-and-method structure that planner components share. A family owns its
 * methods as unique pointers and keeps two pointers it does not own: one to the active method and
 * one to the shared log. addMethod, selectMethod, setMethodParameters and removeMethod each keep
 * the active pointer on an owned method or null. Parameter texts pass through refusal before they
 * are set, and each refusal is written to the log. toXMLNode writes the family element through
 * writeMethod, and fromXMLNode reads it back through selectMethod and setMethodParameters.
 */
#include "core/PRMComponent.h"

#include "core/MessageLog.h"
#include "core/PRMParameter.h"
#include "util/Messages.h"
#include "util/XMLNode.h"

#include <algorithm>
#include <utility>

namespace planex
{

namespace
{

// Replaces each space with an underscore, so "Adding method" becomes "Adding_method".
std::string elementName(std::string name)
{
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

} // namespace

PRMComponent::PRMComponent(std::string name) : name_(std::move(name)) {}

// Members are declared so that the methods are destroyed before the parameters.
PRMComponent::~PRMComponent() = default;

std::vector<std::string> PRMComponent::attributeValues()
{
    return {};
}

std::vector<std::string> PRMComponent::attributeNames()
{
    return {};
}

void PRMComponent::addStatistics(Statistic* /*statistic*/) {}

// Both the method and the family get the log, so a family never given setLog can still log once it
// has a method. Adding A and then B without makeActive leaves A active; adding C with makeActive
// then makes C active.
PRMComponent* PRMComponent::addMethod(std::unique_ptr<PRMComponent> method, MessageLog* log,
                                      bool makeActive)
{
    method->log_ = log;
    log_ = log;
    PRMComponent* added = method.get();
    methods_.push_back(std::move(method));
    if (makeActive || methods_.size() == 1)
        activeMethod_ = added;
    return added;
}

PRMComponent* PRMComponent::findMethod(const std::string& name) const
{
    // Searches in insertion order, so when two methods share a name, the later one cannot be
    // found.
    for (const auto& method : methods_)
        if (method->getName() == name)
            return method.get();
    return nullptr;
}

bool PRMComponent::selectMethod(const std::string& name)
{
    PRMComponent* method = findMethod(name);
    if (method == nullptr)
        return false;
    activeMethod_ = method;
    return true;
}

bool PRMComponent::setMethodParameters(const std::string& methodName,
                                       const std::vector<std::string>& names,
                                       const std::vector<std::string>& values, bool makeActive)
{
    PRMComponent* method = findMethod(methodName);
    if (method == nullptr)
    {
        // An unknown method is reported through warning instead of the log and is not made active.
        warning("Component " + name_ + "-" + methodName + " doesn't exist!");
        return false;
    }
    bool allApplied = true;
    // Pairs are read only up to the shorter list. Each accepted pair is set at once, so a later
    // refusal does not undo it, and makeActive still applies.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
    {
        const std::string refusal = method->refusal(names[i], values[i]);
        if (refusal.empty())
        {
            method->parameters_.setParameter(names[i], values[i]);
            continue;
        }
        allApplied = false;
        if (log_ != nullptr)
            log_->addMessage("Component " + name_ + "-" + methodName + ": " + refusal);
    }
    if (makeActive)
        activeMethod_ = method;
    return allApplied;
}

std::string PRMComponent::refusal(const std::string& name, const std::string& value) const
{
    const PRMParameter* parameter = parameters_.find(name);
    if (parameter == nullptr)
        return "there is no parameter \"" + name + "\".";
    if (parameter->accepts(value))
        return {};
    // With the prefix from setMethodParameters, a log line reads: Component Termination-M: "k" =
    // "x" refused, it must be a whole number from 1 to 10.
    return "\"" + name + "\" = \"" + value + "\" refused, it must be " + parameter->requirement() +
           ".";
}

void PRMComponent::removeMethod(const PRMComponent* method)
{
    auto found = std::find_if(methods_.begin(), methods_.end(),
                              [method](const auto& owned) { return owned.get() == method; });
    if (found == methods_.end())
        return;
    // The test runs before erase because erase destroys the method. A pointer this family does not
    // own was already ignored above.
    const bool wasActive = activeMethod_ == method;
    methods_.erase(found);
    if (wasActive)
        activeMethod_ = methods_.empty() ? nullptr : methods_.front().get();
}

void PRMComponent::writeMethod(XMLNode* element, const PRMComponent& method)
{
    // Extra attributes come from this family's overrides, not from the method's. The method's own
    // name and parameters follow.
    const std::vector<std::string> names = attributeNames();
    const std::vector<std::string> values = attributeValues();
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        element->addAttribute(names[i], values[i]);
    element->addAttribute("name", method.getName());

    const std::vector<std::string> parameterNames = method.parameters_.getParameterNames();
    const std::vector<std::string> parameterValues = method.parameters_.getParameterValues();
    for (std::size_t i = 0; i < parameterNames.size(); ++i)
    {
        XMLNode* parameter = element->addChild("Param");
        parameter->addAttribute("name", parameterNames[i]);
        parameter->addAttribute("value", parameterValues[i]);
    }
}

XMLNode* PRMComponent::toXMLNode(bool all)
{
    // Allocated with new and returned; this object keeps no pointer to it.
    auto* element = new XMLNode(elementName(name_), nullptr);
    if (!all)
    {
        if (activeMethod_ != nullptr)
            writeMethod(element, *activeMethod_);
        return element;
    }
    for (const auto& method : methods_)
    {
        // Each child repeats the family's element name, so the Termination family gives a
        // Termination element with one Termination child per method.
        XMLNode* child = element->addChild(element->getName());
        writeMethod(child, *method);
        if (method.get() == activeMethod_)
            child->addAttribute("active", "true");
    }
    return element;
}

bool PRMComponent::fromXMLNode(XMLNode* node)
{
    if (node == nullptr)
        return false;
    const auto nameAttributes = node->getAttributes("name");
    const std::string methodName = nameAttributes.empty() ? "" : nameAttributes.front()->second;
    // A missing name keeps the current active method; an unknown one too, but the problem
    // then asks for a planner this family cannot give, or sets parameters of none.
    const std::vector<XMLNode*> parameters = node->getChildren("Param");
    // This is true when the name selects a method, or when the element has neither a name nor
    // Param children. An unknown name, or Params without a name, gives false and a log message.
    bool understood = selectMethod(methodName) || (nameAttributes.empty() && parameters.empty());
    if (!understood && log_ != nullptr)
        log_->addMessage("Component " + name_ + "-" + methodName + " doesn't exist!");

    for (XMLNode* parameter : parameters)
    {
        const auto names = parameter->getAttributes("name");
        const auto values = parameter->getAttributes("value");
        const std::string name = names.empty() ? "" : names.front()->second;
        const std::string value = values.empty() ? "" : values.front()->second;
        // Each Param is applied alone through the named method, which is also made active. With an
        // unknown or missing name, every Param fails here as well.
        if (!setMethodParameters(methodName, {name}, {value}, true))
            understood = false;
    }
    return understood;
}

} // namespace planex
