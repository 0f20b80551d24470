/*
 * Implements the search heap: build loads every record and lifts the start, reSort sifts a lowered
 * key up, and extractMinRecord removes the root and sifts down. Each swap writes the new slots
 * back into both records, so heapPosition keeps locating a record's entry.
 */
#include "graph/PriorityQueue.h"

#include "util/Messages.h"

#include <utility>

namespace planex
{

// Ties and an infinite left key give false; an infinite right key loses to any finite one, e.g. 3
// against -1 is true.
inline bool PriorityQueue::less(int i, int j) const
{
    const float keyI = heap_[static_cast<std::size_t>(i)].key;
    const float keyJ = heap_[static_cast<std::size_t>(j)].key;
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
    Entry& a = heap_[static_cast<std::size_t>(i)];
    Entry& b = heap_[static_cast<std::size_t>(j)];
    // The references now hold the exchanged entries, so each record learns its new slot.
    std::swap(a, b);
    (*records_)[static_cast<std::size_t>(a.record)].heapPosition = i;
    (*records_)[static_cast<std::size_t>(b.record)].heapPosition = j;
}

void PriorityQueue::build(std::vector<Record>& records)
{
    records_ = &records;
    heap_.clear();
    int start = -1;
    for (std::size_t index = 0; index < records.size(); ++index)
    {
        heap_.push_back(Entry{records[index].key, static_cast<int>(index)});
        records[index].heapPosition = static_cast<int>(index);
        if (records[index].key == 0.0f)
        {
            start = static_cast<int>(index);
        }
    }
    if (start < 0)
    {
        fatalError("priorityqueue: startvertex not found");
    }
    // Only the start is sifted up; the other entries keep table order.
    reSort(start);
}

void PriorityQueue::reSort(int position)
{
    if (heap_.empty())
    {
        fatalError("reSort, trying to resort when no elements present");
    }
    if (position < 0 || position >= size())
    {
        fatalError("reSort, position outside the heap");
    }
    Entry& moved = heap_[static_cast<std::size_t>(position)];
    // The caller lowers the record's key first; the heap's copy is refreshed here before sifting.
    moved.key = (*records_)[static_cast<std::size_t>(moved.record)].key;
    int child = position;
    while (child > 0)
    {
        const int parent = (child - 1) / 2;
        const float parentKey = heap_[static_cast<std::size_t>(parent)].key;
        const float childKey = heap_[static_cast<std::size_t>(child)].key;
        if (parentKey == childKey)
        {
            return;
        }
        // Stops when the parent is finite and the child is infinite or not smaller, e.g. parent 2
        // over child 5; an infinite parent above a finite child swaps.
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
    if (heap_.empty())
    {
        fatalError("extractMin, heap underflow");
    }
    const int minimum = heap_.front().record;
    // Swapping the root with the last slot lets pop_back remove the minimum; with one entry this
    // swaps slot 0 with itself.
    swap(0, size() - 1);
    heap_.pop_back();
    (*records_)[static_cast<std::size_t>(minimum)].heapPosition = kNotInHeap;
    if (!heap_.empty())
    {
        siftDown(0);
    }
    return minimum;
}

CVertex* PriorityQueue::extractMin()
{
    const int record = extractMinRecord();
    return (*records_)[static_cast<std::size_t>(record)].vertex;
}

} // namespace planex
