// The desktop search program's own string table: the only texts it shows before (or without)
// its resource library.
#pragma once

inline constexpr unsigned kIdsAbout = 101;
inline constexpr const char16_t* kTextAbout = u"&About TamberSearchUtility...";
inline constexpr unsigned kIdsMissingResourceFile = 102;
inline constexpr const char16_t* kTextMissingResourceFile =
    u"Error missing Resource file\nPlease re-install the Application";
inline constexpr unsigned kIdsMissingConfigFile = 117;
inline constexpr const char16_t* kTextMissingConfigFile =
    u"Error missing tconfig.xml file\nRe-installing the Application may fix the problem";
inline constexpr unsigned kIdsAppTitle = 57344;
inline constexpr const char16_t* kTextAppTitle = u"Tamber Archive Search Utility";
