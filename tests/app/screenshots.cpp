// Screenshots of the message boxes: an error box; one with footer, expanded text and verification
// box; one with command links and a marquee bar. Also the splash screen.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/splashform.h"
#include "app/taskdialog.h"
#include "tests/app/appfakes.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

TEST(MessageBoxScreenshots, ErrorBox) {
  qtApp();
  MessageBoxModel m = buildMessageBoxModel(u"The file \"/home/user/site/index.html\" could not be saved: disk full.",
                                           u"Orvane: Save Failed", 0x10010, u"Failed!", nullptr);
  TaskDialog dialog(m, nullptr, nullptr);
  EXPECT_FALSE(saveScreenshot(&dialog, "messagebox-error").empty());
}

TEST(MessageBoxScreenshots, FooterExpandedTextAndVerification) {
  qtApp();
  MessageBoxRequest request;
  request.flags = 0x0201;
  request.setFooterWarning(u"Changes will be lost if not saved.", 0);
  request.setExpandedText(u"The document was changed 3 minutes ago.\\nIts file is /home/user/site/about.html.", 0);
  request.verificationText = new StrStoreW(u"Do not ask again");
  MessageBoxModel m = buildMessageBoxModel(u"Save the changes to \"about.html\"?", u"Orvane: Save Changes", 0x10020,
                                           nullptr, &request);
  TaskDialog dialog(m, nullptr, &request);
  dialog.show();
  dialog.findChild<QPushButton*>(QStringLiteral("expandToggle"))->click();
  EXPECT_FALSE(saveScreenshot(&dialog, "messagebox-footer-expanded-verification").empty());
}

TEST(MessageBoxScreenshots, CommandLinksAndMarquee) {
  qtApp();
  MessageBoxRequest request;
  request.flags = 0x0004 | 0x0002 | 0x0010 | 0x0008;
  request.addButton(u"Validate the current document\nChecks the document in the active tab.");
  request.addButton(u"Validate all open documents");
  MessageBoxModel m = buildMessageBoxModel(u"What would you like to do?", u"Orvane: Batch Wizard", 0x40,
                                           u"Choose a task.", &request);
  TaskDialog dialog(m, nullptr, &request);
  EXPECT_FALSE(saveScreenshot(&dialog, "messagebox-commandlinks-marquee").empty());
}

TEST(SplashScreenshots, SplashScreen) {
  qtApp();
  TSplashForm form;
  form.LoadingLabel->setText(QStringLiteral("Loading Orvane Professional 2018 (v18.0400)..."));
  form.Copyright->setText(QStringLiteral("Copyright \u00A9 Kestrune. All rights reserved."));
  form.StatusLabel->setText(QStringLiteral("Reading registry..."));
  EXPECT_FALSE(saveScreenshot(&form, "splash-screen").empty());
}

}  // namespace
}  // namespace orvane::test
