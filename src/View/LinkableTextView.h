// LinkableTextView: a short read-only text made of a normal phrase, one
// space, and a link phrase in a font and colour of its own. It can be
// neither edited nor selected.
//
// A click anywhere writes the line "打开文件" to standard output. When the
// view has a link address, a click on the link phrase also opens it in the
// browser - web addresses (http, https) only; anything else is refused.
// Without an address the link phrase is only styled and opens nothing.
//
// The link phrase is the first place the link text occurs in the whole text
// (so when the normal text holds the phrase, that earlier place is styled);
// an empty link text styles nothing.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

#include <optional>
#include <utility>

#include "Kit/Nib.h"

class LinkableTextView : public QTextEdit, public vc::kit::NibObject {
  Q_OBJECT
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 24;

  LinkableTextView(const QString& normalText, const QString& linkText, const QFont& normalFont,
                   const QFont& linkFont, const QColor& normalColor, const QColor& linkColor,
                   QWidget* parent = nullptr);
  // As an interface file makes it: the system font at 14, black, blue, and
  // no text.
  explicit LinkableTextView(QWidget* parent = nullptr);

  std::optional<QString> linkAddress() const { return linkAddress_; }
  void setLinkAddress(std::optional<QString> address);
  // [start, end) of the link phrase in UTF-16 units; none without one.
  std::optional<std::pair<int, int>> linkRange() const { return linkRange_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void commonInit();
  void setupAttributedString(const QString& normalText, const QString& linkText);
  bool isOnLink(QPoint viewportPos) const;

  QFont normalFont_;
  QFont linkFont_;
  QColor normalColor_;
  QColor linkColor_;
  std::optional<std::pair<int, int>> linkRange_;
  std::optional<QString> linkAddress_;
};
