// SpaceAnalyzePathControl: the breadcrumb path bar of the result window -
// one item per folder level from the file-system root to the folder on
// show, each with a folder icon and its name; a click on an item reports
// its position. Paths are shown as text, never interpreted.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class SpaceAnalyzePathControl : public QWidget {
  Q_OBJECT
 public:
  struct PathItem {
    QString title;
    QString url;  // the folder's path
  };
  static constexpr int kIconSide = 16;
  static constexpr int kIconGap = 4;
  static constexpr int kSeparatorWidth = 18;

  explicit SpaceAnalyzePathControl(QWidget* parent = nullptr);

  // The folder on show; a doubled slash names the same folder as one.
  void setUrl(const QString& path);
  QString url() const { return url_; }
  const std::vector<PathItem>& pathItems() const { return items_; }
  // The width the items need, each measured in the system font of size 13.
  int itemsWidth() const;
  // Where item `position` lies in the control.
  QRect itemRect(int position) const;

 signals:
  void itemClicked(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int itemWidth(const PathItem& item) const;
  int firstShownItem() const;
  int itemAt(const QPoint& point) const;

  QString url_;
  std::vector<PathItem> items_;
  int hovered_ = -1;
};
