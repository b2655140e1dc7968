// FeedbackViewController: the feedback form - a five-face rating, a comment
// of at most 500 characters and an e-mail address, sent with the
// application's and the machine's version data as one usage report
// ("FeedbackViewController" / "Feedback") through the report sender, whose
// sink decides where it goes. "Later" and the close button dismiss it
// without sending; closing keeps what was entered for the next opening.
// When reports cannot leave (no report address, or reports turned off) a
// submit says so and the form stays open with what was typed.
//
// What the user types is never written to standard output or the logs; it
// leaves the application only in the report the user submitted.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <functional>
#include <string>

#include "ViewController/Dialogs/ContentViewController.h"
#include "ViewController/Feedback/VC/FeedbackFormState.h"

class BorderButton;
class CommentTextView;
class EmailInvalidView;
class EmailTextField;
class FeedbackRatingStrip;
class HighLightButton;

class FeedbackViewController : public ContentViewController {
  Q_OBJECT
 public:
  using Send = std::function<void(const std::string& page, const std::string& activity,
                                  const std::string& attribute, const std::string& source)>;

  static constexpr int kWidth = 750;
  static constexpr int kHeight = 580;
  static constexpr const char* kBoxHex = "#F3F8FA";
  static constexpr const char* kBoxBorderHex = "#DAE3E6";
  static constexpr const char* kInvalidBorderHex = "#F81E39";

  // `machine` empty: this application and machine; `send` empty: TwkInfoLog.
  explicit FeedbackViewController(std::function<FeedbackMachineTexts()> machine = {}, Send send = {},
                                  QWidget* parent = nullptr);

  void changeTextDisplay() override;
  void updateSubmitButtonState();
  void submitButtonClicked();
  void laterButtonClicked();
  void showInvalidView();
  void hideInvalidView();
  bool windowShouldClose() override;

  const FeedbackFormState& state() const { return state_; }
  QString emojiMarkLevel() const { return state_.rating(); }

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* descLabel() const { return descLabel_; }
  FeedbackRatingStrip* collectionView() const { return collectionView_; }
  QWidget* commentBgView() const { return commentBgView_; }
  QWidget* enterEmailBgView() const { return enterEmailBgView_; }
  CommentTextView* commentTextView() const { return commentTextView_; }
  EmailTextField* enterEmailTextField() const { return enterEmailTextField_; }
  QLabel* textViewPlaceholerLabel() const { return textViewPlaceholerLabel_; }
  QLabel* limitNumberTextField() const { return limitNumberTextField_; }
  EmailInvalidView* emailInvalidView() const { return emailInvalidView_; }
  HighLightButton* submitButton() const { return submitButton_; }
  BorderButton* laterButton() const { return laterButton_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layoutControls();
  void textDidChange();
  void controlTextDidChange();
  void didSelectItem(int index);
  void aliyunlog_feedback(const QByteArray& record);
  // Why a report would not leave now (an English text), or null.
  static const char* unsendableReason();
  void styleBox(QWidget* box, const char* borderHex);

  std::function<FeedbackMachineTexts()> machine_;
  Send send_;
  FeedbackFormState state_;
  QLabel* titleLabel_;
  QLabel* descLabel_;
  QWidget* collectionViewBgView_;
  FeedbackRatingStrip* collectionView_;
  QWidget* commentBgView_;
  CommentTextView* commentTextView_;
  QLabel* textViewPlaceholerLabel_;
  QLabel* limitNumberTextField_;
  QWidget* enterEmailBgView_;
  EmailTextField* enterEmailTextField_;
  EmailInvalidView* emailInvalidView_;
  HighLightButton* submitButton_;
  BorderButton* laterButton_;
};
