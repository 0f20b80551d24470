/*
 * Keeps a chain of nodes, each tagged with the reference index it stands for and whether it is
 * that reference node itself. offer appends a candidate when the motion from the chain's end tests
 * free. Otherwise returnTo walks back to a node from which the reference can be rejoined. finish
 * returns to the last reference node and moves the configurations out, leaving the chain empty.
 */
#include "optimization/TestedChain.h"

#include "robots/Robot.h"

namespace planex
{

TestedChain::TestedChain(const std::vector<CVector>& reference, Robot& robot, int obstacles)
    : reference_(reference), robot_(robot), obstacles_(obstacles)
{
    // An empty reference leaves the chain empty, and offer and finish then do nothing.
    if (!reference_.empty())
        nodes_.push_back(Node{reference_.front(), 0, true});
}

bool TestedChain::free(const CVector& a, const CVector& b) const
{
    return !robot_.collidesEdge(a, b, obstacles_);
}

void TestedChain::offer(CVector candidate, std::size_t index)
{
    if (nodes_.empty() || index >= reference_.size())
        return;
    if (free(nodes_.back().configuration, candidate))
    {
        // A candidate equal to its reference node counts as on the reference, so returnTo may
        // later continue from it along the reference.
        const bool onReference = candidate.equals(reference_[index]);
        nodes_.push_back(Node{std::move(candidate), index, onReference});
        return;
    }
    returnTo(index);
}

void TestedChain::returnTo(std::size_t index)
{
    // The first node lies on the reference, so the loop ends before the chain is empty.
    while (true)
    {
        const Node& last = nodes_.back();
        if (last.onReference)
        {
            // Continues along the reference, relying on its own motions being free: from node 2 up
            // to index 5 it appends 3, 4 and 5.
            for (std::size_t k = last.index + 1; k <= index; ++k)
                nodes_.push_back(Node{reference_[k], k, true});
            return;
        }
        if (free(last.configuration, reference_[index]))
        {
            nodes_.push_back(Node{reference_[index], index, true});
            return;
        }
        // A replacement that cannot reach the reference node is dropped, and the one before it is
        // tried.
        nodes_.pop_back();
    }
}

std::vector<CVector> TestedChain::finish()
{
    std::vector<CVector> path;
    if (nodes_.empty())
        return path;
    returnTo(reference_.size() - 1);
    path.reserve(nodes_.size());
    for (Node& node : nodes_)
        path.push_back(std::move(node.configuration));
    nodes_.clear();
    return path;
}

} // namespace planex
