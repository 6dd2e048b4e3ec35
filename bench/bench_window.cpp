// Measures the benchmark window in a release build, on Qt's offscreen platform or a real display:
//   bench_window listing [count] [runs]   time to list count strings in the list box until painted
//   bench_window command [count] [length] [commands]
//                                         whole Ombrelis commands with the listing ticked, one after
//                                         the other in the same window (1 unless given), then the
//                                         peak memory
//   bench_window generate [count] [length] [listed|unlisted]
//                                         the window's generator, the listing ticked or not, first in
//                                         a fresh process as a command meets it
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "data/RandomStrings.h"
#include "measure/Measurement.h"
#include "system/HugePageHeap.h"
#include "window/uOmbrelis.h"

using namespace ombrelis;

namespace {

// Counts the list box's paints that show all of its lines.
class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(TListBox& listBox) : listBox_(listBox) {
    listBox.viewport()->installEventFilter(this);
  }
  int FullPaints() const { return fullPaints_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && listBox_.model()->rowCount() == listBox_.Items().Count())
      ++fullPaints_;
    return false;
  }

 private:
  TListBox& listBox_;
  int fullPaints_ = 0;
};

// Lets the event loop run until the list box has painted all of its lines.
void WaitUntilPainted(const PaintWatcher& watcher) {
  const int before = watcher.FullPaints();
  while (watcher.FullPaints() == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void ShowMainForm(TForm1& form) {
  Form1 = &form;
  form.show();
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int MeasureListing(int32_t count, int runs) {
  TForm1 form;
  ShowMainForm(form);
  PaintWatcher watcher(*form.ListBox1);
  const auto list = NewRandomStringList(count, 250, 1);
  TListBoxStrings& lines = form.ListBox1->Items();
  std::vector<double> milliseconds;
  for (int run = 0; run < runs; ++run) {
    lines.Clear();
    WaitUntilPainted(watcher);
    QElapsedTimer timer;
    timer.start();
    for (int32_t i = 0; i < list->Count(); ++i) lines.Add(list->Get(i));
    WaitUntilPainted(watcher);
    milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("listing %d strings until painted: min %.1f ms, median %.1f ms, max %.1f ms (%d runs)\n", count,
              milliseconds.front(), milliseconds[milliseconds.size() / 2], milliseconds.back(), runs);
  return 0;
}

// The process's peak resident memory so far, as the kernel reports it in /proc/self/status.
std::string PeakMemoryLine() { return "VmHWM: " + std::to_string(PeakMemory::Bytes() / 1024) + " kB"; }

void AnswerConfirmationBoxes() {
  auto* poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });
  poll->start(5);
}

// Clicks the Ombrelis button and waits until the sorted list is painted; returns the milliseconds.
long long TimeCommand(TForm1& form, const PaintWatcher& watcher) {
  QElapsedTimer timer;
  timer.start();
  form.bnCreerListePuisTrierOmbrelis->click();
  WaitUntilPainted(watcher);
  return static_cast<long long>(timer.elapsed());
}

// The first command meets a fresh process, as a user's first click does; the later ones meet the
// memory that the ones before gave back, as the next clicks do.
int MeasureCommands(const QString& count, const QString& length, int commands) {
  TForm1 form;
  ShowMainForm(form);
  std::printf("before the command: %s\n", PeakMemoryLine().c_str());
  PaintWatcher watcher(*form.ListBox1);
  form.edNBChaines->setText(count);
  form.edLenChaines->setText(length);
  form.ckBoxAfficherTableaux->setChecked(true);
  AnswerConfirmationBoxes();
  for (int command = 0; command < commands; ++command) {
    const long long milliseconds = TimeCommand(form, watcher);
    std::printf("%s\n", form.StatusBar1->SimpleText().c_str());
    std::printf("%s command, listing painted: %lld ms; %d lines listed\n", command == 0 ? "whole" : "later",
                milliseconds, form.ListBox1->model()->rowCount());
  }
  std::printf("after the command: %s\n", PeakMemoryLine().c_str());
  return form.ListBox1->model()->rowCount() == form.edNBChaines->text().toInt() ? 0 : 1;
}

int MeasureGeneration(int32_t count, int32_t length, bool listed) {
  TForm1 form;
  ShowMainForm(form);
  form.ckBoxAfficherTableaux->setChecked(listed);
  QElapsedTimer timer;
  timer.start();
  const auto list = GenerateRandomStringList(count, length);
  const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::printf("generation of %d strings in the window, %s: %.1f ms\n", list->Count(),
              listed ? "listed" : "unlisted", milliseconds);
  return list->Count() == count ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Measured as the window program runs.
  RestartWithHugePageHeap(argv);
  QApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const QString mode = arguments.value(1);
  if (mode == "listing")
    return MeasureListing(arguments.value(2, "1000000").toInt(), arguments.value(3, "5").toInt());
  if (mode == "command") {
    return MeasureCommands(arguments.value(2, "1000000"), arguments.value(3, "250"),
                           std::max(1, arguments.value(4, "1").toInt()));
  }
  if (mode == "generate")
    return MeasureGeneration(arguments.value(2, "1000000").toInt(), arguments.value(3, "250").toInt(),
                             arguments.value(4, "listed") == "listed");
  std::fprintf(stderr,
               "usage: bench_window listing [count] [runs] | command [count] [length] [commands] | "
               "generate [count] [length] [listed|unlisted]\n");
  return 2;
}
