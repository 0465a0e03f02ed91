// Building scripts, reading answers files, and the process-wide scripted session.
#include "Platform/Ui/UiScript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/TrayClicks.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::ui {

// Each builder method appends steps at the end and returns the same object, so calls chain and run
// in the order written. The text is moved into the step and then the step into the list.
UiScript& UiScript::Type(int control, std::u16string text) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Type;
  s.control = control;
  s.text = std::move(text);
  m_steps.push_back(std::move(s));
  return *this;
}

UiScript& UiScript::Click(int control) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Click;
  s.control = control;
  m_steps.push_back(s);
  return *this;
}

// The wanted state is stored, not a click: 1 for checked, 0 for unchecked. Comparing it with the
// control's state is left to whoever runs the step.
UiScript& UiScript::Check(int control, bool checked) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Check;
  s.control = control;
  s.value = checked ? 1 : 0;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::Pick(int control, int index) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Pick;
  s.control = control;
  s.value = index;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::SelectItems(int control, std::vector<int> items) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::SelectItems;
  s.control = control;
  s.items = std::move(items);
  m_steps.push_back(std::move(s));
  return *this;
}

// A row click packs two numbers into items, row first and column second, and uses value as the
// click count. Row 3, column 1 becomes items {3, 1} with value 1.
UiScript& UiScript::ClickListRow(int control, int item, int column) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::RowClick;
  s.control = control;
  s.items = {item, column};
  s.value = 1;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::DoubleClickListRow(int control, int item, int column) {
  // Relies on ClickListRow appending exactly one step at the back, since only that last step is
  // turned into a double click. If it ever appended more, the count would land on the wrong step.
  ClickListRow(control, item, column);
  m_steps.back().value = 2;
  return *this;
}

UiScript& UiScript::PressKey(WPARAM key) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Key;
  s.value = static_cast<int>(key);
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::PressAltKey(WPARAM key) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Key;
  s.value = static_cast<int>(key);
  s.alt = true;
  m_steps.push_back(s);
  return *this;
}

// The character flag tells the runner how to read value, because character codes and virtual keys
// overlap: 'p' is 0x70, and so is VK_F1. Without the flag Alt+p could not be told from Alt+F1.
UiScript& UiScript::PressAltChar(char16_t character) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Key;
  s.value = character;
  s.alt = true;
  s.character = true;
  m_steps.push_back(s);
  return *this;
}

// The command id travels in control, not in value. ChooseSystemMenu stores its command the same
// way, so only the kind tells the two apart.
UiScript& UiScript::ChooseMenu(UINT command) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Menu;
  s.control = static_cast<int>(command);
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::ChooseSystemMenu(UINT command) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::SystemMenu;
  s.control = static_cast<int>(command);
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::ClickTrayIcon(UINT id, bool right) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::TrayClick;
  s.control = static_cast<int>(id);
  // The mouse message itself is stored, so a runner can pass value on without mapping a button
  // name first.
  s.value = static_cast<int>(right ? WM_RBUTTONUP : WM_LBUTTONDBLCLK);
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::CloseBox() {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Close;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::Answer(int button) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Answer;
  s.value = button;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::Wait() {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Wait;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::AwaitEnabled(int control) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::AwaitEnabled;
  s.control = control;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::SelectPage(int index) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Page;
  s.value = index;
  m_steps.push_back(s);
  return *this;
}

UiScript& UiScript::ClickTreeItem(int control, std::vector<int> path, bool onCheckBox) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::TreeClick;
  s.control = control;
  s.items = std::move(path);
  s.value = onCheckBox ? 1 : 0;
  m_steps.push_back(std::move(s));
  return *this;
}

UiScript& UiScript::SetDate(int control, int year, int month, int day, int hour, int minute,
                            int second) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Date;
  s.control = control;
  // The order is fixed: year, month, day, hour, minute, second. Readers of the step find the
  // fields by position, so all six are stored even when the time is left at zero.
  s.items = {year, month, day, hour, minute, second};
  m_steps.push_back(std::move(s));
  return *this;
}

UiScript& UiScript::TurnMonth(int control, bool next) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Month;
  s.control = control;
  // A signed step of one month, so that the direction can be read from the sign.
  s.value = next ? 1 : -1;
  m_steps.push_back(std::move(s));
  return *this;
}

UiScript& UiScript::ChoosePath(std::u16string path) {
  ScriptStep s;
  s.kind = ScriptStep::Kind::Path;
  s.text = std::move(path);
  m_steps.push_back(std::move(s));
  return *this;
}

