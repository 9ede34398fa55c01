/*
 * Wraps Qt's event delivery in a try block; after the message box the event is reported as
 * unhandled. Exceptions not derived from std::exception pass through.
 */
#include "application.h"

#include <QMessageBox>
#include <exception>

namespace demo {

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const std::exception& Error) {
    QMessageBox::critical(activeWindow(), applicationDisplayName(),
                          QString::fromUtf8(Error.what()));
    return false;
  }
}

}  // namespace demo
