#pragma once

#include <QIcon>
#include <QPixmap>

namespace kovit::ui {

// The program's pictures, drawn here rather than shipped as files so that they scale
// and stay editable as code.

// The banner across the top of the window, 583 x 40.
QPixmap Banner();

// The 16 x 16 program icon: a lit lamp over a relay contact.
QIcon ProgramIcon();

// The picture of a relay button: a check mark, with its own greyed image for the
// disabled (locked) state.
QIcon CheckMarkIcon();

}  // namespace kovit::ui