namespace {

// A key of an answers file: enter, escape, f1..f12, each of those after "alt+", or "alt+" and one
// character. False for anything else.
bool ParseKey(const std::string& word, UiScript& script) {
  // A search that may only match at position 0, which makes it a prefix test. For "alt+f4" the key
  // that remains is "f4"; for "alt++" it is "+".
  const bool alt = word.rfind("alt+", 0) == 0;
  const std::string key = alt ? word.substr(4) : word;
  WPARAM vk = 0;
  if (key == "enter") vk = VK_RETURN;
  if (key == "escape") vk = VK_ESCAPE;
  // Requires at least two characters, so that "alt+f" is not taken for a function key and falls
  // through to the character case below.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    const int n = std::atoi(key.c_str() + 1);
    // The function keys have consecutive codes: "f5" gives n = 5 and so VK_F1 + 4, which is VK_F5.
    // A number outside 1 to 12 leaves vk at 0, meaning no key was recognised.
    if (n >= 1 && n <= 12) vk = VK_F1 + static_cast<WPARAM>(n - 1);
  }
  if (vk != 0) {
    if (alt) {
      script.PressAltKey(vk);
    } else {
      script.PressKey(vk);
    }
    return true;
  }
  // A single character counts only after "alt+"; a bare "a" is refused. The size is in bytes, so a
  // character that takes several bytes in UTF-8 is refused too.
  if (alt && key.size() == 1) {
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a large
    // char16_t value where char is signed.
    script.PressAltChar(static_cast<char16_t>(static_cast<unsigned char>(key[0])));
    return true;
  }
  return false;
}

}  // namespace

