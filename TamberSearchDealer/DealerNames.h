// The named objects that tie the tray program and the launcher together.
#pragma once

// Held by the launcher for its whole life; the tray program and the add-in test it.
inline constexpr const char16_t* kLauncherMutexName = u"{0F8BFAD4-350A-41bb-91C6-1D5644A5410D}";
// Made by the tray program, opened by the launcher: one page a signal, and the end.
inline constexpr const char16_t* kStartEventName = u"CCC28D76-D79A-4587-A194-248CD91CFDA5";
inline constexpr const char16_t* kExitEventName = u"C2C8CED5-CA54-4d7e-ABF8-2D5C7230BE81";
