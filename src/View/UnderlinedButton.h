// UnderlinedButton: a borderless button that looks like a link: its title,
// `customTitle`, underlined, in one colour at rest and another while the
// button is held down. It keeps the platform button's own mouse handling (a
// click is a release over the button) and has no hover look.
//
// Threads: main thread only.
#pragma once

#include <QAbstractButton>

class UnderlinedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit UnderlinedButton(QWidget* parent = nullptr);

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
  QColor normalTitleColor_;
  QColor highlightTitleColor_;
};
