#pragma once

#include "util/CVector.h"

#include <cstddef>
#include <vector>

namespace planex
{

class Robot;

/// Builds a path out of replacements for the nodes of a reference path without ever joining
/// two nodes by a motion that was not tested. The reference's consecutive nodes must be
/// joined by free motions (a planned path, or pieces of one). A replacement goes in when the
/// motion to it from the chain's last node tests free; otherwise the chain returns to the
/// reference: it steps back over replacements until one reaches the reference node by a
/// free motion, or until it stands on a reference node, and goes on along the reference.
class TestedChain
{
public:
    /// The chain starts at the reference's first node. Motions are tested with `robot`'s
    /// active local planner against `obstacles`.
    TestedChain(const std::vector<CVector>& reference, Robot& robot, int obstacles);

    /// Offers `candidate` in place of reference node `index`; indices never decrease.
    void offer(CVector candidate, std::size_t index);

    /// The chain's last node.
    const CVector& back() const { return nodes_.back().configuration; }

    /// Ends the chain at the reference's last node and hands it over.
    std::vector<CVector> finish();

private:
    struct Node
    {
        CVector configuration;
        std::size_t index = 0;
        bool onReference = false;
    };

    bool free(const CVector& a, const CVector& b) const;
    /// Brings the chain back onto the reference, ending at reference node `index`.
    void returnTo(std::size_t index);

    const std::vector<CVector>& reference_;
    Robot& robot_;
    int obstacles_;
    std::vector<Node> nodes_;
};

} // namespace planex
