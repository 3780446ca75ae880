// Program and system information: the version texts and numbers, dates and the system's names.
#include "app/programinfo.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include "app/editorapplication.h"
#include "core/exceptions.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(ExeInfo, TheProgramsVersionNumbers) {
  ProgramInfo info;
  EXPECT_EQ(info.FileVersion, QStringLiteral("18.4.0.0"));
  EXPECT_EQ(info.ProductName, QStringLiteral("Orvane"));
  EXPECT_EQ(info.MajorVersion(), 18);
  EXPECT_EQ(info.MinorVersion(), 4);
  EXPECT_EQ(info.ReleaseNumber(), 0);
  EXPECT_EQ(info.BuildNumber(), 0);
  EXPECT_EQ(info.getVersionNumber(4), -1);
  EXPECT_EQ(info.FileVersionInt(), 18040000);
  EXPECT_EQ(info.fileFlags(), 0u);
  EXPECT_EQ(info.fileOS(), 0u);
  EXPECT_EQ(info.fileType(), 0u);

  info.FileVersion = QStringLiteral("2.10.3.1234");
  EXPECT_EQ(info.FileVersionInt(), 2100312);
  EXPECT_EQ(info.BuildNumber(), 1234);
  info.FileVersion.clear();
  EXPECT_EQ(info.MajorVersion(), -1);
  EXPECT_EQ(info.FileVersionInt(), -1);
  info.FileVersion = QStringLiteral("1.x");
  EXPECT_EQ(info.MajorVersion(), 1);
  EXPECT_THROW(info.MinorVersion(), Exception);
  EXPECT_THROW(info.FileVersionInt(), Exception);
}

TEST(ExeInfo, AnotherFileHasNoVersionTexts) {
  ProgramInfo info;
  info.CompanyName = QStringLiteral("kept");
  TempDir dir;
  writeFileBytes(dir / "other", "#!/bin/sh\n");
  EXPECT_FALSE(info.GetVersionInfoOfApp(QString::fromStdString((dir / "other").string())));
  EXPECT_EQ(info.CompanyName, QStringLiteral("kept"));
  EXPECT_TRUE(info.GetVersionInfoOfApp(runningExecutablePath()));
  EXPECT_EQ(info.CompanyName, QStringLiteral("Kestrune"));
}

TEST(ExeInfo, WritesThatAreIgnoredAndTheSystemsNames) {
  ProgramInfo info;
  EXPECT_EQ(info.version(), QStringLiteral("1.5.1.0"));
  info.setVersion(QStringLiteral("9.9"));
  EXPECT_EQ(info.version(), QStringLiteral("1.5.1.0"));
  const QString os = info.OSName();
  EXPECT_FALSE(os.isEmpty());
  info.setOSName(QStringLiteral("Windows 10"));
  EXPECT_EQ(info.OSName(), os);
  EXPECT_EQ(info.computerName(), QSysInfo::machineHostName());
  EXPECT_FALSE(info.userName().isEmpty());
  EXPECT_TRUE(info.windowsDir().isEmpty());
  EXPECT_TRUE(info.systemDir().isEmpty());
}

TEST(ExeInfo, DatesAreTheExecutablesModificationTime) {
  ProgramInfo info;
  const double stamp = info.LinkerDateTime();
  EXPECT_DOUBLE_EQ(info.fileCreation(), stamp);
  const QDateTime modified = QFileInfo(runningExecutablePath()).lastModified().toUTC();
  const double expected = double(modified.toMSecsSinceEpoch()) / 86400000.0 + 25569.0;
  EXPECT_NEAR(stamp, expected, 1.0 / 86400.0);
}

TEST(ExeInfo, TheTemporaryAndDocumentsFolders) {
  ScopedXdgHome xdg;
  ProgramInfo without;
  EXPECT_TRUE(without.tempDir().isEmpty());  // no application object: no temporary folder
  qtApp();
  EditorApplication app(&editorApplication);
  ProgramInfo info;
  const QString temp = info.tempDir();
  ASSERT_FALSE(temp.isEmpty());
  EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
  EXPECT_TRUE(QFileInfo(temp).isDir());
  EXPECT_FALSE(info.myDocumentsDir().isEmpty());
}

}  // namespace
}  // namespace orvane::test
