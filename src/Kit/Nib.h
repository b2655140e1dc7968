// Nibs and storyboards, built in code. A nib is a named builder that makes
// a tree of widgets (its top-level objects, each with its children), fills
// the outlets - the pointers the classes keep to their parts - and hands the
// top-level objects back; loading it then calls awakeFromNib() on every
// object of the tree that is a NibObject, parts before the views that hold
// them. A storyboard scene is the same for a controller, under a storyboard
// name and an identifier.
//
// The rule that finds a nib is the class name without namespace: a class
// loads itself from the nib named after it (a subclass from the nib named
// after the subclass).
//
//   class ContentListView : public vc::kit::View {   // Q_OBJECT
//    public:
//     static vc::kit::NibObjects makeNib();   // its nib
//   };
//   vc::kit::NibObjects ContentListView::makeNib() {
//     auto list = std::make_unique<ContentListView>();
//     list->setTableView(new QxzTableView(list.get()));   // an outlet
//     return vc::kit::NibObjects::of(std::move(list));
//   }
//   ...
//   std::unique_ptr<ContentListView> list = vc::kit::createFromNib<ContentListView>();
//
// A class's nib is its static makeNib(); a registry entry of the same name
// (a test's, or one added with NibRegistration) takes its place.
//
// Threads: main thread only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vc::kit {

// An object that wants to know when its nib has been loaded and its outlets
// filled.
class NibObject {
 public:
  virtual ~NibObject() = default;
  virtual void awakeFromNib() {}
};

// The top-level objects of a loaded nib, in the nib's order.
struct NibObjects {
  std::vector<std::unique_ptr<QObject>> objects;
  static NibObjects of(std::unique_ptr<QObject> one) {
    NibObjects n;
    n.objects.push_back(std::move(one));
    return n;
  }
};

// The class name of `meta` without namespace ("vc::x::Foo" -> "Foo").
QString className(const QMetaObject& meta);
template <class T>
QString className() {
  return className(T::staticMetaObject);
}

// Calls awakeFromNib() on every NibObject of the trees of `objects`,
// children before their parents.
void awakeFromNib(const std::vector<QObject*>& objects);

class NibRegistry {
 public:
  using Builder = std::function<NibObjects()>;

  // The nibs of the application (what NibRegistration adds).
  static NibRegistry& main();

  void add(const QString& name, Builder builder);
  bool contains(const QString& name) const;
  // Builds the nib and wakes its objects; nothing when there is no such nib.
  std::optional<NibObjects> load(const QString& name) const;
  // Builds `builder`'s objects and wakes them.
  static NibObjects load(const Builder& builder);

 private:
  std::map<QString, Builder> builders_;
};

struct NibRegistration {
  NibRegistration(const QString& name, NibRegistry::Builder builder) {
    NibRegistry::main().add(name, std::move(builder));
  }
};

// The view of class T from the nib named after T: the last top-level object
// of that class (or a subclass); null when the nib is missing or holds none.
// The other top-level objects are destroyed.
template <class T>
std::unique_ptr<T> createFromNib(const NibRegistry& nibs = NibRegistry::main()) {
  std::optional<NibObjects> loaded = nibs.load(className<T>());
  if constexpr (requires { T::makeNib(); }) {
    // A subclass that inherits makeNib builds its parent, which is not a T:
    // it has no nib of its own name and gets nothing.
    if (!loaded) loaded = NibRegistry::load(&T::makeNib);
  }
  if (!loaded) return nullptr;
  std::unique_ptr<T> found;
  for (auto& object : loaded->objects) {
    if (qobject_cast<T*>(object.get())) found.reset(static_cast<T*>(object.release()));
  }
  return found;
}

// Storyboards: scenes by storyboard name and identifier.
class Storyboard {
 public:
  using Builder = std::function<std::unique_ptr<QObject>()>;

  static Storyboard& main();

  void add(const QString& storyboard, const QString& identifier, Builder builder);
  bool contains(const QString& storyboard, const QString& identifier) const;
  // Builds the scene's controller and wakes its tree; null when none.
  std::unique_ptr<QObject> instantiate(const QString& storyboard, const QString& identifier) const;
  template <class T>
  std::unique_ptr<T> instantiate(const QString& storyboard, const QString& identifier) const {
    std::unique_ptr<QObject> made = instantiate(storyboard, identifier);
    if (!qobject_cast<T*>(made.get())) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(made.release()));
  }

 private:
  std::map<std::pair<QString, QString>, Builder> builders_;
};

struct SceneRegistration {
  SceneRegistration(const QString& storyboard, const QString& identifier, Storyboard::Builder builder) {
    Storyboard::main().add(storyboard, identifier, std::move(builder));
  }
};

}  // namespace vc::kit
