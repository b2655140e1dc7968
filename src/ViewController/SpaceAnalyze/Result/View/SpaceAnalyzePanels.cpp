/*
 * Fills and lays out the panels beside the list and the treemap, each on the flat background that
 * PanelView paints. Where a text may need cutting, the setter stores it whole and then calls the
 * panel's own resizeEvent with nullptr, so one routine both places the labels and shortens the
 * text. That works only as long as these handlers do not read their event.
 */
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzePanels.h"

#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeTexts.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"

using SpaceAnalyzeLook::hex;

namespace {
constexpr int kDetailIconSide = 96;
constexpr int kEmptyIconSide = 96;
}  // namespace

PanelView::PanelView(const QColor& background, QWidget* parent) : QWidget(parent), background_(background) {}

void PanelView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background_); }

RemainingFileInfoView::RemainingFileInfoView(QWidget* parent) : PanelView(SpaceAnalyzeLook::hex("#E1E3E6"), parent) {
  setObjectName(QStringLiteral("RemainingFileInfoView"));
  title_ = SpaceAnalyzeLook::label(this, sfProMediumFont(13), hex(AppConstants::blackColorHex), Qt::AlignHCenter);
}

void RemainingFileInfoView::setRemainingFilesInfo(const UiItem& folder) {
  text_ = SpaceAnalyzeTexts::remainingFiles(folder);
  // The tooltip carries the uncut text, so it can still be read when the footer is too narrow for
  // it.
  title_->setToolTip(text_);
  resizeEvent(nullptr);
}

void RemainingFileInfoView::resizeEvent(QResizeEvent*) {
  // The geometry comes first because the elision on the next line reads the label's new width.
  title_->setGeometry(rect().adjusted(12, 0, -12, 0));
  title_->setText(SpaceAnalyzeLook::elided(text_, title_->font(), title_->width()));
}

SingleFileDetailInfoView::SingleFileDetailInfoView(QWidget* parent) : PanelView(Qt::white, parent) {
  setObjectName(QStringLiteral("SingleFileDetailInfoView"));
  icon_ = new QLabel(this);
  title_ = SpaceAnalyzeLook::label(this, sfProMediumFont(20), hex(AppConstants::blackColorHex), Qt::AlignHCenter);
  capacity_ = SpaceAnalyzeLook::label(this, sfProFont(16), hex(AppConstants::grayColorHex), Qt::AlignHCenter);
}

void SingleFileDetailInfoView::setSingleFileInfo(const UiItem& item) {
  icon_->setPixmap(SpaceAnalyzeLook::iconFor(item, kDetailIconSide));
  // The uncut name is kept apart from the label, so a later widening can show more of it again.
  name_ = QString::fromStdString(item.name);
  capacity_->setText(SpaceAnalyzeTexts::sizeText(item.size));
  resizeEvent(nullptr);
}

void SingleFileDetailInfoView::resizeEvent(QResizeEvent*) {
  // 96 + 16 + 26 + 8 + 20 = 166 is the height set aside for icon, name and size with their gaps.
  // At a height of 500 the block starts at 250 - 83 = 167. A change to an offset below has to be
  // made in this sum too, or the block is no longer centred.
  const int top = height() / 2 - (kDetailIconSide + 16 + 26 + 8 + 20) / 2;
  icon_->setGeometry((width() - kDetailIconSide) / 2, top, kDetailIconSide, kDetailIconSide);
  title_->setGeometry(24, top + kDetailIconSide + 16, width() - 48, 26);
  title_->setText(SpaceAnalyzeLook::elided(name_, title_->font(), title_->width()));
  capacity_->setGeometry(24, title_->geometry().bottom() + 8, width() - 48, 20);
}

EmptyInfoView::EmptyInfoView(QWidget* parent) : PanelView(Qt::white, parent) {
  setObjectName(QStringLiteral("EmptyInfoView"));
  icon_ = new QLabel(this);
  icon_->setPixmap(QPixmap::fromImage(
      vc::kit::Bundle::main().image(QStringLiteral("icon_space_empty"), QSize(kEmptyIconSide, kEmptyIconSide))));
  title_ = SpaceAnalyzeLook::label(this, sfProMediumFont(13), hex(AppConstants::blackColorHex), Qt::AlignHCenter);
  title_->setText(localize("No files"));
}

void EmptyInfoView::resizeEvent(QResizeEvent*) {
  // Icon, gap and text make 96 + 8 + 18 = 122, so at a height of 400 the block starts at 200 - 61
  // = 139.
  const int top = height() / 2 - (kEmptyIconSide + 8 + 18) / 2;
  icon_->setGeometry((width() - kEmptyIconSide) / 2, top, kEmptyIconSide, kEmptyIconSide);
  title_->setGeometry(0, top + kEmptyIconSide + 8, width(), 18);
}
