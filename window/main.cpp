#include <memory>

#include <QApplication>

#include "strings/AnsiCompare.h"
#include "system/HugePageHeap.h"
#include "window/Desktop.h"
#include "window/ScreenFit.h"
#include "window/uOmbrelis.h"

using namespace ombrelis;

int main(int argc, char* argv[]) {
  RestartWithHugePageHeap(argv);
  QApplication application(argc, argv);
  PrepareCollation();
  QApplication::setWindowIcon(ApplicationIcon());
  // Ties the window to its desktop entry: its icon and name in Wayland sessions and task bars.
  QGuiApplication::setDesktopFileName("org.ombrelis.Ombrelis");
  const auto mainForm = std::make_unique<TForm1>();
  Form1 = mainForm.get();
  KeepOnScreen(*Form1);
  Form1->show();
  return QApplication::exec();
}
