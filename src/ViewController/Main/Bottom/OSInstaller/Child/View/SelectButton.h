// SelectButton: a borderless button that draws nothing but its title,
// `customTitle`, centred, in white, in `customFont` (the system font of
// size 13 when none is set). Setting either redraws the title. Clicks are
// the ordinary button's.
//
// Threads: main thread only.
#pragma once

#include <QAbstractButton>

#include <optional>

class SelectButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kDefaultFontSize = 13;

  explicit SelectButton(QWidget* parent = nullptr);

  QString customTitle() const { return customTitle_; }
  void setCustomTitle(const QString& title);
  std::optional<QFont> customFont() const { return customFont_; }
  void setCustomFont(const std::optional<QFont>& font);

  // The font and colour the title is drawn in now.
  QFont titleFont() const;
  static QColor titleColor() { return Qt::white; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateButtonAttributes();

  QString customTitle_;
  std::optional<QFont> customFont_;
};
