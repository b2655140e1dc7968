/*
 * Collects the gallery's entries in two stages. Static registrations only queue a function before
 * main runs; collect() later runs the queued functions, which add entries that pass the path
 * check.
 */
#include "GalleryRegistry.h"

#include <QRegularExpression>

#include <algorithm>

GalleryRegistry& GalleryRegistry::instance() {
  static GalleryRegistry registry;
  return registry;
}

// The path later becomes a file path, so it needs exactly three parts, may not contain ".." and
// must be new. "kit/Button/normal" passes, "kit/Button" is refused and remembered.
bool GalleryRegistry::accept(const QString& path) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$"));
  bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
  if (!form.match(path).hasMatch() || path.contains(QLatin1String("..")) || taken) {
    refused_ << path;
    return false;
  }
  return true;
}

void GalleryRegistry::add(const QString& path, WidgetFactory make, Prepare prepare) {
  if (accept(path)) entries_.push_back({path, std::move(make), std::move(prepare), {}});
}

void GalleryRegistry::addImage(const QString& path, ImageFactory make) {
  if (accept(path)) entries_.push_back({path, {}, {}, std::move(make)});
}

std::vector<GalleryRegistry::Entry> GalleryRegistry::entries() const {
  std::vector<Entry> sorted = entries_;
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return sorted;
}

// A static inside the function exists at first use, whatever order the files' registrations are
// constructed in.
std::vector<GalleryRegistration::Fill>& GalleryRegistration::pending() {
  static std::vector<Fill> fills;
  return fills;
}

GalleryRegistration::GalleryRegistration(Fill fill) { pending().push_back(std::move(fill)); }

// Swapping empties the queue first, so a second call runs only newer registrations.
void GalleryRegistry::collect() {
  std::vector<GalleryRegistration::Fill> fills;
  fills.swap(GalleryRegistration::pending());
  for (const auto& fill : fills) fill(*this);
}
