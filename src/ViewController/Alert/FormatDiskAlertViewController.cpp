/*
 * Lays out the volume-naming sheet at fixed positions and runs its hand-made drop-down. configure
 * stores two closures and the file systems; the list's rows follow the order of fileSystems_, so a
 * row number is also the index kept in selected_ and reported by the buttons. Presses on the
 * file-system field arrive through eventFilter, presses elsewhere through mousePressEvent, and
 * both go through openList and closeList, which keep listVisible_ in step with the list.
 */
#include "ViewController/Alert/FormatDiskAlertViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/StringExtension.h"
#include "Extension/ViewExtension.h"
#include "Kit/Nib.h"
#include "Kit/View.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "ViewController/Alert/RenameTextField.h"

using namespace AppConstants;

namespace {

QLabel* label(QWidget* parent, const QFont& font, const QColor& color, QRect frame, Qt::Alignment align) {
  auto* l = new QLabel(parent);
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  l->setAlignment(align);
  l->setGeometry(frame);
  return l;
}

// A label's text cut with an ellipsis to its width; the whole text is its tool tip.
void setElided(QLabel* l, const QString& text) {
  // The cut depends on the label's current font and width, so both must be set before this call.
  // The ellipsis goes in the middle, which keeps the start and end of a long name readable.
  l->setText(l->fontMetrics().elidedText(text, Qt::ElideMiddle, l->width()));
  l->setToolTip(text);
}

}  // namespace

FormatDiskAlertViewController::FormatDiskAlertViewController(QWidget* parent) : SheetViewController(parent) {
  const QColor black = colorWithHex(blackColorHex);
  windowTitle_ = label(this, sfProBoldFont(13), black, QRect(20, 14, 600, 20), Qt::AlignCenter);
  icon_ = new QLabel(this);
  icon_->setGeometry(40, 62, 64, 64);
  // The title, the description, both fields and the Continue button share a right edge at 600: 124
  // + 476, 210 + 390 and 490 + 110.
  title_ = label(this, sfProBoldFont(13), black, QRect(124, 62, 476, 20), Qt::AlignLeft | Qt::AlignVCenter);
  desc_ = label(this, sfProFont(12), colorWithHex(grayColorHex), QRect(124, 88, 476, 36),
                Qt::AlignLeft | Qt::AlignTop);
  desc_->setWordWrap(true);

  label(this, sfProFont(13), black, QRect(124, 150, 80, 34), Qt::AlignLeft | Qt::AlignVCenter)
      ->setText(localize("Name"));
  name_ = new RenameTextField;
  plate(name_, QRect(210, 150, 390, 34));
  name_->setPlaceholderAttributes(colorWithHex(blackColorHex, 0.46), sfProFont(13));

  label(this, sfProFont(13), black, QRect(124, 198, 80, 34), Qt::AlignLeft | Qt::AlignVCenter)
      ->setText(localize("Format"));
  auto* fsRow = new QWidget;
  auto* fsLayout = new QHBoxLayout(fsRow);
  fsLayout->setContentsMargins(0, 0, 0, 0);
  fsValue_ = new QLabel(fsRow);
  fsValue_->setFont(sfProFont(13));
  fsButton_ = new QToolButton(fsRow);
  fsButton_->setArrowType(Qt::DownArrow);
  fsButton_->setAutoRaise(true);
  fsButton_->setFocusPolicy(Qt::NoFocus);
  fsLayout->addWidget(fsValue_, 1);
  fsLayout->addWidget(fsButton_);
  fsBg_ = plate(fsRow, QRect(210, 198, 390, 34));
  // The whole field is the drop-down's button: its text and arrow let the
  // press through to the field, which toggles the list.
  fsValue_->setAttribute(Qt::WA_TransparentForMouseEvents);
  fsButton_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The filter sits on the plate because the row inside it is a plain widget, which ignores
  // presses and lets them travel up to its parent.
  fsBg_->installEventFilter(this);

  // release gives up the creator's ownership and setParent hands the list to this sheet, which
  // deletes it with its other children. As a child of the sheet and not of the plate, the list can
  // extend beyond the field.
  list_ = vc::kit::createFromNib<ContentListView>().release();
  list_->setParent(this);
  list_->setDelegate(this);
  list_->hide();

  cancel_ = new BorderButton(this);
  continue_ = new HighLightButton(this);
  styleSecondary(cancel_, sfProMediumFont(13), localize("Cancel"));
  stylePrimary(continue_, sfProMediumFont(13), localize("Continue"), false);
  cancel_->setGeometry(370, 276, 110, kButtonHeight);
  continue_->setGeometry(490, 276, 110, kButtonHeight);

  connect(cancel_, &FlatButton::clicked, this, [this] { buttonClicked(cancel_); });
  connect(continue_, &FlatButton::clicked, this, [this] { buttonClicked(continue_); });
  // Serves clicks made from code. The mouse cannot reach this button, so one press toggles the
  // list once, through eventFilter.
  connect(fsButton_, &QToolButton::clicked, this, [this] { fileSystemButtonClicked(); });
  // Checks the name in the stripped form that buttonClicked reports: three spaces keep Continue
  // disabled, while " Data " enables it and is reported as "Data".
  connect(name_, &QLineEdit::textChanged, this,
          [this] { continue_->setEnabled(!trimmingWhitespaces(name_->text()).isEmpty()); });
  setPreferredContentSize(QSize(kSheetWidth, kSheetHeight));
}

