// BitLockerUnderlinedButton: the link of the BitLocker pop-up's pages - a
// borderless button that draws `customTitle` on one line, centred in its
// bounds and underlined, in `normalTitleColor`, or `highlightTitleColor`
// while it is held down. A new button shows nothing: its title is empty and
// both colours are clear. No hover look.
//
// Threads: main thread only.
#pragma once

#include <QAbstractButton>

class BitLockerUnderlinedButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kDefaultFontSize = 14;

  explicit BitLockerUnderlinedButton(QWidget* parent = nullptr);

  QString customTitle() const { return customTitle_; }
  void setCustomTitle(const QString& title);
  QFont titleFont() const { return titleFont_; }
  void setTitleFont(const QFont& font);
  QColor normalTitleColor() const { return normalTitleColor_; }
  void setNormalTitleColor(const QColor& color);
  QColor highlightTitleColor() const { return highlightTitleColor_; }
  void setHighlightTitleColor(const QColor& color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString customTitle_;
  QFont titleFont_;
  QColor normalTitleColor_ = Qt::transparent;
  QColor highlightTitleColor_ = Qt::transparent;
};
