#pragma once

#include "search/PriorityQueue.h"

#include <vector>

namespace planex
{

/// A binary min-heap of the records a search has reached, with decrease-key.
///
/// `PriorityQueue` holds every record of the roadmap, so that a search visits ties in the
/// order a heap built over the whole table gives; a newly reached record then climbs past
/// the unreached ones above it, which costs the depth of the whole roadmap's heap and a
/// cache miss per level. A goal-directed search that explores a small region needs no such
/// order, only the smallest key: this heap holds only what the search put in, so pushing,
/// lowering a key and extracting cost the logarithm of the frontier. Equal keys are never
/// swapped, so the order of ties is reproducible.
///
/// The records are the caller's table; the heap writes their `heapPosition` (their slot
/// here, or `PriorityQueue::kNotInHeap` once extracted) and reads their `key`. The storage
/// is kept between searches.
class FrontierQueue
{
public:
    using Record = PriorityQueue::Record;

    /// Empties the heap for a search over `records`, which must stay alive and must not
    /// grow or shrink while the heap is used.
    void start(std::vector<Record>& records)
    {
        records_ = &records;
        entries_.clear();
    }

    /// Adds record `index` with its key.
    void push(int index);

    /// Takes the lowered key of the record at heap position `position` into the heap.
    void lowered(int position) { siftUp(position); }

    /// Removes the entry with the smallest key and returns its record's index.
    int extractMinRecord();

    bool empty() const { return entries_.empty(); }
    int size() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry
    {
        float key;
        int record;
    };

    void siftUp(int position);
    void place(int position, const Entry& entry)
    {
        entries_[static_cast<std::size_t>(position)] = entry;
        (*records_)[static_cast<std::size_t>(entry.record)].heapPosition = position;
    }

    std::vector<Record>* records_ = nullptr;
    std::vector<Entry> entries_;
};

} // namespace planex
