// The truncating label and the static text views.
#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "GalleryRegistry.h"
#include "Stage.h"
#include "View/CanTruncatedTextField.h"
#include "View/StaticTextViews.h"

namespace {

// Both strings have static storage, so the lambdas below use them without a capture.
const QString kShort = QStringLiteral("Macintosh HD");
const QString kLong = QStringLiteral("A volume name far too long for its label: Photos and Videos 2019-2024");

// Builds a styled label. The font and width decide where a text has to be shortened, so both are
// in place before setTextWithEllipsis gets the text.
std::unique_ptr<QWidget> field(const QString& text, Qt::Alignment alignment) {
  auto* f = new CanTruncatedTextField;
  f->setCustomFont(sfProFont(13));
  f->setCustomTextColor(colorWithHex(AppConstants::blackColorHex));
  f->setCustomAlignment(alignment);
  f->resize(220, 20);
  f->setTextWithEllipsis(text);
  // The same size as in the resize above; change both together, so that the text is fitted to the
  // width that is shown.
  return stage(f, QSize(220, 20));
}

// The same steps in the same order as field(), for the text view class; the alignment is fixed
// because its entries differ only in their text.
std::unique_ptr<QWidget> truncatingView(const QString& text) {
  auto* v = new CanTruncatedTextView;
  v->setCustomFont(sfProFont(13));
  v->setCustomTextColor(colorWithHex(AppConstants::blackColorHex));
  v->setCustomAlignment(Qt::AlignLeft);
  v->resize(220, 20);
  v->setTextWithEllipsis(text);
  return stage(v, QSize(220, 20));
}

GalleryRegistration textControls([](GalleryRegistry& r) {
  r.add("controls/CanTruncatedTextField/short", [] { return field(kShort, Qt::AlignLeft); });
  r.add("controls/CanTruncatedTextField/long", [] { return field(kLong, Qt::AlignLeft); });
  r.add("controls/CanTruncatedTextField/centred", [] { return field(kShort, Qt::AlignHCenter); });
  // Sets no font, colour or alignment, so the picture shows the class's own defaults; only the
  // size and the long text are given.
  r.add("controls/CanTruncatedTextField/unstyled", [] {
    auto* f = new CanTruncatedTextField;
    f->resize(220, 16);
    f->setTextWithEllipsis(kLong);
    return stage(f, QSize(220, 16));
  });
  r.add("controls/CanTruncatedTextView/short", [] { return truncatingView(kShort); });
  r.add("controls/CanTruncatedTextView/long", [] { return truncatingView(kLong); });
  r.add("controls/NotScrollTextView/body", [] {
    auto* v = new NotScrollTextView;
    v->setFont(sfProFont(13));
    v->setCustomAlignment(Qt::AlignLeft);
    // Holds no line break of its own, so a second line in the picture comes from the view's
    // wrapping.
    v->setString(QStringLiteral("Erasing \"Backup\" deletes all data stored on it. This cannot be undone. "
                                "Make sure you have copied what you need before you go on."));
    return stage(v, QSize(320, 56));
  });
  r.add("controls/MessageTextView/centred", [] {
    // No alignment is set here, unlike in the entry above: the one shown is the view's own.
    auto* v = new MessageTextView;
    v->setFont(sfProFont(13));
    v->setString(QStringLiteral("The disk was cloned.\nYou can now start up from \"Clone of Macintosh HD\"."));
    return stage(v, QSize(320, 40));
  });
});

}  // namespace
