// EmailInvalidView: the hint under the e-mail box after Submit found the
// address invalid - a small warning picture and one line of text. The form
// sets the text and shows or hides the whole view.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include "Kit/View.h"

namespace vc::kit {
class ImageView;
}

class EmailInvalidView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 16;
  static constexpr const char* kTextHex = "#F81E39";
  static constexpr const char* kIcon = "icon_email_invalid";

  explicit EmailInvalidView(QWidget* parent = nullptr);

  vc::kit::ImageView* iconImageView() const { return iconImageView_; }
  QLabel* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::ImageView* iconImageView_;
  QLabel* titleLabel_;
};
