/*
 * Maintains the label templates stored in the LISTADOS table and exports ticked ones to a folder
 * together with a binary index. Control runs from left to right: a row in the types query loads
 * the templates of that type, and a row there moves Datos->tListados, the shared dataset that the
 * edits, the printer combo and the template actions work on. Two flags hold back the scroll
 * handlers while the queries are reopened, so each reload ends in one explicit call to the next
 * stage. Changes stay pending in tListados until Aceptar or Salir posts them. The global export
 * works on its own list, filled when a folder has been chosen and emptied when its panel closes.
 */
#include "output/TFormMantenimientoListados.h"

#include "components/contenedor/tvdformcontainer.h"
#include "output/TDatosInformes.h"
#include "platform/db/error.h"
#include "platform/files/filebatch.h"
#include "platform/files/paths.h"
#include "platform/print/printing.h"
#include "platform/text/windows1252.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/dialogos/editarobservaciones.h"
#include "shell/mensajes.h"
#include "shell/rutinasdatos.h"

#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "components/rejilla/modelorejilla.h"
#include "components/rejilla/tvddbgrid.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

// A QPointer returns to null by itself when the widget is destroyed, so a window closed by its
// container leaves no dangling pointer here.
QPointer<QWidget> FormMantenimientoListados;

namespace {

// Size of one index record. The six strings fill bytes 0 to 455, the rest holds a flag at 456, the
// type at 460 to 463 and the private mark at 464. It has to change together with the offsets in
// EscribirIndiceListados.
constexpr int kTamanoRegistro = 468;

// Gives 0 when there is no main window; the queries then run with group 0 instead of dereferencing
// a null pointer.
int Grupo() {
    return FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
}

// Names for the types grid and the new-template dialog. NombresExportacion keeps its own texts for
// the export, and the one for the SEUR type differs, so a changed name has to be considered in
// both places.
QString NombreTipo(int Tipo) {
    if (Tipo == kTipoEtiquetasAlbaranes) return QStringLiteral("Etiquetas TRANSPORTE Alb. Venta");
    if (Tipo == kTipoEtiquetasSeur) return QStringLiteral("Etiquetas SEUR (Alb. Venta)");
    return QStringLiteral("Libre");
}

// Writes a length byte followed by the characters: "Libre" at offset 0 puts 5 in byte 0 and the
// letters in bytes 1 to 5. The remainder of the field is not touched, so the caller must pass a
// zero-filled record that is large enough.
void Cadena(QByteArray& Registro, int Desplazamiento, int Maximo, const QString& Texto) {
    QByteArray Bytes;
    // Characters are converted one at a time so that one without a Windows-1252 code becomes "?"
    // and the others survive. Converting the whole string at once could not tell which character
    // failed.
    for (const QChar c : Texto.left(Maximo)) {
        const auto b = text::toWindows1252(QString(c));
        Bytes += b ? *b : QByteArray("?");
    }
    // The length has to fit in one byte, so Maximo must not exceed 255; the callers pass 50 or
    // 100.
    Registro[Desplazamiento] = char(Bytes.size());
    for (int i = 0; i < Bytes.size(); ++i) Registro[Desplazamiento + 1 + i] = Bytes[i];
}

// Stores the value in little-endian order whatever the machine: 21102 is 0x526E and becomes the
// bytes 6E 52 00 00. The cast to unsigned makes the shifts well defined for negative values too.
void Entero(QByteArray& Registro, int Desplazamiento, qint32 Valor) {
    for (int i = 0; i < 4; ++i)
        Registro[Desplazamiento + i] = char((quint32(Valor) >> (8 * i)) & 0xFF);
}

// Colours for one painted row of the export list. The drawing code tests Fondo with isValid() and
// falls back to the palette's base colour.
struct ColoresFila {
    QColor Fondo;  // invalid: the grid's
    QColor Texto;
};

// The export list: the current row white on navy, ticked rows in blue.
ColoresFila ColoresExportacion(bool Marcada, bool Actual) {
    // Tested first, so a row that is both current and ticked gets the colours of the current row.
    if (Actual) return {QColor(0, 0, 0x80), Qt::white};
    if (Marcada) return {QColor(), QColor(0, 0, 0xFF)};
    return {QColor(), Qt::black};
}

// "Nuevo Listado": the name of the new row and how its template is made.
class TFormNuevoListado : public QDialog {
public:
    // `NombreTipo`: the new row's type, as the types list names it.
    TFormNuevoListado(const QString& NombreTipo, QWidget* parent = nullptr) : QDialog(parent) {
        setObjectName(QStringLiteral("FormNuevoListado"));
        setWindowTitle(QStringLiteral("Nuevo Listado"));
        auto* l = new QGridLayout(this);
        l->addWidget(new QLabel(QStringLiteral("Listado del tipo: "), this), 0, 0);
        auto* Tipo = new QLabel(NombreTipo, this);
        Tipo->setObjectName(QStringLiteral("LabelNombreTipoListado"));
        l->addWidget(Tipo, 0, 1);
        l->addWidget(new QLabel(QStringLiteral("Nombre"), this), 1, 0);
        Nombre = new QLineEdit(this);
        Nombre->setObjectName(QStringLiteral("vdDBEditNombre"));
        // The same limit as the name edit of the main window and the name field of an index
        // record.
        Nombre->setMaxLength(50);
        l->addWidget(Nombre, 1, 1);
        const QString Textos[] = {QStringLiteral("Copiar desde otro listado"),
                                  QStringLiteral("Crear desde fichero externo"),
                                  QStringLiteral("Cerrar")};
        for (int i = 0; i < 3; ++i) {
            auto* b = new QPushButton(Textos[i], this);
            l->addWidget(b, 2, i);
            // The first two buttons end the dialog with 1 and 2, the third with reject(). Their
            // order is that of the button list Nuevo hands to runDialog, so both have to be
            // changed together.
            connect(b, &QPushButton::clicked, this, [this, i] { i == 2 ? reject() : done(i + 1); });
        }
    }
    QLineEdit* Nombre;
};

}  // namespace

