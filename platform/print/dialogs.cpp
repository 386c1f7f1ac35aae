/*
 * Builds the two printing dialogs in code and turns the user's answers into a Setup or a
 * PrintChoice. askSetup and askPrint create the dialog on the stack, let beforeShow alter it, hand
 * it to the message service and then read the widgets while the dialog still lives. The widgets
 * hold the state in between; SetupDialog also keeps the Setup it started from, so that what it did
 * not offer comes back unchanged. Both dialogs share the button row and the bounded spin boxes
 * made by the helpers at the top.
 */
#include "platform/print/dialogs.h"

#include "platform/ui/messageservice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace print {

namespace {

constexpr int kMaximoCopias = 999;

// The same two texts label the buttons in botones and go to runDialog, and their order counts:
// position 0 accepts, and the ask functions compare the answer with 0.
const QStringList& respuestas() {
    static const QStringList r = {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")};
    return r;
}

// "&Aceptar" ends the dialog with 1 and "&Cancelar" rejects it, as runDialog expects.
void botones(QDialog& dialogo, QBoxLayout& donde) {
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    auto* aceptar = new QPushButton(respuestas().at(0), &dialogo);
    aceptar->setObjectName(QStringLiteral("BotonAceptar"));
    aceptar->setDefault(true);
    auto* cancelar = new QPushButton(respuestas().at(1), &dialogo);
    cancelar->setObjectName(QStringLiteral("BotonCancelar"));
    fila->addWidget(aceptar);
    fila->addWidget(cancelar);
    donde.addLayout(fila);
    // The dialog is also the context object of the connection, so the lambda cannot run with its
    // reference once the dialog is destroyed.
    QObject::connect(aceptar, &QPushButton::clicked, &dialogo, [&dialogo] { dialogo.done(1); });
    QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
}

// The start value is forced into the range: with 1 to 999, a value of 0 starts at 1 and 5000 at
// 999. A maximum below the minimum is raised to it, because std::clamp requires bounds that are
// not crossed.
QSpinBox* contador(QWidget* padre, const char* nombre, int minimo, int maximo, int valor) {
    auto* s = new QSpinBox(padre);
    s->setObjectName(QString::fromLatin1(nombre));
    s->setRange(minimo, std::max(minimo, maximo));
    s->setValue(std::clamp(valor, minimo, std::max(minimo, maximo)));
    return s;
}

}  // namespace

// The position links the combo box to the name: SetupDialog adds the captions in this order and
// setup() looks the name up by the selected index. The empty name must stay first, because index 0
// is also the fallback for a paper not found here.
const QList<Paper>& papers() {
    static const QList<Paper> list = {
        {QString(), QStringLiteral("El de la impresora")},
        {QStringLiteral("A4"), QStringLiteral("A4")},
        {QStringLiteral("A3"), QStringLiteral("A3")},
        {QStringLiteral("A5"), QStringLiteral("A5")},
        {QStringLiteral("Letter"), QStringLiteral("Carta")},
        {QStringLiteral("Legal"), QStringLiteral("Legal")},
    };
    return list;
}

SetupDialog::SetupDialog(const Setup& setup, bool paperAndOrientation, QWidget* parent)
    : QDialog(parent), start_(setup), paperAndOrientation_(paperAndOrientation) {
    setObjectName(QStringLiteral("ConfigurarImpresora"));
    setWindowTitle(QStringLiteral("Configurar impresora"));
    auto* principal = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    principal->addLayout(campos);

    printer = new QComboBox(this);
    printer->setObjectName(QStringLiteral("Impresora"));
    printer->addItems(printers());
    const QString actual = setup.printer.isEmpty() ? currentPrinter() : setup.printer;
    // a printer the system no longer lists is still shown as the one chosen
    if (!actual.isEmpty() && printer->findText(actual) < 0) printer->addItem(actual);
    // When there is no printer to start from, the name is empty, findText gives -1 and nothing is
    // selected; setup() then returns an empty name, which stands for the current printer.
    printer->setCurrentIndex(printer->findText(actual));
    campos->addRow(QStringLiteral("Impresora"), printer);

    paper = new QComboBox(this);
    paper->setObjectName(QStringLiteral("Papel"));
    // Stays at the first entry when no name matches. Case is ignored, so "a4" selects index 1, and
    // an empty paper matches the empty name at index 0.
    int elegido = 0;
    for (qsizetype i = 0; i < papers().size(); ++i) {
        paper->addItem(papers().at(i).caption);
        if (papers().at(i).name.compare(setup.options.paper, Qt::CaseInsensitive) == 0)
            elegido = int(i);
    }
    paper->setCurrentIndex(elegido);
    auto* orientacion = new QGroupBox(QStringLiteral("Orientación"), this);
    orientacion->setObjectName(QStringLiteral("Orientacion"));
    auto* orientaciones = new QHBoxLayout(orientacion);
    // Both buttons have the group box as parent, which makes them exclude each other.
    portrait = new QRadioButton(QStringLiteral("Vertical"), orientacion);
    portrait->setObjectName(QStringLiteral("Vertical"));
    landscape = new QRadioButton(QStringLiteral("Horizontal"), orientacion);
    landscape->setObjectName(QStringLiteral("Horizontal"));
    orientaciones->addWidget(portrait);
    orientaciones->addWidget(landscape);
    (setup.options.landscape ? landscape : portrait)->setChecked(true);
    if (paperAndOrientation) {
        campos->addRow(QStringLiteral("Papel"), paper);
        campos->addRow(orientacion);
    } else {
        // The widgets exist even when not offered, so the public pointers are valid for
        // beforeShow. As children of the dialog outside its layout they would still be drawn,
        // hence the hiding.
        paper->hide();
        orientacion->hide();
    }

    copies = contador(this, "Copias", 1, kMaximoCopias, setup.options.copies);
    campos->addRow(QStringLiteral("Copias"), copies);
    botones(*this, *principal);
}

// Overwrites a copy of the initial setup with what was offered. While paper and orientation are
// hidden those two keep their initial values, even a paper name that is not in papers().
Setup SetupDialog::setup() const {
    Setup s = start_;
    s.printer = printer->currentText();
    if (paperAndOrientation_) {
        s.options.paper = papers().value(paper->currentIndex()).name;
        s.options.landscape = landscape->isChecked();
    }
    s.options.copies = copies->value();
    return s;
}

PrintDialog::PrintDialog(const QString& printerName, int pageCount, int copyCount, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DialogoImprimir"));
    setWindowTitle(QStringLiteral("Imprimir"));
    auto* principal = new QVBoxLayout(this);
    printer = new QLabel(QStringLiteral("Impresora: ") + printerName, this);
    printer->setObjectName(QStringLiteral("Impresora"));
    principal->addWidget(printer);

    auto* intervalo = new QGroupBox(QStringLiteral("Intervalo de páginas"), this);
    intervalo->setObjectName(QStringLiteral("Intervalo"));
    auto* rejilla = new QGridLayout(intervalo);
    all = new QRadioButton(QStringLiteral("Todas"), intervalo);
    all->setObjectName(QStringLiteral("Todas"));
    range = new QRadioButton(QStringLiteral("Páginas"), intervalo);
    range->setObjectName(QStringLiteral("Paginas"));
    // A document of 0 pages still gets the range 1 to 1.
    const int ultima = std::max(1, pageCount);
    from = contador(intervalo, "Desde", 1, ultima, 1);
    to = contador(intervalo, "Hasta", 1, ultima, ultima);
    rejilla->addWidget(all, 0, 0, 1, 5);
    rejilla->addWidget(range, 1, 0);
    rejilla->addWidget(new QLabel(QStringLiteral("desde"), intervalo), 1, 1);
    rejilla->addWidget(from, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("hasta"), intervalo), 1, 3);
    rejilla->addWidget(to, 1, 4);
    // Comes before the connections below, and the counters already have their values, so building
    // the dialog leaves "Todas" chosen. Afterwards a changed counter selects the range, also when
    // beforeShow changes it.
    all->setChecked(true);
    // changing a page number is choosing the range
    for (QSpinBox* s : {from, to})
        connect(s, &QSpinBox::valueChanged, this, [this] { range->setChecked(true); });
    principal->addWidget(intervalo);

