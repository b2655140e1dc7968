// Pair: two values kept together, read-only once made (a search folder and
// its depth; a volume's mount point and its protector-ID text).
#pragma once

#include <utility>

template <class K, class V>
struct Pair {
  Pair(K k, V v) : key(std::move(k)), value(std::move(v)) {}
  const K key;
  const V value;
};
