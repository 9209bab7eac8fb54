#pragma once
// Asking the user for a folder or a file through the desktop's file dialogs.
// The stream pair that moves whole files lives with the memory stream
// (graphics/uStreams.h).
#include <string>

#include <QStringList>

class QFileDialog;

namespace lentiva {

// Dir becomes the chosen folder with a trailing "/"; false when cancelled.
// Name, when given, makes the title "Select <Name>.".
bool SelectFolder(std::u16string& Dir, const std::u16string& Name = std::u16string());
// FileName becomes the chosen file (in its stored, program-relative form);
// false when cancelled. Filter as "Description (*.a)|*.a|...", all files
// when empty. Saving asks before replacing a file; opening needs one that exists.
bool SelectFile(std::u16string& FileName, const std::u16string& Title = std::u16string(),
                const std::u16string& Filter = std::u16string(), bool Save = false);

// Runs a file dialog starting at FileName's name and its nearest existing
// folder; on OK stores the chosen file's short form back.
bool ExecuteFileDialog(QFileDialog& Dialog, std::u16string& FileName);
// "Description (*.a)|*.a|..." as Qt's name filters ("Description (*.a *.b)").
QStringList QtNameFilters(const std::u16string& Filter);

} // namespace lentiva
