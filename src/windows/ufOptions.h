#pragma once
// TfOptions: the dialog that builds itself from an option table: per option
// a label, the editor of its kind, a "..." button to the fitting value
// dialog and a "<<" button back to the default (shown only while the value
// differs from it); hints with the default and the range; Apply (enabled
// exactly while some value differs from the stored one), OK and Cancel; and
// a list to show the stored values ("Previous"), the defaults ("Default") or
// a template's. Options fill columns of rows as tall as the monitor's work
// area allows. The window's position is kept in the settings.
//
// An option the platform cannot do (Hidden) takes no row. A column is wider
// than usual when a label needs it, so no label is cut.
//
// A real number has no value dialog: its "..." button is there, as for the
// other number kinds, but disabled. A check box has no caption, so it is only
// as wide as its box rather than the whole column: the row's empty rest would
// otherwise look clickable and ignore the click.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/uDForm.h"
#include "framework/uOptions.h"
#include "windows/uWindowsState.h"

class QComboBox;
class QFrame;
class QLabel;

namespace lentiva {

class TDButton;
class TParserMessages;

// Called with the index of an option whose value Apply changed, or whose
// button was pressed.
using TOptionChanged = std::function<void(int Index)>;

struct TOptionTemplate {
  std::u16string Name;
  const TParam* Params; // one per option of the table
};

// The value dialogs behind the "..." buttons are WindowsState.OptionDialogs.

// How many columns the options take and how many rows each holds, for
// AvailableHeight and AvailableWidth left for the rows (rows 32 pixels high,
// columns 318 apart).
struct TOptionsLayout {
  int Columns;
  int RowsPerColumn;
};
TOptionsLayout OptionsLayout(int Count, int AvailableHeight, int AvailableWidth, int Column = 318);
// "StartMenuIcon" as "Start Menu Icon".
std::u16string OptionLabel(const std::u16string& Name);

class TfOptions : public TDForm {
public:
  TfOptions(QWidget* Parent, const std::u16string& Caption, const TOption* Options, int Count,
            int TemplateCount, const TOptionTemplate* Templates, TOptionChanged OnChange,
            PParams Params);
  ~TfOptions() override;

  struct TRow {
    QLabel* Label = nullptr; // none for a button option
    QWidget* Editor = nullptr;
    TDButton* Dialog = nullptr;  // "..."
    TDButton* Default = nullptr; // "<<"
    std::u16string Hint;         // the default (and range) as shown while valid
  };
  const TRow& Row(int Index) const { return FRows[size_t(Index)]; }
  const TOptionsLayout& Layout() const { return FLayout; }

  QFrame* BevelTop;
  QComboBox* ComboBoxTemplate;
  TDButton* ButtonAdd;
  TDButton* ButtonDelete;
  TDButton* ButtonOk;
  TDButton* ButtonCancel;
  TDButton* ButtonApply;

  // The value option Index's editor shows, in Value (its other fields those
  // of the stored param); true when it differs from the stored param. Text
  // that is no valid value marks the editor and gives the reader's default or
  // clamped value.
  bool ReadEditor(int Index, TParam& Value);
  void ShowValue(int Index, const TParam& Value);
  // Every editor reads and shows again: the "<<" buttons and Apply follow.
  void Refresh();
  // Stores every changed value and reports each to the change callback.
  void Apply();

private:
  const TOption* FOptions;
  int FCount;
  int FTemplateCount;
  const TOptionTemplate* FTemplates;
  TOptionChanged FOnChange;
  PParams FParams;
  std::vector<TRow> FRows;
  TOptionsLayout FLayout{1, 1};
  // Columns' distance and where a row's editor ends, from the column's left.
  int FColumnWidth = 318;
  int FEditorRight = 274;
  std::unique_ptr<TParserMessages> FMessages;

  void CreateTop();
  void CreateRows();
  void CreateButtons(int ClientWidth, int ClientHeight);
  QWidget* CreateEditor(int Index);
  void ShowParams(const TParam* Values);
  void TemplateChange(int Index);
  void DialogClick(int Index);
  void DefaultClick(int Index);
  void Changed();
  void ShowDefaultHint(int Index);
};

// Shows the dialog for the table modally over the main window; true when it
// was closed with OK.
bool ShowOptions(const std::u16string& Caption, const TOption* Options, int Count,
                 int TemplateCount, const TOptionTemplate* Templates, TOptionChanged OnChange,
                 PParams Params);

} // namespace lentiva
