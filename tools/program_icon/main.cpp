// Writes the program's icon, as the window shows it, to a PNG file for the desktop's icon
// theme:   program-icon OUTPUT.png
// Runs without a display (offscreen).
#include <QGuiApplication>
#include <QIcon>
#include <cstdio>

#include "ui/artwork.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (!kovit::ui::ProgramIcon().pixmap(16, 16).save(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
