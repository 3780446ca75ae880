// The start of an outside program: detached, without a shell, unless a starter stands in for it.
#include "editor/tools/externalprogram.h"

#include <QProcess>

#include <utility>

namespace {

ExternalProgramStarter programStarter;

}  // namespace

void setExternalProgramStarter(ExternalProgramStarter starter) {
  programStarter = std::move(starter);
}

bool startExternalProgram(const QString& program, const QStringList& arguments) {
  if (programStarter) return programStarter(program, arguments);
  return QProcess::startDetached(program, arguments);
}
