// The feedback form and its rating faces, in their states.
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "Tools/Emojies.h"
#include "View/HighLightButton.h"
#include "ViewController/Feedback/VC/FeedbackViewController.h"
#include "ViewController/Feedback/View/CommentTextView.h"
#include "ViewController/Feedback/View/EmailTextField.h"
#include "ViewController/Feedback/View/FeedbackEmojiViewItem.h"
#include "ViewController/Feedback/View/FeedbackRatingStrip.h"

namespace {

// Fixed machine texts keep the picture the same on every computer, and the empty submit function
// means that nothing is sent. Calling resize() here also marks the widget as sized, so the
// renderer keeps this size and does not apply the size hint.
std::unique_ptr<QWidget> form() {
  auto dialog = std::make_unique<FeedbackViewController>(
      [] { return FeedbackMachineTexts{"1.3.0", "34", "macOS Sonoma 14.5", "23F79", "Mac14,2"}; },
      [](const std::string&, const std::string&, const std::string&, const std::string&) {});
  dialog->resize(dialog->preferredContentSize());
  return dialog;
}

// Picks the fourth face, since the items count from 0, then fills in the comment and the address.
// The cast needs a widget made by form().
void fill(QWidget& w, const QString& email) {
  auto& dialog = static_cast<FeedbackViewController&>(w);
  vc::kit::Simulate::click(dialog.collectionView()->items()[3]);
  dialog.commentTextView()->setPlainText(
      QStringLiteral("Cloning my old disk onto the new one took two clicks. A progress estimate would be nice."));
  dialog.enterEmailTextField()->setText(email);
}

// `row` indexes emojies() without a check, so it must be a valid position. The face is given its
// emoji before it is selected.
std::unique_ptr<QWidget> face(int row, bool selected) {
  auto item = std::make_unique<FeedbackEmojiViewItem>();
  item->emojiData(emojies()[row]);
  if (selected) item->setSelected(true, EmojiItemLook::Highlight::forSelection);
  return item;
}

GalleryRegistration feedback([](GalleryRegistry& r) {
  r.add("dialogs/Feedback/empty", form);
  r.add("dialogs/Feedback/filled", form, [](QWidget& w) { fill(w, QStringLiteral("ann@example.com")); });
  // The button is pressed only after the fields are filled, so the form reacts to the address
  // without a top-level domain and not to an empty one.
  r.add("dialogs/Feedback/invalid-email", form, [](QWidget& w) {
    fill(w, QStringLiteral("ann@example"));
    static_cast<FeedbackViewController&>(w).submitButton()->performClick();
  });
  r.add("feedback/FeedbackEmojiViewItem/normal", [] { return face(2, false); });
  r.add("feedback/FeedbackEmojiViewItem/hover", [] { return face(2, false); },
        [](QWidget& w) { vc::kit::Simulate::enter(&w); });
  r.add("feedback/FeedbackEmojiViewItem/selected", [] { return face(4, true); });
});

}  // namespace
