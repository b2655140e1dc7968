/*
 * Shows the conflicting programs as a scrolling list of rows and reports the user's choice through
 * two callbacks. setClashObjArr() stores the list and rebuilds the rows; each row carries its
 * index as a property, which the event filter reads on a mouse press to set selectedRow_. Both
 * buttons go through buttonClicked(), and the close control shares cancel() with the Cancel
 * button. Either choice runs its callback first and then closes the window.
 */
#include "ViewController/ExtensionConflict/VC/ExtensionConflictViewController.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Tools/ConsoleLog.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/SystemCloseButton.h"
#include "ViewController/Dialogs/DialogLook.h"
#include "ViewController/ExtensionConflict/View/ExtensionConflictTableRowView.h"

namespace {

constexpr int kMargin = 24;
constexpr int kTitleTop = 16;
constexpr int kDescTop = 46;
constexpr int kDescHeight = 36;
constexpr int kTableTop = 90;
constexpr int kButtonHeight = 32;
constexpr int kBottom = 22;
constexpr int kButtonSpacing = 10;
constexpr int kCancelWidth = 110;

}  // namespace

ExtensionConflictViewController::ExtensionConflictViewController(QWidget* parent)
    : ContentViewController(parent),
      systemCloseButton_(new SystemCloseButton(this)),
      titleLabel_(DialogLook::label(this, sfProMediumFont(13), DialogLook::color(AppConstants::blackColorHex),
                                    Qt::AlignHCenter)),
      descLabel_(DialogLook::label(this, sfProFont(13), DialogLook::color(AppConstants::grayColorHex),
                                   Qt::AlignLeft)),
      tableView_(new vc::kit::ScrollView(this)),
      rowsView_(new QWidget),
      rowsLayout_(new QVBoxLayout(rowsView_)),
      cancelButton_(DialogLook::secondaryButton(this, sfProFont(13), QStringLiteral("Cancel"))),
      disableButton_(DialogLook::primaryButton(this, sfProFont(13), QStringLiteral("Disable them and Continue"))) {
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(cancelButton_); });
  connect(disableButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(disableButton_); });
  setCloseControl(systemCloseButton_, [this] { cancel(); });
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, kHeight});
  descLabel_->setWordWrap(true);
  descLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // This stretch stays the last item and takes up spare height, so a short list sits at the top.
  rowsLayout_->addStretch(1);
  tableView_->setWidget(rowsView_);
  rowsView_->setAutoFillBackground(false);  // after setWidget, which turns it on
  tableView_->setWidgetResizable(true);
  // Overlay scrollers, vertical only; the list draws no background of its own.
  tableView_->setBorderType(vc::kit::ScrollView::BorderType::none);
  tableView_->setScrollerStyle(vc::kit::ScrollView::ScrollerStyle::overlay);
  tableView_->setHasHorizontalScroller(false);
  tableView_->setDrawsBackground(false);
  tableView_->setBackgroundColor(Qt::transparent);

  const int w = kWidth - 2 * kMargin;
  systemCloseButton_->resize(systemCloseButton_->sizeHint());
  systemCloseButton_->move(12, 12);
  titleLabel_->setGeometry(kMargin, kTitleTop, w, 18);
  descLabel_->setGeometry(kMargin, kDescTop, w, kDescHeight);
  const int buttonsTop = kHeight - kBottom - kButtonHeight;
  // The buttons start at 380 - 22 - 32 = 326, so the list is 326 - 14 - 90 = 222 high and ends 14
  // above them.
  tableView_->setGeometry(kMargin, kTableTop, w, buttonsTop - 14 - kTableTop);
  cancelButton_->setGeometry(kMargin, buttonsTop, kCancelWidth, kButtonHeight);
  // Left is 24 + 110 + 10 = 144 and the width 352 - 110 - 10 = 232, so the button ends at 376, the
  // right margin.
  disableButton_->setGeometry(kMargin + kCancelWidth + kButtonSpacing, buttonsTop,
                              w - kCancelWidth - kButtonSpacing, kButtonHeight);
  changeTextDisplay();
  observeLanguageChanges();
}

// A null list becomes an empty one, because reloadData() and selectRow() dereference it. The rows
// are built from the list as it is now; a record added to the shared vector later gets no row
// until this is called again.
void ExtensionConflictViewController::setClashObjArr(List clashObjArr) {
  clashObjArr_ = clashObjArr ? std::move(clashObjArr) : std::make_shared<std::vector<ConflicAppInfo>>();
  reloadData();
}

void ExtensionConflictViewController::reloadData() {
  // rows() returns its own vector, so the loop is not upset as each deleted widget leaves the
  // layout.
  for (ExtensionConflictTableRowView* row : rows()) delete row;
  // The old index could name a different record in the new list.
  selectedRow_ = -1;
  int index = 0;
  for (const ConflicAppInfo& record : *clashObjArr_) {
    auto* row = new ExtensionConflictTableRowView(rowsView_);
    row->dataModel(record);
    row->setProperty("row", index);
    row->installEventFilter(this);
    // Inserting at the index keeps the rows ahead of the stretch: two records take places 0 and 1,
    // and the stretch moves to 2.
    rowsLayout_->insertWidget(index++, row);
  }
}

std::vector<ExtensionConflictTableRowView*> ExtensionConflictViewController::rows() const {
  std::vector<ExtensionConflictTableRowView*> found;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    // The stretch has no widget, so the cast gives null and it is passed over.
    if (auto* row = qobject_cast<ExtensionConflictTableRowView*>(rowsLayout_->itemAt(i)->widget())) {
      found.push_back(row);
    }
  }
  return found;
}

bool ExtensionConflictViewController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // An object without the property gives an invalid variant and selects nothing.
    const QVariant row = watched->property("row");
    if (row.isValid()) selectRow(row.toInt());
  }
  // The press is not swallowed here; the base class decides whether it goes on.
  return ContentViewController::eventFilter(watched, event);
}

void ExtensionConflictViewController::selectRow(int row) {
  // An index outside the list leaves the earlier selection as it was.
  if (row < 0 || row >= int(clashObjArr_->size())) return;
  selectedRow_ = row;
  ConsoleLog::info(QStringLiteral("selectedRow == %1").arg(row));
}

void ExtensionConflictViewController::changeTextDisplay() {
  titleLabel_->setText(localize("Extension Conflict"));
  descLabel_->setText(localize("We have found the following extension(s) that conflict with Volcraft:"));
  cancelButton_->setCustomTitle(localize("Cancel"));
  disableButton_->setCustomTitle(localize("Disable them and Continue"));
}

void ExtensionConflictViewController::buttonClicked(QAbstractButton* sender) {
  if (sender == cancelButton_) {
    cancel();
  } else if (sender == disableButton_) {
    if (disableButtonCallback) disableButtonCallback();
    closeWindow();
  }
}

void ExtensionConflictViewController::cancel() {
  if (cancelButtonCallback) cancelButtonCallback();
  closeWindow();
}
