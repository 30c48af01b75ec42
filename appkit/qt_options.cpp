/*
 * Copies a command line without the options that Qt's application object reads for itself, so that
 * a parser running before it does not meet them as unknown.
 */
#include "appkit/qt_options.h"

namespace kovit::appkit {

// Qt's own options, which QApplication takes from the command line after this parser has
// run: they are left for it.
QStringList WithoutQtOptions(const QStringList& arguments) {
  static const QStringList with_value = {"-platform",
                                         "-platformpluginpath",
                                         "-platformtheme",
                                         "-plugin",
                                         "-qwindowgeometry",
                                         "-geometry",
                                         "-qwindowtitle",
                                         "-title",
                                         "-qwindowicon",
                                         "-icon",
                                         "-display",
                                         "-style",
                                         "-stylesheet",
                                         "-session",
                                         "-name"};
  // These take no value, so only the argument itself is dropped; so too for the forms with "=",
  // which carry their value inside it.
  static const QStringList flags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Index 0 is the program's name and is kept whatever it says. From {prog, -style, fusion,
    // --jig, J-3} the result is {prog, --jig, J-3}.
    if (i > 0 && with_value.contains(argument)) {
      // Skips the option's value too; when the option comes last, this just ends the loop.
      ++i;
    } else if (i == 0 || !(flags.contains(argument) || argument.startsWith("-style=") ||
                           argument.startsWith("-qmljsdebugger="))) {
      kept << argument;
    }
  }
  return kept;
}

}  // namespace kovit::appkit
