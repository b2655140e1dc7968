// ConfirmSheetViewController: the two-button question the confirmation
// sheets share - icon, title, description, a secondary button on the left
// and a primary one on the right. A sheet made of it is 260 points wide and
// its description's height plus 186 high. Subclasses name the buttons.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QString>

#include "ViewController/Alert/SheetViewController.h"

class ConfirmSheetViewController : public SheetViewController {
  Q_OBJECT
 public:
  static constexpr int kFixedHeight = 186;

  QLabel* iconImageView() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  NotScrollTextView* contentTextView() const { return desc_; }

 protected:
  // Buttons titled "Yes" (primary) and "No" until filled, in `buttonFont`.
  ConfirmSheetViewController(const QFont& buttonFont, QWidget* parent);
  void fill(const QImage& image, const QString& title, const QString& desc, const QString& primaryTitle,
            const QString& secondaryTitle);
  // A click of the primary (true) or the secondary button.
  virtual void clicked(bool primary) = 0;
  HighLightButton* primary() const { return primary_; }
  BorderButton* secondary() const { return secondary_; }

 private:
  QLabel* icon_;
  QLabel* title_;
  NotScrollTextView* desc_;
  BorderButton* secondary_;
  HighLightButton* primary_;
};
