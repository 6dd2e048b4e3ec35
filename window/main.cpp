#include <QApplication>
#include <memory>

#include "HugePageHeap.h"
#include "uOmbrelis.h"

int main(int argc, char* argv[]) {
  RestartWithHugePageHeap(argv);
  QApplication application(argc, argv);
  const auto mainForm = std::make_unique<TForm1>();
  Form1 = mainForm.get();
  Form1->show();
  return QApplication::exec();
}
