// Folder requests, the path bar, the header, the treemap and Show in Finder.

#include <QFileInfo>
#include <QLabel>

#include "Shared/AppConstants.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "LogicalLayer/UpdateModule/TwkUpdateMan.h"
#include "Platform/Workspace.h"
#include "Tools/ConsoleLog.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzePathControl.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeViewController.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzePanels.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeTableView.h"
#include "ViewController/SpaceAnalyze/Result/View/TreeMapPanelLayout.h"
#include "ViewController/SpaceAnalyze/Result/View/TreeMapView.h"

namespace {

const std::vector<UiItem>& childrenOf(const UiItem& item) {
  // Static, so that the reference returned for an item without a list stays valid after the call.
  // Otherwise the reference points into the item and lasts no longer than its list.
  static const std::vector<UiItem> none;
  return item.subItem ? *item.subItem : none;
}

}  // namespace

// Loads a folder and rebuilds the whole window from the answer. The callers here pass type 1 with
// pos 0 to open the folder `index`, and type 2 with pos as the number of levels to go up from it.
// defaultSelectedIndex is the row to select afterwards. Without an answer the window stays as it
// was.
void SpaceAnalyzeViewController::getDirInfo(uint64_t taskId, uint32_t type, uint64_t index, uint32_t pos,
                                            int64_t defaultSelectedIndex) {
  std::optional<UiItem> answer = env_.tasks->GetDirInfoById(taskId, type, index, pos);
  if (!answer) return;
  uiItem_ = std::move(answer);
  const UiItem& folder = *uiItem_;
  {
    // The reload empties the selection; the selection below fills the panels.
    const QSignalBlocker quiet(tableView_->selectionModel());
    // The blocker ends with this block, so the select() further down signals again.
    tableView_->listModel()->setItems(childrenOf(folder));
  }
  pathControl_->setUrl(SpaceAnalyzeTexts::pathForPathBar(QString::fromStdString(folder.path)));
  refreshPathControlConstraint();
  const size_t listed = childrenOf(folder).size();
  clearTreeMap();
  // count is the folder's own figure and may exceed the number of children delivered: with a count
  // of 120 and 100 listed, the note on remaining files appears as well.
  if (folder.count != 0) {
    isShowWholeEmptyInfoView(false);
    const QModelIndex row = tableView_->listModel()->index(int(defaultSelectedIndex), 0);
    if (row.isValid()) {
      tableView_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
      tableView_->setCurrentIndex(row);
      tableView_->scrollTo(row);
    } else {
      // The wanted row does not exist, for example when a repeated request lists fewer entries
      // than before. No selection is made, so the handler is called directly; it returns at once
      // if no row has an item.
      tableSelectionChanged();
    }
    isShowRemainingFileInfoView(listed < folder.count);
    if (listed < folder.count) remainingFileInfoView_->setRemainingFilesInfo(folder);
  } else {
    isShowRightEmptyInfoView(false);
    isShowSingleFileDetailInfoView(false);
    isShowWholeEmptyInfoView(true);
  }
  removeSpaceAnalyzeLoadingView();
}

// Keeps the last request for languageChanged() to repeat. For type 2 the index is that of the
// folder the user left, so index and levels only make sense together.
void SpaceAnalyzeViewController::saveGetDirInfoParam(uint32_t type, uint64_t index, uint32_t pos) {
  type_ = type;
  index_ = index;
  pos_ = pos;
}

void SpaceAnalyzeViewController::languageChanged() {
  changeTextDisplay();
  // Repeating the request fills the list, header and right-hand panel anew, and passing the last
  // selected row keeps the user's selection.
  getDirInfo(taskId_, type_, index_, pos_, lastSelectedIndex_);
}

