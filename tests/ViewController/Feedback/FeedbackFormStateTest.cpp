// The feedback form's state: the address check, the comment limit in
// reader-perceived characters, the Submit rule and the record it sends.
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "ViewController/Feedback/VC/FeedbackFormState.h"

namespace {

const FeedbackMachineTexts kMachine{"1.2.0", "34", "macOS Sonoma 14.5", "23F79", "Mac14,2"};

FeedbackFormState readyForm(const QString& email) {
  FeedbackFormState form;
  form.chooseRating(3);
  form.commentChanged(QStringLiteral("Works well"));
  form.emailChanged(email);
  return form;
}

}  // namespace

TEST(FeedbackEmailCheck, AddressesAreCheckedAfterTrimming) {
  struct Case {
    const char* typed;
    bool valid;
  };
  const Case cases[] = {
      {"ann@example.com", true},
      {"  ann@example.com \n", true},  // trimmed before the check
      {"first.last+tag@sub.example.co.uk", true},
      {"a_b%c-d@x-y.io", true},
      {"UPPER@EXAMPLE.ORG", true},
      {"ann@example.c", false},         // final label of one letter
      {"ann@example.c0m", false},       // final label must be letters
      {"ann@example", false},           // no dot after the at-sign
      {"ann.example.com", false},       // no at-sign
      {"@example.com", false},          // empty local part
      {"ann@@example.com", false},
      {"ann smith@example.com", false}, // inner blank
      {"ann@exa mple.com", false},
      {"ann@example.com\nx", false},
      {"añn@example.com", false},       // letters outside the allowed set
      {"ann@example.abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklm", false},  // 65 letters
  };
  for (const Case& c : cases) {
    FeedbackFormState form = readyForm(QString::fromUtf8(c.typed));
    ASSERT_TRUE(form.submitEnabled()) << c.typed;
    const auto record = form.submit(kMachine);
    EXPECT_EQ(record.has_value(), c.valid) << c.typed;
    EXPECT_EQ(form.invalidShown(), !c.valid) << c.typed;
    if (record) {
      EXPECT_EQ(QJsonDocument::fromJson(*record).object().value("email").toString(),
                QString::fromUtf8(c.typed).trimmed());
    }
  }
}

TEST(FeedbackEmailCheck, AnyAddressEditClearsTheHint) {
  FeedbackFormState form = readyForm(QStringLiteral("ann@example"));
  EXPECT_FALSE(form.submit(kMachine));
  EXPECT_TRUE(form.invalidShown());
  EXPECT_TRUE(form.submitEnabled());  // validity is no part of the rule
  form.emailChanged(QStringLiteral("ann@example."));  // still invalid
  EXPECT_FALSE(form.invalidShown());
}

TEST(FeedbackSubmitRule, NeedsARatingACommentAndAnAddress) {
  FeedbackFormState form;
  EXPECT_FALSE(form.submitEnabled());
  form.commentChanged(QStringLiteral(" \n\t "));
  form.emailChanged(QStringLiteral("ann@example.com"));
  form.chooseRating(0);
  EXPECT_FALSE(form.submitEnabled());  // a comment of white space only
  form.commentChanged(QStringLiteral("ok"));
  EXPECT_TRUE(form.submitEnabled());
  form.emailChanged(QStringLiteral("   "));
  EXPECT_FALSE(form.submitEnabled());
}

TEST(FeedbackComment, IsCutAtFiveHundredReaderCharacters) {
  FeedbackFormState form;
  // 499 letters: as typed, counter 499.
  auto shown = form.commentChanged(QString(499, QLatin1Char('a')));
  EXPECT_FALSE(shown.replacement);
  EXPECT_EQ(shown.count, 499);
  // The 500th character: kept, counter 500 of 500.
  shown = form.commentChanged(QString(500, QLatin1Char('a')));
  EXPECT_FALSE(shown.replacement);
  EXPECT_EQ(FeedbackFormState::counterText(shown.count), QStringLiteral("(500/500)"));
  // A 501st is cut at once; a space typed at the limit vanishes.
  shown = form.commentChanged(QString(501, QLatin1Char('a')));
  ASSERT_TRUE(shown.replacement);
  EXPECT_EQ(shown.replacement->size(), 500);
  shown = form.commentChanged(QString(500, QLatin1Char('a')) + QLatin1Char(' '));
  ASSERT_TRUE(shown.replacement);
  EXPECT_EQ(*shown.replacement, QString(500, QLatin1Char('a')));
}

TEST(FeedbackComment, PicturesAndCombiningAccentsCountAsOneCharacter) {
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");         // one picture, two UTF-16 units
  const QString accented = QString::fromUtf8("e\xCC\x81");           // e + combining acute
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");  // joined pair
  EXPECT_EQ(FeedbackFormState::characterCount(face + accented + family), 3);
  FeedbackFormState form;
  QString pasted = QStringLiteral("  ");
  for (int i = 0; i < 600; ++i) pasted += face;
  pasted += QStringLiteral("\n");
  const auto shown = form.commentChanged(pasted);
  ASSERT_TRUE(shown.replacement);
  EXPECT_EQ(FeedbackFormState::characterCount(*shown.replacement), 500);
  EXPECT_EQ(shown.replacement->size(), 1000);  // no picture cut in half
  EXPECT_TRUE(shown.replacement->startsWith(face));
  EXPECT_EQ(shown.count, 500);
}

TEST(FeedbackComment, PlaceholderFollowsTheUntrimmedText) {
  FeedbackFormState form;
  auto shown = form.commentChanged(QStringLiteral("  "));
  EXPECT_FALSE(shown.placeholderVisible);
  EXPECT_EQ(shown.count, 0);
  shown = form.commentChanged(QString());
  EXPECT_TRUE(shown.placeholderVisible);
}

TEST(FeedbackRecord, HoldsTheEightTextsWithTheEnglishRating) {
  FeedbackFormState form;
  form.chooseRating(4);
  form.commentChanged(QStringLiteral("\n Great tool \n"));
  form.emailChanged(QStringLiteral(" ann@example.com "));
  const auto record = form.submit(kMachine);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->contains('\n'));  // compact
  const QJsonObject o = QJsonDocument::fromJson(*record).object();
  EXPECT_EQ(o.size(), 8);
  EXPECT_EQ(o.value("appVersion").toString(), "1.2.0");
  EXPECT_EQ(o.value("appBuild").toString(), "34");
  EXPECT_EQ(o.value("systemVersion").toString(), "macOS Sonoma 14.5");
  EXPECT_EQ(o.value("systemBuild").toString(), "23F79");
  EXPECT_EQ(o.value("deviceModel").toString(), "Mac14,2");
  EXPECT_EQ(o.value("rate").toString(), "Excellent");
  EXPECT_EQ(o.value("feedback").toString(), "Great tool");
  EXPECT_EQ(o.value("email").toString(), "ann@example.com");
}

TEST(FeedbackRating, IsReplacedButNeverCleared) {
  FeedbackFormState form;
  const char* names[] = {"Terrible", "Poor", "Good", "Great", "Excellent"};
  for (int i = 0; i < 5; ++i) {
    form.chooseRating(i);
    EXPECT_EQ(form.rating(), names[i]);
  }
  form.chooseRating(7);  // outside the table: the empty name
  EXPECT_TRUE(form.rating().isEmpty());
}