    auto* filaCopias = new QFormLayout;
    copies = contador(this, "Copias", 1, kMaximoCopias, copyCount);
    filaCopias->addRow(QStringLiteral("Copias"), copies);
    principal->addLayout(filaCopias);
    botones(*this, *principal);
}

std::optional<Setup> askSetup(const Setup& current, bool paperAndOrientation,
                              const std::function<void(QDialog&)>& beforeShow) {
    SetupDialog dialogo(current, paperAndOrientation);
    if (beforeShow) beforeShow(dialogo);
    // 0 is the position of the accepting text in respuestas(); another answer counts as cancelled
    // and the widgets are not read.
    if (ui::messages().runDialog(dialogo, dialogo.windowTitle(), QString(), respuestas()) != 0)
        return std::nullopt;
    return dialogo.setup();
}

std::optional<PrintChoice> askPrint(const QString& printer, int pageCount, int copies,
                                    const std::function<void(QDialog&)>& beforeShow) {
    PrintDialog dialogo(printer, pageCount, copies);
    if (beforeShow) beforeShow(dialogo);
    if (ui::messages().runDialog(dialogo, dialogo.windowTitle(), printer, respuestas()) != 0)
        return std::nullopt;
    PrintChoice eleccion;
    eleccion.copies = dialogo.copies->value();
    // The counters matter just while "Páginas" is checked. With 12 pages and counters at 3 and 5,
    // the result is 3 to 5 for the range and 1 to 12 for "Todas".
    eleccion.from = dialogo.range->isChecked() ? dialogo.from->value() : 1;
    eleccion.to = dialogo.range->isChecked() ? dialogo.to->value() : std::max(1, pageCount);
    // The two counters do not limit each other, so 5 to 3 can be entered. The dialog is not shown
    // again; the caller gets the same empty result as for a cancel.
    if (eleccion.from > eleccion.to) {
        ui::messages().error(QStringLiteral("Imprimir"),
                             QStringLiteral("La página inicial (%1) es posterior a la final (%2).")
                                 .arg(eleccion.from)
                                 .arg(eleccion.to));
        return std::nullopt;
    }
    return eleccion;
}

}  // namespace print
