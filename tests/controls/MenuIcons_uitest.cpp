// The committed menu pictures are what their generator draws.
#include "controls/MenuIcons.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

#include "support/TestEnv.h"
#include "support/UiTestApp.h"

namespace lentiva {
namespace {

// The trailing slash matters because WriteMenuIcons appends file names directly to the folder.
const QString ImagesDir = QStringLiteral(LENTIVA_SOURCE_DIR "/data/Graphics/Images/");

TEST(MenuIcons, GeneratorWritesTheCommittedFiles) {
  test::UiApp();
  // With the variable set, the committed files are overwritten first, so the comparison below then
  // checks against what was just written.
  if (std::getenv("LENTIVA_WRITE_ICONS")) {
    QDir().mkpath(ImagesDir);
    ASSERT_TRUE(icons::WriteMenuIcons(ImagesDir));
  }
  // A fresh set is written to a temporary folder and compared byte for byte with each committed
  // PNG at both scales.
  const QString fresh = QString::fromStdString(test::MakeTempDir("icons"));
  ASSERT_TRUE(icons::WriteMenuIcons(fresh));
  for (const icons::TIcon& icon : icons::MenuIcons())
    for (const auto& [name, scale] : icons::IconFiles(icon)) {
      const std::string committed = (ImagesDir + QString::fromStdString(name)).toStdString();
      ASSERT_TRUE(QFile::exists(QString::fromStdString(committed))) << name << " is not committed";
      EXPECT_EQ(test::ReadFileBytes(fresh.toStdString() + name), test::ReadFileBytes(committed))
          << name << " differs from what the generator draws";
    }
}

} // namespace
} // namespace lentiva
