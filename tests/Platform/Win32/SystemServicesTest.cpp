// Drives from the mount table, locale pictures and names, dates and times written by pictures and
// by run-time formats, module names, memory, system messages and the shell's open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/DateTimeFormat.h"
#include "Platform/Win32/Drives.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/LocaleInfo.h"
#include "Platform/Win32/MemoryStatus.h"
#include "Platform/Win32/ModuleFiles.h"
#include "Platform/Win32/ShellOpen.h"
#include "Platform/Win32/SystemMessages.h"
#include "Platform/Win32/TimeForms.h"
#include "Platform/Win32/WinError.h"

namespace {

// Sets LC_ALL for the life of the object and puts the former state back afterwards. The
// environment belongs to the whole process, so objects must not overlap across threads, and nested
// ones must end in reverse order.
class LocaleVariable {
 public:
  explicit LocaleVariable(const char* value) {
    const char* old = std::getenv("LC_ALL");
    m_had = old != nullptr;
    // Copied before the variable is changed, because setenv may invalidate the pointer getenv
    // returned.
    if (m_had) m_old = old;
    ::setenv("LC_ALL", value, 1);
  }
  ~LocaleVariable() {
    if (m_had) {
      ::setenv("LC_ALL", m_old.c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }

 private:
  // Tells an unset variable from one set to an empty string, so that the destructor removes the
  // former and restores the latter.
  bool m_had = false;
  std::string m_old;
};

std::u16string Info(LCTYPE type, LCID locale = LOCALE_USER_DEFAULT) {
  char16_t buffer[128] = {};
  return GetLocaleInfoW(locale, type, buffer, 128) > 0 ? buffer : u"<none>";
}

}  // namespace

TEST(LocaleInfo, IcuPatternsInWindowsLetters) {
  struct Case {
    const char16_t* pattern;
    // Widens a short year: "dd.MM.yy" becomes "dd.MM.yyyy" with it and stays as it is without.
    bool fourDigitYear;
    const char16_t* picture;
  };
  // Letters are translated one field at a time: EEEE to dddd, a to tt, y to yyyy. The narrow
  // no-break space before the day half becomes a plain blank, while the right-to-left marks stay.
  // A zone is dropped but leaves its blank. Quoted text is copied untouched, so 'G' survives where
  // a bare G is removed as the era.
  const Case cases[] = {
      {u"M/d/yy", true, u"M/d/yyyy"},
      {u"dd.MM.yy", true, u"dd.MM.yyyy"},
      {u"dd.MM.yy", false, u"dd.MM.yy"},
      {u"EEEE, MMMM d, y", true, u"dddd, MMMM d, yyyy"},
      {u"h:mm:ss\u202Fa", false, u"h:mm:ss tt"},
      {u"HH:mm:ss", false, u"HH:mm:ss"},
      {u"d 'de' MMMM 'de' y", true, u"d 'de' MMMM 'de' yyyy"},
      {u"H:mm:ss zzzz", false, u"H:mm:ss "},
      // The era is left out, and with it one blank beside it.
      {u"EEEEที่ d MMMM G y", true, u"ddddที่ d MMMM yyyy"},
      {u"d\u200F/M\u200F/y GGGGG", true, u"d\u200F/M\u200F/yyyy"},
      {u"G y-MM-dd", true, u"yyyy-MM-dd"},
      {u"y 'G' G", true, u"yyyy 'G'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IcuPatternToPicture(c.pattern, c.fourDigitYear), c.picture)
        << CString(c.pattern).ToUtf8();
  }
}

// Every way to name the user's locale gives its pictures, also for a locale that the id table knows
// only by its language (en_DK: the id of neutral English) or not at all (Esperanto: the custom id).
// The names are those of the Gregorian calendar also where the locale's own calendar is another
// (Hijri in ar_SA, Persian in fa_IR), and in the script the POSIX name chooses (sr_RS@latin).
TEST(LocaleInfo, UserLocalesThroughEveryId) {
  struct Case {
    const char* locale;
    LCID lcid;
    const char16_t* shortDate;
    const char16_t* time;
    // "1" where the time picture writes two hour digits (HH), "0" where it writes one (h or H).
    const char16_t* leadingZero;
    const char16_t* am;
    const char16_t* january;
    const char16_t* name;
  };
  const Case cases[] = {
      {"en_US.UTF-8", 0x0409, u"M/d/yyyy", u"h:mm:ss tt", u"0", u"AM", u"January", u"en-US"},
      {"de_DE.UTF-8", 0x0407, u"dd.MM.yyyy", u"HH:mm:ss", u"1", u"AM", u"Januar", u"de-DE"},
      {"C", 0x0409, u"M/d/yyyy", u"h:mm:ss tt", u"0", u"AM", u"January", u"en-US"},
      {"ko_KR.UTF-8", 0x0412, u"yyyy. M. d.", u"tt h:mm:ss", u"0", u"오전", u"1월", u"ko-KR"},
      {"en_DK.UTF-8", 0x0009, u"dd/MM/yyyy", u"HH.mm.ss", u"1", u"am", u"January", u"en-DK"},
      {"eo.UTF-8", LOCALE_CUSTOM_DEFAULT, u"yyyy-MM-dd", u"HH:mm:ss", u"1", u"atm", u"januaro",
       u"eo"},
      {"ar_SA.UTF-8", 0x0401, u"d\u200F/M\u200F/yyyy", u"h:mm:ss tt", u"0", u"ص", u"يناير",
       u"ar-SA"},
      {"fa_IR.UTF-8", 0x0429, u"yyyy/M/d", u"H:mm:ss", u"0", u"قبل\u200Cازظهر", u"ژانویه",
       u"fa-IR"},
      {"th_TH.UTF-8", 0x041E, u"d/M/yyyy", u"HH:mm:ss", u"1", u"ก่อนเที่ยง", u"มกราคม", u"th-TH"},
      {"sr_RS.UTF-8@latin", 0x241A, u"d.M.yyyy.", u"HH:mm:ss", u"1", u"AM", u"januar",
       u"sr-Latn-RS"},
      {"sr_RS.UTF-8", 0x7C1A, u"d.M.yyyy.", u"HH:mm:ss", u"1", u"AM", u"јануар", u"sr-RS"},
      {"de_DE.UTF-8@euro", 0x0407, u"dd.MM.yyyy", u"HH:mm:ss", u"1", u"AM", u"Januar", u"de-DE"},
  };
  for (const Case& c : cases) {
    // Lives for one pass, so each case starts from the original environment. The calls must follow
    // LC_ALL as it is now; a locale remembered from the first case would fail the next one.
    LocaleVariable locale(c.locale);
    EXPECT_EQ(GetUserDefaultLCID(), c.lcid) << c.locale;
    // The low 16 bits of the layout handle hold the language id, which must agree with the user's
    // default.
    const LCID layout = reinterpret_cast<ULONG_PTR>(GetKeyboardLayout(0)) & 0xFFFF;
    EXPECT_EQ(layout, c.lcid) << c.locale;
    for (LCID id : {LOCALE_USER_DEFAULT, layout}) {
      EXPECT_EQ(Info(LOCALE_SSHORTDATE, id), c.shortDate) << c.locale;
      EXPECT_EQ(Info(LOCALE_STIMEFORMAT, id), c.time) << c.locale;
      EXPECT_EQ(Info(LOCALE_ITLZERO, id), c.leadingZero) << c.locale;
      EXPECT_EQ(Info(LOCALE_S1159, id), c.am) << c.locale;
      EXPECT_EQ(Info(LOCALE_SMONTHNAME1, id), c.january) << c.locale;
      EXPECT_EQ(Info(LOCALE_SNAME, id), c.name) << c.locale;
    }
  }
  LocaleVariable german("de_DE.UTF-8");
  // The month ids are consecutive, so + 2 from January's is March.
  EXPECT_EQ(Info(LOCALE_SABBREVMONTHNAME1 + 2), u"Mär");
  char16_t small[3] = {};
  // "dd.MM.yyyy" needs 10 characters and a terminator, 11 in all, so 3 are too few. A capacity of
  // 0 asks for that size instead of failing.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 11);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0xFFFF, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

// Dates and times written by the locale's pictures or the caller's, with the locale's names.
TEST(DateTimeFormat, PicturesWithTheLocalesNames) {
  SYSTEMTIME st{};  // Tuesday, 2024-03-05 15:04:05; the day of the week is not read
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 5;
  st.wHour = 15;
  st.wMinute = 4;
  st.wSecond = 5;
  // Saturday on purpose, though the date is a Tuesday: the expected names show that the day is
  // worked out from the date.
  st.wDayOfWeek = 6;
  struct Case {
    const char* locale;
    DWORD dateFlags;
    const char16_t* picture;  // for both calls; null: the locale's own
    const char16_t* date;
    const char16_t* time;
  };
  // Where a picture is given, both calls get the same one, and each leaves the other's letters as
  // they are: the date call keeps "hh" and "t", the time call keeps "ddd d MMM yy". Hour 15 gives
  // "03" for hh and "P" for t, and a doubled quote inside quoted text gives one quote.
  const Case cases[] = {
      {"en_US.UTF-8", DATE_SHORTDATE, nullptr, u"3/5/2024", u"3:04:05 PM"},
      {"ko_KR.UTF-8", DATE_SHORTDATE, nullptr, u"2024. 3. 5.", u"오후 3:04:05"},
      {"de_DE.UTF-8", DATE_LONGDATE, nullptr, u"Dienstag, 5. März 2024", u"15:04:05"},
      {"en_US.UTF-8", 0, u"ddd d MMM yy 'at' hh 'o''clock' t", u"Tue 5 Mar 24 at hh o'clock t",
       u"ddd d MMM yy at 03 o'clock P"},
      {"de_DE.UTF-8", 0, u"dddd MMMM y H:m:s tt", u"Dienstag März 24 H:m:s tt",
       u"dddd MMMM y 15:4:5 PM"},
      // Locales whose own calendar is not the Gregorian one write Gregorian names beside the
      // Gregorian numbers, and leave no blank where the era of their own calendar stood.
      {"ar_SA.UTF-8", DATE_SHORTDATE, nullptr, u"5\u200F/3\u200F/2024", u"3:04:05 م"},
      {"ar_SA.UTF-8", DATE_LONGDATE, nullptr, u"الثلاثاء، 5 مارس 2024", u"3:04:05 م"},
      {"fa_IR.UTF-8", DATE_LONGDATE, nullptr, u"سه\u200Cشنبه 5 مارس 2024", u"15:04:05"},
      {"th_TH.UTF-8", DATE_LONGDATE, nullptr, u"วันอังคารที่ 5 มีนาคม 2024", u"15:04:05"},
      {"sr_RS.UTF-8@latin", DATE_LONGDATE, nullptr, u"utorak, 5. mart 2024.", u"15:04:05"},
  };
  for (const Case& c : cases) {
    LocaleVariable locale(c.locale);
    char16_t text[64] = {};
    EXPECT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, c.dateFlags, &st, c.picture, text, 64), 0);
    EXPECT_EQ(std::u16string(text), c.date) << c.locale;
    EXPECT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, c.picture, text, 64),
              0);
    EXPECT_EQ(std::u16string(text), c.time) << c.locale;
  }
  LocaleVariable english("en_US.UTF-8");
  // A caller's era is left out with the blank beside it.
  for (const char16_t* picture : {u"d MMMM gg yyyy", u"gg d MMMM yyyy", u"d MMMM yyyy g"}) {
    char16_t text[64] = {};
    EXPECT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, picture, text, 64), 0);
    EXPECT_EQ(std::u16string(text), u"5 March 2024") << CString(picture).ToUtf8();
  }
  // "3/5/2024" is 8 characters, and the terminator makes 9.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, nullptr, 0), 9);
  char16_t small[4] = {};
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, small, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // 2024 is a leap year, but its February still ends on the 29th.
  SYSTEMTIME february30 = st;
  february30.wMonth = 2;
  february30.wDay = 30;
  // The buffer is too small as well, so the error shows that the date is checked before the size.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &february30, nullptr, small, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Flags are likewise checked before the size: "3:04:05 PM" would not fit in 4 characters either.
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0x8, &st, nullptr, small, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

