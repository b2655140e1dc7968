// LRUCache: a bounded map that forgets the least recently used key.
//
// Get loads a missing key through the load callback (when one is set) and
// keeps whatever it answers, failures included. One thread at a time.
#pragma once

#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

template <class K, class V>
class LRUCache {
 public:
  explicit LRUCache(int capacity) : capacity_(capacity) {}

  void SetLoadCallback(std::function<V(K)> load) { load_ = std::move(load); }
  bool HasLoadCallback() const { return static_cast<bool>(load_); }

  V& Get(const K& key) {
    auto it = map_.find(key);
    if (it == map_.end()) {
      Put(key, load_ ? load_(key) : V());
      return items_.front().second;
    }
    moveToHead(key);
    return items_.front().second;
  }

  void Put(const K& key, V value) {
    auto it = map_.find(key);
    if (it != map_.end()) {
      it->second->second = std::move(value);
      moveToHead(key);
      return;
    }
    items_.emplace_front(key, std::move(value));
    map_[key] = items_.begin();
    if (static_cast<int>(items_.size()) > capacity_) {
      map_.erase(items_.back().first);
      items_.pop_back();
    }
  }

  void moveToHead(const K& key) {
    auto it = map_.find(key);
    if (it == map_.end() || it->second == items_.begin()) return;
    items_.splice(items_.begin(), items_, it->second);
    it->second = items_.begin();
  }

  bool Contains(const K& key) const { return map_.count(key) != 0; }
  size_t Size() const { return items_.size(); }

 private:
  int capacity_;
  std::list<std::pair<K, V>> items_;  // most recently used first
  std::unordered_map<K, typename std::list<std::pair<K, V>>::iterator> map_;
  std::function<V(K)> load_;
};
