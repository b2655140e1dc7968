// The language the gallery renders in (see main.cpp, --languages): settings
// that a picture's fixture keeps in memory speak it, so its screens follow
// the run like the screens that read the gallery's own settings. Fixtures
// kept for the whole run are told when the run changes language.
#pragma once

#include <set>

#include "Shared/Defaults.h"

inline void speakGalleryLanguage(Defaults& defaults) {
  defaults.set(DefaultsKeys::currentLanguageCode, Defaults::standard().get(DefaultsKeys::currentLanguageCode));
}

// A member after the settings it sets: `GalleryLanguage language{defaults};`.
class GalleryLanguage {
 public:
  explicit GalleryLanguage(Defaults& defaults) : defaults_(defaults) {
    speakGalleryLanguage(defaults);
    living().insert(&defaults);
  }
  ~GalleryLanguage() { living().erase(&defaults_); }
  GalleryLanguage(const GalleryLanguage&) = delete;
  GalleryLanguage& operator=(const GalleryLanguage&) = delete;

  // After the gallery's own settings changed language.
  static void followAll() {
    for (Defaults* d : living()) speakGalleryLanguage(*d);
  }

 private:
  static std::set<Defaults*>& living() {
    static std::set<Defaults*> all;
    return all;
  }
  Defaults& defaults_;
};
