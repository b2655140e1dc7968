// The rating face's looks: hover, selection by highlight state, new rows.
#include <gtest/gtest.h>

#include "Tools/Emojies.h"
#include "ViewController/Feedback/View/EmojiItemLook.h"

namespace {

using H = EmojiItemLook::Highlight;

// Row 2 is the face whose pictures are named icon_good_*. No pointer or selection call has been
// made yet, so a test starts from the normal picture and a spacing of 16.
EmojiItemLook good() {
  EmojiItemLook look;
  look.setRow(emojies()[2]);
  return look;
}

}  // namespace

// The steps share one look and run in order, so each expected result builds on the calls before
// it. The drop target step, for example, still expects the dark name and 26 only because the look
// was selected two steps earlier.
TEST(EmojiItemLook, FollowsPointerAndSelection) {
  struct Step {
    const char* what;
    std::function<void(EmojiItemLook&)> act;
    const char* picture;
    bool dark;
    double spacing;
  };
  const Step steps[] = {
      {"row given", [](EmojiItemLook&) {}, "icon_good_normal", false, 16},
      {"pointer in", [](EmojiItemLook& l) { l.pointerEntered(); }, "icon_good_hover", false, 16},
      {"pointer out, not selected", [](EmojiItemLook& l) { l.pointerExited(); }, "icon_good_normal", false, 16},
      {"selected", [](EmojiItemLook& l) { l.setSelected(true, H::forSelection); }, "icon_good_hover", true, 26},
      {"pointer in and out while selected",
       [](EmojiItemLook& l) {
         l.pointerEntered();
         l.pointerExited();
       },
       "icon_good_hover", true, 26},
      {"drop target: nothing changes", [](EmojiItemLook& l) { l.setSelected(false, H::asDropTarget); },
       "icon_good_hover", true, 26},
      {"deselected by another click", [](EmojiItemLook& l) { l.setSelected(false, H::forDeselection); },
       "icon_good_normal", false, 16},
      {"true with no highlight shows the normal look", [](EmojiItemLook& l) { l.setSelected(true, H::none); },
       "icon_good_normal", false, 16},
  };
  EmojiItemLook look = good();
  for (const Step& s : steps) {
    s.act(look);
    EXPECT_EQ(look.picture(), s.picture) << s.what;
    EXPECT_EQ(look.nameDark(), s.dark) << s.what;
    EXPECT_EQ(look.spacing(), s.spacing) << s.what;
  }
}

// A new row changes the name and puts the picture back to normal, even while selected. The dark
// name and the spacing of 26 belong to the selection and outlast the row.
TEST(EmojiItemLook, ANewRowShowsItsNormalPictureAndKeepsTheSelectedLook) {
  EmojiItemLook look = good();
  look.setSelected(true, H::forSelection);
  look.setRow(emojies()[4]);
  EXPECT_EQ(look.name(), "Excellent");
  EXPECT_EQ(look.picture(), "icon_excellent_normal");
  EXPECT_TRUE(look.nameDark());
  EXPECT_EQ(look.spacing(), 26);
}

// Without keys there is no picture to switch to, so hovering must leave the picture empty too.
TEST(EmojiItemLook, ARowWithoutKeysShowsNothing) {
  EmojiItemLook look;
  look.setRow({});
  EXPECT_TRUE(look.name().isEmpty());
  EXPECT_TRUE(look.picture().isEmpty());
  look.pointerEntered();
  EXPECT_TRUE(look.picture().isEmpty());
}
