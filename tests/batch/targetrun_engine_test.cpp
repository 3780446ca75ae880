// One target's engine run over the real engine library: pages on disk validated by the batch
// job's own job, with their counts and links, and a text tool rewriting a file in place.
#include <filesystem>
#include <string>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/targetrun.h"
#include "tests/app/appfakes.h"
#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

class TargetRunOverEngine : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QEL = engineBinder().table();
    app->engineState->editorJobHandle = editorConfiguration();
    addBuiltInFileTypes(app->engineState->fileTypes);
  }
  void TearDown() override {
    app->engineState->editorJobHandle = -1;
    clearEngineEntryPoints(QEL);
    EngineTest::TearDown();
  }
  BatchTarget* fileTarget(BatchJob& job, const std::string& name, const std::string& bytes) {
    writeFileBytes(dir / name, bytes);
    auto* t = new BatchTarget(&job);
    t->text.setString(u16path(dir / name).c_str());
    t->flags = BatchTarget::kFile | BatchTarget::kProcess;
    job.temporaryTargets->add(t);
    return t;
  }

  std::unique_ptr<EditorApplication> app = makeSettingsApplication();
  RecordingPresenter boxes;
  TempDir dir;
};

TEST_F(TargetRunOverEngine, FixturePagesAreValidatedWithTheirCountsAndLinks) {
  BatchJob job(nullptr);
  job.tool = 1;
  BatchTarget* clean = fileTarget(
      job, "clean.html",
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>\n"
      "<body><p><a href=\"other.html\">other</a></p></body></html>\n");
  BatchTarget* broken = fileTarget(
      job, "broken.html",
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>\n"
      "<body><fnord>x</fnord><p>open</body></html>\n");
  BatchTarget* sheet = fileTarget(job, "style.css", "p { colr: red; }\n");
  // The clean page's links are followed (to no depth), so they are read from the result; the
  // broken page's are used by nothing (no link check, no user functions), so they are not.
  clean->flags |= BatchTarget::kFollowLinks;
  clean->depthLimit = 0;
  for (BatchTarget* t : {clean, broken, sheet}) BatchTarget::ProcessJob(&job, t);
  EXPECT_EQ(job.validatedTargetCount.load(), 3u);
  EXPECT_EQ(clean->errors, 0);
  EXPECT_GT(broken->errors, 0);
  EXPECT_GT(sheet->errors + sheet->warnings, 0);
  // The Grand Totals follow the three documents' counts.
  uint32_t withErrors = 0, errors = 0, withWarnings = 0, warnings = 0;
  for (BatchTarget* t : {clean, broken, sheet}) {
    if (t->errors > 0) ++withErrors, errors += uint32_t(t->errors);
    if (t->warnings > 0) ++withWarnings, warnings += uint32_t(t->warnings);
  }
  EXPECT_EQ(job.errorDocumentCount.load(), withErrors);
  EXPECT_EQ(job.totalErrorCount.load(), errors);
  EXPECT_EQ(job.warningDocumentCount.load(), withWarnings);
  EXPECT_EQ(job.totalWarningCount.load(), warnings);
  EXPECT_EQ(job.cleanDocumentCount.load(), clean->warnings == 0 ? 1u : 0u);
  EXPECT_GE(withErrors, 1u);
  ASSERT_NE(clean->links, nullptr);
  ASSERT_EQ(clean->links->items.inarray, 1u);
  EXPECT_EQ(clean->links->items.items[0]->link->text.toU16String(), u"file://" + u16path(dir / "other.html"));
  EXPECT_EQ(broken->links, nullptr);
  for (BatchTarget* t : {clean, broken, sheet}) {
    EXPECT_TRUE(t->flags & BatchTarget::kHandled);
    EXPECT_FALSE(t->flags2 & BatchTarget::kNotProcessed);
    EXPECT_EQ(t->jobHandle, -1);
    EXPECT_EQ(t->resultHandle, -1);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TargetRunOverEngine, TheUppercaseToolRewritesTheFile) {
  BatchJob job(nullptr);
  job.tool = 2;
  BatchTarget* t = fileTarget(job, "page.html", "<p class=\"x\">text</p>\n");
  BatchTarget::ProcessJob(&job, t);
  EXPECT_EQ(readFileBytes(dir / "page.html"), "<P CLASS=\"x\">text</P>\n");
  EXPECT_TRUE(t->flags & BatchTarget::kHandled);
  EXPECT_EQ(t->jobHandle, -1);
  EXPECT_EQ(t->resultHandle, -1);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace orvane::test
