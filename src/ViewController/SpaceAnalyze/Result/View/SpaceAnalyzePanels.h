// The side panels of the result window:
// - RemainingFileInfoView: the 40-point footer under the folder list that
//   tells how many entries of the folder on show the list does not hold and
//   how much space they take;
// - SingleFileDetailInfoView: the icon, name and size of a selected entry
//   that is not a folder, over the treemap panel;
// - EmptyInfoView: the "No files" note, over the treemap panel (a folder
//   that lists nothing) or over the whole result area (an empty folder).
// The controller places them; each keeps its last content while hidden.
//
// Threads: main thread only.
#pragma once

#include <QLabel>
#include <QWidget>

#include "LogicalLayer/LogicalLayerHeader/UiItem.h"

class PanelView : public QWidget {
  Q_OBJECT
 public:
  PanelView(const QColor& background, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_;
};

class RemainingFileInfoView : public PanelView {
  Q_OBJECT
 public:
  explicit RemainingFileInfoView(QWidget* parent = nullptr);
  void setRemainingFilesInfo(const UiItem& folder);
  QLabel* titleLabel() const { return title_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* title_;
  QString text_;
};

class SingleFileDetailInfoView : public PanelView {
  Q_OBJECT
 public:
  explicit SingleFileDetailInfoView(QWidget* parent = nullptr);
  void setSingleFileInfo(const UiItem& item);
  QLabel* iconImageView() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* capicityLabel() const { return capacity_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* icon_;
  QLabel* title_;
  QLabel* capacity_;
  QString name_;
};

class EmptyInfoView : public PanelView {
  Q_OBJECT
 public:
  explicit EmptyInfoView(QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* icon_;
  QLabel* title_;
};
