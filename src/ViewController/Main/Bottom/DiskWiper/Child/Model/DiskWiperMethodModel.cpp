/*
 * Turns a fixed table of method names, speed descriptions and types into model objects, passing
 * the texts through localize() at each read.
 */
#include "ViewController/Main/Bottom/DiskWiper/Child/Model/DiskWiperMethodModel.h"

#include "Extension/Localize.h"

DiskWiperMethodFetcher& DiskWiperMethodFetcher::shared() {
  static DiskWiperMethodFetcher fetcher;
  return fetcher;
}

std::vector<DiskWiperMethodModel> DiskWiperMethodFetcher::dataModelArray() const {
  struct Row {
    const char* name;
    const char* desc;
    DiskWiperMethodType type;
  };
  // Holds the untranslated keys, because a static table is built only once; localizing in the loop
  // below lets a new read follow the current language. The order here is the order of the returned
  // list.
  static const Row kRows[] = {
      {"Tarnwick Secure Erase", "Extremely rapid", DiskWiperMethodType::tarnwickSecureErase},
      {"One Pass Zeros", "quick", DiskWiperMethodType::onePassZeros},
      {"One Pass Random", "quick", DiskWiperMethodType::onePassRandom},
      {"Russian GOST P50739-95", "quick", DiskWiperMethodType::russianGost},
      {"British HMG IS5", "slow", DiskWiperMethodType::britishHMGIS5},
      {"US DoD 5220.22-M(E)", "slow", DiskWiperMethodType::uSDoD522022ME},
      {"US DoD 5220.22-M(ECE)", "very slow", DiskWiperMethodType::uSDoD522022MECE},
      {"Peter Gutmann", "extremely slow", DiskWiperMethodType::peterGutmann}};
  std::vector<DiskWiperMethodModel> list;
  // Two reads give the same method different ids, so match methods across lists by
  // wiperMethodType.
  for (const Row& r : kRows)
    list.emplace_back(QUuid::createUuid(), localize(r.name), localize(r.desc), r.type);
  return list;
}