void SpaceAnalyzeViewController::pathControlClicked(int position) {
  const auto& items = pathControl_->pathItems();
  // The sign is tested first, since a negative position cast to size_t would become a huge number.
  if (position < 0 || size_t(position) >= items.size()) {
    ConsoleLog::info(QStringLiteral("Failed to find the index of the clicked path item."));
    return;
  }
  ConsoleLog::info(QStringLiteral("clicked index: ") + QString::number(position));
  if (!uiItem_) return;
  // Counts the levels from the last item back to the clicked one. For "/", "a", "b", "c" a click
  // on "a" (position 1) gives 4 - 1 - 1 = 2. The last item gives 0: that folder is already on
  // show.
  const uint32_t levels = uint32_t(items.size() - size_t(position) - 1);
  if (levels == 0) return;
  // Copied first, because getDirInfo() replaces uiItem_ and the index is needed again for saving.
  const uint64_t index = uiItem_->index;
  getDirInfo(taskId_, 2, index, levels, 0);
  saveGetDirInfoParam(2, index, levels);
}

void SpaceAnalyzeViewController::refreshTopFolderInfo(const std::optional<UiItem>& item) {
  if (!item) return;
  folderNameLabel_->show();
  folderNameLabel_->setText(QString::fromStdString(item->name));
  folderNameLabel_->setToolTip(folderNameLabel_->text());
  const std::optional<QString> info = SpaceAnalyzeTexts::headerInfo(*item);
  // An item without such a text hides the line, so the previous item's text does not stay on show.
  folderInfoLabel_->setVisible(info.has_value());
  if (info) folderInfoLabel_->setText(*info);
}

// The row selected in the list fills the header and the right-hand panel:
// a treemap of a folder's listed children, the details of anything else,
// or the "No files" note for a folder that lists nothing.
void SpaceAnalyzeViewController::tableSelectionChanged() {
  const int row = tableView_->selectedRow();
  const UiItem* item = tableView_->listModel()->itemAt(row);
  // With no item selected, the header, the panel and the remembered selection stay as they are.
  if (!item) return;
  lastSelectedIndex_ = row;
  // A copy, not the pointer: the model's item goes away with the next setItems(), while openTile()
  // and Show in Finder still need the entry.
  leftSelectedItem_ = *item;
  refreshTopFolderInfo(*item);
  // Has to come before the branches below, as it also empties treeMapViewItems_, which the last
  // one fills.
  clearTreeMap();
  isShowWholeEmptyInfoView(false);
  if (item->type != 1) {
    isShowRightEmptyInfoView(false);
    isShowSingleFileDetailInfoView(true);
    singleFileDetailInfoView_->setSingleFileInfo(*item);
  } else if (childrenOf(*item).empty()) {
    isShowSingleFileDetailInfoView(false);
    isShowRightEmptyInfoView(true);
  } else {
    isShowSingleFileDetailInfoView(false);
    isShowRightEmptyInfoView(false);
    treeMapViewItems_ = childrenOf(*item);
    initializeTreeMapViews(treeMapViewItems_);
  }
}

void SpaceAnalyzeViewController::tableRowDoubleClicked(int row) {
  const UiItem* item = tableView_->listModel()->itemAt(row);
  if (!item || item->type != 1) return;
  // Copied because getDirInfo() reloads the model that `item` points into.
  const uint64_t index = item->index;
  getDirInfo(taskId_, 1, index, 0, 0);
  saveGetDirInfoParam(1, index, 0);
}

void SpaceAnalyzeViewController::clearTreeMap() {
  // A click on a tile leads here through openTile() and getDirInfo() while that tile is still
  // handling its event, so a plain delete would destroy it under its own feet. deleteLater() waits
  // for the event loop, and hide() takes the tiles off the screen until then.
  for (TreeMapView* tile : treeMapViews_) tile->deleteLater();
  for (TreeMapView* tile : treeMapViews_) tile->hide();
  treeMapViews_.clear();
  treeMapViewItems_.clear();
}

