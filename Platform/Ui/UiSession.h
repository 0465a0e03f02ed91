// The runtime's side of the scripted user (UiScript.h): the step queue, the records of shown
// dialogs and message boxes, and the problems, shared by the dialog loop and MessageBoxW. One per
// process, behind one lock. Internal to the dialog runtime.
#pragma once

#include <optional>
#include <string>

#include "Platform/Ui/UiScript.h"

namespace platform::ui::detail {

// The next step for a showing dialog. An answer step meant for a message box is taken too and
// reported as a problem; nullopt when no step is left.
std::optional<ScriptStep> TakeDialogStep(int templateId);
// The next step when it is an AwaitEnabled step, taken; nothing otherwise. A dialog takes it
// together with the step before it, so that whatever that step starts on other threads finds
// the steps after the await.
std::optional<ScriptStep> TakeAwaitStep();
// The answer step for a showing message box, when the next step is one; nullopt when no step is
// left or the next one is meant for a dialog (a problem is noted).
std::optional<ScriptStep> TakeMessageBoxStep(std::u16string_view text);

// The path step for a showing file or folder picker, when the next step is one; nullopt when no
// step is left or the next one is meant for something else (a problem is noted).
std::optional<ScriptStep> TakePickerStep(std::u16string_view title);
void RecordPicker(ShownPicker picker);

// The step for a showing pop-up menu, when the next step is a menu step; nullopt when no step is
// left or the next one is meant for something else (a problem is noted; the menu closes).
std::optional<ScriptStep> TakeMenuStep();
void RecordMenu(ShownMenu menu);

// Records a shown dialog; the returned number finishes the record.
std::size_t RecordDialog(ShownDialog dialog);
void FinishDialog(std::size_t record, INT_PTR result, bool defaultAnswer);
void RecordMessageBox(ShownMessageBox box);
void AddProblem(std::string problem);

}  // namespace platform::ui::detail
