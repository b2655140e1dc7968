// FeedbackFormState: what the feedback form knows and decides, apart from
// its widgets - the chosen rating, the comment and its 500-character limit,
// the address, the invalid-address hint, the Submit rule and the record
// that Submit sends.
//
// Characters are counted as a reader sees them (grapheme clusters): a
// picture character or a letter with a combining accent is one.
//
// Threads: main thread (owned by the form).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The application's and the machine's version texts that go with a rating.
struct FeedbackMachineTexts {
  QString appVersion;
  QString appBuild;
  QString systemVersion;
  QString systemBuild;
  QString deviceModel;

  // This application and this machine (reads the system's files and tools).
  static FeedbackMachineTexts current();
};

class FeedbackFormState {
 public:
  static constexpr int kCommentLimit = 500;

  // What the form shows after a comment edit.
  struct CommentShown {
    std::optional<QString> replacement;  // the text the comment view must hold now; none: as typed
    bool placeholderVisible = true;
    int count = 0;                       // characters of the trimmed comment, at most the limit
  };

  // A rating chosen in the strip: its row of the rating table (an index
  // outside the table records the empty name).
  void chooseRating(int row);
  const QString& rating() const { return rating_; }

  CommentShown commentChanged(const QString& text);
  const QString& comment() const { return comment_; }

  // Any address edit clears the invalid-address hint.
  void emailChanged(const QString& text);
  const QString& email() const { return email_; }

  bool submitEnabled() const;
  bool invalidShown() const { return invalidShown_; }

  // Submit: with a valid (trimmed) address, the record to send and the hint
  // cleared; otherwise nothing and the hint shown.
  std::optional<QByteArray> submit(const FeedbackMachineTexts& machine);

  // The record: one compact JSON object of eight texts.
  static QByteArray record(const FeedbackMachineTexts& machine, const QString& rating, const QString& comment,
                           const QString& email);
  // The counter text, "(n/500)".
  static QString counterText(int count);
  // Reader-perceived characters of `text`, and its first `n` of them.
  static int characterCount(const QString& text);
  static QString firstCharacters(const QString& text, int n);

 private:
  QString rating_;
  QString comment_;
  QString email_;
  bool invalidShown_ = false;
};
