// FormatDiskSecret: the password and hint typed for an encrypted format,
// held in memory only and for the one format that asked for them. They are
// never written to the user defaults or any other file: the format sheet
// clears them when it opens, the password sheet sets them when confirmed,
// and the confirmed format takes them, which leaves nothing behind.
//
// Threads: every member may be called from any thread.
#pragma once

#include <QString>

#include <mutex>

class FormatDiskSecret {
 public:
  struct Value {
    QString password;
    QString hint;
  };

  static FormatDiskSecret& shared();

  void set(const QString& password, const QString& hint);
  // The stored pair, then nothing is stored any more.
  Value take();
  void clear();
  bool isEmpty() const;

 private:
  mutable std::mutex mutex_;
  Value value_;  // guarded by mutex_
};
