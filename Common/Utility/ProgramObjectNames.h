// The named objects by which the programs of the system find each other: each name is said here
// once for every program that makes, opens or tests it. (The request pipe's name is in
// RequestPipe.h with the rest of that protocol.)
#pragma once

// Held by the tray program's first instance for its whole life; the add-in tests it.
inline constexpr char16_t kTrayInstanceMutexName[] = u"{74946822-1922-4429-99D9-DDE6B21AC397}";
// Serialises the tray program's handling of requests forwarded by later instances.
inline constexpr char16_t kTrayCopyDataMutexName[] = u"TamberSearchforArchive_CopyDataMutex";

// Held by the web-server launcher for its whole life; the tray program and the add-in test it.
inline constexpr char16_t kLauncherMutexName[] = u"{0F8BFAD4-350A-41bb-91C6-1D5644A5410D}";
// Made by the tray program, opened by the launcher: one page a signal, and the end.
inline constexpr char16_t kStartEventName[] = u"CCC28D76-D79A-4587-A194-248CD91CFDA5";
inline constexpr char16_t kExitEventName[] = u"C2C8CED5-CA54-4d7e-ABF8-2D5C7230BE81";

// Set by the add-in after each written batch; any process of the user may wait on it.
inline constexpr char16_t kArchiveUpdatedEventName[] = u"45788213-A79B-4a5b-A4C8-C7A0E6195EA9";
