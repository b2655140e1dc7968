/*
 * Paints the sidebar's category, disk and volume rows and handles the menu button at their right
 * end. install() registers one painter per row kind and a tracker that remembers which button is
 * under the pointer. Painting, tracking and click tests all take the button's place from
 * menuButtonRect(), so picture and click area agree. The row with an open menu is kept as a
 * property of the outline, and watchMenuButtons() turns a general left click into a menu-button
 * notification when it lands on a button.
 */
#include "ViewController/Main/Top/View/SidebarRows.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/StringExtension.h"
#include "Kit/Bundle.h"
#include "Kit/ItemTreeModel.h"
#include "View/SideBarOutlineView.h"

namespace SidebarRows {

namespace {

constexpr int kHeaderInsetX = 6;
constexpr int kInsetY = 2;
constexpr int kVolumeIndent = 26;
constexpr int kMenuButton = 20;
constexpr int kMenuRight = 26;
constexpr double kMarkWidth = 2;
constexpr const char* kMenuRowKey = "vcMenuRowKey";

QColor hex(const char* h, double alpha = 1.0) { return colorWithHex(QString::fromLatin1(h), alpha); }

void roundedBox(QPainter& p, const QRectF& r, double radius, const QColor& fill) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p.fillPath(path, fill);
}

// The hover or selection background of a disk or volume row; none at rest.
void background(QPainter& p, const QRectF& box, double radius, const vc::kit::RowState& s) {
  // Selection wins over hover, so a selected row does not change colour under the pointer.
  if (s.selected) roundedBox(p, box, radius, hex(AppConstants::sidebarCellSelectedBgHex));
  else if (s.hovered) roundedBox(p, box, radius, hex(AppConstants::sidebarCellHoverBgHex));
}

// The ring of the row a right-click menu is open for.
void menuMark(QPainter& p, const QRectF& box, double radius, const vc::kit::RowContext& c) {
  // Rows are matched by key, not by number. With no property set the stored text is empty and a
  // row with a non-empty key gets no ring.
  if (!c.view || c.view->property(kMenuRowKey).toString() != c.index.data(vc::kit::ItemRole::Key).toString()) return;
  p.setPen(QPen(hex(AppConstants::normalBlueBgHex), kMarkWidth));
  p.setBrush(Qt::NoBrush);
  // The pen is 2 wide and centred on its path; moving the path in by 1 keeps the whole ring inside
  // the box.
  const double in = kMarkWidth / 2;
  p.drawRoundedRect(box.adjusted(in, in, -in, -in), radius, radius);
}

// The menu button under the pointer, as its row paints it: the button
// lights up ("icon_menu_hover") while the pointer is over it, pressed or not.
class MenuButtonTracker : public QObject {
 public:
  explicit MenuButtonTracker(SideBarOutlineView& outline)
      : QObject(&outline), outline_(outline), viewport_(outline.viewport()) {
    // Without mouse tracking Qt sends moves only while a button is held, and hovering would never
    // light the button.
    viewport_->setMouseTracking(true);
    viewport_->installEventFilter(this);
  }
  QRect hot() const { return hot_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        setHot(menuButtonAt(outline_, static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
      case QEvent::Leave:
      case QEvent::Hide:
        // Leaving or hiding clears the mark, so no button is still lit when the sidebar is shown
        // again.
        setHot({});
        break;
      default:
        break;
    }
    // The tracker only watches; returning false lets the outline handle the event as usual.
    return false;
  }

 private:
  void setHot(const QRect& r) {
    if (r == hot_) return;
    // One update covers the old and the new button, so the first goes dark as the second lights
    // up. Uniting with an empty rectangle gives just the other one.
    if (viewport_) viewport_->update(hot_.united(r));
    hot_ = r;
  }

  SideBarOutlineView& outline_;
  QPointer<QWidget> viewport_;
  QRect hot_;
};

void menuButton(QPainter& p, const QRect& r, bool hovered, const QPointer<MenuButtonTracker>& tracker) {
  if (!hovered) return;
  // The rectangle itself identifies the button: only the row under the pointer has one equal to
  // the tracked one.
  const bool lit = tracker && tracker->hot() == r;
  const QImage image =
      vc::kit::Bundle::main().image(QLatin1String(lit ? "icon_menu_hover" : "icon_menu_normal"), r.size());
  if (!image.isNull()) p.drawImage(r, image);
}

QString elided(const QString& text, const QFont& font, int width) {
  // A narrow sidebar can make the computed width negative; it is raised to 0.
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

}  // namespace

QRect menuButtonRect(const QRect& rowRect, int kind) {
  (void)kind;
  // QRect::right() is one less than the true edge, hence the + 1. For a row at 0, 0 of 200 by 32
  // the button starts at x 199 + 1 - 26 - 10 = 164 and y 15 - 10 + 1 = 6, leaving 6 points above
  // and below it.
  return QRect(rowRect.right() + 1 - kMenuRight - kMenuButton / 2, rowRect.center().y() - kMenuButton / 2 + 1,
               kMenuButton, kMenuButton);
}

QRect menuButtonAt(const SideBarOutlineView& outline, QPoint pos) {
  const int hit = outline.rowAt(pos);
  if (hit < 0) return {};
  const QModelIndex index = outline.itemAtRow(hit);
  const int kind = index.data(vc::kit::ItemRole::Kind).toInt();
  // Category rows paint no button, so a point on one never hits.
  if (kind != header && kind != volume) return {};
  // As painted: the row ends left of the scroller when one shows.
  const QRect button = menuButtonRect(outline.visualRect(index), kind);
  return button.contains(pos) ? button : QRect();
}

QRect volumeContainerRect(const QRect& rowRect) { return rowRect.adjusted(kVolumeIndent, 0, -kHeaderInsetX, 0); }

VolumeWidths volumeWidths(const QString& formatText) {
  // Without a format name no label is drawn, and the title gets back the room for it.
  if (formatText.isEmpty() || formatText == QLatin1String(" ")) return {0, kTitleMaxWidth - 27};
  const int measured = int(std::ceil(QFontMetricsF(sfProFont(9)).horizontalAdvance(formatText)));
  // The measured width is rounded up, then given 2 spare points and the padding. Text measuring
  // 19.3 counts as 20 and makes a label of 30, unless kFormatMaxWidth is smaller; the title then
  // gets kTitleMaxWidth - 61.
  const int w = std::min(measured + 2 + 8, kFormatMaxWidth);  // 4 points of padding each side
  return {w, kTitleMaxWidth - (w + 31)};
}

void install(SideBarOutlineView& outline, NodeLookup lookup) {
  vc::kit::RowDelegate* rows = outline.rowDelegate();
  rows->setDefaultHeight(kRowHeight);
  // The outline owns the tracker as its child. The painters hold guarded pointers, which turn null
  // if the tracker goes first.
  QPointer<MenuButtonTracker> tracker(new MenuButtonTracker(outline));
  rows->setPainter(category, [](QPainter& p, const vc::kit::RowContext& c) {
    p.setFont(sfProFont(12));
    p.setPen(hex(AppConstants::grayColorHex2));
    const QRect r = c.rect.adjusted(14, 0, -8, 0);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, elided(c.index.data().toString(), p.font(), r.width()));
  });
  rows->setPainter(header, [tracker](QPainter& p, const vc::kit::RowContext& c) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(c.rect).adjusted(kHeaderInsetX, kInsetY, -kHeaderInsetX, -kInsetY);
    background(p, box, AppConstants::radius8, c.state);
    menuMark(p, box, AppConstants::radius8, c);
    const QRect icon(c.rect.left() + 14, c.rect.center().y() - 9, 18, 18);
    const QImage image = vc::kit::Bundle::main().image(QStringLiteral("icon_leftbar_disk_normal"), icon.size());
    if (!image.isNull()) p.drawImage(icon, image);
    p.setFont(sfProMediumFont(13));
    p.setPen(hex(AppConstants::blackColorHex));
    const QRect menu = menuButtonRect(c.rect, header);
    // In a row 200 wide starting at 0 the icon's right() is 31 and the button starts at 164: the
    // title runs from 40 for 119 points and stops 5 short of the button.
    const QRect title(icon.right() + 9, c.rect.top(), menu.left() - icon.right() - 14, c.rect.height());
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, elided(c.index.data().toString(), p.font(), title.width()));
    menuButton(p, menu, c.state.hovered, tracker);
  });
  rows->setPainter(volume, [lookup, tracker](QPainter& p, const vc::kit::RowContext& c) {
    // The node is looked up by key at each paint. A key that is unknown, or that belongs to a
    // disk, leaves the row blank.
    const SidebarItem* node = lookup ? lookup(c.index.data(vc::kit::ItemRole::Key).toString()) : nullptr;
    const RowModelPtr* row = node ? std::get_if<RowModelPtr>(node) : nullptr;
    if (!row || !*row) return;
    const UIVolumeEntry& v = *(*row)->volumeEntry;
    // A missing and an empty mount point both count as not mounted, and the name is drawn at half
    // strength.
    const bool mounted = !v.mountPoint.value_or("").empty();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect container = volumeContainerRect(c.rect);
    const QRectF box = QRectF(container).adjusted(0, kInsetY, 0, -kInsetY);
    background(p, box, AppConstants::radius6, c.state);
    menuMark(p, box, AppConstants::radius6, c);

    const QString format = formatDiskFormat(QString::fromStdString(v.filesystemName.value_or("")));
    const VolumeWidths w = volumeWidths(format);
    const int left = container.left() + 14;
    p.setFont(sfProFont(13));
    p.setPen(hex(AppConstants::blackColorHex, mounted ? 1.0 : 0.5));
    const QString name = elided((*row)->rowName, p.font(), w.title);
    // Measured on the shortened name, so the format label follows 6 points after the text actually
    // visible.
    const int nameWidth = QFontMetrics(p.font()).horizontalAdvance(name);
    p.drawText(QRect(left, c.rect.top(), w.title, c.rect.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (w.format > 0) {
      const QRect label(left + nameWidth + 6, c.rect.center().y() - 7, w.format, 14);
      roundedBox(p, label, AppConstants::radius3, hex(AppConstants::sidebarCellFormatBgHex));
      p.setFont(sfProFont(9));
      p.setPen(hex(AppConstants::sidebarCellFormatTextColorHex));
      // Shortened again because volumeWidths() may have capped the label below the width of its
      // text.
      p.drawText(label, Qt::AlignCenter, elided(format, p.font(), label.width() - 4));
    }
    menuButton(p, menuButtonRect(c.rect, volume), c.state.hovered, tracker);
  });
}

void setMenuRow(SideBarOutlineView& outline, const QString& key) {
  // Setting the same key again costs no repaint.
  if (menuRow(outline) == key) return;
  outline.setProperty(kMenuRowKey, key);
  outline.viewport()->update();
}

QString menuRow(const SideBarOutlineView& outline) { return outline.property(kMenuRowKey).toString(); }

vc::ObserverToken watchMenuButtons(SideBarOutlineView& outline) {
  // A guarded pointer, since the observer may still be called after the outline is gone.
  QPointer<SideBarOutlineView> view(&outline);
  return vc::NotificationCenter::defaultCenter().addObserver(
      NotificationName::outlineViewLeftMouseClicked, [view](const vc::Notification& n) {
        const QPointF* point = n.get<QPointF>(UserInfoKey::screenPointKey);
        const int* row = n.get<int>(UserInfoKey::rowViewIndexKey);
        // A notification lacking the point or the row is ignored, as is a click when the outline
        // is gone.
        if (!point || !row || !view || !view->window()) return;
        // Each row tests its own button: the row under the point, if any.
        if (menuButtonAt(*view, view->viewport()->mapFromGlobal(point->toPoint())).isNull()) return;
        // Passes on the row number and screen point as received; the button test above only
        // decides whether to post.
        vc::NotificationCenter::defaultCenter().post(NotificationName::leftMouseClickedMeunButtonInCell,
                                                     {{UserInfoKey::rowViewIndexKey, *row},
                                                      {UserInfoKey::screenPointKey, *point}});
      });
}

}  // namespace SidebarRows
