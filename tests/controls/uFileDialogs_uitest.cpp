/*
 * Tests the file dialog wrappers: turning a filter string into Qt name filters, choosing an
 * existing file or cancelling, and choosing a folder whose stored path no longer exists.
 * SelectFile and SelectFolder block in a modal loop, so each test first arms WhenModal, whose
 * timer then acts on the dialog from inside that loop.
 */
#include "controls/uFileDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "toolkit/uQtText.h"

using namespace lentiva;

namespace {

// Acts on the modal dialog once it is shown.
void WhenModal(std::function<void(QWidget*)> Action) {
  // Polls every 50 ms and re-arms itself until a modal widget is shown, so the action never runs
  // before the dialog exists.
  QTimer::singleShot(50, [Action] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      WhenModal(Action);
      return;
    }
    Action(w);
  });
}

} // namespace

TEST(FileDialogs, FiltersBecomeQtNameFilters) {
  // Each caption|pattern pair becomes one filter: ";" between patterns turns into a blank, and
  // "*.*" turns into "*".
  EXPECT_EQ(QtNameFilters(u"Any (bmp, png)|*.bmp;*.png|Bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*"),
            (QStringList{"Any (*.bmp *.png)", "Bitmap (*.bmp)", "All Files (*)"}));
}

TEST(FileDialogs, SelectFileOpensExistingFilesOnly) {
  const std::string dir = test::MakeTempDir("select");
  test::WriteFileBytes(dir + "there.txt", "x");
  std::u16string name = FromUtf8(dir + "start.txt");
  bool refusedMissing = false;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->directory().absolutePath() + "/", QString::fromStdString(dir));
    d->selectFile("missing.txt");
    // The dialog refuses a missing file, possibly with a warning of its own: dismiss it.
    std::function<void()> dismiss = [d, &dismiss] {
      QWidget* box = QApplication::activeModalWidget();
      if (box && box != d) box->close();
    };
    // Armed before accept, because a warning box would block inside accept in its own modal loop.
    QTimer::singleShot(200, dismiss);
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    // A dialog still visible after accept means the missing file was refused.
    refusedMissing = d->isVisible();
    d->selectFile("there.txt");
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
  });
  EXPECT_TRUE(SelectFile(name, u"Open", u"Text (*.txt)|*.txt", false));
  EXPECT_TRUE(refusedMissing);
  EXPECT_EQ(ToUtf8(name), dir + "there.txt");

  // Cancelled: false and the name unchanged.
  WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(SelectFile(name, u"Open", u"", false));
  EXPECT_EQ(ToUtf8(name), dir + "there.txt");
}

TEST(FileDialogs, SelectFolderStartsAtTheNearestExistingFolder) {
  const std::string dir = test::MakeTempDir("folders");
  // Neither "gone" nor "deeper" exists, so the dialog must open at dir itself.
  std::u16string chosen = FromUtf8(dir + "gone/deeper/");
  QString title;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    if (!d) {
      ADD_FAILURE() << "no folder dialog";
      w->close();
      return;
    }
    title = d->windowTitle();

    EXPECT_EQ(d->directory().absolutePath() + "/", QString::fromStdString(dir));
    // Choosing the folder the dialog shows.
    QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    // Rejects only if accept left the dialog open, so the modal loop always ends and the test
    // cannot hang.
    if (d->isVisible()) d->reject();
  });
  EXPECT_TRUE(SelectFolder(chosen, u"Sounds Folder"));
  EXPECT_EQ(title, "Select Sounds Folder.");
  EXPECT_EQ(ToUtf8(chosen), dir); // with the trailing "/"
}
