/*
 * Clicks a shown LinkableTextView with simulated mouse events and checks its text, link range,
 * character formats and the addresses that reach the workspace. The fixture makes a recording
 * workspace the shared one before each test, so an opened address shows up in `recorder.opened`.
 * Clicks are aimed by character position: `at` turns a position into a viewport point and `click`
 * sends the event there.
 */
#include "View/LinkableTextView.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "Kit/ApplicationLook.h"
#include "Platform/Workspace.h"

namespace {

using vc::kit::ApplicationLook::font;

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    vc::Workspace::setShared(&recorder);
    view.resize(360, 24);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  // The shared pointer refers to a fixture member, so it must be cleared before the fixture is
  // destroyed or it would dangle.
  void TearDown() override { vc::Workspace::setShared(nullptr); }

  // The middle of the character at `position`, in the viewport.
  QPoint at(int position) {
    QTextCursor c(view.document());
    c.setPosition(position);
    QRect r = view.cursorRect(c);
    // The cursor rectangle marks the caret before the character, so 3 pixels to the right moves
    // the point into the character itself.
    return {r.left() + 3, r.center().y()};
  }
  std::string click(QPoint p) {
    testing::internal::CaptureStdout();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, p);
    return testing::internal::GetCapturedStdout();
  }

  vc::RecordingWorkspace recorder;
  LinkableTextView view{QStringLiteral("Read the full"), QStringLiteral("user guide"), font(13),
                        font(13, QFont::DemiBold), QColor(0x1D, 0x1D, 0x1F), QColor(0x05, 0x7A, 0xFF)};
};

TEST_F(Link, ShowsOnePhraseWithTheLinkPhraseInItsOwnLook) {
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Read the full user guide"));
  ASSERT_TRUE(view.linkRange());
  // "Read the full" takes positions 0 to 12 and the joining space 13, so the link starts at 14;
  // its 10 characters end at 24, exclusive.
  EXPECT_EQ(*view.linkRange(), std::make_pair(14, 24));
  QTextCursor c(view.document());
  // charFormat() describes the character before the cursor: 16 reads character 15, inside the
  // link, and 3 below reads character 2, outside it.
  c.setPosition(16);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0x05, 0x7A, 0xFF));
  EXPECT_EQ(c.charFormat().font().weight(), QFont::DemiBold);
  c.setPosition(3);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0x1D, 0x1D, 0x1F));
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_EQ(view.textInteractionFlags(), Qt::NoTextInteraction);

  LinkableTextView leading(QString(), QStringLiteral("guide"), font(13), font(13), Qt::black, Qt::blue);
  EXPECT_EQ(leading.toPlainText(), QStringLiteral(" guide"));
  LinkableTextView twice(QStringLiteral("guide to the"), QStringLiteral("guide"), font(13), font(13), Qt::black,
                         Qt::blue);
  EXPECT_EQ(*twice.linkRange(), std::make_pair(0, 5));  // the first place it occurs
  LinkableTextView none(QStringLiteral("plain"), QString(), font(13), font(13), Qt::black, Qt::blue);
  EXPECT_FALSE(none.linkRange());
}

TEST_F(Link, OpensOnlyWebAddressesAndOnlyFromTheLinkPhrase) {
  // Without an address nothing opens, wherever the click lands; each click
  // writes its console line.
  EXPECT_EQ(click(at(16)), "打开文件\n");
  EXPECT_TRUE(recorder.opened.empty());

  struct Case {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://example.com/guide", true},
      {"http://example.com/guide", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/guide", false},
      {"/usr/bin/xterm", false},
  };
  for (const Case& c : cases) {
    recorder.opened.clear();
    view.setLinkAddress(QString::fromLatin1(c.address));
    click(at(2));  // the normal phrase opens nothing
    EXPECT_TRUE(recorder.opened.empty()) << c.address;
    click(at(18));
    std::vector<std::string> expected;
    if (c.opens) expected.push_back(c.address);
    // Comparing the whole list also proves that the address was opened once and passed on
    // unchanged.
    EXPECT_EQ(recorder.opened, expected) << c.address;
  }
}

}  // namespace
