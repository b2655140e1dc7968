// Emojies: the five rating faces of the feedback form, worst first. Each row
// has exactly the three keys emojiName, normalImage and hoverImage.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

inline constexpr char emojiName[] = "emojiName";
inline constexpr char normalImage[] = "normalImage";
inline constexpr char hoverImage[] = "hoverImage";

const QList<QMap<QString, QString>>& emojies();
