/*
 * Runs the heap operations of the search queue over slots that copy each record's key, treating -1
 * as infinite. reSort lifts a lowered key toward the root, and extraction sinks the last entry
 * from the root; every swap rewrites both records' heap positions. Generation stamps let
 * startLazily hand over a whole table untouched, while build writes every slot and lifts the key-0
 * start.
 */
#include "search/PriorityQueue.h"

#include "util/Messages.h"

#include <algorithm>
#include <utility>

namespace planex
{

inline bool PriorityQueue::less(int i, int j)
{
    const float keyI = slot(i).key;
    const float keyJ = slot(j).key;
    // Ties, including two infinite keys, give false, so sifting never swaps equal keys; for
    // example, less(-1, 3) is false and less(3, -1) is true.
    if (keyI == keyJ || keyI == kInfinite)
    {
        return false;
    }
    if (keyJ == kInfinite)
    {
        return true;
    }
    return keyI < keyJ;
}

inline void PriorityQueue::swap(int i, int j)
{
    Entry& a = slot(i);
    Entry& b = slot(j);
    std::swap(a, b);
    record(a.record).heapPosition = i;
    record(b.record).heapPosition = j;
}

void PriorityQueue::newGeneration(std::vector<Record>& records)
{
    // Added slots carry generation 0, which the increment below makes stale, so slot() lays them
    // out on first use.
    if (heap_.size() < records.size())
        heap_.resize(records.size(), Entry{kInfinite, 0, 0});
    if (++generation_ == 0)
    {
        // After four billion searches the generations wrap: start them over. Records not
        // in this table keep old generations and are reset as they come in.
        for (Entry& entry : heap_)
            entry.generation = 0;
        for (Record& record : records)
            record.generation = 0;
        generation_ = 1;
    }
}

void PriorityQueue::build(std::vector<Record>& records)
{
    records_ = &records;
    newGeneration(records);
    size_ = static_cast<int>(records.size());
    // Ends as the last record whose key is exactly 0; with several zeros, the highest index wins.
    int start = -1;
    for (std::size_t index = 0; index < records.size(); ++index)
    {
        heap_[index] = Entry{records[index].key, static_cast<int>(index), generation_};
        records[index].heapPosition = static_cast<int>(index);
        records[index].generation = generation_;
        if (records[index].key == 0.0f)
        {
            start = static_cast<int>(index);
        }
    }
    if (start < 0)
    {
        size_ = 0;
        fatalError("priorityqueue: startvertex not found");
    }
    reSort(start);
}

void PriorityQueue::startLazily(std::vector<Record>& records)
{
    records_ = &records;
    newGeneration(records);
    size_ = static_cast<int>(records.size());
}

void PriorityQueue::reSort(int position)
{
    if (size_ == 0)
    {
        fatalError("reSort, trying to resort when no elements present");
    }
    if (position < 0 || position >= size())
    {
        fatalError("reSort, position outside the heap");
    }
    Entry& moved = slot(position);
    moved.key = record(moved.record).key;
    int child = position;
    while (child > 0)
    {
        const int parent = (child - 1) / 2;
        const float parentKey = slot(parent).key;
        const float childKey = slot(child).key;
        // Equal keys stop the climb, so an entry never passes a tie.
        if (parentKey == childKey)
        {
            return;
        }
        // A finite parent not larger than its child stops the climb; an infinite parent yields to
        // any finite child, so parent -1 over child 5 swaps.
        if (parentKey != kInfinite && (childKey == kInfinite || parentKey <= childKey))
        {
            return;
        }
        swap(parent, child);
        child = parent;
    }
}

void PriorityQueue::siftDown(int position)
{
    const int count = size();
    int current = position;
    while (true)
    {
        int smallest = current;
        const int left = 2 * current + 1;
        const int right = left + 1;
        if (left < count && less(left, current))
        {
            smallest = left;
        }
        if (right < count && less(right, smallest))
        {
            smallest = right;
        }
        if (smallest == current)
        {
            return;
        }
        swap(current, smallest);
        current = smallest;
    }
}

int PriorityQueue::extractMinRecord()
{
    if (size_ == 0)
    {
        fatalError("extractMin, heap underflow");
    }
    const int minimum = slot(0).record;
    // The minimum goes to the last live slot and falls outside the heap as size_ drops; the former
    // last entry then sinks from the root.
    swap(0, size_ - 1);
    --size_;
    // Written after the swap, which had just set this position to size_ - 1.
    record(minimum).heapPosition = kNotInHeap;
    if (size_ > 0)
    {
        siftDown(0);
    }
    return minimum;
}

CVertex* PriorityQueue::extractMin()
{
    const int index = extractMinRecord();
    return record(index).vertex;
}

} // namespace planex
