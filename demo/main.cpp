// The Norvex demo: evaluate terms and plot functions of x in one window.
#include "application.h"
#include "mainwindow.h"

int main(int argc, char** argv) {
  demo::TApplication Application(argc, argv);
  Tfmain Window;
  Window.show();
  return Application.exec();
}
