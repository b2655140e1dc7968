/*
 * Holds the rating, comment and address and turns them into the JSON record on submit. Edits are
 * stored as typed, except that a comment at the limit is stored trimmed and cut; other values are
 * trimmed when they are judged or sent. submitEnabled only asks that all three hold something,
 * while the form of the address is judged in submit, which also sets the hint flag.
 */
#include "ViewController/Feedback/VC/FeedbackFormState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include "Device/DeviceInfo.h"
#include "Device/SystemInfo.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/StringExtension.h"
#include "Tools/Emojies.h"

FeedbackMachineTexts FeedbackMachineTexts::current() {
  const auto [version, build] = Application::appsVersion();
  return {version, build, SystemInfo::getSystemVersion(), SystemInfo::systemBuildVersion(),
          DeviceInfo::getDeviceCode()};
}

void FeedbackFormState::chooseRating(int row) {
  const auto& rows = emojies();
  // A row outside the table, negative ones included, stores an empty name, which keeps
  // submitEnabled false.
  rating_ = row >= 0 && row < rows.size() ? rows[row].value(QString::fromLatin1(emojiName)) : QString();
}

FeedbackFormState::CommentShown FeedbackFormState::commentChanged(const QString& text) {
  CommentShown shown;
  const QString trimmed = trimmingWhitespaces(text);
  const int count = characterCount(trimmed);
  comment_ = text;
  // The limit itself counts too: 500 characters plus a trailing space are stored without the
  // space. Below the limit the surrounding white space stays in comment_.
  if (count >= kCommentLimit) {
    comment_ = firstCharacters(trimmed, kCommentLimit);
    // Set only on a real difference, so the view is not rewritten, and its caret not moved,
    // without need.
    if (comment_ != text) shown.replacement = comment_;
  }
  // Judged on the untrimmed text: a comment of three spaces hides the placeholder although its
  // count is 0.
  shown.placeholderVisible = text.isEmpty();
  shown.count = std::min(count, kCommentLimit);
  return shown;
}

void FeedbackFormState::emailChanged(const QString& text) {
  email_ = text;
  invalidShown_ = false;
}

bool FeedbackFormState::submitEnabled() const {
  return !rating_.isEmpty() && !trimmingWhitespaces(comment_).isEmpty() && !trimmingWhitespaces(email_).isEmpty();
}

std::optional<QByteArray> FeedbackFormState::submit(const FeedbackMachineTexts& machine) {
  const QString address = trimmingWhitespaces(email_);
  if (!isValidEmail(address)) {
    // The flag stays set until the next address edit or a submit with a valid address.
    invalidShown_ = true;
    return std::nullopt;
  }
  invalidShown_ = false;
  return record(machine, rating_, trimmingWhitespaces(comment_), address);
}

QByteArray FeedbackFormState::record(const FeedbackMachineTexts& machine, const QString& rating,
                                     const QString& comment, const QString& email) {
  QJsonObject o;
  o[QStringLiteral("appVersion")] = machine.appVersion;
  o[QStringLiteral("appBuild")] = machine.appBuild;
  o[QStringLiteral("systemVersion")] = machine.systemVersion;
  o[QStringLiteral("systemBuild")] = machine.systemBuild;
  o[QStringLiteral("deviceModel")] = machine.deviceModel;
  o[QStringLiteral("rate")] = rating;
  o[QStringLiteral("feedback")] = comment;
  o[QStringLiteral("email")] = email;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString FeedbackFormState::counterText(int count) { return QStringLiteral("(%1/%2)").arg(count).arg(kCommentLimit); }

int FeedbackFormState::characterCount(const QString& text) {
  // The finder starts at 0 and returns -1 past the end, so an empty text counts 0. An "e" followed
  // by a combining accent is two code units but one step.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

QString FeedbackFormState::firstCharacters(const QString& text, int n) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // An offset in UTF-16 units that only moves from boundary to boundary, so the cut never splits a
  // character. A text shorter than n is returned whole.
  qsizetype end = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) break;
    end = next;
  }
  return text.left(end);
}
