// A screenshot of the Batch Wizard's target list filled with one target of each kind, drawn by a
// real X server when one can be started.
#include <gtest/gtest.h>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "batch/batchtarget.h"
#include "batch/ui/targetlistview.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "tests/app/appfakes.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

TEST(TargetListScreenshots, AFilledList) {
  auto app = makeSettingsApplication();
  BatchWizardTargetList list;
  {
    TargetListView view;
    view.resize(620, 220);
    auto add = [&](const char16_t* text, uint32_t kind) {
      auto* t = new BatchWizTargetClass(nullptr);
      t->text.setString(text);
      t->flags |= kind;
      list.targets.add(t, compareTargetEntries);
      return t;
    };
    BatchWizTargetClass* u = add(u"https://site.example/contact/form.php?lang=en", BatchWizTargetClass::kUrl |
                                                                                  BatchWizTargetClass::kFollowLinks);
    u->requestOptions = std::make_unique<fileinfoextraclass>();
    u->requestOptions->sendStream = std::make_unique<StrStoreW>(u"name=ann");
    u->requestOptions->setCredentials(u"ann", u"secret");
    add(u"/home/ann/site/", BatchWizTargetClass::kFolder | BatchWizTargetClass::kIncludeSubfolders |
                                BatchWizTargetClass::kNeverValidate);
    BatchWizTargetClass* f = add(u"/home/ann/site/index.html", BatchWizTargetClass::kFile |
                                                                   BatchWizTargetClass::kFollowLinks);
    f->errors = 5, f->warnings = 120, f->badLinks = 2, f->misspellings = 7;
    BatchWizTargetClass* off = add(u"/home/ann/site/about.html", BatchWizTargetClass::kFile);
    off->flags &= ~BatchWizTargetClass::kProcess;
    off->errors = 0, off->warnings = 0;
    auto* d = new BatchWizTargetClass(nullptr);
    d->document = std::make_shared<DocumentJobSnapshot>();
    d->documentTitle.setString(u"/home/ann/drafts/new.html");
    list.targets.add(d, compareTargetEntries);
    view.refillTargetList(list.targets, 1);
    view.topLevelItem(1)->setSelected(true);
    ASSERT_EQ(view.topLevelItemCount(), 5);
    EXPECT_FALSE(saveScreenshot(&view, "batch-target-list").empty());
    list.detachTargetListItems();
  }
  list.clearTargets(nullptr);
}

}  // namespace
}  // namespace orvane::test
