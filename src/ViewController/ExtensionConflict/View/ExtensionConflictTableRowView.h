// ExtensionConflictTableRowView: one program of the extension conflict
// list, drawn as a card: the program's icon, its name (bold, shortened with
// "…", the whole name in the tool tip) and, below it, the exact program
// file that will be ended, so the user knows which one it is.
//
// Threads: main thread only.
#pragma once

#include "Kit/View.h"
#include "LogicalLayer/NTFSModule/ConflicAppInfo.h"

class CanTruncatedTextField;
namespace vc::kit {
class ImageView;
}

class ExtensionConflictTableRowView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 76;
  static constexpr int kCardInset = 6;  // above and below the card
  static constexpr const char* kCardHex = "#F0F6F7";
  static constexpr const char* kCardEdgeHex = "#DDE8EA";
  static constexpr const char* kIcon = "icon_conflict_app";

  explicit ExtensionConflictTableRowView(QWidget* parent = nullptr);

  void dataModel(const ConflicAppInfo& record);

  vc::kit::ImageView* extensionIconImageView() const { return icon_; }
  CanTruncatedTextField* extensionNameLabel() const { return nameLabel_; }
  CanTruncatedTextField* extensionPathLabel() const { return pathLabel_; }

 protected:
  void draw(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  vc::kit::ImageView* icon_;
  CanTruncatedTextField* nameLabel_;
  CanTruncatedTextField* pathLabel_;
};
