#include <memory>

#include <QApplication>

#include "platform/HugePageHeap.h"
#include "window/uOmbrelis.h"

using namespace ombrelis;

int main(int argc, char* argv[]) {
  RestartWithHugePageHeap(argv);
  QApplication application(argc, argv);
  const auto mainForm = std::make_unique<TForm1>();
  Form1 = mainForm.get();
  Form1->show();
  return QApplication::exec();
}
