// Delivers to a program what Windows sends it when an operator presses Ctrl-Break or the
// session ends, for the Wine stage (tools/windows/test.sh):
//   windows-events break-at-first-step PROGRAM [ARGS...]
//     starts PROGRAM on a console of its own, reads its standard error, and at its first step
//     line sends the console Ctrl-Break, or Ctrl-C where that is refused (Wine delivers only
//     Ctrl-C); passes PROGRAM's output through and exits with PROGRAM's exit status (or 125
//     when no event could be sent).
//   windows-events end-session TITLE
//     sends the shown top-level window whose title contains TITLE what Windows sends at
//     log-off: WM_QUERYENDSESSION, then WM_ENDSESSION.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// An argument as the C runtime of the program started will read it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// The event sent to the console: this process stays, the program it started gets it.
BOOL WINAPI Ignore(DWORD) {
  return TRUE;
}

bool SendConsoleEvent() {
  for (const DWORD event : {CTRL_BREAK_EVENT, CTRL_C_EVENT}) {
    const char* name = event == CTRL_BREAK_EVENT ? "Ctrl-Break" : "Ctrl-C";
    if (GenerateConsoleCtrlEvent(event, 0)) {
      std::fprintf(stderr, "windows-events: %s sent\n", name);
      return true;
    }
    std::fprintf(stderr, "windows-events: %s refused (error %lu)\n", name, GetLastError());
  }
  return false;
}

// Wine's console host and process start now and then fail on a loaded machine (error 1359,
// an internal error); a few tries apart is what an operator would do.
constexpr int kStartTries = 5;
constexpr DWORD kBetweenTriesMs = 500;

bool ConsoleOfItsOwn() {
  FreeConsole();
  for (int tried = 1;; ++tried) {
    if (AllocConsole()) return true;
    std::fprintf(stderr, "windows-events: no console (error %lu), try %d\n", GetLastError(), tried);
    if (tried == kStartTries) return false;
    Sleep(kBetweenTriesMs);
  }
}

bool Start(std::wstring command, STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
  for (int tried = 1;; ++tried) {
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process))
      return true;
    std::fprintf(stderr, "windows-events: cannot start the program (error %lu), try %d\n",
                 GetLastError(), tried);
    if (tried == kStartTries) return false;
    Sleep(kBetweenTriesMs);
  }
}

int BreakAtFirstStep(int argc, wchar_t* argv[]) {
  // A console of its own, whatever this was started from, for the event to go through; the
  // output stays where it was sent.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!ConsoleOfItsOwn()) return 125;
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  SetStdHandle(STD_ERROR_HANDLE, err);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return 125;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::wstring command;
  for (int i = 2; i < argc; ++i) command += (i > 2 ? L" " : L"") + Quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  SetConsoleCtrlHandler(Ignore, TRUE);
  if (!Start(command, startup, process)) return 125;
  CloseHandle(write_end);
  bool sent = false;
  std::string line;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    std::fwrite(buffer, 1, got, stderr);
    line.append(buffer, got);
    if (!sent && line.find("step ") != std::string::npos) {
      sent = SendConsoleEvent();
      if (!sent) TerminateProcess(process.hProcess, 125);
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  return sent ? static_cast<int>(status) : 125;
}

struct Search {
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t title[512];
  if (IsWindowVisible(window) && GetWindowTextW(window, title, 512) > 0 &&
      std::wcsstr(title, search->title) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

int EndSession(const wchar_t* title) {
  Search search{title, nullptr};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::fprintf(stderr, "windows-events: no window with that title\n");
    return 2;
  }
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(search.found, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                      &answer);
  std::fprintf(stderr, "windows-events: WM_QUERYENDSESSION answered %lu\n",
               static_cast<unsigned long>(answer));
  // Windows ends the session whatever the answer; the program has this message to finish in.
  if (!SendMessageTimeoutW(search.found, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                           &answer)) {
    std::fprintf(stderr, "windows-events: WM_ENDSESSION not handled (error %lu)\n", GetLastError());
    return 1;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc >= 3 && std::wcscmp(argv[1], L"break-at-first-step") == 0) {
    return BreakAtFirstStep(argc, argv);
  }
  if (argc == 3 && std::wcscmp(argv[1], L"end-session") == 0) return EndSession(argv[2]);
  std::fprintf(stderr,
               "usage: windows-events break-at-first-step PROGRAM [ARGS...]\n"
               "       windows-events end-session TITLE\n");
  return 2;
}