void SpaceAnalyzeViewController::initializeTreeMapViews(const std::vector<UiItem>& items) {
  // Does not use clearTreeMap(): `items` may be treeMapViewItems_ itself, as in
  // tableSelectionChanged(), and would be emptied before the tiles are built.
  for (TreeMapView* tile : treeMapViews_) tile->deleteLater();
  treeMapViews_.clear();
  const QList<QColor>& colors = AppConstants::treeMapViewColors();
  const std::vector<QRectF> frames = TreeMapPanelLayout::tileFrames(items, QRectF(rightContainerView_->rect()));
  for (size_t i = 0; i < frames.size(); ++i) {
    auto* tile = new TreeMapView(rightContainerView_);
    tile->setGeometry(frames[i].toRect());
    // Tiles beyond the palette share its last colour: with five colours, the seventh tile (i = 6)
    // takes index 4.
    tile->setBackGroundColor(colors[std::min<qsizetype>(qsizetype(i), colors.size() - 1)]);
    tile->setFilesInfo(items[i]);
    connectTile(tile, i, items);
    // A child added to a parent that is already visible stays hidden without this.
    tile->show();
    treeMapViews_.push_back(tile);
  }
}

// Fits the existing tiles to the panel's present size. It neither creates nor removes tiles, and
// stops at the shorter of the two lists.
void SpaceAnalyzeViewController::updateTreeMapViewsLayout(const std::vector<UiItem>& items) {
  const std::vector<QRectF> frames = TreeMapPanelLayout::tileFrames(items, QRectF(rightContainerView_->rect()));
  for (size_t i = 0; i < frames.size() && i < treeMapViews_.size(); ++i) {
    treeMapViews_[i]->setGeometry(frames[i].toRect());
    treeMapViews_[i]->setFilesInfo(items[i]);
    connectTile(treeMapViews_[i], i, items);
  }
}

void SpaceAnalyzeViewController::connectTile(TreeMapView* tile, size_t position, const std::vector<UiItem>& items) {
  // Copied into the callbacks, so they do not depend on the caller's vector. The click callback
  // keeps only the position, which openTile() looks up in the selected item. `tile` can be
  // captured as a plain pointer because the callback is a member of that tile.
  const UiItem child = items[position];
  tile->onSingleClick = [this, position] { openTile(position); };
  tile->onMoveMouse = [tile, child](QPoint) { tile->setSpaceBubbleData(child); };
  tile->onShowInFinderMenuClick = [this, child] { showTreeMapViewFileInFinder(child); };
}

void SpaceAnalyzeViewController::openTile(size_t position) {
  ConsoleLog::info(QStringLiteral("Single clicked at: ") + QString::number(position + 1));
  if (!leftSelectedItem_) return;
  const std::vector<UiItem>& list = childrenOf(*leftSelectedItem_);
  // Positions match because the tiles were built from this same child list in the same order. A
  // tile that is no folder cannot be opened.
  if (position >= list.size() || list[position].type != 1) return;
  // Copied because getDirInfo() can select another row, which overwrites leftSelectedItem_ and
  // with it `list`.
  const uint64_t index = list[position].index;
  getDirInfo(taskId_, 1, index, 0, 0);
  saveGetDirInfoParam(1, index, 0);
}

void SpaceAnalyzeViewController::showTableViewFileInFinder() {
  if (tableView_->selectedRow() < 0) return;
  reveal(leftSelectedItem_ ? QString::fromStdString(leftSelectedItem_->path) : QString());
}

void SpaceAnalyzeViewController::showTreeMapViewFileInFinder(const UiItem& item) {
  reveal(QString::fromStdString(item.path));
}

// An entry gone since the scan shows the user's home folder instead.
void SpaceAnalyzeViewController::reveal(const QString& given) {
  const QString path = SpaceAnalyzeTexts::pathToReveal(given);
  // Checked at the moment of the click, since the scan's data may be older than the disk's present
  // state.
  if (!path.isEmpty() && QFileInfo::exists(path)) {
    env_.workspace->revealFile(path.toStdString());
    return;
  }
  // A homeFolder function in env_ takes precedence over the lookup of the console user's home. If
  // neither yields a path, nothing opens.
  const std::optional<std::string> home =
      env_.homeFolder ? env_.homeFolder() : TwkUpdateMan::getConsoleUserHomeDirectory();
  if (home && !home->empty()) env_.workspace->openFile(*home);
}
