#pragma once

#include <QStringList>

namespace kovit::appkit {

// The arguments without Qt's own options (-platform NAME, -style NAME, ...), which the
// application object takes for itself; for a program's parser that runs before it exists.
QStringList WithoutQtOptions(const QStringList& arguments);

}  // namespace kovit::appkit
