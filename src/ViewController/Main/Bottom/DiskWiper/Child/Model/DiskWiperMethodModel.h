// DiskWiperMethodModel: one wipe method as the method screen shows it.
// DiskWiperMethodFetcher: the fixed list of the eight methods, made anew
// (with new ids) at every read. Texts are English; screens localise them.
//
// Threads: plain values; the fetcher keeps no state.
#pragma once

#include <QString>
#include <QUuid>

#include <vector>

#include "Shared/SharedEnums.h"

class DiskWiperMethodModel {
 public:
  DiskWiperMethodModel(QUuid id, QString methodName, QString methodDesc, DiskWiperMethodType wiperMethodType)
      : id(id), methodName(std::move(methodName)), methodDesc(std::move(methodDesc)),
        wiperMethodType(wiperMethodType) {}

  QUuid id;
  QString methodName;
  QString methodDesc;
  DiskWiperMethodType wiperMethodType;
};

class DiskWiperMethodFetcher {
 public:
  static DiskWiperMethodFetcher& shared();
  std::vector<DiskWiperMethodModel> dataModelArray() const;
};
