// The application object; it also stands in for the default exception handler: an exception that
// escapes an event handler is shown in a message box and the program runs on.
#pragma once

#include <QApplication>

namespace demo {

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& Argc, char** Argv);

  bool notify(QObject* Receiver, QEvent* Event) override;
};

}  // namespace demo
