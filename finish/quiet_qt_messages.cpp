/*
 * Puts a filter before Qt's message handler that drops all but critical and fatal messages and
 * hands those to the handler installed before it.
 */
#include "finish/quiet_qt_messages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace kovit::finish {

namespace {

QtMessageHandler qt_handler = nullptr;

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  if (qt_handler) {
    qt_handler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

void KeepQtMessagesFromOperators() {
  // Unset or not a number reads as 0, so filtering is the default.
  if (qEnvironmentVariableIntValue("KOVIT_QT_MESSAGES") != 0) return;
  qt_handler = qInstallMessageHandler(Filter);
}

}  // namespace kovit::finish