// The run time's time forms: "#" drops leading zeros from numbers (glibc would read it as "swap
// case"), and the names are the locale's.
TEST(TimeForms, HashFlagAndTheLocalesNames) {
  // The fields count from different bases: years from 1900, months and days of the year from 0.
  // March 5 of a leap year is day 31 + 29 + 5 = 65, so tm_yday is 64 and "%#j" writes 65. Hour 0
  // is written as 12 AM on the twelve-hour clock.
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;  // March
  tm.tm_mday = 5;
  tm.tm_hour = 0;
  tm.tm_min = 4;
  tm.tm_sec = 9;
  tm.tm_yday = 64;
  tm.tm_wday = 2;  // Tuesday
  struct Case {
    const char* locale;
    const char16_t* format;
    const char16_t* text;
  };
  // On names the "#" changes nothing: "%#p" stays "AM" and "%#b" stays "Mar".
  const Case cases[] = {
      {"C", u"%#m/%#d/%Y", u"3/5/2024"},
      {"C", u"%m/%d/%Y", u"03/05/2024"},
      {"C", u"%#H:%#M:%#S", u"0:4:9"},
      {"C", u"%#I %p", u"12 AM"},
      {"C", u"%#p %#b %B %a %A", u"AM Mar March Tue Tuesday"},
      {"C", u"%#j", u"65"},
      {"C", u"100%% %#y", u"100% 24"},
      {"ko_KR.UTF-8", u"%p %#I:%M %b", u"오전 12:04 3월"},
      {"de_DE.UTF-8", u"%a, %#d. %B %Y", u"Di, 5. März 2024"},
  };
  for (const Case& c : cases) {
    LocaleVariable locale(c.locale);
    EXPECT_EQ(platform::FormatTimeForms(tm, c.format, LOCALE_USER_DEFAULT),
              std::optional<std::u16string>(c.text))
        << c.locale << " " << CString(c.format).ToUtf8();
  }
  // A conversion that is not known gives no text at all, rather than being copied through.
  EXPECT_EQ(platform::FormatTimeForms(tm, u"%\u00e9", LOCALE_USER_DEFAULT), std::nullopt);
}

