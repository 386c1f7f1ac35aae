/*
 * A line edit tied to a dataset field that looks codes up with its own SQL statement. A typed code
 * is found by CargarDataSetResultadoSinVentana and a picked one comes from abrirScan; both pass
 * the row to copiarFila, which stores it in DataSetResultado_ and puts the code in the edit.
 * confirmarCambios then writes the field and calls OnConfirmarCambios. FDataSetCargado ties these
 * steps together: it is cleared on entering the edit, set once a row is copied, and read by salida
 * to decide whether the text still has to be confirmed.
 */
#include "components/busqueda/tvddbeditlookup.h"

#include "components/busqueda/sentenciabusqueda.h"
#include "components/camposdataset.h"
#include "components/controles/teclado.h"
#include "platform/data/field.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/ui/guard.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

namespace {

// Field sizes of the result table stop here.
constexpr int kTamanoMaximo = 8190;
// The width setVisibleButton gives a shown button, replacing one set earlier with setWidthButton.
constexpr int kAnchoBoton = 16;

QString conSaltos(const QString& titulo, const QString& texto) {
    return titulo + QStringLiteral("\r\n") + texto;
}

// The button's two pictures, drawn here: three dots, dark while enabled and grey when not.
QPixmap iconoBoton(bool encendido) {
    QPixmap pixmap(12, 12);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(encendido ? QColor(0, 0, 0) : QColor(160, 160, 160));
    // The dots are 2 pixels wide and start at x = 1, 5 and 9, which fits the 12 pixels.
    for (int i = 0; i < 3; ++i) painter.drawRect(1 + 4 * i, 8, 2, 2);
    return pixmap;
}

bool esTeclaFuncion(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F12;
}

bool esModificador(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

// Errors the caller must not swallow: the scripted answers' own failures.
void relanzarGuion(const std::exception& e) {
    // The bare throw passes on the exception being handled with its real type. It therefore has to
    // be called from inside a catch block; elsewhere it would end the program.
    if (dynamic_cast<const ui::ScriptError*>(&e)) throw;
}

}  // namespace

TvdDBEditLookup::TvdDBEditLookup(QWidget* parent)
    : QLineEdit(parent), resaltado_(*this, controles::ModoResaltado::Combo, QPalette::Base) {
    try {
        query_.setName(QStringLiteral("Q_") + objectName());
        DataSetResultado_.setName(QStringLiteral("DataSetResultado"));
        resaltado_.alPerderEtiquetas = [this] { resaltado_.setActivo(false); };
        enlace_.alMostrar = [this] { mostrarCampo(); };
        // An empty edit is not written to the field, here or in confirmarCambios.
        enlace_.alEscribir = [this] {
            if (data::Field* f = enlace_.field(); f && !text().isEmpty()) f->setText(text());
        };
        // textEdited is sent for the user's changes and not for setText, so textoEditado can set
        // the text without calling itself.
        connect(this, &QLineEdit::textEdited, this, &TvdDBEditLookup::textoEditado);

        boton_ = new QToolButton(this);
        boton_->setObjectName(QStringLiteral("BotonLookup"));
        // A click on the button must not take the focus from the edit, as that would run salida in
        // the middle of the operation.
        boton_->setFocusPolicy(Qt::NoFocus);
        boton_->setCursor(Qt::ArrowCursor);
        connect(boton_, &QToolButton::clicked, this, &TvdDBEditLookup::pulsarBoton);
        ponerImagen();
        resize(135, sizeHint().height());
        // A widget not yet shown gets its resize event later, so the button is placed explicitly.
        colocarBoton();
    } catch (const std::exception& e) {
        avisoPlano(conSaltos(QStringLiteral("Error en Create"), textoExcepcion(e)));
    }
}

TvdDBEditLookup::~TvdDBEditLookup() {
    try {
        // Closing can fail, and an exception leaving a destructor would end the program, so it is
        // reported here instead.
        query_.close();
        DataSetResultado_.close();
    } catch (const std::exception& e) {
        avisoPlano(conSaltos(QStringLiteral("Error en Destroy"), textoExcepcion(e)));
    }
}

// ---------------------------------------------------------------------------------------------
// Statement and parameters

void TvdDBEditLookup::setSQL(const QStringList& lineas) {
    try {
        // Setting the same lines again leaves the statement and the parameter list alone. The
        // values held are still handed to the query below.
        if (lineas != SQL_) {
            SQL_ = lineas;
            const QString texto = busqueda::texto(SQL_);
            query_.setSelectSql(texto);
            ParametrosSQL_.assign(db::parseParameters(texto).names);
        }
        for (int i = 0; i < ParametrosSQL_.count(); ++i) {
            const data::Param& p = ParametrosSQL_.at(i);
            // A name the query does not have is skipped.
            if (data::Param* q = query_.params().find(p.name())) q->setValue(p.value());
        }
    } catch (const std::exception& e) {
        relanzarGuion(e);
        avisoPlano(conSaltos(QStringLiteral("Error en SetSQL"), textoExcepcion(e)));
    }
}

void TvdDBEditLookup::setParametrosSQL(const data::Params& parametros) {
    try {
        QStringList nombres;
        for (int i = 0; i < parametros.count(); ++i) nombres << parametros.at(i).name();
        // The list is replaced by the names given, so parameters missing from `parametros` are
        // dropped. With the names in place, byName finds each one below.
        ParametrosSQL_.assign(nombres);
        for (int i = 0; i < parametros.count(); ++i) {
            const data::Param& p = parametros.at(i);
            ParametrosSQL_.byName(p.name()).setValue(p.value());
            if (data::Param* q = query_.params().find(p.name())) q->setValue(p.value());
        }
    } catch (const std::exception& e) {
        relanzarGuion(e);
        avisoPlano(conSaltos(QStringLiteral("Error en SetParams"), textoExcepcion(e)));
    }
}

data::Param& TvdDBEditLookup::ParamByName(const QString& Valor) {
    try {
        return ParametrosSQL_.byName(Valor);
    } catch (const std::exception& e) {
        avisoPlano(conSaltos(QStringLiteral("Error en ParamByName"), textoExcepcion(e)));
    }
    // callers assign to the result at once: give them one that belongs to no statement, and
    // that stays valid as long as the edit
    sueltos_.push_back(std::make_unique<data::Param>(Valor));
    return *sueltos_.back();
}

void TvdDBEditLookup::setOpcionesBusqueda(TOpciones opciones) {
    // Three options are independent and pass as they come. The other four form two pairs whose
    // members exclude each other.
    TOpciones out = opciones & (TOpciones(TOpcion::Incluir_Valores_Repetidos) |
                                TOpcion::Es_Compras | TOpcion::Usar_Datos_Auxiliares);
    const auto exclusivas = [&](TOpcion a, TOpcion b) {
        // Equal flags add nothing: if both company filters are requested, neither is kept. With
        // just one set, the mask adds that one.
        if (opciones.testFlag(a) != opciones.testFlag(b)) out |= opciones & (TOpciones(a) | b);
    };
    exclusivas(TOpcion::Filtrar_por_Grupo_de_Empresas, TOpcion::Filtrar_por_Empresa);
    exclusivas(TOpcion::Es_Tabla_Articulos, TOpcion::Es_Tabla_Clientes);
    OpcionesBusqueda_ = out;
}

bool TvdDBEditLookup::operativo() const {
    // The condition for the search keys and the button's window: an open connection and a
    // statement that is not blank.
    return DataBase_ && DataBase_->attached() && !busqueda::texto(SQL_).trimmed().isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Finding a code

void TvdDBEditLookup::CargarDataSetResultadoSinVentana(const QString& TextoBusqueda,
                                                       bool Ejecutar_ConfirmarCambios, bool Primero,
                                                       bool Ultimo) {
    if (!DataBase_ || !DataBase_->attached()) return;
    // The query is borrowed for the filtered statement, and its own text is put back on success
    // and on failure.
    const QString anterior = query_.selectSql();
    // Errors while restoring are dropped so they cannot hide the one being handled. Restoring
    // closes the query, so the row has to be copied before this runs.
    const auto reponer = [&] {
        try {
            query_.close();
            query_.setSelectSql(anterior);
        } catch (...) {
        }
    };
    try {
        // Cleared first, so when no row matches the caller sees false and not the result of an
        // earlier search.
        FDataSetCargado = false;
        query_.close();
        query_.setDatabase(DataBase_);
        query_.setTransaction(&DataBase_->defaultTransaction());

        busqueda::PeticionBusqueda peticion;
        peticion.lineas = SQL_;
        peticion.texto = TextoBusqueda;
        peticion.filtrarEmpresa = OpcionesBusqueda_.testFlag(TOpcion::Filtrar_por_Empresa);
        peticion.filtrarGrupoEmpresas =
            OpcionesBusqueda_.testFlag(TOpcion::Filtrar_por_Grupo_de_Empresas);
        peticion.valorGrupoEmpresas = ValorGrupoEmpresas;
        const busqueda::SentenciaScan sentencia = busqueda::construirBusqueda(peticion);
        query_.setSelectSql(busqueda::texto(sentencia.lineas));
        // The statement has just changed, so the caller's values are handed over again before
        // opening. The search values follow, and there are none when the code column is an
        // aggregate.
        for (int i = 0; i < ParametrosSQL_.count(); ++i) {
            const data::Param& p = ParametrosSQL_.at(i);
            if (data::Param* q = query_.params().find(p.name())) q->setValue(p.value());
        }
        for (const auto& v : sentencia.parametros)
            if (data::Param* q = query_.params().find(v.first)) q->setValue(v.second);
        query_.open();

        QString buscado = TextoBusqueda;
        // `Primero` and `Ultimo` replace the text sought with the code of an end row, so locate
        // then finds that row. If both are set, the last row wins.
        if (Primero && !query_.isEmpty()) {
            query_.first();
            buscado = query_.field(0)->asString();
        }
        if (Ultimo && !query_.isEmpty()) {
            query_.last();
            buscado = query_.field(0)->asString();
        }
        // The condition matches by prefix, so "10" can also bring 100 and 1000; locate picks the
        // exact code, ignoring case. While completing a typed text a partial match is enough.
        if (query_.fieldCount() > 0 &&
            query_.locate(query_.field(0)->fieldName(), buscado,
                          {.caseInsensitive = true, .partialKey = autoScanEnCurso_})) {
            // Passed as false so that copiarFila does not confirm: confirmarCambios calls this
            // method itself.
            copiarFila(query_, false);
            if (Ejecutar_ConfirmarCambios) {
                // The handler must read DataSetResultado_ during the call, because the table is
                // closed right after it.
                if (OnConfirmarCambios) OnConfirmarCambios(*this);
                DataSetResultado_.close();
                FDataSetCargado = false;
            }
        }
        reponer();
    } catch (const std::exception& e) {
        // Restoring comes before the rethrow. Its inner catch has finished by then, so the throw
        // below still refers to `e`.
        reponer();
        if (!seMuestraEnApertura(e)) throw;
        avisoPlano(QStringLiteral("Error al Cargar el DataSet Resultado \"Sin Ventana\":\r\n") +
                   objectName() + QStringLiteral("\r\n") + textoExcepcion(e));
    }
}

void TvdDBEditLookup::copiarFila(data::DataSet& origen, bool desdeScan) {
    try {
        DataSetResultado_.close();
        // The result table takes the columns of the origin but no rows; a single row is appended
        // below.
        DataSetResultado_.copyStructure(origen);
        for (int i = 0; i < DataSetResultado_.fieldCount(); ++i) {
            data::Field* f = DataSetResultado_.field(i);
            // Sizes are capped before the table is opened with them.
            if (f->size() > kTamanoMaximo) f->setSize(kTamanoMaximo);
        }
        try {
            DataSetResultado_.open();
        } catch (const std::exception& e) {
            if (!seMuestraEnApertura(e)) throw;
            avisoPlano(textoExcepcion(e));
            // When the table cannot be opened and the error is one to show, the method ends here
            // with the edit's text unchanged.
            FDataSetCargado = false;
            return;
        }
        DataSetResultado_.append();
        for (int i = 0; i < DataSetResultado_.fieldCount(); ++i) {
            data::Field* f = DataSetResultado_.field(i);
            f->setValue(origen.fieldByName(f->fieldName()).value());
        }
        DataSetResultado_.post();
        // Must be set before confirmarCambios is called below, which would otherwise search for
        // the code again.
        FDataSetCargado = true;

        const QString codigo = origen.field(0)->asString();
        if (enlace_.enlazado()) {
            data::DataSet* ds = enlace_.link().dataSet();
            // confirmarCambios writes the field only while its dataset is editing, so editing
            // starts before the new code is shown.
            if (ds && ds->active() && !ds->editing()) ds->edit();
        }
        setText(codigo);
        // A row picked in the window is confirmed at once. For a typed code the caller goes on
        // with the confirmation.
        if (desdeScan) confirmarCambios();
    } catch (...) {
        FDataSetCargado = false;
        throw;
    }
}

void TvdDBEditLookup::confirmarCambios() {
    try {
        // On leaving with a typed code this finds its row, and copiarFila replaces the text with
        // the code as stored. If nothing is found the typed text still goes to the field, but
        // OnConfirmarCambios is not called.
        if (!FDataSetCargado) CargarDataSetResultadoSinVentana(text(), false, false, false);
        if (enlace_.enlazado()) {
            data::DataSet* ds = enlace_.link().dataSet();
            data::Field* f = enlace_.field();
            const bool soloLectura = f && f->readOnly();
            if (ds && ds->editing() && f && !soloLectura) {
                enlace_.link().modified();
                if (!text().isEmpty()) f->setText(text());
            }
            // A read-only field is neither written nor announced. An edit with no field has
            // nothing to write, so the branch below just calls the handler.
            if (FDataSetCargado && !soloLectura && OnConfirmarCambios) OnConfirmarCambios(*this);
        } else if (FDataSetCargado && OnConfirmarCambios) {
            OnConfirmarCambios(*this);
        }
        // The tables are closed but FDataSetCargado stays true, which keeps salida from confirming
        // the same code again.
        DataSetResultado_.close();
        query_.close();
    } catch (const ui::Abort&) {
    } catch (const std::exception& e) {
        relanzarGuion(e);
        avisoPlano(conSaltos(QStringLiteral("Error en ConfirmarCambios"), textoExcepcion(e)));
    }
}

// ---------------------------------------------------------------------------------------------
// The search window

void TvdDBEditLookup::abrirScan(int tipo) {
    if (isReadOnly()) return;
    // The window lives until the end of this method, so the chosen row has to be copied before
    // then.
    TvdScan scan(window());
    const TOpciones o = OpcionesBusqueda_;
    // `tipo` picks the search: 0 for the code, 1 for the start of the name and 2 for any part of
    // it. The current text goes along as the text to look for.
    scan.Inicializar(
        o.testFlag(TOpcion::Es_Compras), o.testFlag(TOpcion::Es_Tabla_Articulos),
        o.testFlag(TOpcion::Es_Tabla_Clientes), o.testFlag(TOpcion::Incluir_Valores_Repetidos),
        o.testFlag(TOpcion::Filtrar_por_Empresa),
        o.testFlag(TOpcion::Filtrar_por_Grupo_de_Empresas), ValorGrupoEmpresas, tipo, SQL_,
        FormatoCampos, OrigenFormatoCampos, text(), Caption_Ventana, DataBase_, ParametrosSQL_,
        Ventana_Scan_Grande, Funcionamiento_Grande, Control_En_Rejilla, Contar_Registros_Seleccion,
        o.testFlag(TOpcion::Usar_Datos_Auxiliares), Datos_Auxiliares_.CodigoTarifaVentas(),
        Datos_Auxiliares_.NombreTarifaVentas(), Datos_Auxiliares_.CodigoTarifaCliente(),
        Datos_Auxiliares_.NombreTarifaCliente(), Datos_Auxiliares_.CodigoAlmacen(),
        Datos_Auxiliares_.NombreAlmacen(), Caracteres_Ignorar_Busqueda_F2);
    scan.FOnF6Click = OnBotonF6Click;
    // Accepting an empty list is not a choice, and the edit keeps its text.
    if (scan.Ejecutar() == QDialog::Accepted && scan.vdQueryScan.active() &&
        !scan.vdQueryScan.isEmpty())
        copiarFila(scan.vdQueryScan, true);
    scan.vdQueryScan.close();
}

void TvdDBEditLookup::pulsarBoton() {
    try {
        // Taken before the window opens: entering the edit clears FDataSetCargado, which must
        // happen before a picked row sets it.
        setFocus();
        if (operativo()) abrirScan(0);
        // Called even when there is no usable statement, so the button can serve the owner alone.
        if (OnButtonClick) OnButtonClick(*this);
        setFocus();
        boton_->update();
    } catch (const std::exception& e) {
        // A scripted failure rethrown here leaves the method, because the catch below does not
        // cover its sibling.
        relanzarGuion(e);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Keys, focus and the field

void TvdDBEditLookup::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (operativo()) {
        // Enter is answered with postearTab and does not reach QLineEdit. The text is then
        // confirmed by salida.
        if (controles::esEnter(key)) {
            controles::postearTab(*this);
            controles::avisarTecla(OnKeyDown, *this, *event);
            event->accept();
            return;
        }
        // meant for the grid the edit works in: a container that takes no focus keeps it here
        QWidget* padre = parentWidget();
        if ((key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down) && padre &&
            padre->focusPolicy() != Qt::NoFocus) {
            padre->setFocus();
            // The event queue takes ownership of the event, so it must be created with new and not
            // deleted here.
            QCoreApplication::postEvent(
                padre, new QKeyEvent(QEvent::KeyPress, key, event->modifiers(), event->text()));
            event->accept();
            return;
        }
        // F2, F4 and F5 open the window with search types 0, 1 and 2; -1 means another key.
        const int tipo = key == Qt::Key_F2 ? 0 : key == Qt::Key_F4 ? 1 : key == Qt::Key_F5 ? 2 : -1;
        if (tipo >= 0) {
            ui::guard([&] { abrirScan(tipo); });
            controles::avisarTecla(OnKeyDown, *this, *event);
            // handled here: an ignored F2 would reach the grid or window around the edit
            event->accept();
            boton_->update();
            return;
        }
    }
    // False from avisarTecla stops the key here. Tab and Backtab skip that call and always go on
    // to QLineEdit.
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab &&
        !controles::avisarTecla(OnKeyDown, *this, *event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // the Enter character never beeps nor reaches the window's default button
    if (controles::esEnter(key)) event->accept();
    boton_->update();
}

void TvdDBEditLookup::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (!AutoScan) return;
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // After a deletion the count restarts at the cursor and no search is made, otherwise the
        // removed characters would be completed again.
        Contador_AutoScan = cursorPosition();
        return;
    }
    if (controles::esEnter(key)) {
        ui::guard([this] { salida(); });
        return;
    }
    // These keys add no character to the text, and a repeated release would be counted more than
    // once.
    if (esTeclaFuncion(key) || esModificador(key) || event->isAutoRepeat()) return;
    ++Contador_AutoScan;
    // The typed part is kept apart now, because the search may replace the whole text with the
    // code found.
    const QString tecleado = text().left(Contador_AutoScan);
    ui::guard([&] {
        // Makes locate accept a partial match. It is reset on both ways out, or later
        // confirmations would accept one too.
        autoScanEnCurso_ = true;
        try {
            CargarDataSetResultadoSinVentana(text(), false, false, false);
        } catch (...) {
            autoScanEnCurso_ = false;
            throw;
        }
        autoScanEnCurso_ = false;
        if (!FDataSetCargado || DataSetResultado_.fieldCount() == 0) return;
        // With "12" typed and 1205 found, the edit shows 1205 with "05" selected. The next key
        // replaces the selection, and the count goes on from 2 to 3.
        const QString resto = DataSetResultado_.field(0)->asString().mid(tecleado.size());
        setText(tecleado + resto);
        setSelection(int(tecleado.size()), int(resto.size()));
        // The completion is just a proposal, so leaving the edit must still search and confirm the
        // final text.
        FDataSetCargado = false;
    });
}

void TvdDBEditLookup::focusInEvent(QFocusEvent* event) {
    enlace_.mostrar();
    QLineEdit::focusInEvent(event);
    // Focus can return without the edit having been left, as focusOutEvent decides. The count and
    // the loaded row are then kept.
    if (entrado_) return;
    entrado_ = true;
    // Counting starts after the existing text, so a key added at its end extends it.
    Contador_AutoScan = int(text().size());
    FDataSetCargado = false;
    resaltado_.entrar(Tag);
    update();
}

void TvdDBEditLookup::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!entrado_ || !controles::salidaDeControl(*event)) return;
    entrado_ = false;
    ui::guard([this] { salida(); });
}

