#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

namespace kovit::ui {

// The program's pictures, drawn here rather than shipped as files so that they scale
// and stay editable as code.

// Pictures that go on a window take the window's device pixel ratio and are drawn at it,
// so that they stay sharp on a scaled display instead of being stretched.

// The banner across the top of the window, 583 x 40 logical pixels, its title and subtitle
// lettered in the fonts given.
QPixmap Banner(qreal ratio, const QFont& title, const QFont& subtitle);

// The program icon, a lit lamp over a relay contact, in the sizes a desktop's icon theme
// and Windows' Explorer ask for.
inline constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
QPixmap ProgramIconPicture(int size);
// The window's icon: offers the sizes a title bar, a task bar and a window switcher ask
// for, up to twice the usual at 200 % scale, and draws each when it is first asked for.
// The larger sizes are for the icon files: on X a window hands every size it offers to the
// server when it is first shown.
inline constexpr int kWindowIconLargest = 64;
QIcon ProgramIcon();

// The picture of a relay button: a check mark, 18 x 18 logical pixels, with its own
// greyed image for the disabled (locked) state.
QIcon CheckMarkIcon(qreal ratio);

}  // namespace kovit::ui
