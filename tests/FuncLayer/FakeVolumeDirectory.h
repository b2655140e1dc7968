// FakeVolumeDirectory: a volume directory that answers from a table, one
// table per moment (each factory call takes the next, the last one repeats).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

namespace vctest {

struct FakeListing {
  // container id -> its volumes as (identifier, name)
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> containers;
  std::vector<std::string> ownVolumes;  // the disk's partitions without a container
};

class FakeVolumeDirectory : public TwkVolumeDirectory {
 public:
  explicit FakeVolumeDirectory(FakeListing listing) : listing_(std::move(listing)) {}

  std::vector<std::shared_ptr<TwkContainerEntry>> getDiskContainerList(const std::string&) override {
    std::vector<std::shared_ptr<TwkContainerEntry>> out;
    for (const auto& [id, volumes] : listing_.containers) {
      auto c = std::make_shared<TwkContainerEntry>();
      c->diskIdentifier = id;
      out.push_back(c);
    }
    return out;
  }
  std::vector<std::shared_ptr<TwkVolumeEntry>> getContainerVolumeList(const std::string& container) override {
    std::vector<std::shared_ptr<TwkVolumeEntry>> out;
    auto it = listing_.containers.find(container);
    if (it == listing_.containers.end()) return out;
    for (const auto& [id, name] : it->second) out.push_back(volume(id, name));
    return out;
  }
  std::vector<std::shared_ptr<TwkVolumeEntry>> getDiskVolumeList(const std::string&) override {
    std::vector<std::shared_ptr<TwkVolumeEntry>> out;
    for (const std::string& id : listing_.ownVolumes) out.push_back(volume(id, ""));
    return out;
  }

  // A factory that hands out one listing per call, in order; the last repeats.
  static TwkVolumeDirectory::Factory sequence(std::vector<FakeListing> moments) {
    auto shared = std::make_shared<std::vector<FakeListing>>(std::move(moments));
    auto next = std::make_shared<size_t>(0);
    return [shared, next]() -> std::unique_ptr<TwkVolumeDirectory> {
      const size_t at = std::min(*next, shared->size() - 1);
      ++*next;
      return std::make_unique<FakeVolumeDirectory>((*shared)[at]);
    };
  }

 private:
  static std::shared_ptr<TwkVolumeEntry> volume(const std::string& id, const std::string& name) {
    auto v = std::make_shared<TwkVolumeEntry>();
    v->diskIdentifier = id;
    v->volumeName = name;
    return v;
  }
  FakeListing listing_;
};

}  // namespace vctest