void TvdDBEditLookup::salida() {
    // Reached when the focus leaves and, with AutoScan, when Enter is released. A row already
    // loaded makes the second call confirm nothing.
    Contador_AutoScan = 0;
    resaltado_.salir();
    if (!FDataSetCargado && !text().isEmpty()) confirmarCambios();
}

void TvdDBEditLookup::mostrarCampo() {
    if (!enlace_.enlazado()) return;
    const data::Field* f = enlace_.field();
    QString texto;
    // The limit QLineEdit has by default, used when the field is not text or has no size.
    int maximo = 32767;
    if (f) {
        texto = f->displayText();
        if (f->dataType() == data::FieldType::String && f->size() > 0) maximo = f->size();
    }
    // The limit is set before the text, since QLineEdit cuts a text longer than its current limit.
    setMaxLength(maximo);
    // Setting an equal text would still move the cursor and drop the selection.
    if (texto != text()) setText(texto);
}

void TvdDBEditLookup::textoEditado(const QString& texto) {
    // setText moves the cursor to the end, so its position is saved and restored for edits in the
    // middle of the text.
    const int cursor = cursorPosition();
    enlace_.cambioDelUsuario([&] {
        setText(texto);
        setCursorPosition(cursor);
    });
}

// ---------------------------------------------------------------------------------------------
// The button

