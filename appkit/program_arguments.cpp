/*
 * Builds the argument list from Windows' own wide command line, falling back to argv there only
 * when that line cannot be split.
 */
#include "appkit/program_arguments.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace kovit::appkit {

QStringList ProgramArguments(int argc, char* argv[]) {
  QStringList arguments;
#ifdef Q_OS_WIN
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments << QString::fromWCharArray(wide[i]);
    // One block holds the array and its strings, all copied by now.
    LocalFree(wide);
    return arguments;
  }
#endif
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace kovit::appkit