// The mount point is the fifth field and the file system's type follows the lone dash; \040 is an
// octal escape for a blank. Of the five well-formed lines, proc is left out and the two mounts on
// "/data disk" count as one, which leaves three drives. The broken line is skipped without
// spoiling the rest.
TEST(Drives, MountTableParsing) {
  auto drives = platform::DrivesFromMountInfo(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:5 / /proc rw - proc proc rw\n"
      "3 1 8:2 / /data\\040disk rw shared:1 - xfs /dev/sda2 rw\n"
      "4 1 0:9 / /data\\040disk rw - nfs4 srv:/x rw\n"
      "5 1 0:7 / /dev/shm rw - tmpfs tmpfs rw\n"
      "broken line\n");
  // Stops the test on a wrong count, because the lines below index the list without a check.
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].root, "/");
  EXPECT_EQ(drives[1].root, "/data disk");  // mounted over: the last mount counts
  EXPECT_EQ(drives[1].kind, DRIVE_REMOTE);
  EXPECT_EQ(drives[2].root, "/dev/shm");
  EXPECT_EQ(drives[2].kind, DRIVE_RAMDISK);
  struct Case {
    const char* fileSystem;
    const char* source;
    const char* point;
    UINT kind;
  };
  // The type alone is not enough to go by its family: fuse.sshfs is a remote drive while
  // fuse.portal is unknown. An overlay counts as fixed although its source is not a device.
  const Case cases[] = {{"ext4", "/dev/nvme0n1p2", "/", DRIVE_FIXED},
                        {"overlay", "overlay", "/", DRIVE_FIXED},
                        {"vfat", "/dev/sdb1", "/media/u/STICK", DRIVE_REMOVABLE},
                        {"udf", "/dev/sr0", "/media/u/DVD", DRIVE_CDROM},
                        {"cifs", "//srv/share", "/mnt/s", DRIVE_REMOTE},
                        {"fuse.sshfs", "u@h:", "/home/u/h", DRIVE_REMOTE},
                        {"sysfs", "sysfs", "/sys", DRIVE_UNKNOWN},
                        {"fuse.portal", "portal", "/run/user/1/doc", DRIVE_UNKNOWN}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::DriveKindOf(c.fileSystem, c.source, c.point), c.kind) << c.fileSystem;
  }
}