// Lets the user pick a folder from a tree of the whole file system. Directorio is written by a
// click in the tree, and the label repeats it; the caller reads it after the dialog has ended and
// takes an empty value as no choice.
TFormSeleccionarDirectorio::TFormSeleccionarDirectorio(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSeleccionarDirectorio"));
    setWindowTitle(QStringLiteral("  Seleccionar Directorio"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(
        QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados"), this));
    auto* Modelo = new QFileSystemModel(this);
    // Folders alone are listed, without the "." and ".." entries, so a click cannot yield the path
    // of a file.
    Modelo->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    Modelo->setRootPath(QDir::rootPath());
    auto* Arbol = new QTreeView(this);
    Arbol->setModel(Modelo);
    // Column 0 is the folder name; the columns after it, such as size and date, are hidden.
    for (int c = 1; c < Modelo->columnCount(); ++c) Arbol->hideColumn(c);
    l->addWidget(Arbol, 1);
    l->addWidget(new QLabel(QStringLiteral("Directorio Seleccionado"), this));
    auto* Ruta = new QLabel(this);
    Ruta->setObjectName(QStringLiteral("LabelDirectorio"));
    l->addWidget(Ruta);
    auto* Botones = new QHBoxLayout;
    auto* Aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* Salir = new QPushButton(QStringLiteral("&Salir"), this);
    Botones->addWidget(Aceptar);
    Botones->addWidget(Salir);
    l->addLayout(Botones);
    connect(Arbol, &QTreeView::clicked, this, [this, Modelo, Ruta](const QModelIndex& i) {
        Directorio = Modelo->filePath(i);
        Ruta->setText(Directorio);
    });
    connect(Aceptar, &QPushButton::clicked, this, [this] { done(1); });
    connect(Salir, &QPushButton::clicked, this, [this] { done(2); });
}

// Escape and the title bar's close button arrive here in a QDialog. Ending with 2 makes them equal
// to the Salir button instead of returning the standard 0.
void TFormSeleccionarDirectorio::reject() {
    done(2);
}

// Records follow one another with no header, count or separator, so a reader can find the number
// of records only from the length: three templates give 3 * 468 = 1404 bytes. Concatenating the
// output of separate calls gives the same bytes as one call, which AceptarExportacion relies on.
QByteArray EscribirIndiceListados(const std::vector<RegistroIndiceListado>& Registros) {
    QByteArray Salida;
    for (const RegistroIndiceListado& r : Registros) {
        QByteArray Registro(kTamanoRegistro, '\0');
        // Each string field takes its maximum plus the length byte, which gives the offsets: 0 +
        // 51 = 51, 51 + 51 = 102, 102 + 101 = 203, 203 + 51 = 254, 254 + 101 = 355, and 355 + 101
        // = 456 for the first byte after the strings.
        Cadena(Registro, 0, 50, r.NombreTipoListado);
        Cadena(Registro, 51, 50, r.Nombre);
        // Must match the file name AceptarExportacion builds, since this is how the index points
        // to the template's file. A name of 50 characters needs 54 here and fits.
        Cadena(Registro, 102, 100, r.Nombre + QStringLiteral(".QR2"));
        Cadena(Registro, 203, 50, r.NombreDataSetPrincipal);
        Cadena(Registro, 254, 100, r.NombreMenu);
        // The index carries the first 100 characters of the remarks, although the column accepts
        // up to 1024 from the editor.
        Cadena(Registro, 355, 100, r.Observaciones);
        // Bytes 457 to 459 stay zero from the initial fill, so the type number starts at 460, a
        // multiple of four.
        Registro[456] = 1;
        Entero(Registro, 460, r.TipoListado);
        Registro[464] = char(r.Privado);
        Salida += Registro;
    }
    return Salida;
}

// Gives the texts that accompany a type in the export. A type outside the three cases keeps its
// number but gets no names; LlenarExportacion reads templates of all types, so such rows can
// occur. Type 0 has no main dataset name.
RegistroIndiceListado NombresExportacion(int TipoListado) {
    RegistroIndiceListado r;
    r.TipoListado = TipoListado;
    if (TipoListado == 0) {
        r.NombreTipoListado = r.NombreMenu = QStringLiteral("Libre");
    } else if (TipoListado == kTipoEtiquetasAlbaranes) {
        r.NombreTipoListado = QStringLiteral("Etiquetas TRANSPORTE Alb. Venta");
        r.NombreMenu = QStringLiteral("4 - Ventas / Albaranes");
        r.NombreDataSetPrincipal = QStringLiteral("RxMDEtiquetasAlbaranesVenta");
    } else if (TipoListado == kTipoEtiquetasSeur) {
        r.NombreTipoListado = QStringLiteral("Etiquetas de Seur desde Alb. Venta");
        r.NombreMenu = QStringLiteral("4 - Ventas / Albaranes");
        r.NombreDataSetPrincipal = QStringLiteral("RxMDEtiquetasEnvioSeur");
    }
    return r;
}

// Builds the window and wires its data flow, but loads nothing: Mostrar opens the datasets. The
// main window and Datos must exist already, because the queries take its connection and dsFila_ is
// attached to Datos->tListados.
TFormMantenimientoListados::TFormMantenimientoListados(QWidget* parent)
    : QWidget(parent),
      qTiposListados(&FormPrincipalTransportes->BaseDatosKESTREL,
                     &FormPrincipalTransportes->IBTTransportes),
      qListados(&FormPrincipalTransportes->BaseDatosKESTREL,
                &FormPrincipalTransportes->IBTTransportes),
      dsTiposListados(&qTiposListados),
      dsListadosTipoActual(&qListados),
      dsRxExportacionGlobal(&RxExportacionGlobal),
      dsFila_(&Datos->tListados) {
    setObjectName(QStringLiteral("FormMantenimientoListados"));
    setWindowTitle(QStringLiteral("Mantenimiento de Listados"));
    // hosted from birth: it paints its own background over the container's
    setAutoFillBackground(true);
    AlineamientoFormulario = fcfaClient;
    qTiposListados.setName(QStringLiteral("qTiposListados"));
    // Lists a type only if the group has at least one template of it, so a type disappears from
    // the grid when its last template is deleted. Group values are supplied in ActualizarTipos.
    qTiposListados.setSelectSql(
        QStringLiteral("SELECT DISTINCT TipoListado FROM LISTADOS Listados WHERE (GrupoEmpresas = "
                       ":ParGrupoEmpresas) AND ((TipoListado = 21102) OR (TipoListado = 21107))"));
    // The table stores only the type number; the readable name is computed for each row by the
    // handler below.
    qTiposListados.addCalculatedField(QStringLiteral("NombreTipoListado"), data::FieldType::String,
                                      50);
    qTiposListados.onCalcFields = [](data::DataSet& ds) {
        ds.fieldByName(QStringLiteral("NombreTipoListado"))
            .setValue(NombreTipo(ds.fieldByName(QStringLiteral("TIPOLISTADO")).asInteger()));
    };
    // While ActualizarTipos closes, reopens and repositions this query, the cursor moves several
    // times. The flag stops a reload for each of those moves, and ActualizarTipos does one itself
    // at the end.
    qTiposListados.afterScroll = [this](data::DataSet&) {
        if (!ActualizandoTipoListado) RecargarListados();
    };
    qListados.setName(QStringLiteral("qListados"));
    // IdListados is selected, though no grid column shows it, because LocalizarListado needs it to
    // find the full row in tListados.
    qListados.setSelectSql(QStringLiteral(
        "SELECT DISTINCT NOMBRE, OBSERVACIONES, IdListados FROM listados WHERE (TipoListado = "
        ":ParTipoListado) AND (GrupoEmpresas = :ParGrupoEmpresas) ORDER BY nombre"));
    // The same protection for RecargarListados: without it tListados would be moved to rows that
    // are current only for a moment during the reload.
    qListados.afterScroll = [this](data::DataSet&) {
        if (!RecargandoListados_) LocalizarListado();
    };
    RxExportacionGlobal.setName(QStringLiteral("RxExportacionGlobal"));
    // LlenarExportacion passes its values to appendRecord by position, so a field added or moved
    // here must be added or moved there too. Seleccion is an integer, 1 for ticked and 0 for not.
    DefinirCampos(RxExportacionGlobal,
                  "Seleccion:I,NombreTipoListado:S50,NOMBRE:S50,NombreDataSetPrincipal:S100,"
                  "NombreMenu:S50,OBSERVACIONES:S1024,TIPOLISTADO:H,PRIVADO:I,IdListado:I");
    // The printer combo has no data binding, so this source follows the row for it. A null field
    // names no single column, and the combo is then refreshed as well; changes to other columns
    // are ignored.
    dsFila_.onDataChange = [this](data::DataSource&, data::Field* Campo) {
        if (!Campo || Campo->fieldName().compare(QLatin1String("IMPRESORA_DEFECTO"),
                                                 Qt::CaseInsensitive) == 0)
            MostrarImpresora();
    };
    // Catches the state changes too, such as a cancelled edit, after which the stored printer may
    // differ from the one on display.
    dsFila_.onStateChange = [this](data::DataSource&) { MostrarImpresora(); };

    auto* Principal = new QVBoxLayout(this);
    auto* Titulo = new QLabel(QStringLiteral("Editor de Listados"), this);
    Titulo->setObjectName(QStringLiteral("LabelTitulo"));
    QFont f = Titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    Titulo->setFont(f);
    Principal->addWidget(Titulo);
    auto* Pestana = new QLabel(QStringLiteral("  Etiquetas  "), this);
    Principal->addWidget(Pestana);
    auto* Cuerpo = new QHBoxLayout;
    Principal->addLayout(Cuerpo, 1);
    vdDBGridTipos = new TvdDBGrid(this);
    vdDBGridTipos->setObjectName(QStringLiteral("vdDBGridTipos"));
    vdDBGridTipos->setDataSource(&dsTiposListados);
    // The width of 41 characters is also used for the maximum width of the grid below; change both
    // together.
    vdDBGridTipos->setSelected({QStringLiteral("NombreTipoListado\t41\tTipos de Listados\tT")});
    vdDBGridTipos->setReadOnly(true);
    vdDBGridTipos->horizontalHeader()->setStretchLastSection(true);
    vdDBGridTipos->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // at most its designed width; narrower windows share the room with the templates
    vdDBGridTipos->setMaximumWidth(vdDBGridTipos->PixelesDeAncho(41) + 30);
    vdDBGridTipos->setMinimumWidth(vdDBGridTipos->PixelesDeAncho(20));
    Cuerpo->addWidget(vdDBGridTipos, 2);
    auto* Centro = new QVBoxLayout;
    vdDBGridListadosTipoActual = new TvdDBGrid(this);
    vdDBGridListadosTipoActual->setObjectName(QStringLiteral("vdDBGridListadosTipoActual"));
    vdDBGridListadosTipoActual->setDataSource(&dsListadosTipoActual);
    vdDBGridListadosTipoActual->setSelected(
        {QStringLiteral("NOMBRE\t35\tNombre\tT"),
         QStringLiteral("OBSERVACIONES\t30\tObservaciones\tT")});
    vdDBGridListadosTipoActual->setReadOnly(true);
    vdDBGridListadosTipoActual->horizontalHeader()->setStretchLastSection(true);
    vdDBGridListadosTipoActual->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft |
                                                                        Qt::AlignVCenter);
    Centro->addWidget(vdDBGridListadosTipoActual, 1);
    auto* Campos = new QGridLayout;
    auto* EtiquetaNombre = new QLabel(QStringLiteral("Nombre"), this);
    Campos->addWidget(EtiquetaNombre, 0, 0);
    vdDBEditNombre = new TvdDBEdit(this);
    vdDBEditNombre->setObjectName(QStringLiteral("vdDBEditNombre"));
    // Bound to the shared dataset, not to the query behind the grid. The edits therefore show the
    // row LocalizarListado last moved to, which is not the grid's row while an edit is pending.
    vdDBEditNombre->setDataSource(&Datos->dsListados);
    vdDBEditNombre->setDataField(QStringLiteral("NOMBRE"));
    vdDBEditNombre->setMaxLength(50);
    vdDBEditNombre->setEtiqueta1(EtiquetaNombre);
    Campos->addWidget(vdDBEditNombre, 0, 1);
    auto* EtiquetaObservaciones = new QLabel(QStringLiteral("Observaciones"), this);
    Campos->addWidget(EtiquetaObservaciones, 1, 0);
    vdDBEditObservaciones = new TvdDBEdit(this);
    vdDBEditObservaciones->setObjectName(QStringLiteral("vdDBEditObservaciones"));
    vdDBEditObservaciones->setDataSource(&Datos->dsListados);
    vdDBEditObservaciones->setDataField(QStringLiteral("OBSERVACIONES"));
    vdDBEditObservaciones->setEtiqueta1(EtiquetaObservaciones);
    // typing goes to the memo dialog; the moving keys still move on
    vdDBEditObservaciones->onKeyDown = [this](QWidget&, int& Tecla, Qt::KeyboardModifiers) {
        // Keys outside this set open the dialog, including Delete, Backspace, Up and Down, so the
        // text cannot be altered in place.
        static const QSet<int> Pasan = {Qt::Key_Tab,     Qt::Key_Backtab, Qt::Key_Shift,
                                        Qt::Key_Control, Qt::Key_Alt,     Qt::Key_Meta,
                                        Qt::Key_AltGr,   Qt::Key_Escape,  Qt::Key_Left,
                                        Qt::Key_Right,   Qt::Key_Home,    Qt::Key_End};
        if (Pasan.contains(Tecla)) return;
        // The key is passed by reference; zeroing it keeps the character out of the edit when the
        // dialog takes over.
        Tecla = 0;
        EditarObservaciones();
    };
    Campos->addWidget(vdDBEditObservaciones, 1, 1);
    auto* EtiquetaImpresora = new QLabel(QStringLiteral("Impresora"), this);
    Campos->addWidget(EtiquetaImpresora, 2, 0);
    // Filled and selected by hand: Mostrar loads the printers, MostrarImpresora selects the row's
    // printer, and the activated handler at the end of this constructor writes the user's choice
    // back.
    vdDBComboBoxImpresoras = new TvdDBComboBox(this);
    vdDBComboBoxImpresoras->setObjectName(QStringLiteral("vdDBComboBoxImpresoras"));
    vdDBComboBoxImpresoras->setEtiqueta1(EtiquetaImpresora);
    vdDBComboBoxImpresoras->setToolTip(QStringLiteral(
        "Un listado sin impresora se imprime en la impresora predeterminada de cada usuario"));
    Campos->addWidget(vdDBComboBoxImpresoras, 2, 1);
    Centro->addLayout(Campos);
    Cuerpo->addLayout(Centro, 3);
    auto* Botones = new QVBoxLayout;
    Cuerpo->addLayout(Botones);
    // Creates one button of the right-hand column and ties it to a member function. The outer
    // lambda uses locals by reference and so must not outlive the constructor; the click handler
    // copies Accion, because it runs long afterwards.
    auto Boton = [&](const char* Nombre, const QString& Texto,
                     void (TFormMantenimientoListados::*Accion)()) {
        auto* b = new QPushButton(Texto, this);
        b->setObjectName(QString::fromLatin1(Nombre));
        Botones->addWidget(b);
        ui::connectGuarded(b, &QPushButton::clicked, this, [this, Accion] { (this->*Accion)(); });
        return b;
    };
    Boton("BotonVerPlantilla", QStringLiteral("  Ver Plantilla   "),
          &TFormMantenimientoListados::VerPlantilla);
    Boton("BotonEditarPlantilla", QStringLiteral("  Editar plantilla"),
          &TFormMantenimientoListados::EditarPlantilla);
    BotonExportar = Boton("BotonExportar", QStringLiteral("  Exportar        "),
                          &TFormMantenimientoListados::Exportar);
    BotonImportar = Boton("BotonImportar", QStringLiteral("  Importar       "),
                          &TFormMantenimientoListados::Importar);
    Boton("BotonNuevo", QStringLiteral("  Nuevo           "), &TFormMantenimientoListados::Nuevo);
    Boton("BotonBorrar", QStringLiteral("  Borrar           "),
          &TFormMantenimientoListados::Borrar);
    Boton("BotonAceptar", QStringLiteral("Aceptar"), &TFormMantenimientoListados::Aceptar);
    Boton("BotonCancelar", QStringLiteral("Cancelar"), &TFormMantenimientoListados::Cancelar);
    Boton("BotonSalir", QStringLiteral("Salir"), &TFormMantenimientoListados::Salir);
    Boton("BotonExportacionGlobal", QStringLiteral(" Exportación Gobal"),
          &TFormMantenimientoListados::ExportacionGlobal);
    Botones->addStretch(1);

    // Stays hidden until ExportacionGlobal has a folder and a filled list.
    PanelExportacion = new QWidget(this);
    PanelExportacion->setObjectName(QStringLiteral("PanelExportacion"));
    PanelExportacion->setAutoFillBackground(true);
    auto* Panel = new QVBoxLayout(PanelExportacion);
    Panel->addWidget(
        new QLabel(QStringLiteral("Seleccione los Listados a Exportar"), PanelExportacion));
    GridExportacion = new TvdDBGrid(PanelExportacion);
    GridExportacion->setObjectName(QStringLiteral("GridExportacion"));
    GridExportacion->setDataSource(&dsRxExportacionGlobal);
    GridExportacion->PermitirAltas = false;
    GridExportacion->setSelected({QStringLiteral("Seleccion\t9\tSeleccion"),
                                  QStringLiteral("NombreTipoListado\t35\tTipo Listado\tT"),
                                  QStringLiteral("NOMBRE\t50\tListado\tT")});
    GridExportacion->AsignarCasilla(QStringLiteral("Seleccion"));
    GridExportacion->horizontalHeader()->setStretchLastSection(true);
    GridExportacion->setTitleButtons(true);
    GridExportacion->OnTitleButtonClick = [this](TvdDBGrid&, const QString& Campo) {
        OrdenarExportacion(Campo);
    };
    // Swallows printable keys on the text columns, so names cannot be typed over. Space still
    // reaches the tick column, and arrows or Page Up pass because Qt gives them codes far above
    // this range.
    GridExportacion->OnKeyDown = [](TvdDBGrid& Rejilla, int& Tecla, Qt::KeyboardModifiers) {
        const data::Field* Campo = Rejilla.SelectedField();
        if (Campo && !Rejilla.EsCasilla(Campo->fieldName()) && Tecla >= Qt::Key_Space &&
            Tecla <= Qt::Key_ydiaeresis)
            Tecla = 0;
    };
    GridExportacion->OnDrawColumnCell = [](TvdDBGrid& Rejilla, QPainter& Lienzo, const QRect& Rect,
                                           int, data::Field* Campo, QStyle::State) {
        // Returning early leaves the grid's own drawing in place, here for the tick column and
        // further down for rows that are neither current nor ticked.
        if (!Campo || Rejilla.EsCasilla(Campo->fieldName())) return;
        // The handler receives a rectangle, not a row, so the cell is looked up from its centre.
        const QModelIndex Celda = Rejilla.indexAt(Rect.center());
        if (!Celda.isValid()) return;
        const bool Actual = Celda.row() == Rejilla.currentIndex().row();
        const QAbstractItemModel* m = Rejilla.model();
        const int Columna = Rejilla.modeloRejilla()->columnaDeCampo(QStringLiteral("Seleccion"));
        // The tick is read from the model at the painted row, not from the dataset's current
        // record, which may be another row. If the column is not shown, Columna is negative and
        // the row counts as not ticked.
        const bool Marcada =
            Columna >= 0 &&
            m->data(m->index(Celda.row(), Columna), Qt::CheckStateRole).toInt() == Qt::Checked;
        if (!Actual && !Marcada) return;
        const ColoresFila Colores = ColoresExportacion(Marcada, Actual);
        Lienzo.setClipRect(Rect);
        // The cell is filled in both cases before the text is drawn, so anything painted there
        // earlier does not show through.
        if (Colores.Fondo.isValid())
            Lienzo.fillRect(Rect, Colores.Fondo);
        else
            Lienzo.fillRect(Rect, Rejilla.palette().base());
        Lienzo.setPen(Colores.Texto);
        Lienzo.setFont(Rejilla.font());
        Lienzo.drawText(Rect.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        Celda.data(Qt::DisplayRole).toString());
    };
    // A click on a text column flips the tick of the row, which makes the whole row act as its
    // check box. Flipping on the tick column as well would undo the toggle it makes by itself.
    ui::connectGuarded(
        GridExportacion, &QAbstractItemView::clicked, this, [this](const QModelIndex& Celda) {
            const data::Field* Campo = GridExportacion->modeloRejilla()->campo(Celda.column());
            // the tick column toggles itself
            if (Campo && !GridExportacion->EsCasilla(Campo->fieldName())) AlternarSeleccion();
        });
    Panel->addWidget(GridExportacion, 1);
    auto* PanelBotones = new QHBoxLayout;
    Panel->addLayout(PanelBotones);
    auto BotonPanel = [&](const char* Nombre, const QString& Texto, std::function<void()> Accion) {
        auto* b = new QPushButton(Texto, PanelExportacion);
        b->setObjectName(QString::fromLatin1(Nombre));
        PanelBotones->addWidget(b);
        ui::connectGuarded(b, &QPushButton::clicked, this, std::move(Accion));
    };
    BotonPanel("BotonSeleccionarTodos", QStringLiteral("Seleccionar Todos"),
               [this] { MarcarExportacion(true); });
    BotonPanel("BotonDesmarcar", QStringLiteral("Desmarcar"), [this] { MarcarExportacion(false); });
    BotonPanel("BotonAceptarExportacion", QStringLiteral("Aceptar"),
               [this] { AceptarExportacion(); });
    BotonPanel("BotonSalirExportacion", QStringLiteral("Salir"), [this] { SalirExportacion(); });
    Principal->addWidget(PanelExportacion);
    PanelExportacion->hide();

    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so moving
    // between rows never puts tListados into edit. The choice remains pending until the row is
    // posted.
    ui::connectGuarded(vdDBComboBoxImpresoras, &QComboBox::activated, this, [this](int i) {
        data::DataSet& t = Datos->tListados;
        if (!t.active() || t.isEmpty()) return;
        if (!t.editing()) t.edit();
        // the column holds 50 characters; "contains" still finds the printer
        t.fieldByName(QStringLiteral("IMPRESORA_DEFECTO"))
            .setValue(vdDBComboBoxImpresoras->itemText(i).left(50));
    });
}

// Datos->tListados is left open, since it belongs to Datos; only the links from this window to it
// are cut.
TFormMantenimientoListados::~TFormMantenimientoListados() {
    // the grids and edits outlive these sources and the window's datasets
    for (TvdDBGrid* g : {vdDBGridTipos, vdDBGridListadosTipoActual, GridExportacion})
        g->setDataSource(nullptr);
    vdDBEditNombre->setDataSource(nullptr);
    vdDBEditObservaciones->setDataSource(nullptr);
    // The handlers capture this window and touch its widgets. They are cleared before the queries
    // are closed, so that closing cannot start a reload in a half-destroyed window.
    dsFila_.onDataChange = {};
    dsFila_.onStateChange = {};
    qTiposListados.afterScroll = {};
    qListados.afterScroll = {};
    qTiposListados.close();
    qListados.close();
}

// Loads the window, and can be called again to start afresh. The printers must be in the combo
// before ActualizarTipos, because that chain ends in MostrarImpresora, which looks the row's
// printer up among them.
void TFormMantenimientoListados::Mostrar() {
    Datos->tListados.close();
    Datos->tListados.setParam(QStringLiteral("GrupoEmpresas"), Grupo());
    Datos->tListados.open();
    vdDBComboBoxImpresoras->clear();
    vdDBComboBoxImpresoras->addItems(print::printers());
    ActualizarTipos();
    // a caller may ask for one template to be current
    IrAListado(TipoListadoAbrir, ListadoAbrir);
    BotonImportar->show();
    BotonExportar->show();
}

// The type of the template the actions will work on, read from the shared row and not from the
// types grid. The result 0 stands both for no row and for a free template of type 0.
int TFormMantenimientoListados::TipoActual() const {
    const data::DataSet& t = Datos->tListados;
    if (!t.active() || t.isEmpty()) return 0;
    const data::Field* f = t.findField(QStringLiteral("TIPOLISTADO"));
    return f ? f->asInteger() : 0;
}

namespace {

// The type selected in the types query, or 0 when it is closed or empty; RecargarListados passes
// that 0 on as its parameter.
int TipoDe(const TvdIBQuery& q) {
    return q.active() && !q.isEmpty() ? q.fieldByName(QStringLiteral("TIPOLISTADO")).asInteger()
                                      : 0;
}

}  // namespace

// Reopens the types, returns to the type that was selected and then reloads its templates. It runs
// after saving and deleting, since either can add a type to the list or remove one.
void TFormMantenimientoListados::ActualizarTipos() {
    ActualizandoTipoListado = true;
    try {
        // Read before the close, which loses the position. If the type no longer exists, locate
        // finds nothing and the query stays where opening left it.
        const int Anterior = TipoDe(qTiposListados);
        qTiposListados.disableControls();
        qTiposListados.close();
        qTiposListados.setParam(QStringLiteral("ParGrupoEmpresas"), Grupo());
        qTiposListados.open();
        if (Anterior != 0) qTiposListados.locate(QStringLiteral("TIPOLISTADO"), Anterior);
        qTiposListados.enableControls();
    } catch (...) {
        // Controls and flag are both restored before the error goes on. A flag left set would
        // silence the scroll handler, and choosing a type would no longer load its templates.
        qTiposListados.enableControls();
        ActualizandoTipoListado = false;
        throw;
    }
    ActualizandoTipoListado = false;
    // Called after the flag is cleared, as the suppressed handler did not do it.
    RecargarListados();
}

// Reopens the templates of the selected type and keeps the current one if it is still there. After
// a change of type the old id is normally absent, so the list stays at its start. LocalizarListado
// follows once, after the flag has been cleared.
void TFormMantenimientoListados::RecargarListados() {
    RecargandoListados_ = true;
    try {
        const int Anterior = qListados.active() && !qListados.isEmpty()
                                 ? qListados.fieldByName(QStringLiteral("IDLISTADOS")).asInteger()
                                 : 0;
        qListados.close();
        qListados.setParam(QStringLiteral("ParTipoListado"), TipoDe(qTiposListados));
        qListados.setParam(QStringLiteral("ParGrupoEmpresas"), Grupo());
        qListados.open();
        if (Anterior != 0) qListados.locate(QStringLiteral("IDLISTADOS"), Anterior);
    } catch (...) {
        RecargandoListados_ = false;
        throw;
    }
    RecargandoListados_ = false;
    LocalizarListado();
}

// Moves the shared dataset to the template selected in the grid. While a row is being edited it
// does not move, so clicking through the list does not take the user away from pending changes.
void TFormMantenimientoListados::LocalizarListado() {
    data::DataSet& t = Datos->tListados;
    if (t.active() && !t.editing() && qListados.active() && !qListados.isEmpty()) {
        // Calculated fields are switched off during the search, which may pass over many rows, and
        // on again for the row found.
        t.setAutoCalcFields(false);
        t.locate(QStringLiteral("IDLISTADOS"),
                 qListados.fieldByName(QStringLiteral("IDLISTADOS")).value());
        t.setAutoCalcFields(true);
    }
    // Runs even when nothing was moved, so an empty list also clears the printer.
    MostrarImpresora();
}

// A value of 0 means no request for that part. The type must be located first: its scroll handler
// loads the templates of that type, and only then can the second locate find the id among them.
void TFormMantenimientoListados::IrAListado(int TipoListado, int IdListado) {
    if (TipoListado != 0) qTiposListados.locate(QStringLiteral("TIPOLISTADO"), TipoListado);
    if (IdListado != 0 && qListados.active() &&
        qListados.locate(QStringLiteral("IDLISTADOS"), IdListado))
        LocalizarListado();
}

// Shows the printer of the current row without changing the row.
void TFormMantenimientoListados::MostrarImpresora() {
    const data::DataSet& t = Datos->tListados;
    const QString Impresora = t.active() && !t.isEmpty()
                                  ? t.fieldByName(QStringLiteral("IMPRESORA_DEFECTO")).asString()
                                  : QString();
    const QSignalBlocker Bloqueo(vdDBComboBoxImpresoras);
    // Matches by prefix because the column keeps only 50 characters: a printer with a 60-character
    // name is stored cut and still found. An empty value needs its own case, since every name
    // starts with an empty text and the first printer would be selected. A printer not installed
    // here gives -1, a blank combo, while the stored name stays.
    vdDBComboBoxImpresoras->setCurrentIndex(
        Impresora.isEmpty() ? -1
                            : vdDBComboBoxImpresoras->findText(Impresora, Qt::MatchStartsWith));
}

// Edits the remarks in a dialog. The row enters edit mode only after the first button, so leaving
// the dialog any other way leaves it untouched; the accepted text still has to be posted by
// Aceptar.
void TFormMantenimientoListados::EditarObservaciones() {
    data::DataSet& t = Datos->tListados;
    if (!t.active() || t.isEmpty()) return;
    TFormEditarObservaciones Dialogo(t.fieldByName(QStringLiteral("OBSERVACIONES")).asString(),
                                     this);
    if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
    const int Respuesta =
        ui::messages().runDialog(Dialogo, QStringLiteral("Editar Observaciones"), QString(),
                                 {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")});
    if (Respuesta != 0) return;
    if (!t.editing()) t.edit();
    t.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(Dialogo.Texto().left(1024));
}

// Common entry for the template actions: it prepares the type first and then passes the LISTADO
// field of the current row to DatosInformes. The window's buttons use 2, 3, 5 and 6, while Nuevo
// uses 1 and 7; an unknown number does nothing.
void TFormMantenimientoListados::AccionListado(int Operacion, int TipoListado) {
    if (TipoListado == 0 || TipoListado == kTipoEtiquetasAlbaranes ||
        TipoListado == kTipoEtiquetasSeur)
        DatosInformes->PrepararTipoListado(TipoListado);
    else
        Aviso(QStringLiteral("Debe seleccionar un tipo de Listado ..."));
    data::DataSet& t = Datos->tListados;
    if (!t.active()) t.open();
    // A reference to the field, not a copy of the template, so tListados must already stand on the
    // intended row.
    data::Field& Blob = t.fieldByName(QStringLiteral("LISTADO"));
    switch (Operacion) {
        case 1:
            DatosInformes->CrearListado(Blob, TipoListado);
            break;
        case 2:
            DatosInformes->EditarListado(Blob, false, false);
            break;
        case 3:
            DatosInformes->PrevisualizarListado(Blob);
            break;
        case 4:
            DatosInformes->ImprimirListado(Blob);
            break;
        case 5:
            DatosInformes->CargarListado(Blob, TipoListado);
            break;
        case 6:
            DatosInformes->SalvarListado(Blob, TipoListado);
            break;
        case 7:
            DatosInformes->CopiarListado(TipoListado);
            break;
        default:
            break;
    }
}

// Previewing is not followed by Aceptar, unlike editing, exporting and importing, so pending
// changes of the row stay pending.
void TFormMantenimientoListados::VerPlantilla() {
    AccionListado(3, TipoActual());
}

// Aceptar posts the row if it is in edit after the call; otherwise it only reloads the lists.
void TFormMantenimientoListados::EditarPlantilla() {
    AccionListado(2, TipoActual());
    Aceptar();
}

void TFormMantenimientoListados::Exportar() {
    AccionListado(6, TipoActual());
    Aceptar();
}

void TFormMantenimientoListados::Importar() {
    AccionListado(5, TipoActual());
    Aceptar();
}

// Appends the row before asking for its name, so the dialog and the template action work on a real
// record with an id. The type comes from the types grid, because the new row has none yet.
void TFormMantenimientoListados::Nuevo() {
    const int Tipo = TipoDe(qTiposListados);
    TvdIBDataSet& t = Datos->tListados;
    t.close();
    t.setParam(QStringLiteral("GrupoEmpresas"), Grupo());
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("TIPOLISTADO")).setValue(Tipo);
    // the generator gave the row its id as it was inserted
    const int Id = t.fieldByName(QStringLiteral("IDLISTADOS")).asInteger();
    // the type as the types list beside it names it
    TFormNuevoListado Dialogo(NombreTipo(Tipo), this);
    // Using the dialog as context ends the connection with it. The check on editing prevents
    // writing to a row that has left edit mode.
    QObject::connect(Dialogo.Nombre, &QLineEdit::textEdited, &Dialogo, [&t](const QString& v) {
        if (t.editing()) t.fieldByName(QStringLiteral("NOMBRE")).setValue(v);
    });
    Dialogo.Nombre->setFocus();
    int Respuesta = -1;
    // Repeats until a name is given or the user closes the dialog. A name made only of spaces
    // counts as empty; an answer other than 0 or 1 leaves at once without asking for one.
    for (;;) {
        if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
        Respuesta = ui::messages().runDialog(
            Dialogo, QStringLiteral("Nuevo Listado"), QString(),
            {QStringLiteral("Copiar desde otro listado"),
             QStringLiteral("Crear desde fichero externo"), QStringLiteral("Cerrar")});
        if (Respuesta != 0 && Respuesta != 1) break;
        if (!Dialogo.Nombre->text().trimmed().isEmpty()) break;
        MostrarAviso(QStringLiteral("Este valor no puede ser nulo"),
                     QStringLiteral("Teclee un nombre para el listado y pulse INTRO"));
        Dialogo.Nombre->setFocus();
    }
    if (Respuesta == 0 || Respuesta == 1) {
        // Written again because textEdited reports only typing by the user; a text set by code
        // would not have reached the row.
        if (t.editing()) t.fieldByName(QStringLiteral("NOMBRE")).setValue(Dialogo.Nombre->text());
        // Answer 0 copies from another template, operation 7; answer 1 creates one from an
        // external file, operation 1.
        AccionListado(Respuesta == 0 ? 7 : 1, Tipo);
        Aceptar();
        // the new template, once saved, is the one the buttons work on
        if (!t.editing()) IrAListado(Tipo, Id);
    } else {
        // Cancelar asks before discarding, so declining there leaves the new row in edit.
        Cancelar();
    }
}

// Deletes the current row of tListados, and only if it is not being edited. The lists are reloaded
// whatever the answer, which also drops the type when its last template is gone.
void TFormMantenimientoListados::Borrar() {
    if (ConfirmarProceso(QStringLiteral("Eliminar listado"),
                         QStringLiteral("¿Desea eliminar el listado?"))) {
        data::DataSet& t = Datos->tListados;
        if (t.active() && !t.editing() && !t.isEmpty()) {
            t.remove();
            t.refresh();
        }
    }
    ActualizarTipos();
}

// Posts the pending row, if there is one, and reloads the lists so that new names and types
// appear.
void TFormMantenimientoListados::Aceptar() {
    data::DataSet& t = Datos->tListados;
    if (t.editing()) {
        // A row without a template is refused and stays in edit. The return also skips the reload,
        // so the user can go on to create or load one.
        if (t.fieldByName(QStringLiteral("LISTADO")).isNull()) {
            AvisoErrorTitulo(QStringLiteral("Aviso"), QStringLiteral("No hay un listado definido"),
                             QStringLiteral("Debe crear un listado desde la plantilla estándar o "
                                            "bien,\r\ndesde otra plantilla y guardarlo."));
            return;
        }
        t.disableControls();
        t.setAutoCalcFields(false);
        try {
            // If the post fails, the controls and the calculated fields are restored and the error
            // goes on to the caller; the refresh and the reload are then skipped.
            t.post();
        } catch (...) {
            t.setAutoCalcFields(true);
            t.enableControls();
            throw;
        }
        t.setAutoCalcFields(true);
        t.enableControls();
        t.refresh();
    }
    ActualizarTipos();
}

// Asks only when there is something to discard. After a cancelled Nuevo the appended row is gone,
// and LocalizarListado returns to the template selected in the grid; if the user declines, it
// leaves the edited row alone.
void TFormMantenimientoListados::Cancelar() {
    data::DataSet& t = Datos->tListados;
    if (t.editing() && ConfirmarProceso(QStringLiteral("Cancelar cambios"),
                                        QStringLiteral("¿Desea cancelar los cambios?"))) {
        t.cancel();
        t.refresh();
    }
    LocalizarListado();
}

// Settles pending changes before closing. If the post throws, the closing line is not reached and
// the window stays open with the row.
void TFormMantenimientoListados::Salir() {
    data::DataSet& t = Datos->tListados;
    if (t.editing()) {
        if (ConfirmarProceso(QStringLiteral("Confirmar cambios"),
                             QStringLiteral("¿Desea confirmar los cambios?")))
            t.post();
        else
            t.cancel();
    }
    CerrarFormularioAlojado(this);
}

// The folder is kept in Directorio for AceptarExportacion, which runs later from the panel. The
// list is filled before the panel is shown, so a failed read leaves the panel hidden.
void TFormMantenimientoListados::ExportacionGlobal() {
    TFormSeleccionarDirectorio Dialogo(this);
    if (AlMostrarDialogo) AlMostrarDialogo(Dialogo);
    const int Respuesta = ui::messages().runDialog(
        Dialogo, QStringLiteral("  Seleccionar Directorio"),
        QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados"),
        {QStringLiteral("&Aceptar"), QStringLiteral("&Salir")});
    if (Respuesta < 0 || Dialogo.Directorio.isEmpty()) return;
    Directorio = Dialogo.Directorio;
    LlenarExportacion();
    PanelExportacion->show();
}

// Rebuilds the export list with nothing ticked. The query has no group condition, so it brings in
// the templates of all groups, unlike the window's own lists.
void TFormMantenimientoListados::LlenarExportacion() {
    RxExportacionGlobal.disableControls();
    try {
        RxExportacionGlobal.close();
        RxExportacionGlobal.open();
        TvdIBQuery Exportacion(&FormPrincipalTransportes->BaseDatosKESTREL,
                               &FormPrincipalTransportes->IBTTransportes);
        Exportacion.setName(QStringLiteral("ExportacionGlobal"));
        Exportacion.setSelectSql(QStringLiteral("SELECT * FROM LISTADOS"));
        Exportacion.open();
        for (Exportacion.first(); !Exportacion.eof(); Exportacion.next()) {
            const RegistroIndiceListado n = NombresExportacion(
                Exportacion.fieldByName(QStringLiteral("TIPOLISTADO")).asInteger());
            // Values go by position, in the field order given in the constructor. The template
            // itself is not copied; the id at the end lets AceptarExportacion read it later for
            // the ticked rows.
            RxExportacionGlobal.appendRecord(
                {0, n.NombreTipoListado,
                 Exportacion.fieldByName(QStringLiteral("NOMBRE")).asString(),
                 n.NombreDataSetPrincipal, n.NombreMenu,
                 Exportacion.fieldByName(QStringLiteral("OBSERVACIONES")).asString(), n.TipoListado,
                 Exportacion.fieldByName(QStringLiteral("PRIVADO")).asInteger(),
                 Exportacion.fieldByName(QStringLiteral("IDLISTADOS")).asInteger()});
        }
        Exportacion.close();
        RxExportacionGlobal.sortOnFields(QStringLiteral("NombreTipoListado"), true, true);
        RxExportacionGlobal.first();
    } catch (...) {
        RxExportacionGlobal.enableControls();
        throw;
    }
    RxExportacionGlobal.enableControls();
}

// Stores a tick that is still being edited, so that sorting or walking through the list starts
// from settled rows.
void TFormMantenimientoListados::PostearExportacion() {
    if (RxExportacionGlobal.active() && RxExportacionGlobal.editing()) RxExportacionGlobal.post();
}

// Sets or clears the tick on all rows and returns to the row the user was on. Controls stay off
// meanwhile, and are restored on failure too.
void TFormMantenimientoListados::MarcarExportacion(bool Marcar) {
    data::DataSet& t = RxExportacionGlobal;
    if (!t.active()) return;
    PostearExportacion();
    const int Fila = t.recNo();
    t.disableControls();
    try {
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.fieldByName(QStringLiteral("Seleccion")).setValue(Marcar ? 1 : 0);
            t.post();
        }
        // Skipped when there was no current record, as in an empty list.
        if (Fila > 0) t.setRecNo(Fila);
    } catch (...) {
        t.enableControls();
        throw;
    }
    t.enableControls();
}

// Posts at once, so the tick is stored before the user moves on. A value other than 1 counts as
// not ticked and becomes 1.
void TFormMantenimientoListados::AlternarSeleccion() {
    data::DataSet& t = RxExportacionGlobal;
    if (!t.active() || t.isEmpty()) return;
    if (!t.editing()) t.edit();
    data::Field& Seleccion = t.fieldByName(QStringLiteral("Seleccion"));
    Seleccion.setValue(Seleccion.asInteger() == 1 ? 0 : 1);
    t.post();
}

// Besides the display, this decides the order of the records in the index, since
// AceptarExportacion walks the list as sorted.
void TFormMantenimientoListados::OrdenarExportacion(const QString& Campo) {
    if (!RxExportacionGlobal.active() || !RxExportacionGlobal.findField(Campo)) return;
    PostearExportacion();
    RxExportacionGlobal.sortOnFields(Campo, true, false);
    RxExportacionGlobal.first();
}

// Works in three steps: collect the ticked rows, add one .QR2 file for each to the batch, then add
// the index and commit. A file failure returns before SalirExportacion, so the panel stays open
// with its ticks for another try.
void TFormMantenimientoListados::AceptarExportacion() {
    PostearExportacion();
    NombreFichero = QDir(Directorio).filePath(QStringLiteral("Listados.QRX"));
    auto Fallo = [](const QString& Fichero) {
        ui::messages().error(
            QStringLiteral("Error"),
            QStringLiteral("Error de entrada/salida: no se puede escribir el fichero ") + Fichero);
    };
    // in the list's order, as the user sorted it
    std::vector<RegistroIndiceListado> Marcados;
    std::vector<int> Ids;
    data::DataSet& t = RxExportacionGlobal;
    t.disableControls();
    const int Fila = t.recNo();
    for (t.first(); !t.eof(); t.next()) {
        auto Campo = [&t](const char* n) -> data::Field& {
            return t.fieldByName(QLatin1String(n));
        };
        if (Campo("Seleccion").asInteger() != 1) continue;
        RegistroIndiceListado r;
        r.NombreTipoListado = Campo("NombreTipoListado").asString();
        // A slash would be taken as a folder separator in the path: "A/B" becomes "A-B" and is
        // written to "A-B.QR2". The changed name also goes into the index, so both agree.
        r.Nombre = Campo("NOMBRE").asString().replace(u'/', u'-');
        r.NombreDataSetPrincipal = Campo("NombreDataSetPrincipal").asString();
        r.NombreMenu = Campo("NombreMenu").asString();
        r.Observaciones = Campo("OBSERVACIONES").asString();
        r.TipoListado = Campo("TIPOLISTADO").asInteger();
        r.Privado = Campo("PRIVADO").asInteger();
        Marcados.push_back(r);
        // Runs parallel to Marcados, position by position, because an index record has no place
        // for the id.
        Ids.push_back(Campo("IdListado").asInteger());
    }
    if (Fila > 0) t.setRecNo(Fila);
    t.enableControls();
    // every file is written beside its target and put in place only when all are complete, so
    // a full disk leaves the older export whole
    files::FileBatch Ficheros;
    QByteArray Indice;
    TvdIBQuery qListado(&FormPrincipalTransportes->BaseDatosKESTREL,
                        &FormPrincipalTransportes->IBTTransportes);
    qListado.setName(QStringLiteral("qListado"));
    qListado.setSelectSql(
        QStringLiteral("SELECT LISTADO FROM LISTADOS where IDLISTADOS = :ParIdListado"));
    for (size_t i = 0; i < Marcados.size(); ++i) {
        const RegistroIndiceListado& r = Marcados[i];
        // Templates are read one by one; the query is closed after each, so the next id can be set
        // before it opens again.
        qListado.setParam(QStringLiteral("ParIdListado"), Ids[i]);
        qListado.open();
        const QByteArray Bytes =
            qListado.fieldByName(QStringLiteral("LISTADO")).value().toByteArray();
        qListado.close();
        if (!Ficheros.add(QDir(Directorio).filePath(r.Nombre + QStringLiteral(".QR2")), Bytes)) {
            Fallo(Ficheros.failedPath());
            return;
        }
        // Added in the same order as the files, 468 bytes for each: two ticked templates give an
        // index of 936 bytes.
        Indice += EscribirIndiceListados({r});
    }
    // The index joins the batch last, and commit runs only if that succeeded. With nothing ticked,
    // an index of zero bytes is the only file.
    if (!Ficheros.add(NombreFichero, Indice) || !Ficheros.commit()) {
        Fallo(Ficheros.failedPath());
        return;
    }
    Aviso(QStringLiteral("El Proceso de Exportación se ha realizado correctamente"));
    SalirExportacion();
}

// Closing the list discards the ticks; the next ExportacionGlobal fills it again.
void TFormMantenimientoListados::SalirExportacion() {
    PanelExportacion->hide();
    RxExportacionGlobal.close();
}

// Hands the shell the pointer that tracks the window and three steps: create it inside the
// container, open the group's templates, and load it through Mostrar. The cast makes the last step
// do nothing for a widget of another class.
void AbrirMantenimientoListados() {
    AbrirFormularioAlojado(
        FormMantenimientoListados,
        [](TvdFormContainer& Contenedor) -> QWidget* {
            return new TFormMantenimientoListados(&Contenedor);
        },
        [] {
            Datos->tListados.close();
            Datos->tListados.setParam(QStringLiteral("GrupoEmpresas"), Grupo());
            Datos->tListados.open();
        },
        [](QWidget& Form) {
            if (auto* f = qobject_cast<TFormMantenimientoListados*>(&Form)) f->Mostrar();
        });
}

// Stores the opener in the shared factory table, so callers can open the window without including
// its class. It has to run before anyone uses that entry.
void RegistrarMantenimientoListados() {
    Fabricas().AbrirMantenimientoListados = &AbrirMantenimientoListados;
}
