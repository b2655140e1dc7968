// BitmapMark and BitmapMarks: runs of sectors or clusters.
//
// A run covers [start, start + count). BitmapMarks is an ordered set of
// disjoint runs keyed by start; runs inserted through Insert that touch are
// merged. Plain values, one thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

template <class T>
struct BitmapMark {
  T start = 0;
  T count = 0;

  BitmapMark() = default;
  BitmapMark(T s, T c) : start(s), count(c) {}
  T end() const { return start + count; }
  bool operator<(const BitmapMark& other) const { return start < other.start; }
  bool operator==(const BitmapMark& other) const { return start == other.start && count == other.count; }

  // The overlap of two runs, {0, 0} when they do not overlap.
  BitmapMark operator&(const BitmapMark& other) const {
    const T s = std::max(start, other.start);
    const T e = std::min(end(), other.end());
    return s < e ? BitmapMark(s, e - s) : BitmapMark();
  }
  // This run less a run that is its prefix or suffix.
  BitmapMark operator-(const BitmapMark& b) const {
    if (b.count == 0) return *this;
    if (b.count == count) return BitmapMark();
    if (b.start == start) return BitmapMark(b.end(), count - b.count);
    if (b.end() == end()) return BitmapMark(start, count - b.count);
    return BitmapMark();
  }
};

template <class T>
class BitmapMarks {
 public:
  using Mark = BitmapMark<T>;
  using const_iterator = typename std::set<Mark>::const_iterator;

  // False for an empty run, a start already present or an overlap with a
  // neighbour (the run then stays in the set, unmerged).
  bool Insert(Mark run) {
    if (run.count == 0) return false;
    auto [it, added] = marks_.insert(run);
    if (!added) return false;
    auto next = std::next(it);
    if (it != marks_.begin()) {
      auto prev = std::prev(it);
      if (!MergeNext(prev)) return false;
      // prev may have swallowed the new run
      it = std::prev(next);
    }
    return MergeNext(it);
  }

  // Merges the run at `pos` with its successor when they touch; false when
  // they overlap.
  bool MergeNext(const_iterator pos) {
    if (pos == marks_.end()) return true;
    auto next = std::next(pos);
    if (next == marks_.end()) return true;
    if (pos->end() > next->start) return false;
    if (pos->end() == next->start) {
      const Mark joined(pos->start, pos->count + next->count);
      marks_.erase(next);
      marks_.erase(pos);
      marks_.insert(joined);
    }
    return true;
  }

  const_iterator begin() const { return marks_.begin(); }
  const_iterator end() const { return marks_.end(); }
  bool empty() const { return marks_.empty(); }
  size_t size() const { return marks_.size(); }
  T Count() const {
    T sum = 0;
    for (const Mark& m : marks_) sum += m.count;
    return sum;
  }
  // The count of the longest run; 0 when there is none.
  T Longest() const {
    T longest = 0;
    for (const Mark& m : marks_) longest = std::max(longest, m.count);
    return longest;
  }
  bool Contains(T unit) const {
    auto it = marks_.upper_bound(Mark(unit, 0));
    if (it == marks_.begin()) return false;
    --it;
    return unit < it->end();
  }

  // Every unit of this set that no run of `other` covers.
  BitmapMarks operator-(const BitmapMarks& other) const {
    BitmapMarks result;
    for (const Mark& a : marks_) {
      T cursor = a.start;
      for (auto it = other.FirstEndingAfter(a.start); it != other.end() && it->start < a.end(); ++it) {
        if (it->end() <= cursor) continue;
        if (cursor < it->start) result.Insert(Mark(cursor, it->start - cursor));
        cursor = std::min(it->end(), a.end());
      }
      if (cursor < a.end()) result.Insert(Mark(cursor, a.end() - cursor));
    }
    return result;
  }
  BitmapMarks operator+(const Mark& run) const {
    BitmapMarks result = *this;
    result.Insert(run);
    return result;
  }

  // Takes the lowest unit.
  bool AllocCluster(T* cluster) {
    if (marks_.empty()) return false;
    const Mark first = *marks_.begin();
    marks_.erase(marks_.begin());
    *cluster = first.start;
    if (first.count > 1) marks_.insert(Mark(first.start + 1, first.count - 1));
    return true;
  }
  // Takes `n` units, lowest first, into `out`; false (what was taken stays
  // taken) when the set runs out.
  bool AllocClusters(T n, BitmapMarks* out) {
    while (n > 0) {
      if (marks_.empty()) return false;
      const Mark first = *marks_.begin();
      marks_.erase(marks_.begin());
      if (first.count > n) {
        out->Insert(Mark(first.start, n));
        marks_.insert(Mark(first.start + n, first.count - n));
        return true;
      }
      out->Insert(first);
      n -= first.count;
    }
    return true;
  }
  // Takes `n` consecutive units from the lowest run long enough; false
  // (nothing taken) when no run is.
  bool AllocContiguous(T n, T* start) {
    for (auto it = marks_.begin(); it != marks_.end(); ++it) {
      if (it->count < n) continue;
      const Mark run = *it;
      marks_.erase(it);
      *start = run.start;
      if (run.count > n) marks_.insert(Mark(run.start + n, run.count - n));
      return true;
    }
    return false;
  }

 private:
  const_iterator FirstEndingAfter(T unit) const {
    auto it = marks_.upper_bound(Mark(unit, 0));
    if (it != marks_.begin() && std::prev(it)->end() > unit) --it;
    return it;
  }

  std::set<Mark> marks_;
};
