/*
 * Stores builders by name and, when one is asked for, runs it and then wakes the finished object
 * trees. Nibs and scenes share the same waking walk, which starts only after the builder has
 * returned, so outlets the builder fills are set by then. Ownership of the built objects passes to
 * the caller.
 */
#include "Kit/Nib.h"

namespace vc::kit {

namespace {

void wake(QObject* object) {
  for (QObject* child : object->children()) wake(child);
  // NibObject does not derive from QObject, so qobject_cast cannot find it and dynamic_cast is
  // used.
  if (auto* nibObject = dynamic_cast<NibObject*>(object)) nibObject->awakeFromNib();
}

}  // namespace

QString className(const QMetaObject& meta) {
  QString name = QString::fromLatin1(meta.className());
  // For "vc::x::Foo" the last "::" is at 5, so the name starts at 7: "Foo". Without a "::" the
  // name is returned whole.
  int colon = name.lastIndexOf(QLatin1String("::"));
  return colon < 0 ? name : name.mid(colon + 2);
}

void awakeFromNib(const std::vector<QObject*>& objects) {
  for (QObject* object : objects) wake(object);
}

NibRegistry& NibRegistry::main() {
  // Created on first call, so registrations made by static objects in other source files find it
  // ready whatever their order.
  static NibRegistry registry;
  return registry;
}

// A later builder replaces an earlier one of the same name.
void NibRegistry::add(const QString& name, Builder builder) { builders_[name] = std::move(builder); }

bool NibRegistry::contains(const QString& name) const { return builders_.count(name) > 0; }

std::optional<NibObjects> NibRegistry::load(const QString& name) const {
  auto it = builders_.find(name);
  if (it == builders_.end()) return std::nullopt;
  return load(it->second);
}

NibObjects NibRegistry::load(const Builder& builder) {
  NibObjects loaded = builder();
  std::vector<QObject*> objects;
  // Only borrowed pointers are collected for waking; `loaded` keeps ownership.
  for (auto& object : loaded.objects) objects.push_back(object.get());
  awakeFromNib(objects);
  return loaded;
}

Storyboard& Storyboard::main() {
  static Storyboard storyboard;
  return storyboard;
}

void Storyboard::add(const QString& storyboard, const QString& identifier, Builder builder) {
  builders_[{storyboard, identifier}] = std::move(builder);
}

bool Storyboard::contains(const QString& storyboard, const QString& identifier) const {
  return builders_.count({storyboard, identifier}) > 0;
}

std::unique_ptr<QObject> Storyboard::instantiate(const QString& storyboard, const QString& identifier) const {
  auto it = builders_.find({storyboard, identifier});
  if (it == builders_.end()) return nullptr;
  std::unique_ptr<QObject> made = it->second();
  // wake() dereferences its object, so a builder's null result skips it and is returned as null,
  // just as for an unknown scene.
  if (made) awakeFromNib({made.get()});
  return made;
}

}  // namespace vc::kit
