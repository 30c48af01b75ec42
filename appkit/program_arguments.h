#pragma once

#include <QStringList>

namespace kovit::appkit {

// The program's arguments as the system handed them over, for a parser that runs before the
// application object exists: on Windows the wide command line, since argv there is already
// the code page's text and has lost what the code page cannot hold (Cyrillic on an English
// Windows); elsewhere argv, in the local 8-bit encoding.
QStringList ProgramArguments(int argc, char* argv[]);

}  // namespace kovit::appkit