QString TvdDBEditLookup::TextButton() const {
    return boton_->text();
}

void TvdDBEditLookup::setTextButton(const QString& texto) {
    boton_->setText(texto);
    boton_->setToolButtonStyle(texto.isEmpty() ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonTextBesideIcon);
}

void TvdDBEditLookup::setImageButton(const QIcon& imagen) {
    // A null icon is accepted and brings back the drawn dots through ponerImagen.
    imagen_ = imagen;
    ponerImagen();
}

bool TvdDBEditLookup::FlatButton() const {
    return boton_->autoRaise();
}

void TvdDBEditLookup::setFlatButton(bool flat) {
    boton_->setAutoRaise(flat);
}

void TvdDBEditLookup::setTransparentButton(bool transparente) {
    transparente_ = transparente;
    boton_->setAttribute(Qt::WA_NoSystemBackground, transparente);
    boton_->setAutoFillBackground(!transparente);
    boton_->update();
}

void TvdDBEditLookup::setVisibleButton(bool visible) {
    visible_ = visible;
    // A hidden button keeps a width of 1, so colocarBoton gives back nearly all of its space to
    // the text.
    ancho_ = visible ? kAnchoBoton : 1;
    boton_->setVisible(visible);
    colocarBoton();
}

QFont TvdDBEditLookup::FontButton() const {
    return boton_->font();
}

