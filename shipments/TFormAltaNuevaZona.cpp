/*
 * Lets the user complete a zone that is already being inserted, editing the shared tables of Datos
 * directly rather than a copy. Name and code are bound to the zone's own source, while agency and
 * warehouse go to the origin row in RxZonas. The caller must therefore have both records pending
 * before Ejecutar runs. A decision can arrive through the dialog's own buttons or as an answer of
 * the message service, and hecho_ tells the two apart so that Aceptar or Cancelar runs once for
 * it.
 */
#include "shipments/TFormAltaNuevaZona.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/bordefijo.h"
#include "components/controles/tvddbedit.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shipments/zonas.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

TFormAltaNuevaZona::TFormAltaNuevaZona(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAltaNuevaZona"));
    setWindowTitle(QStringLiteral("Alta Nueva Zona"));
    controles::BordeDialogoFijo(*this);
    auto* l = new QGridLayout(this);
    const auto edit = [this](const char* Nombre, data::DataSource* Fuente, const char* Campo,
                             QLabel* Titulo) {
        return EditZona(this, Nombre, Fuente, Campo, Titulo, false);
    };
    const auto nombre = [this](const char* Objeto, const char* Campo) {
        return EditZona(this, Objeto, &Datos->dsRxZonas, Campo, nullptr, true);
    };
    const auto lookup = [this](const char* Objeto, const char* Campo, QLabel* Titulo) {
        return LookupZona(this, Objeto, &Datos->dsRxZonas, Campo, Titulo);
    };
    auto* lNombre = new QLabel(QStringLiteral("Nombre Zona"), this);
    auto* lCodigo = new QLabel(QStringLiteral("Código Zona"), this);
    auto* lAgencia = new QLabel(QStringLiteral("Agencia"), this);
    auto* lAlmacen = new QLabel(QStringLiteral("Almacén"), this);
    vdDBEditNombreZona = edit("vdDBEditNombreZona", &Datos->dsZonas, "NOMBREZONA", lNombre);
    vdDBEditCodigoZona = edit("vdDBEditCodigoZona", &Datos->dsZonas, "CODIGOZONA", lCodigo);
    vdDBEditCodigoZona->setFixedWidth(80);
    vdDBEditLookupAgencia = lookup("vdDBEditLookupAgencia", "CODIGOAGENCIA", lAgencia);
    vdDBEditNombreAgencia = nombre("vdDBEditNombreAgencia", "NOMBREAGENCIA");
    vdDBEditLookupAlmacen = lookup("vdDBEditLookupAlmacen", "CODIGOALMACEN", lAlmacen);
    vdDBEditNombreAlmacen = nombre("vdDBEditNombreAlmacen", "NOMBREALMACEN");
    PrepararLookupAgenciaZona(*vdDBEditLookupAgencia);
    PrepararLookupAlmacenZona(*vdDBEditLookupAlmacen);
    // Runs when the lookup confirms a choice: the lookup's result dataset goes to the zone helper,
    // which is how the picked agency reaches the origin. The warehouse lookup below works the same
    // way.
    vdDBEditLookupAgencia->OnConfirmarCambios = [this](QWidget&) {
        AplicarAgenciaZona(vdDBEditLookupAgencia->DataSetResultado());
    };
    vdDBEditLookupAlmacen->OnConfirmarCambios = [this](QWidget&) {
        AplicarAlmacenZona(vdDBEditLookupAlmacen->DataSetResultado());
    };

    l->addWidget(lNombre, 0, 0);
    l->addWidget(vdDBEditNombreZona, 0, 1, 1, 2);
    l->addWidget(lCodigo, 1, 0);
    l->addWidget(vdDBEditCodigoZona, 1, 1);
    l->addWidget(lAgencia, 2, 0);
    l->addWidget(vdDBEditLookupAgencia, 2, 1);
    l->addWidget(vdDBEditNombreAgencia, 2, 2);
    l->addWidget(lAlmacen, 3, 0);
    l->addWidget(vdDBEditLookupAlmacen, 3, 1);
    l->addWidget(vdDBEditNombreAlmacen, 3, 2);
    vdDBEditNombreAgencia->setMinimumWidth(35 * fontMetrics().averageCharWidth());
    vdDBEditNombreAlmacen->setMinimumWidth(35 * fontMetrics().averageCharWidth());
    // a fixed border: the dialog keeps its size, also while a caption turns bold
    l->setSizeConstraint(QLayout::SetFixedSize);
    // The caption column is reserved at the width of the widest caption measured in bold. If that
    // were 90 pixels with a label margin of 0, the column would get 90 + 0 + 2 = 92.
    int Titulos = 0;
    for (const QLabel* t : {lNombre, lCodigo, lAgencia, lAlmacen}) {
        QFont Negrita = t->font();
        Negrita.setBold(true);
        Titulos = std::max(Titulos, QFontMetrics(Negrita).horizontalAdvance(t->text()));
    }
    l->setColumnMinimumWidth(0, Titulos + 2 * lNombre->margin() + 2);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnCancelar);
    l->addLayout(botones, 4, 0, 1, 3);
    // hecho_ and done(1) are reached only after Aceptar returns true. A refused post, whether
    // reported by false or by an exception, leaves the dialog open and hecho_ false.
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        if (!Aceptar()) return;
        hecho_ = true;
        done(1);
    });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] {
        Cancelar();
        hecho_ = true;
        done(2);
    });
}

