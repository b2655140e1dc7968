/*
 * Builds the rating table on the first call and hands out a reference to that same list ever
 * after.
 */
#include "Tools/Emojies.h"

const QList<QMap<QString, QString>>& emojies() {
  // A function-local static is set up once, even when threads race to it, and the reference stays
  // valid until the program exits.
  static const QList<QMap<QString, QString>> rows = {
      {{emojiName, "Terrible"}, {normalImage, "icon_terrible_normal"}, {hoverImage, "icon_terrible_hover"}},
      {{emojiName, "Poor"}, {normalImage, "icon_poor_normal"}, {hoverImage, "icon_poor_hover"}},
      {{emojiName, "Good"}, {normalImage, "icon_good_normal"}, {hoverImage, "icon_good_hover"}},
      {{emojiName, "Great"}, {normalImage, "icon_great_normal"}, {hoverImage, "icon_great_hover"}},
      {{emojiName, "Excellent"}, {normalImage, "icon_excellent_normal"}, {hoverImage, "icon_excellent_hover"}},
  };
  return rows;
}
