#include "app/messagebox.h"

#include <gtest/gtest.h>

#include "tests/app/appfakes.h"

namespace orvane::test {
namespace {

using Ids = std::vector<int>;

Ids idsOf(const MessageBoxModel& m) {
  Ids ids;
  for (const auto& b : m.buttons) ids.push_back(b.id);
  return ids;
}

std::vector<std::u16string> captionsOf(const MessageBoxModel& m) {
  std::vector<std::u16string> c;
  for (const auto& b : m.buttons) c.push_back(b.caption);
  return c;
}

TEST(MessageBoxModelTest, ButtonsDefaultsCancellingAndTheRequestsChanges) {
  struct Case {
    const char* name;
    unsigned type;
    bool withRequest;
    uint32_t flags;
    Ids ids;
    int defaultId;
    bool allowCancel;
    uint32_t flagsAfter;
  } cases[] = {
      {"error box", 0x10010, false, 0, {1}, -1, true, 0},
      {"abort retry ignore", mb::kAbortRetryIgnore, false, 0, {4, 2}, -1, true, 0},
      {"cancel try continue", mb::kCancelTryContinue, false, 0, {4, 2}, -1, true, 0},
      {"yes no question", 0x10024, false, 0, {6, 7}, -1, true, 0},
      {"yes no cancel", mb::kYesNoCancel, false, 0, {6, 7, 2}, -1, true, 0},
      {"no common buttons", 0x7, false, 0, {}, -1, false, 0},
      {"save set", 0x10020, true, 0x0201, {100, 101, 2}, 100, true, 0x0219},
      {"save set without cancel", 0x10020, true, 0x0601, {100, 101}, 100, false, 0x0611},
      {"reload set with all", 0x10020, true, 0x1801, {100, 101, 102, 2}, 100, true, 0x1819},
      {"ok removed, cancel added", mb::kOk, true, 0x0018, {2}, -1, true, 0x0018},
      {"ok removed only", mb::kOk, true, 0x0010, {}, -1, false, 0x0010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxRequest request;
    request.flags = c.flags;
    const MessageBoxModel m =
        buildMessageBoxModel(u"text", u"Orvane: Test", c.type, nullptr, c.withRequest ? &request : nullptr);
    EXPECT_EQ(idsOf(m), c.ids);
    EXPECT_EQ(m.defaultButtonId, c.defaultId);
    EXPECT_EQ(m.allowCancel, c.allowCancel);
    EXPECT_EQ(request.flags, c.flagsAfter);
    EXPECT_EQ(m.icon, c.type & 0xF0);
  }
}

TEST(MessageBoxModelTest, SetCaptionsComeBeforeTheRequestsButtons) {
  MessageBoxRequest request;
  request.flags = 0x1805;
  request.addButton(u"Compare");
  request.addButton(u"");
  request.addButton(nullptr);
  const MessageBoxModel m = buildMessageBoxModel(u"c", u"t", 0x20, nullptr, &request);
  EXPECT_EQ(captionsOf(m), (std::vector<std::u16string>{u"&Reload", u"Do&n't Reload", u"Reload &All", u"Compare",
                                                         u"Cancel"}));
  EXPECT_EQ(idsOf(m), (Ids{100, 101, 102, 103, 2}));
  EXPECT_TRUE(m.links);
  EXPECT_TRUE(m.commandLinks);
  EXPECT_EQ(m.icon, 0x20u);
}

TEST(MessageBoxModelTest, InstructionOverrideShownOnceThenTheArgumentThenTheCaption) {
  MessageBoxRequest request;
  request.instruction.setString(u"Override");
  request.flags = 0x0020;
  EXPECT_EQ(buildMessageBoxModel(u"c", u"Caption", 0, u"Argument", &request).instruction, u"Override");
  EXPECT_EQ(request.flags, 0u);
  EXPECT_TRUE(request.instruction.isEmpty());
  EXPECT_EQ(buildMessageBoxModel(u"c", u"Caption", 0, u"Argument", &request).instruction, u"Argument");
  EXPECT_EQ(buildMessageBoxModel(u"c", u"Caption", 0, nullptr, &request).instruction, u"Caption");
  EXPECT_EQ(buildMessageBoxModel(u"c", u"Caption", 0, nullptr, nullptr).instruction, u"Caption");
  // Without the once mark the override stays for the next box.
  request.instruction.setString(u"Kept");
  buildMessageBoxModel(u"c", u"Caption", 0, nullptr, &request);
  EXPECT_EQ(request.instruction.toU16String(), u"Kept");
}

TEST(MessageBoxModelTest, OnceOnlyFooterAndExpandedTextAndTheirCaptions) {
  MessageBoxRequest request;
  request.setFooterWarning(u"Footer", 1);
  request.setExpandedText(u"Details", 1 | 2);
  EXPECT_EQ(request.flags, 0x0040u | 0x0080u | 0x0001u);
  MessageBoxModel m = buildMessageBoxModel(u"c", u"t", 0, nullptr, &request);
  EXPECT_EQ(m.footer, u"Footer");
  EXPECT_EQ(m.footerIcon, MessageBoxRequest::kFooterWarning);
  EXPECT_EQ(m.expandedText, u"Details");
  EXPECT_EQ(m.moreText, u"More...");
  EXPECT_EQ(m.lessText, u"Less...");
  EXPECT_EQ(request.flags, 0x0001u);
  m = buildMessageBoxModel(u"c", u"t", 0, nullptr, &request);
  EXPECT_TRUE(m.footer.empty());
  EXPECT_TRUE(m.expandedText.empty());
  EXPECT_TRUE(m.moreText.empty());

  request.setExpandedText(u"Again", 0);
  request.moreButtonText = new StrStoreW(u"Show details");
  m = buildMessageBoxModel(u"c", u"t", 0, nullptr, &request);
  EXPECT_EQ(m.moreText, u"Show details");
  EXPECT_EQ(request.expandedText->toU16String(), u"Again");

  MessageBoxRequest unsaved;
  unsaved.setUnsavedChangesFooter(2);
  EXPECT_EQ(unsaved.footerText, nullptr);
  unsaved.setUnsavedChangesFooter(1);
  EXPECT_EQ(unsaved.footerText->toU16String(), u"Changes will be lost if not saved.");
  EXPECT_EQ(unsaved.footerIcon, 1);
  EXPECT_EQ(unsaved.flags, 0u);
}

TEST(MessageBoxModelTest, VerificationStateFollowsTheFlagOnEntry) {
  MessageBoxRequest request;
  request.verificationText = new StrStoreW(u"Do not show again");
  request.verifyState = 1;
  MessageBoxModel m = buildMessageBoxModel(u"c", u"t", 0, nullptr, &request);
  EXPECT_FALSE(m.verifyTicked);
  EXPECT_EQ(request.verifyState, 0u);
  request.flags = 0x0100;
  m = buildMessageBoxModel(u"c", u"t", 0, nullptr, &request);
  EXPECT_TRUE(m.verifyTicked);
  EXPECT_EQ(request.verifyState, 1u);
  EXPECT_EQ(m.verificationText, u"Do not show again");
}

TEST(MessageBoxModelTest, AnInputRequestGetsNoButtonSetsAndNoOptions) {
  MessageBoxRequest request;
  request.inputType = MessageBoxRequest::kInputEdit;
  request.flags = 0x0200 | 0x0001 | 0x0002 | 0x0100;
  request.inputText = new StrStoreW(u"start");
  request.verificationText = new StrStoreW(u"check");
  const MessageBoxModel m = buildMessageBoxModel(u"c", u"t", 0x40, nullptr, &request);
  EXPECT_TRUE(m.input);
  EXPECT_EQ(idsOf(m), (Ids{1}));
  EXPECT_EQ(request.flags, 0x0200u | 0x0001u | 0x0002u | 0x0100u);
  EXPECT_FALSE(m.links);
  EXPECT_FALSE(m.marquee);
  EXPECT_FALSE(m.allowCancel);
  EXPECT_TRUE(m.verificationText.empty());
  EXPECT_EQ(m.inputText, u"start");
}

// An input box answers Escape and its close button as Cancel exactly when it has a Cancel button.
TEST(MessageBoxModelTest, AnInputBoxWithCancelAllowsCancel) {
  struct Case {
    unsigned type;
    uint32_t flags;
    bool allowCancel;
  };
  for (const Case& c : {Case{0x0, 0, false}, Case{0x1, 0, true}, Case{0x0, MessageBoxRequest::kAddCancel, true},
                        Case{0x4, 0, false}, Case{0x3, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.flags);
    MessageBoxRequest request;
    request.inputType = MessageBoxRequest::kInputEdit;
    request.flags = c.flags;
    EXPECT_EQ(buildMessageBoxModel(u"c", u"t", c.type, nullptr, &request).allowCancel, c.allowCancel);
  }
}

TEST(MessageBoxTextTest, BackslashNBreaksTheLineUnlessTheBackslashIsDoubled) {
  EXPECT_EQ(displayText(u"a\\nb"), u"a\nb");
  EXPECT_EQ(displayText(u"C:\\\\new"), u"C:\\new");
  EXPECT_EQ(displayText(u"C:\\\\new\\nnext"), u"C:\\new\nnext");
  EXPECT_EQ(displayText(u"C:\\temp"), u"C:\\temp");
  EXPECT_EQ(displayText(u"end\\"), u"end\\");
}

TEST(MessageBoxTextTest, PlainFallbackTextCarriesTheFooter) {
  MessageBoxRequest request;
  EXPECT_EQ(plainMessageBoxText(u"Content", &request), u"Content");
  request.setFooterWarning(u"Careful", 0);
  EXPECT_EQ(plainMessageBoxText(u"Content", &request), u"Content\n\nWARNING! Careful");
  request.footerIcon = MessageBoxRequest::kFooterError;
  EXPECT_EQ(plainMessageBoxText(nullptr, &request), u"\n\nERROR! Careful");
  request.footerIcon = MessageBoxRequest::kFooterInformation;
  EXPECT_EQ(plainMessageBoxText(u"C", &request), u"C\n\nCareful");
}

}  // namespace
}  // namespace orvane::test
