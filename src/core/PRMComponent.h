#pragma once

#include "core/PRMParameters.h"
#include "util/XMLInterface.h"

#include <cassert>
#include <memory>
#include <string>
#include <vector>

namespace planex
{

class MessageLog;
class Statistic;

/// Base of every planner component. A family (sampling, neighbor selection, ...) is a
/// component that owns its methods, each a component of a class derived from the family's,
/// and has exactly one active method. Planning code holds the family and asks for the active
/// method at the moment of use, so switching a method takes effect at once.
class PRMComponent : public XMLInterface
{
public:
    explicit PRMComponent(std::string name);
    ~PRMComponent() override;

    PRMComponent(const PRMComponent&) = delete;
    PRMComponent& operator=(const PRMComponent&) = delete;

    /// Reads a family element: "name" selects the active method, each "Param" child sets
    /// one of its parameters. False when the element names a method the family lacks or
    /// a parameter was refused (see `setMethodParameters`); the reason is in the log.
    bool fromXMLNode(XMLNode* node) override;

    /// Writes the family element: the active method only (`all` false) or one child per
    /// method with the active one marked "active" = "true" (`all` true).
    XMLNode* toXMLNode(bool all) override;

    /// Extra attributes of the family element, pairwise with `attributeNames`.
    virtual std::vector<std::string> attributeValues();
    virtual std::vector<std::string> attributeNames();

    /// Called on the active termination criterion after each construction run.
    virtual void addStatistics(Statistic* statistic);

    /// Appends `method` (taking ownership) and links it and this family to `log`. The method
    /// becomes active when `makeActive` is set or when it is the family's first method.
    PRMComponent* addMethod(std::unique_ptr<PRMComponent> method, MessageLog* log,
                            bool makeActive = false);

    /// The first method named exactly `name`, or null.
    PRMComponent* findMethod(const std::string& name) const;

    /// Sets parameters of the method `methodName` from two parallel lists and optionally makes
    /// it active; warns when the family has no such method. A name the method has no
    /// parameter for, or a value its parameter does not accept (not a number of its kind, NaN,
    /// infinite, outside its range), is not applied: one message in the log names the
    /// method, the parameter, the value and what it must be, and the result is false.
    bool setMethodParameters(const std::string& methodName, const std::vector<std::string>& names,
                             const std::vector<std::string>& values, bool makeActive);

    /// Makes the method `name` active; false (and the active method unchanged) when unknown.
    bool selectMethod(const std::string& name);

    const std::string& getName() const { return name_; }
    PRMComponent* getActiveMethod() const { return activeMethod_; }

    /// The active method as the family's method class `Method` (null when the family has no
    /// method yet). Every method of a family derives from the family's class, so the cast
    /// cannot fail for a correct `Method`; builds with assertions check it.
    template <typename Method> Method* activeAs() const
    {
        assert(activeMethod_ == nullptr || dynamic_cast<Method*>(activeMethod_) != nullptr);
        return static_cast<Method*>(activeMethod_);
    }
    const std::vector<std::unique_ptr<PRMComponent>>& getMethods() const { return methods_; }
    PRMParameters& getParameters() { return parameters_; }
    const PRMParameters& getParameters() const { return parameters_; }
    MessageLog* getLog() const { return log_; }

protected:
    /// Links a family that has no methods yet to the shared message log.
    void setLog(MessageLog* log) { log_ = log; }

    /// Removes and destroys the method `method`; the first remaining method becomes active
    /// when it was the active one.
    void removeMethod(const PRMComponent* method);

    PRMParameters parameters_;

private:
    /// Writes the active-method content of a family element into `element` for `method`.
    void writeMethod(XMLNode* element, const PRMComponent& method);
    /// Why this method refuses `value` for its parameter `name`, or empty when it accepts it.
    std::string refusal(const std::string& name, const std::string& value) const;

    std::string name_;
    PRMComponent* activeMethod_ = nullptr;
    std::vector<std::unique_ptr<PRMComponent>> methods_;
    MessageLog* log_ = nullptr;
};

} // namespace planex