// Reads line by line and turns each verb into a call of the matching builder method, so a script
// from a file holds the same kind of steps as one built in code. The first line that does not
// parse drops the whole script, including the good lines before it; error then names the place.
std::optional<UiScript> UiScript::FromAnswersFile(const std::filesystem::path& file,
                                                  std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  UiScript script;
  std::string line;
  int n = 0;
  // Accepts a word only when it is a number to its last character: "12" passes, "12x" stops at the
  // x and fails. The test for empty is needed because strtol on an empty word also ends at the
  // terminating zero.
  auto toInt = [](const std::string& t, int& v) {
    char* end = nullptr;
    long x = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != 0) return false;
    v = static_cast<int>(x);
    return true;
  };
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so the number in an error matches the one an editor
    // shows.
    ++n;
    // The file is opened in binary mode, so a line ended by CR LF still carries its CR here. Left
    // in place, it would end up in typed text and paths.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb, arg;
    words >> verb;
    // A comment is recognised only by the first word of the line. In "type 5 #1" the mark is part
    // of the text.
    if (verb.empty() || verb[0] == '#') continue;
    int id = 0, value = 0;
    bool ok = true;
    if (verb == "type") {
      ok = static_cast<bool>(words >> arg) && toInt(arg, id);
      std::string rest;
      std::getline(words, rest);
      // Removes just the one space that separates the id from the text; further spaces are typed.
      // "type 5" with nothing after it gives an empty text.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (ok) script.Type(id, Utf8ToUtf16(rest));
    } else if (verb == "click") {
      ok = static_cast<bool>(words >> arg) && toInt(arg, id);
      if (ok) script.Click(id);
    } else if (verb == "check" || verb == "pick") {
      std::string v;
      ok = static_cast<bool>(words >> arg >> v) && toInt(arg, id) && toInt(v, value);
      if (ok && verb == "check") script.Check(id, value != 0);
      if (ok && verb == "pick") script.Pick(id, value);
    } else if (verb == "select") {
      std::string list;
      ok = static_cast<bool>(words >> arg) && toInt(arg, id);
      // The list may be missing: the loop below then has nothing to read, and the step selects no
      // items at all.
      words >> list;
      std::vector<int> items;
      std::istringstream parts(list);
      std::string part;
      while (ok && std::getline(parts, part, ',')) {
        // An empty part fails as a number, so "1,3" gives {1, 3} but "1,,3" makes the line an
        // error.
        ok = toInt(part, value);
        items.push_back(value);
      }
      if (ok) script.SelectItems(id, items);
    } else if (verb == "rowclick" || verb == "rowdblclick") {
      std::string row, column;
      ok = static_cast<bool>(words >> arg >> row) && toInt(arg, id) && toInt(row, value);
      int at = 0;
      // The column is optional and stays 0 when absent, but one that is present must be a number.
      if (ok && words >> column) ok = toInt(column, at);
      if (ok && verb == "rowclick") script.ClickListRow(id, value, at);
      if (ok && verb == "rowdblclick") script.DoubleClickListRow(id, value, at);
    } else if (verb == "key") {
      // ParseKey adds the step itself, and adds nothing when it returns false.
      ok = static_cast<bool>(words >> arg) && ParseKey(arg, script);
    } else if (verb == "menu" || verb == "sysmenu") {
      ok = static_cast<bool>(words >> arg) && toInt(arg, id);
      if (ok && verb == "menu") script.ChooseMenu(static_cast<UINT>(id));
      if (ok && verb == "sysmenu") script.ChooseSystemMenu(static_cast<UINT>(id));
    } else if (verb == "trayclick") {
      std::string button;
      // Here the button comes before the id, unlike the verbs that name a control first.
      ok = static_cast<bool>(words >> button >> arg) && toInt(arg, id) &&
           (button == "right" || button == "double");
      if (ok) script.ClickTrayIcon(static_cast<UINT>(id), button == "right");
    } else if (verb == "close") {
      script.CloseBox();
    } else if (verb == "wait") {
      script.Wait();
    } else if (verb == "await") {
      ok = static_cast<bool>(words >> arg) && toInt(arg, id);
      if (ok) script.AwaitEnabled(id);
    } else if (verb == "page") {
      ok = static_cast<bool>(words >> arg) && toInt(arg, value);
      if (ok) script.SelectPage(value);
    } else if (verb == "treeclick") {
      std::string path, where;
      ok = static_cast<bool>(words >> arg >> path) && toInt(arg, id);
      words >> where;
      std::vector<int> items;
      std::istringstream parts(path);
      std::string part;
      while (ok && std::getline(parts, part, '/')) {
        ok = toInt(part, value);
        items.push_back(value);
      }
      // No third word means the check box and "label" means the label; another word rejects the
      // line instead of being ignored.
      ok = ok && (where.empty() || where == "label");
      if (ok) script.ClickTreeItem(id, items, where.empty());
    } else if (verb == "date") {
      std::string day, time;
      ok = static_cast<bool>(words >> arg >> day) && toInt(arg, id);
      words >> time;
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
      char c1 = 0, c2 = 0, c3 = 0, c4 = 0;
      // Five conversions must succeed: "2024-03-05" yields 2024, '-', 3, '-', 5. The separators
      // are read as characters and compared afterwards, so "2024/03/05" is refused.
      ok = ok && std::sscanf(day.c_str(), "%d%c%d%c%d", &y, &c1, &mo, &c2, &d) == 5 && c1 == '-' &&
           c2 == '-';
      // Without a time the three fields stay 0, which is midnight. A time that is given needs its
      // seconds: "10:30" converts only three of the five fields and fails.
      if (ok && !time.empty()) {
        ok = std::sscanf(time.c_str(), "%d%c%d%c%d", &h, &c3, &mi, &c4, &se) == 5 && c3 == ':' &&
             c4 == ':';
      }
      if (ok) script.SetDate(id, y, mo, d, h, mi, se);
    } else if (verb == "month") {
      std::string way;
      ok = static_cast<bool>(words >> arg >> way) && toInt(arg, id) &&
           (way == "next" || way == "previous");
      if (ok) script.TurnMonth(id, way == "next");
    } else if (verb == "path") {
      std::string rest;
      std::getline(words, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      // Takes no id, because a picker is not addressed by control. The rest of the line is used
      // whole, so a path may contain spaces.
      script.ChoosePath(Utf8ToUtf16(rest));
    } else if (verb == "answer") {
      static const std::pair<const char*, int> kNames[] = {
          {"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
          {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
      ok = static_cast<bool>(words >> arg);
      bool named = false;
      for (const auto& [name, button] : kNames) {
        if (arg == name) {
          value = button;
          named = true;
        }
      }
      // A name from the table wins; other words must be numeric button ids. "yes" gives IDYES and
      // "6" gives the same value.
      ok = ok && (named || toInt(arg, value));
      if (ok) script.Answer(value);
    } else {
      ok = false;
    }
    if (!ok) {
      // The message has the form file name, line number, line text, for example "a.txt:3: clik 5".
      error = file.filename().string() + ":" + std::to_string(n) + ": " + line;
      return std::nullopt;
    }
  }
  return script;
}

namespace {

// The script's queue and the records of what was shown, kept together so that both start and end
// with one session. Taken steps are not erased: next is the index of the first unused one and
// never passes steps.size(). The record lists only grow, which keeps the numbers given out by
// RecordDialog valid within the session.
struct Session {
  std::vector<ScriptStep> steps;
  std::size_t next = 0;
  std::vector<ShownDialog> dialogs;
  std::vector<ShownMessageBox> boxes;
  std::vector<ShownPicker> pickers;
  std::vector<ShownMenu> menus;
  std::vector<std::string> problems;
  // Set by ScriptedUi; it keeps Current from replacing a test's steps with those of an answers
  // file.
  bool fromTest = false;
};

// Not recursive: code that holds it may call Current, but not the ScriptedUi methods or the
// functions in detail, which lock it themselves.
std::mutex g_sessionMutex;  // guards g_session and g_answersFileRead
std::optional<Session> g_session;
bool g_answersFileRead = false;

// The session in charge: a test's, or one made from TAMBER_UI_ANSWERS on first use, or a bare
// one (default answers only). g_sessionMutex held.
Session& Current() {
  if (!g_session) g_session.emplace();
  if (!g_session->fromTest && !g_answersFileRead) {
    // Set before the attempt, so a file that cannot be used is reported once and not read again on
    // every later call. The flag lives outside the session and so outlasts it.
    g_answersFileRead = true;
    if (const char* path = std::getenv("TAMBER_UI_ANSWERS"); path != nullptr && *path != 0) {
      std::string error;
      if (auto script = UiScript::FromAnswersFile(path, error)) {
        g_session->steps = script->Steps();
      } else {
        LOGGER::CBWLog::Instance().WriteLine(
            CString(Utf8ToUtf16("Answers file not used: " + error)));
      }
    }
  }
  return *g_session;
}

// Gives the verb of the answers file for a step, so that problem texts use the words a script is
// written in. A double click on a row also reads "rowclick", as it shares that kind. A new kind
// needs a case here, or it shows as "?".
std::string KindName(ScriptStep::Kind kind) {
  switch (kind) {
    case ScriptStep::Kind::Type:
      return "type";
    case ScriptStep::Kind::Click:
      return "click";
    case ScriptStep::Kind::Check:
      return "check";
    case ScriptStep::Kind::Pick:
      return "pick";
    case ScriptStep::Kind::SelectItems:
      return "select";
    case ScriptStep::Kind::Key:
      return "key";
    case ScriptStep::Kind::Close:
      return "close";
    case ScriptStep::Kind::Answer:
      return "answer";
    case ScriptStep::Kind::Wait:
      return "wait";
    case ScriptStep::Kind::AwaitEnabled:
      return "await";
    case ScriptStep::Kind::Page:
      return "page";
    case ScriptStep::Kind::TreeClick:
      return "treeclick";
    case ScriptStep::Kind::Date:
      return "date";
    case ScriptStep::Kind::Path:
      return "path";
    case ScriptStep::Kind::Menu:
      return "menu";
    case ScriptStep::Kind::SystemMenu:
      return "sysmenu";
    case ScriptStep::Kind::Month:
      return "month";
    case ScriptStep::Kind::RowClick:
      return "rowclick";
    case ScriptStep::Kind::TrayClick:
      return "trayclick";
  }
  return "?";
}

}  // namespace

// Replaces whatever session exists, with its records and unused steps, and starts again at step 0.
ScriptedUi::ScriptedUi(UiScript script) {
  std::lock_guard lock(g_sessionMutex);
  g_session.emplace();
  g_session->steps = script.Steps();
  g_session->fromTest = true;
}

// Discards the records as well, so results must be fetched before this runs. The next use of
// Current makes a new session, and reads the answers file then if that has not been tried yet.
ScriptedUi::~ScriptedUi() {
  std::lock_guard lock(g_sessionMutex);
  g_session.reset();
}

// Returns a copy made under the lock, so the caller can go through it while other threads add
// records. The other getters below work the same way.
std::vector<ShownDialog> ScriptedUi::Dialogs() const {
  std::lock_guard lock(g_sessionMutex);
  return Current().dialogs;
}

std::vector<ShownMessageBox> ScriptedUi::MessageBoxes() const {
  std::lock_guard lock(g_sessionMutex);
  return Current().boxes;
}

std::vector<ShownPicker> ScriptedUi::Pickers() const {
  std::lock_guard lock(g_sessionMutex);
  return Current().pickers;
}

std::vector<ShownMenu> ScriptedUi::Menus() const {
  std::lock_guard lock(g_sessionMutex);
  return Current().menus;
}

std::vector<std::string> ScriptedUi::Problems() const {
  std::lock_guard lock(g_sessionMutex);
  return Current().problems;
}

std::size_t ScriptedUi::StepsLeft() const {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  // Cannot wrap below zero, since next advances only after a check against the size. With five
  // steps and two taken the result is 3.
  return s.steps.size() - s.next;
}

namespace detail {

// Takes the next step whatever its kind. A message-box or picker step is noted as a problem but
// still consumed and returned; left in the queue, it would hold up the steps behind it. A menu
// step is not reported, since the menu bar of a showing window can use one.
std::optional<ScriptStep> TakeDialogStep(int templateId) {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  if (s.next >= s.steps.size()) return std::nullopt;
  ScriptStep step = s.steps[s.next++];
  if (step.kind == ScriptStep::Kind::Answer || step.kind == ScriptStep::Kind::Path) {
    s.problems.push_back("dialog " + std::to_string(templateId) + " is showing and no " +
                         (step.kind == ScriptStep::Kind::Answer ? "message box" : "picker") + ": " +
                         KindName(step.kind) + " step skipped");
  }
  return step;
}

// Looks before taking: a step of another kind stays in the queue, and no problem is noted because
// having no await here is normal.
std::optional<ScriptStep> TakeAwaitStep() {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  if (s.next >= s.steps.size() || s.steps[s.next].kind != ScriptStep::Kind::AwaitEnabled) {
    return std::nullopt;
  }
  return s.steps[s.next++];
}

// On a mismatch the step stays in the queue for the thing it was meant for. If a click is next,
// the picker gets nullopt, next does not move, and a later TakeDialogStep receives the click.
// TakeMenuStep and TakeMessageBoxStep follow the same rule.
std::optional<ScriptStep> TakePickerStep(std::u16string_view title) {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  if (s.next >= s.steps.size()) return std::nullopt;
  if (s.steps[s.next].kind != ScriptStep::Kind::Path) {
    s.problems.push_back("picker \"" + Utf16ToUtf8(title) + "\" came while the script wanted " +
                         KindName(s.steps[s.next].kind) + ": cancelled");
    return std::nullopt;
  }
  return s.steps[s.next++];
}

std::optional<ScriptStep> TakeMenuStep() {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  if (s.next >= s.steps.size()) return std::nullopt;
  if (s.steps[s.next].kind != ScriptStep::Kind::Menu) {
    s.problems.push_back("a pop-up menu came while the script wanted " +
                         KindName(s.steps[s.next].kind) + ": closed unchosen");
    return std::nullopt;
  }
  return s.steps[s.next++];
}

void RecordMenu(ShownMenu menu) {
  std::lock_guard lock(g_sessionMutex);
  Current().menus.push_back(std::move(menu));
}

void RecordPicker(ShownPicker picker) {
  std::lock_guard lock(g_sessionMutex);
  Current().pickers.push_back(std::move(picker));
}

// The text serves only to identify the box in a problem; it plays no part in choosing the step.
std::optional<ScriptStep> TakeMessageBoxStep(std::u16string_view text) {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  if (s.next >= s.steps.size()) return std::nullopt;
  if (s.steps[s.next].kind != ScriptStep::Kind::Answer) {
    s.problems.push_back("message box \"" + Utf16ToUtf8(text) + "\" came while the script wanted " +
                         KindName(s.steps[s.next].kind) + ": default answer taken");
    return std::nullopt;
  }
  return s.steps[s.next++];
}

// The number returned is the index in dialogs. A dialog is recorded when shown, before its outcome
// is known, so nested dialogs stay in the order they appeared; FinishDialog fills in the rest.
std::size_t RecordDialog(ShownDialog dialog) {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  s.dialogs.push_back(std::move(dialog));
  return s.dialogs.size() - 1;
}

void FinishDialog(std::size_t record, INT_PTR result, bool defaultAnswer) {
  std::lock_guard lock(g_sessionMutex);
  Session& s = Current();
  // A number can be out of range when the session was replaced after the dialog was recorded; the
  // result is then dropped.
  if (record >= s.dialogs.size()) return;
  s.dialogs[record].result = result;
  s.dialogs[record].defaultAnswer = defaultAnswer;
}

void RecordMessageBox(ShownMessageBox box) {
  std::lock_guard lock(g_sessionMutex);
  Current().boxes.push_back(std::move(box));
}

void AddProblem(std::string problem) {
  std::lock_guard lock(g_sessionMutex);
  Current().problems.push_back(std::move(problem));
}

}  // namespace detail
}  // namespace platform::ui
