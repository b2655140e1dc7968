// FeatureScreen: the screen of a feature button until that feature's
// screens are built in: the feature's title as a heading.
//
// Threads: main thread only.
#pragma once

#include <QString>

#include "Kit/View.h"

class FeatureScreen : public vc::kit::View {
  Q_OBJECT
 public:
  explicit FeatureScreen(const QString& feature, QWidget* parent = nullptr);
  QString feature() const { return feature_; }

 private:
  QString feature_;
};