void TvdDBEditLookup::setFontButton(const QFont& font) {
    boton_->setFont(font);
}

void TvdDBEditLookup::setWidthButton(int ancho) {
    // A width outside 1 to 74 is ignored and the previous one stays.
    if (ancho < 1 || ancho > 74) return;
    ancho_ = ancho;
    colocarBoton();
}

void TvdDBEditLookup::setSide(TSide lado) {
    lado_ = lado;
    colocarBoton();
}

void TvdDBEditLookup::ponerImagen() {
    if (!imagen_.isNull()) {
        boton_->setIcon(imagen_);
        return;
    }
    // The drawn picture depends on the enabled state, so changeEvent calls this again when that
    // state changes.
    const QPixmap picture = iconoBoton(isEnabled());
    if (picture.isNull()) {
        avisoPlano(QStringLiteral("Icono del boton inacesible"));
        return;
    }
    boton_->setIcon(QIcon(picture));
}

void TvdDBEditLookup::colocarBoton() {
    if (!boton_) return;
    const bool marco = hasFrame();
    const int borde = marco ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const int anchoCliente = width() - 2 * borde;
    // On the right, with a width of 135, a frame of 2 and a button of 16, x is 115 and the button
    // covers 117 to 132, just inside the frame. Without a frame it keeps one pixel from the edge.
    int x = lado_ == sbRight ? anchoCliente - ancho_ - (marco ? 0 : 1) : (marco ? 0 : 1);
    const int y = marco ? 0 : 1;
    const int alto = std::max(1, height() - (marco ? 4 : 2));
    boton_->setGeometry(borde + x, borde + y, ancho_, alto);
    // The margin on the button's side keeps the text from running underneath it.
    if (lado_ == sbRight)
        setTextMargins(1, 0, ancho_ + 2, 0);
    else
        setTextMargins(ancho_ + 2, 0, 1, 0);
}

void TvdDBEditLookup::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    colocarBoton();
}

void TvdDBEditLookup::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        Contador_AutoScan = 0;
        // The button may not exist yet, since the constructor creates it after the line edit
        // itself.
        if (boton_) ponerImagen();
    }
}
