#pragma once

#include <string>
#include <vector>

namespace planex
{

/// The user-facing messages of one planner, shared by every component. Components only
/// append; the host reads the list and may empty it. A non-empty log also ends the roadmap
/// construction loop after its current iteration.
class MessageLog
{
public:
    explicit MessageLog(bool visualise) : visualise_(visualise) {}

    void addMessage(const std::string& message) { messages_.push_back(message); }
    const std::vector<std::string>& getMessages() const { return messages_; }
    bool empty() const { return messages_.empty(); }
    void clear() { messages_.clear(); }

    bool getVisualise() const { return visualise_; }

private:
    bool visualise_;
    std::vector<std::string> messages_;
};

} // namespace planex
