/*
 * Checks that views can be made from nibs and storyboard scenes, both of which are functions that
 * build objects in code. A nib is found by the class's name, its objects are built and woken, and
 * the view of the wanted class is handed to the caller. The small view classes here record the
 * order of waking so that the tests can read it afterwards.
 */
#include "Kit/Nib.h"

#include <gtest/gtest.h>

#include "Kit/View.h"

namespace vctest {

// A view with an outlet and a record of the order of wake-ups.
class Row : public vc::kit::View {
  Q_OBJECT
 public:
  // Supplies the objects when Row is loaded without a registry; the tag of 1 lets the test tell
  // that they came from here.
  static vc::kit::NibObjects makeNib() {
    auto row = std::make_unique<Row>();
    // The row is the part's Qt parent and deletes it, so label is a plain pointer that owns
    // nothing.
    row->label = new Part(row.get());
    row->tag = 1;
    return vc::kit::NibObjects::of(std::move(row));
  }

  class Part : public vc::kit::View {
   public:
    using View::View;
    void awakeFromNib() override { woke = true; }
    bool woke = false;
  };

  // Notes whether the part was woken before the row; without a label it stays false.
  void awakeFromNib() override { partAwakeFirst = label && label->woke; }

  Part* label = nullptr;  // outlet
  int tag = 0;
  bool partAwakeFirst = false;
};

// Inherits makeNib from Row, yet loading it must give nothing until a nib is registered under its
// own name.
class SpecialRow : public Row {
  Q_OBJECT
};

class Other : public vc::kit::View {
  Q_OBJECT
};

}  // namespace vctest

namespace {

using namespace vc::kit;
using vctest::Row;

TEST(Nib, AClassLoadsFromItsOwnNibWithItsOutletsFilledAndAwake) {
  EXPECT_EQ(className<Row>(), "Row");
  std::unique_ptr<Row> row = createFromNib<Row>();
  ASSERT_TRUE(row);
  ASSERT_TRUE(row->label);
  EXPECT_EQ(row->tag, 1);
  EXPECT_TRUE(row->partAwakeFirst);
}

TEST(Nib, ASubclassLooksForTheNibNamedAfterItself) {
  EXPECT_FALSE(createFromNib<vctest::SpecialRow>());
  NibRegistry nibs;
  nibs.add("SpecialRow", [] { return NibObjects::of(std::make_unique<vctest::SpecialRow>()); });
  EXPECT_TRUE(createFromNib<vctest::SpecialRow>(nibs));
}

TEST(Nib, TheLastTopLevelViewOfTheClassIsReturnedAndOtherClassesGiveNothing) {
  NibRegistry nibs;
  nibs.add("Row", [] {
    NibObjects n;
    // The row tagged 8 is the last Row but not the last object, so the search has to pass over the
    // Other added after it.
    for (int tag : {7, 8}) {
      auto row = std::make_unique<Row>();
      row->tag = tag;
      n.objects.push_back(std::move(row));
    }
    n.objects.push_back(std::make_unique<vctest::Other>());
    return n;
  });
  std::unique_ptr<Row> row = createFromNib<Row>(nibs);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->tag, 8);

  NibRegistry others;
  others.add("Row", [] { return NibObjects::of(std::make_unique<vctest::Other>()); });
  // The name matches, but the nib holds no Row.
  EXPECT_FALSE(createFromNib<Row>(others));
  NibRegistry empty;
  empty.add("Row", [] { return NibObjects(); });
  EXPECT_FALSE(createFromNib<Row>(empty));
}

TEST(Storyboard, InstantiatesASceneControllerAwake) {
  Storyboard board;
  board.add("Main", "MainWC", [] {
    auto row = std::make_unique<Row>();
    row->label = new Row::Part(row.get());
    return row;
  });
  EXPECT_TRUE(board.contains("Main", "MainWC"));
  auto row = board.instantiate<Row>("Main", "MainWC");
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->partAwakeFirst);
  EXPECT_FALSE(board.instantiate("Main", "Other"));
  // The scene exists but makes a Row, so asking for another class gives null.
  EXPECT_FALSE(board.instantiate<vctest::Other>("Main", "MainWC"));
}

}  // namespace

#include "NibTest.moc"
