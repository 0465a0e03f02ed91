// The junk folders and encrypted mail page: options form (template 1195) and wizard form (1196).
// The junk-folders dialog's result takes effect at once: the live option set gets the edited
// names in one locked assignment and the add-in's junk-folder set is rebuilt.
#pragma once

#include "Platform/Win32/WinUser.h"

INT_PTR OptionsJunkPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR WizardJunkPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
