// The Close Complete walk and its status text over a table of documents: which are counted as
// validated, which are handed to closing and in what order, and how a canceled or a failed close
// ends the count.
#include "editor/closecomplete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A document of the table: -1 never validated (or an empty slot), else its errors plus warnings (an
// engine failure below -1); and what closing it answers.
struct Doc {
  int problems;
  CloseAnswer answer = CloseAnswer::Closed;
};

struct Case {
  const char* name;
  std::vector<Doc> documents;   // in the order of the open-document array
  std::vector<int> closeOrder;  // indexes handed to closing
  const char16_t* status;
};

const Case kCases[] = {
    {"ThreeValidatedOneWithAWarning", {{0}, {1}, {0}}, {2, 0}, u"2 documents closed. 3 documents validated."},
    {"NeverValidatedIsNeitherClosedNorCounted",
     {{-1}, {0}, {-1}},
     {1},
     u"1 document closed. 1 document validated."},
    {"NothingValidated", {{-1}}, {}, u"0 documents closed. 0 documents validated."},
    {"CancelAtTheSecondCleanDocumentStops",
     {{0}, {0, CloseAnswer::Canceled}, {0}},
     {2, 1},
     u"1 document closed. Operation canceled by user."},
    {"FailedSaveStaysUncountedAndTheWalkGoesOn",
     {{0}, {0, CloseAnswer::KeptOpen}, {0}},
     {2, 1, 0},
     u"2 documents closed. 3 documents validated."},
    {"EngineFailureCountsAsProblems", {{-2}}, {}, u"0 documents closed. 1 document validated."},
};

class CloseCompleteWalk : public ::testing::TestWithParam<Case> {};

TEST_P(CloseCompleteWalk, CountsAndCloses) {
  const Case& c = GetParam();
  std::vector<int> closed;
  const CloseCompleteCounts counts = closeCompleteWalk(
      c.documents.size(), [&](size_t i) { return c.documents[i].problems != -1; },
      [&](size_t i) { return c.documents[i].problems; },
      [&](size_t i) {
        closed.push_back(int(i));
        return c.documents[i].answer;
      });
  EXPECT_EQ(closed, c.closeOrder);
  EXPECT_EQ(closeCompleteStatus(counts), std::u16string(c.status));
}

INSTANTIATE_TEST_SUITE_P(Table, CloseCompleteWalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
