// One target's engine run on the engine work thread: the engine job built for the job's tool (a
// validation, link or spelling run over a file, a download or an open document; a text tool over
// a file), its links handed to the link checker, followed and recorded, and its result counts.
#pragma once

#include <cstdint>

class BatchTarget;
class BatchJob;

// The engine job kind (5001) of the job's tool for the target: the validation kinds by document
// type for Validate, 8 for Link check, 9 for Spell check, the text tools' own kinds; -1 when the
// tool has none.
int32_t engineJobKindOfTarget(const BatchJob& job, const BatchTarget& target);
// Builds and runs the target's engine job of the given kind (target->jobHandle holds the job,
// target->resultHandle the result): the result handle, or the engine's negative code. A result of
// 0 or more counts in the job's validatedTargetCount.
int32_t runEngineJob(BatchJob* job, BatchTarget* target, int32_t kind);
// The engine run of a target of the Validate, Link check or Spell check tool, with its links and
// its results. A failure marks the target (flags2 0x400), is logged and passed on.
void go_Validate(BatchJob* job, BatchTarget* target);
