/*
 * Asks the user for a file or a folder through Qt's own, non-native QFileDialog, opened modally
 * over the active window. File names come in and go out in the program's short form:
 * ExecuteFileDialog expands the name with FullDir, opens the dialog at its nearest existing
 * folder, and shortens the result with ShortDir. Filters arrive in the "Description|patterns|..."
 * form, and QtNameFilters turns them into Qt's name-filter strings.
 */
#include "controls/uFileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>

#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "toolkit/uQtText.h"
#include "util/uStrings.h"

namespace lentiva {

namespace {

std::u16string FileNamePart(const std::u16string& Path) {
  // Only "/" is treated as a separator.
  const size_t slash = Path.find_last_of(u'/');
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

std::u16string FolderPart(const std::u16string& Path) {
  const size_t slash = Path.find_last_of(u'/');
  // The folder keeps its trailing "/". A bare name has an empty folder.
  return slash == std::u16string::npos ? std::u16string() : Path.substr(0, slash + 1);
}

} // namespace

QStringList QtNameFilters(const std::u16string& Filter) {
  QStringList result;
  const QStringList parts = ToQString(Filter).split(u'|');
  // Parts are read in pairs, so a trailing description without patterns is dropped. "Pictures
  // (*.bmp)|*.bmp;*.png|All (*.*)|*.*" gives "Pictures (*.bmp *.png)" and "All (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // A description's own "(...)" would be read as patterns; Qt gets the real ones.
    const qsizetype open = description.lastIndexOf(u'(');
    // open > 0 keeps a description that starts with "(" as it is.
    if (open > 0 && description.endsWith(u')')) description = description.left(open).trimmed();
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& p : patterns)
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    result << description + QStringLiteral(" (") + patterns.join(QChar(u' ')) + QStringLiteral(")");
  }
  return result;
}

bool ExecuteFileDialog(QFileDialog& Dialog, std::u16string& FileName) {
  const std::u16string full = FullDir(FileName);
  // A folder that no longer exists falls back to the nearest one that does, so the dialog still
  // opens somewhere sensible.
  Dialog.setDirectory(ToQString(NearestExistingDir(FolderPart(full))));
  Dialog.selectFile(ToQString(FileNamePart(full)));
  const int result = Dialog.exec();
  // A completion list still open for the name field goes with the dialog.
  for (QCompleter* completer : Dialog.findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  // Only the first selected file is used.
  if (result != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
  FileName = ShortDir(FromQString(Dialog.selectedFiles().first()));
  return true;
}

bool SelectFile(std::u16string& FileName, const std::u16string& Title, const std::u16string& Filter,
                bool Save) {
  // A modal question: the dialog lives for the call; the folder comes from
  // the file name each time.
  QFileDialog d(QApplication::activeWindow());
  d.setOption(QFileDialog::DontUseNativeDialog);
  // An empty filter means all files.
  d.setNameFilters(QtNameFilters(Filter.empty() ? AllFilesFilter() : Filter));
  d.setWindowTitle(ToQString(Title));
  d.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving asks before replacing (Qt's default); opening needs an existing file.
  d.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  d.setOption(QFileDialog::DontConfirmOverwrite, false);
  return ExecuteFileDialog(d, FileName);
}

bool SelectFolder(std::u16string& Dir, const std::u16string& Name) {
  QFileDialog d(QApplication::activeWindow());
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly);
  // The name is translated before it goes into the title.
  if (!Name.empty()) d.setWindowTitle(ToQString(u"Select " + TranslateText(Name) + u"."));
  // With no Dir, the dialog keeps its own starting folder.
  if (!Dir.empty()) d.setDirectory(ToQString(NearestExistingDir(Dir)));
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  const std::u16string chosen = FromQString(d.selectedFiles().first());
  if (chosen.empty()) return false;
  // The trailing delimiter is added so callers can append a file name directly.
  Dir = AddPathDelimiter(chosen);
  return true;
}

} // namespace lentiva
