#include "window/uOmbrelis.h"

#include <iterator>
#include <utility>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "data/RandomStrings.h"
#include "measure/ResultLine.h"
#include "sort/BucketStringSort.h"
#include "sort/PrefixQuickSort.h"
#include "strings/SysUtils.h"
#include "system/Ticks.h"
#include "window/Desktop.h"

namespace ombrelis {

TForm1* Form1 = nullptr;
std::unique_ptr<TStringList> ListUnderTest;
uint32_t StartTick = 0;
uint32_t (*ReadTickCounter)() = GetTickCount;

namespace {

constexpr std::string_view kCreatingListText = "Création de la liste de chaînes aléatoires en cours ...";
constexpr std::string_view kConfirmationText = "Liste de chaines aléatoires créée : Vu ? : OK pour Trier";
constexpr std::string_view kLineCountText = "Nombre de lignes à trier : ";

// The form's layout is given in pixels at 96 dots per inch, relative to each parent's client area.
constexpr int kClientWidth = 1002;
constexpr int kClientHeight = 509;
constexpr QPoint kWindowPosition{154, 312};
constexpr int kPanelWidth = 726;
constexpr int kStatusBarHeight = 19;
constexpr QMargins kListBoxMargins{8, 45, 9, 15};

template <class Control, class... Arguments>
Control* Make(QWidget* parent, const char* name, QRect geometry, Arguments&&... arguments) {
  auto* control = new Control(std::forward<Arguments>(arguments)..., parent);
  control->setObjectName(name);
  control->setGeometry(geometry);
  return control;
}

QFrame* MakePanel(QWidget* parent, const char* name, QRect geometry) {
  auto* panel = Make<QFrame>(parent, name, geometry);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

QFont FormFont() {
  // "MS Sans Serif" where the machine has it, otherwise a sans-serif font of the same size.
  QFont font;
  font.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

QFont StatusFont() {
  // The system's own font, kept against the form's font that every other control follows.
  QFont font = QApplication::font();
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

void ApplyWindowSettings(TForm1& form) {
  form.setWindowTitle("Tri de chaînes de caractères");
  form.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QPalette colours = form.palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  form.setPalette(colours);
  form.setFont(FormFont());
  form.StatusBar1->setFont(StatusFont());
  form.resize(kClientWidth, kClientHeight);
  form.move(kWindowPosition);
}

// The status bar runs along the bottom, the panel along the right edge above it, and the list box
// fills the panel within fixed margins; the other controls keep their places at the top left.
void DockControls(TForm1& form) {
  auto* rows = new QVBoxLayout(&form);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* panelRow = new QHBoxLayout;
  panelRow->addStretch(1);
  panelRow->addWidget(form.Panel3);
  rows->addLayout(panelRow, 1);
  rows->addWidget(form.StatusBar1);
  form.Panel3->setFixedWidth(kPanelWidth);
  form.StatusBar1->setFixedHeight(kStatusBarHeight);

  auto* panelArea = new QVBoxLayout(form.Panel3);
  // The layout measures from inside the panel's edge, the margins from its outer corner.
  const int edge = form.Panel3->frameWidth();
  panelArea->setContentsMargins(kListBoxMargins - QMargins(edge, edge, edge, edge));
  panelArea->addWidget(form.ListBox1);
}

// Labels take the size of their text in the font the machine provides, as auto-sized labels do; the
// sizes in the layout are those of the designer's font.
void AutoSizeLabels(TForm1& form) {
  for (QLabel* label : {form.Label1, form.Label3, form.Label4}) label->adjustSize();
}

void SetTabOrder(TForm1& form) {
  QWidget* const order[] = {form.ListBox1,     form.ckBoxAfficherTableaux, form.edNBChaines,
                            form.edLenChaines, form.edProfondeurTri,       form.ckBoxDecroissant};
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void OnClick(TSpeedButton* button, TForm1* form, void (TForm1::*handler)(QObject*)) {
  QObject::connect(button, &QPushButton::clicked, form,
                   [=] { RunHandlingExceptions([=] { (form->*handler)(button); }); });
}

int32_t ReadParameter(const QLineEdit* field) { return StrToIntDef(field->text().toStdString(), 1); }

uint8_t ReadSortDirection() { return Form1->ckBoxDecroissant->isChecked() ? 0 : 1; }

// The milliseconds the sort of the list under test took, the two cursor changes around it included.
int32_t TimeSort(TSortRoutine sortRoutine, int32_t depth, uint8_t direction) {
  StartTick = ReadTickCounter();
  ToggleBusyCursor();
  sortRoutine(*ListUnderTest, depth, direction);
  ToggleBusyCursor();
  return static_cast<int32_t>(ReadTickCounter() - StartTick);
}

void RunBenchmarkSteps(std::string_view sortText, TSortRoutine sortRoutine, std::string_view resultFormat) {
  TStatusBar& status = *Form1->StatusBar1;
  status.SetSimpleText(kCreatingListText);
  const int32_t count = ReadParameter(Form1->edNBChaines);
  const int32_t length = ReadParameter(Form1->edLenChaines);
  ListUnderTest = GenerateRandomStringList(count, length);
  const int32_t depth = ReadParameter(Form1->edProfondeurTri);
  const uint8_t direction = ReadSortDirection();
  ShowMessage(kConfirmationText);
  Form1->ListBox1->Items().Clear();
  status.SetSimpleText(sortText);
  // The sort holds the window's thread, so nothing is painted until it ends: the sort text is painted
  // now, before the timing starts, to be seen while the sort runs.
  status.repaint();
  const int32_t elapsed = TimeSort(sortRoutine, depth, direction);
  status.SetSimpleText(ResultLine(resultFormat, count, length, elapsed));
  SetClipboardText(status.SimpleText());
  if (Form1->ckBoxAfficherTableaux->isChecked()) {
    ToggleBusyCursor();
    // The list is released next: the list box takes its strings over rather than sharing them, so
    // neither the listing nor the release touches them.
    Form1->ListBox1->Items().AddAll(std::move(*ListUnderTest));
    ToggleBusyCursor();
  }
  ListUnderTest.reset();
}

}  // namespace

TForm1::TForm1()
    : Panel3(MakePanel(this, "Panel3", {276, 0, 726, 490})),
      ListBox1(Make<TListBox>(Panel3, "ListBox1", {8, 45, 709, 430})),
      bnCreerListePuisTrierOmbrelis(Make<TSpeedButton>(this, "bnCreerListePuisTrierOmbrelis",
                                                       {12, 160, 253, 21},
                                                       "Créer liste de texte et trier avec Ombrelis")),
      StatusBar1(Make<TStatusBar>(this, "StatusBar1", {0, 490, 1002, 19})),
      ckBoxAfficherTableaux(Make<QCheckBox>(Panel3, "ckBoxAfficherTableaux", {10, 4, 255, 17},
                                            "Afficher liste de chaînes (pour petites listes)")),
      bCreerListeTextePuisTrieQuickSort(Make<TSpeedButton>(this, "bCreerListeTextePuisTrieQuickSort",
                                                           {12, 192, 253, 21},
                                                           "Créer liste de texte et trier avec QuickSort")),
      GroupBox1(Make<QGroupBox>(this, "GroupBox1", {12, 20, 253, 125}, " Paramètres du tri : ")),
      Label1(Make<QLabel>(GroupBox1, "Label1", {12, 23, 103, 13}, "Nombre de chaînes : ")),
      edNBChaines(Make<QLineEdit>(GroupBox1, "edNBChaines", {128, 19, 61, 21}, "200")),
      Label3(Make<QLabel>(GroupBox1, "Label3", {12, 46, 111, 13}, "Longueur de chacune :")),
      edLenChaines(Make<QLineEdit>(GroupBox1, "edLenChaines", {128, 42, 61, 21}, "250")),
      Label4(Make<QLabel>(GroupBox1, "Label4", {12, 73, 84, 13}, "Profondeur du tri :")),
      edProfondeurTri(Make<QLineEdit>(GroupBox1, "edProfondeurTri", {128, 68, 61, 21}, "250")),
      ckBoxDecroissant(
          Make<QCheckBox>(GroupBox1, "ckBoxDecroissant", {12, 95, 148, 17}, "Tri Décroissant/Croissant")) {
  ApplyWindowSettings(*this);
  DockControls(*this);
  AutoSizeLabels(*this);
  SetTabOrder(*this);
  OnClick(bnCreerListePuisTrierOmbrelis, this, &TForm1::bnCreerListePuisTrierOmbrelisClick);
  OnClick(bCreerListeTextePuisTrieQuickSort, this, &TForm1::bCreerListeTextePuisTrieQuickSortClick);
}

void TForm1::bnCreerListePuisTrierOmbrelisClick(QObject* /*Sender*/) {
  RunBenchmarkCommand("Ombrelis en cours ...", BucketStringSort, ResultFormat("Ombrelis"));
}

void TForm1::bCreerListeTextePuisTrieQuickSortClick(QObject* /*Sender*/) {
  RunBenchmarkCommand("Tri QuickSort Recursif en cours ...", PrefixQuickSort,
                      ResultFormat("QuickSort Recursif"));
}

void RunBenchmarkCommand(std::string_view sortText, TSortRoutine sortRoutine, std::string_view resultFormat) {
  try {
    RunBenchmarkSteps(sortText, sortRoutine, resultFormat);
  } catch (...) {
    ListUnderTest.reset();
    SetScreenCursor(crDefault);
    throw;
  }
}

void ToggleBusyCursor() { SetScreenCursor(ScreenCursor() == crHourGlass ? crDefault : crHourGlass); }

std::unique_ptr<TStringList> GenerateRandomStringList(int32_t count, int32_t length) {
  ToggleBusyCursor();
  TListBoxStrings& lines = Form1->ListBox1->Items();
  lines.Clear();
  auto list = NewRandomStringList(count, length);
  if (Form1->ckBoxAfficherTableaux->isChecked()) {
    // Shared, not copied: the list goes on to its sort while the list box keeps the order it was
    // made in.
    lines.AddAll(*list);
    Form1->StatusBar1->SetSimpleText(std::string(kLineCountText) + IntToStr(lines.Count()));
  }
  ToggleBusyCursor();
  return list;
}

}  // namespace ombrelis