TEST(SystemServices, MessagesModulesMemoryAndTheShell) {
  char16_t text[128] = {};
  EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 128,
                           nullptr),
            0u);
  // System messages come with a line break at the end, so a caller that shows them in a line of
  // text has to trim it.
  EXPECT_EQ(std::u16string(text), u"Access is denied.\r\n");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0, text, 128, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

  char16_t name[520] = {};
  DWORD length = GetModuleFileNameW(nullptr, name, 520);
  ASSERT_GT(length, 0u);
  // The 19 characters are the slash and the 18 letters of the test program's name, so this check
  // has to change if the program is renamed.
  EXPECT_EQ(CString(name).Right(19), u"/SystemServicesTest");
  // The module found for a null address gives a path of the same length as the program's own.
  EXPECT_EQ(GetModuleFileNameW(platform::ModuleOfAddress(nullptr), name, 520), length);
  char16_t shortBuffer[4] = {};
  // A short buffer is reported by returning its capacity, not the length needed. It is still
  // terminated, holding three characters and a null, so a caller must look at the last error to
  // notice the cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, shortBuffer, 4), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(shortBuffer[3], 0);
  EXPECT_EQ(GetLongPathNameW(u"/no/such/path", name, 520), 0u);
  // On success the count leaves out the terminator: "/" is 1.
  EXPECT_EQ(GetLongPathNameW(u"/", name, 520), 1u);

  MEMORYSTATUSEX memory{};
  // The structure's own size is still 0 here, and the call refuses it until dwLength is filled in.
  EXPECT_FALSE(GlobalMemoryStatusEx(&memory));
  memory.dwLength = sizeof memory;
  ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
  EXPECT_GT(memory.ullTotalPhys, 0u);
  EXPECT_LE(memory.ullAvailPhys, memory.ullTotalPhys);

  // The shell returns its result code as a handle; the cast goes through INT_PTR because a pointer
  // cannot be cast directly to a narrower int.
  auto code = [](HINSTANCE result) { return static_cast<int>(reinterpret_cast<INT_PTR>(result)); };
  EXPECT_EQ(code(ShellExecuteW(nullptr, u"print", u"x.txt", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(code(ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  ::setenv("TAMBER_OPENER", "/no/such/opener", 1);
  // A null verb is accepted as the default, unlike "print" above, so the call gets as far as the
  // opener, which does not exist.
  EXPECT_EQ(code(ShellExecuteW(nullptr, nullptr, u"x.txt", nullptr, nullptr, SW_SHOWNORMAL)),
            SE_ERR_FNF);
  ::unsetenv("TAMBER_OPENER");
}
