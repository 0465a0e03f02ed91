// Pictures of what the user saw: when the environment variable TAMBER_SNAPSHOT_DIR names a
// folder, every modal dialog of the runtime saves itself there as it ends (after the scripted
// user's last step) as "dialog-<template>.png", every page of a property sheet or wizard as
// "sheet-<page template>.png" when it is left or the sheet ends, and every message box as
// "messagebox-<n>.png" (n counts the process's boxes from 1). A picture has the window's caption
// bar on top, as a screen shows it. The thread that owns the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Win32/WinUser.h"

namespace platform::ui {

// The snapshot folder; nullopt when pictures are off.
std::optional<std::string> SnapshotFolder();
// Saves |window| as <folder>/<name> when pictures are on.
void SaveSnapshotAs(HWND window, const std::string& name);
// A modal dialog made from a template: "dialog-<template>.png".
void SaveModalSnapshot(HWND dialog);
// Lays out a message box as the system shows it (icon, wrapped text, buttons) and saves it.
void SaveMessageBoxSnapshot(const std::u16string& text, const std::u16string& caption, UINT type,
                            const std::vector<int>& buttons);

}  // namespace platform::ui
