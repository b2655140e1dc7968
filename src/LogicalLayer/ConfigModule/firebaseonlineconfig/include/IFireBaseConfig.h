// IFireBaseConfig: the remote-configuration library's object, as its one
// client (VxqFirebaseMan) uses it. Values are asked for by key; the client
// forms the keys ("url_home", "json_macoscreator_blacklist", ...).
//
// create_config() makes the application's own implementation
// (RemoteConfigClient), with the source named in OnlineServicesSettings.
//
// Threads: every operation may be called from any thread, also while fetch()
// runs on another; a query then answers from the values before the fetch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class IFireBaseConfig {
 public:
  virtual ~IFireBaseConfig() = default;
  // Readies the library's data folder (NUL-terminated UTF-8 path): loads the
  // last good configuration kept there. False when the folder is unusable.
  virtual bool init(const char* dataFolder) = 0;
  // Copies the text under `key` into `buffer` with a closing NUL and returns
  // its length plus one; 0 when the key has no value or the text (with its
  // NUL) does not fit in `bufferSize` bytes. `language` (or null) picks the
  // value of that language when the key holds one per language.
  virtual int getString(const char* key, char* buffer, size_t bufferSize, const char* language) = 0;
  // True when a value was stored in *value. `reserved` is unused (pass null).
  virtual bool getLong(const char* key, int64_t* value, void* reserved) = 0;
  virtual bool getBool(const char* key, uint8_t* value, void* reserved) = 0;
  // Reads the configuration from its source. True when a new configuration
  // was taken; on any failure the values held before stay in force.
  virtual bool fetch() = 0;
  // Ends a fetch() running on another thread soon and makes later ones fail:
  // its owner is going away.
  virtual void stop() {}
};

// Null when the library cannot make an object.
std::unique_ptr<IFireBaseConfig> create_config();