// Wraps a widget in a bordered box and returns the box, which becomes the parent of the content. A
// line edit also gets a transparent base so that the box's fill shows through; other content keeps
// its own look.
QWidget* FormatDiskAlertViewController::plate(QWidget* content, QRect frame) {
  auto* bg = new vc::kit::View(this);
  bg->setGeometry(frame);
  setupWithBorder(bg, radius6, colorWithHex("#F0F6F7"), colorWithHex("#85ACF4"), 1);
  auto* inner = new QHBoxLayout(bg);
  inner->setContentsMargins(10, 2, 6, 2);
  content->setParent(bg);
  if (auto* edit = qobject_cast<QLineEdit*>(content)) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, colorWithHex(blackColorHex));
    edit->setPalette(p);
    edit->setFont(sfProFont(13));
  }
  inner->addWidget(content);
  return bg;
}

QString FormatDiskAlertViewController::visibleName(const UIFileSystemInfo& info) {
  return QString::fromStdString(info.fsUserVisibleName.value_or(std::string()));
}

// Rows beyond kVisibleRows add no height: six file systems give the same height as four, four rows
// plus 10.
int FormatDiskAlertViewController::listHeight(int rows) {
  return ContentListView::kRowHeight * std::min(rows, kVisibleRows) + 10;
}

void FormatDiskAlertViewController::configure(const FormatDiskAlertParameter& p, Callback callback,
                                              ListCallback listCallback) {
  buttonActionCallback_ = std::move(callback);
  listViewClickedCallback_ = std::move(listCallback);
  // A null image leaves the icon label as it is.
  if (!p.image.isNull()) icon_->setPixmap(QPixmap::fromImage(p.image.scaled(icon_->size(), Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation)));
  setElided(windowTitle_, p.title);
  setElided(title_, p.title);
  desc_->setText(p.descContent);
  desc_->setToolTip(p.descContent);
  cancel_->setCustomTitle(p.cancelButtonTitle);
  continue_->setCustomTitle(p.continueButtonTitle);
  name_->setPlaceholderText(p.nameValuePlaceholder);
  // The default is only text for the field, while the index goes back to 0. The two agree when the
  // caller's default names the first file system.
  fsValue_->setText(localize(p.fileSystemDefaultValue));
  fileSystems_ = p.fileSystemInfoArray;
  selected_ = 0;
}

// Cancel reports the name and index as well. A sender that is neither button is ignored, as is any
// click before a closure is set.
void FormatDiskAlertViewController::buttonClicked(QObject* sender) {
  if (!buttonActionCallback_) return;
  const QString name = trimmingWhitespaces(name_->text());
  if (sender == cancel_) {
    buttonActionCallback_(ButtonType::cancel, name, selected_);
  } else if (sender == continue_) {
    buttonActionCallback_(ButtonType::continue_, name, selected_);
  }
}

void FormatDiskAlertViewController::fileSystemButtonClicked() {
  if (listVisible_) {
    closeList();
  } else {
    openList();
  }
}

void FormatDiskAlertViewController::openList() {
  QStringList rows;
  for (const auto& fs : fileSystems_) rows << localize(visibleName(fs));
  list_->setDataSourceArray(rows);
  const int h = listHeight(static_cast<int>(rows.size()));
  // The list's bottom edge lies 2 above the field. With the field at y 198, a list 100 high starts
  // at 198 - 2 - 100 = 96.
  list_->setGeometry(fsBg_->x(), fsBg_->y() - 2 - h, fsBg_->width(), h);
  // Puts the list above the sibling widgets it covers while open.
  list_->raise();
  list_->show();
  listVisible_ = true;
}

void FormatDiskAlertViewController::closeList() {
  list_->hide();
  listVisible_ = false;
}

void FormatDiskAlertViewController::clickedListViewIndex(ContentListView* list, int index) {
  // Rejects other lists and rows outside the array, which makes the index casts below valid. With
  // three file systems, 0 to 2 pass and 3 is dropped.
  if (list != list_ || index < 0 || index >= static_cast<int>(fileSystems_.size())) return;
  closeList();
  fsValue_->setText(localize(visibleName(fileSystems_[static_cast<size_t>(index)])));
  selected_ = index;
  // Runs last, so a closure that asks this sheet for the selected index or the list's visibility
  // gets the new state.
  if (listViewClickedCallback_) listViewClickedCallback_(fileSystems_[static_cast<size_t>(index)].isEncrypted);
}

bool FormatDiskAlertViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fsBg_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    fileSystemButtonClicked();
    // Ends the press here. If it travelled on to the sheet, mousePressEvent would close the list
    // that was just opened.
    return true;
  }
  return SheetViewController::eventFilter(watched, event);
}

void FormatDiskAlertViewController::mousePressEvent(QMouseEvent* event) {
  // childAt gives null over empty space, which also differs from the list, so a press on the bare
  // sheet closes it too.
  if (listVisible_ && childAt(event->position().toPoint()) != list_) closeList();
  SheetViewController::mousePressEvent(event);
}

void FormatDiskAlertViewController::showEvent(QShowEvent* event) {
  SheetViewController::showEvent(event);
  // Puts the cursor in the name field at each showing, so typing can start at once.
  name_->setFocus(Qt::OtherFocusReason);
}
