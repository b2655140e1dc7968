// DiskWiperStepHeader: the top of every wiper step: the title, a subtitle
// and the four stage names, the step's own stage in the primary colour.
//
// Threads: main thread only.
#pragma once

#include <QString>

#include <array>

class QLabel;
class QWidget;

class DiskWiperStepHeader {
 public:
  // `stage`: 0..3, the stage drawn in the primary colour.
  DiskWiperStepHeader(QWidget* owner, int stage);

  // Titles in the language `text` gives.
  template <class Text>
  void setTexts(const Text& text, const QString& subtitle) {
    setTitles(text("Disk Wiper"), subtitle,
              {text("Select Disk"), text("Wipe Method"), text("Wiping"), text("Done")});
  }
  void layout(int left, int width);

  QLabel* titleLabel() const { return title_; }
  QLabel* subTitleLabel() const { return subtitle_; }
  QLabel* progressLabel(int i) const { return stages_[size_t(i)]; }

  static constexpr int kBottom = 140;  // where a step's content may begin

 private:
  void setTitles(const QString& title, const QString& subtitle, const std::array<QString, 4>& stages);

  QLabel* title_;
  QLabel* subtitle_;
  std::array<QLabel*, 4> stages_{};
  std::array<QLabel*, 3> arrows_{};
};