TFormAltaNuevaZona::~TFormAltaNuevaZona() = default;

// AlMostrar runs once, before the loop, so it is not repeated when a refused post shows the dialog
// again.
int TFormAltaNuevaZona::Ejecutar(const std::function<void(QDialog&)>& AlMostrar) {
    if (AlMostrar) AlMostrar(*this);
    const QStringList Respuestas = {QStringLiteral("Aceptar"), QStringLiteral("Cancelar")};
    for (;;) {
        // Cleared before each showing: a true left by an earlier Ejecutar on the same dialog would
        // make an answer given without the buttons look already handled.
        hecho_ = false;
        const int r = ui::messages().runDialog(*this, windowTitle(), windowTitle(), Respuestas);
        if (r == 1 && !hecho_) Cancelar();
        // Any result other than 0 ends here, including -1, which touches neither table. A 0 goes
        // on only if the button did not already post the zone.
        if (r != 0 || hecho_) return r;
        bool Aceptado = false;
        // Aceptado starts false, so a post that throws counts as refused and the loop asks again.
        ui::guard([&] { Aceptado = Aceptar(); });
        if (Aceptado) return r;
    }
}

// Success is judged by the state after the post: a table still editing means refusal. With the
// table closed or not editing there is nothing to post and the result is true.
bool TFormAltaNuevaZona::Aceptar() {
    data::DataSet& Zona = Datos->tZonas;
    if (Zona.active() && Zona.editing()) Zona.post();
    return !(Zona.active() && Zona.editing());
}

void TFormAltaNuevaZona::Cancelar() {
    // the zone first: its cancel leaves the origins as they were before the insert
    if (Datos->tZonas.active() && Datos->tZonas.editing()) Datos->tZonas.cancel();
    // Checked after the zone's cancel, which may already have changed the state of the origins.
    // Only a row being inserted is dropped; an origin in any other state is left alone.
    if (Datos->RxZonas.active() && Datos->RxZonas.state() == data::State::Insert)
        Datos->RxZonas.cancel();
}

void TFormAltaNuevaZona::keyPressEvent(QKeyEvent* Evento) {
    // Esc is the cancel button's; the frame's close leaves the zone pending
    if (Evento->key() == Qt::Key_Escape && Evento->modifiers() == Qt::NoModifier) {
        // Clicking the button runs the whole cancel path. QDialog's own handling of Esc would only
        // reject the dialog, without Cancelar.
        BitBtnCancelar->click();
        return;
    }
    QDialog::keyPressEvent(Evento);
}
