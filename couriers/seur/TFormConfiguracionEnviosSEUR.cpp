/*
 * Runs the SEUR settings window, which edits the company's row of the courier integration table
 * and also records or reprints shipments. Text entries and lookups are bound to that row, while
 * the counters, folder and radio groups are filled by hand and written back through PonerCampo.
 * Inicializar opens the row, loads those controls and reads the sender, so it has to run before
 * GrabarEnvio, either from showEvent or from Preparar. Edits stay pending until Aceptar posts
 * them, and Cerrar cancels what is still unposted. Printers, counters, the waiting panel and the
 * end of a run are reached through the replaceable functions of PiezasSEUR.
 */
#include "couriers/seur/TFormConfiguracionEnviosSEUR.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbcheckbox.h"
#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdradiogroup.h"
#include "components/controlesficha.h"
#include "couriers/TPanelEspera.h"
#include "couriers/comunmensajeria.h"
#include "couriers/lookupagencia.h"
#include "couriers/piezarequerida.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormAyudaRapida.h"
#include "shell/mensajes.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// An unset counter function, for instance, raises "SEUR: falta la pieza ContadorSEUR" instead of a
// bare bad_function_call.
constexpr PiezaRequerida Pieza("SEUR: falta la pieza ");

// Reached through the global data module on each use, so Datos must exist before the window is
// built and for as long as it is used.
data::DataSet& Fila() {
    return Datos->tAgenciasIntegracion;
}

// Writes one column of the settings row, opening an edit when none is open. With the table closed
// the value is dropped without a message. The change is only pending: it needs a later post to
// reach the table.
void PonerCampo(const char* Nombre, const QVariant& Valor) {
    if (!Fila().active()) return;
    if (!Fila().editing()) Fila().edit();
    Fila().fieldByName(QString::fromLatin1(Nombre)).setValue(Valor);
}

// The position in this list is the radio button's index, both when a click is stored and when the
// row is shown: "2C" is index 1. Reordering it changes the buttons too, as the group takes its
// items from here.
const QStringList kFormatos{QStringLiteral("1C"), QStringLiteral("2C"), QStringLiteral("2D")};

const QString kAvisoDestinos = QStringLiteral(
    "    \r\nLa B.D DESTINOS_SEUR.mdb es necesario que se encuntre en la ruta seleccionada.\r\n"
    "Esta Base de Datos puede encontrala en la carpeta: \r\n      C:\\KESTRELSQL\\SEUR.\r\n\r\n"
    "Una vez tenga dicha B.D en la carpeta deseada, vuelva a seleccionar la ruta y Pulse "
    "Aceptar.");

const QString kAvisoContador = QStringLiteral(
    "    \r\nHa cambiado el contador de etiquetas.\r\nPulse Botón \"Reiniciar Contador "
    "Etiquetas\" para que el contador de etiquetas \r\nde SEUR  se posiciione con el valor "
    "indicado en el contador \"Desde\" ");

// Creates an entry bound to one column of the settings row. It starts without a parent and is
// adopted by the window when its layout takes it, so each result must be added to a layout.
TvdDBEdit* Edit(const char* Nombre, const char* Columna, QLabel* Etiqueta) {
    TvdDBEdit* E =
        controles::CrearEdit(nullptr, QString::fromLatin1(Nombre), &Datos->dsAgenciasIntegracion,
                             QString::fromLatin1(Columna));
    // named by its caption, which stays as it is with the focus
    E->setEtiqueta1(Etiqueta);
    return E;
}

// The range is set before any value is loaded, because a spin box clamps what it is given: without
// it the default maximum of 99 would cut a counter of 1500 down to 99.
QSpinBox* Contador(const char* Nombre) {
    auto* S = new QSpinBox;
    S->setObjectName(QString::fromLatin1(Nombre));
    S->setRange(0, 9999999);
    return S;
}

}  // namespace

// One shared set, built on the first call and handed out by reference, so a piece replaced in it
// stays replaced for later callers. The lambdas read Datos and DatosComunes when they run, not
// when the set is built.
PiezasSEUR& PiezasProgramaSEUR() {
    static PiezasSEUR Piezas = [] {
        PiezasSEUR P;
        // Assigning through the base reference fills just the pieces common to the courier
        // windows; the SEUR ones are added below. "P" makes the catalogue button open the
        // products, and false keeps the window from shrinking to its waiting panel.
        static_cast<PiezasVentanaMensajeria&>(P) =
            PiezasProgramaVentana(Mensajeria::SEUR, QStringLiteral("P"), false);
        P.ConectarBDSeur = [](const QString& Carpeta) { DatosComunes->ConectarBDSeur(Carpeta); };
        P.ContadorSEUR = [](int Peticion, int Numero) {
            return Datos->ContadorSEUR(Peticion, Numero);
        };
        P.ContadorInternoSEUR = [](int Peticion, int Numero) {
            return Datos->ContadorInternoSEUR(Peticion, Numero);
        };
        P.Envio = seur::EntornoBasicoSEUR();
        P.Envio.Pendiente = NotasEnvioPendientePrograma(Mensajeria::SEUR);
        // Made anew at each call, so the name of the received copy is worked out for that send and
        // not frozen when the pieces were built.
        P.Envio.Copias = [] {
            return soap::Copias{
                CarpetaMensajeria(Mensajeria::SEUR),
                QString(),
                NombreCopiaRecibida(QStringLiteral("SEUR"), QStringLiteral("ENVIO")),
                {}};
        };
        P.Envio.EscribirFichero = [](const QString& Nombre, const QByteArray& Bytes) {
            return EscribirFicheroMensajeria(Mensajeria::SEUR, Nombre, Bytes);
        };
        P.Envio.EscribirCopia = [](const QString& Nombre, const QByteArray& Bytes) {
            return EscribirRegistroMensajeria(Mensajeria::SEUR, Nombre, Bytes);
        };
        P.Envio.EscribirResultado = [](const ResultadoExpedicion& R) {
            EscribirResultadoExpedicion(R);
        };
        return P;
    }();
    return Piezas;
}

// Connects the program's SEUR entries to this window: shipments go through VentanaEtiquetaSEUR,
// the settings command through AbrirConfiguracionSEUR.
void RegistrarVentanaSEUR() {
    RegistrarVentanaEtiqueta<VentanaEtiquetaSEUR>(Mensajeria::SEUR);
    CambiarConfiguracionMensajeria(Mensajeria::SEUR,
                                   [](QWidget* Padre) { AbrirConfiguracionSEUR(Padre); });
}

// Only builds and connects the controls; the row's values arrive later, in Inicializar. The window
// flags ask for a title without a close button, which leaves Cerrar as the visible way out.
TFormConfiguracionEnviosSEUR::TFormConfiguracionEnviosSEUR(QWidget* parent,
                                                           const PiezasSEUR& Piezas)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Piezas_(Piezas) {
    setObjectName(QStringLiteral("FormConfiguracionEnviosSEUR"));
    setWindowTitle(QStringLiteral("Configuración de envíos a SEUR"));
    data::DataSource* Fuente = &Datos->dsAgenciasIntegracion;
    // Shares the settings table's database and assigned transaction, so the sender and document
    // reads run in the same context as the edits of the row.
    Datos_ = std::make_unique<TDatosEnvioSEUR>(Datos->tAgenciasIntegracion.database(),
                                               Datos->tAgenciasIntegracion.assignedTransaction());

    auto* Principal = new QVBoxLayout(this);
    auto* Cuerpo = new QHBoxLayout;
    Principal->addLayout(Cuerpo);
    auto* Rejilla = new QGridLayout;
    Cuerpo->addLayout(Rejilla, 1);
    // Next free row of the left grid, used by Fila2 and by the direct additions further down. Each
    // addition has to advance it once, or two controls would land in the same cells.
    int F = 0;
    auto Fila2 = [&](QLabel* Etiqueta, QWidget* Control, QWidget* Extra = nullptr) {
        Rejilla->addWidget(Etiqueta, F, 0);
        Rejilla->addWidget(Control, F, 1);
        if (Extra) Rejilla->addWidget(Extra, F, 2);
        ++F;
    };

    auto* LabelAgencia = new QLabel(QStringLiteral("Vincular Agencia"));
    vdDBEditLookupAgencia = CrearLookupAgencia(Fuente, LabelAgencia);
    Fila2(LabelAgencia, vdDBEditLookupAgencia);

    // Destino is the address of a member pointer, so the loop below can store each new entry in
    // the window's own field. The order of the list is the order of the rows on screen.
    struct Texto {
        TvdDBEdit** Destino;
        const char* Nombre;
        const char* Columna;
        const char* Titulo;
    };
    for (const Texto& T :
         {Texto{&vdDBEditUsuarioWS, "vdDBEditUsuarioWS", "USUARIODWS", "Usuario WS"},
          Texto{&vdDBEditPasswordWS, "vdDBEditPasswordWS", "PASSWORDWS", "Contraseña WS"},
          Texto{&vdDBEditFranquicia, "vdDBEditFranquicia", "SEUR_FRANQUICIA", "Código Franquicia"},
          Texto{&vdDBEditCodigoIntegracion, "vdDBEditCodigoIntegracion", "CODIGOINTEGRACION",
                "Código Integración SEUR"},
          Texto{&vdDBEditCodigoCliente, "vdDBEditCodigoCliente", "CODIGOCLIENTE",
                "Código Cliente SEUR"},
          Texto{&vdDBEditPortalPiso, "vdDBEditPortalPiso", "REMITENTE_PORTALPISO",
                "Nº Portal/Piso Remitente"}}) {
        auto* Etiqueta = new QLabel(QString::fromUtf8(T.Titulo));
        *T.Destino = Edit(T.Nombre, T.Columna, Etiqueta);
        Fila2(Etiqueta, *T.Destino);
    }
    // The other couriers mask their passwords too.
    vdDBEditPasswordWS->setEchoMode(QLineEdit::Password);

    // Adds one catalogue lookup with a label for the chosen entry's name. Lookup and Nombre are
    // references to the window's members and are assigned here, so the members can be used as soon
    // as the call returns.
    auto Catalogo = [&](TvdDBEditLookup*& Lookup, QLabel*& Nombre, const char* ObjName,
                        const char* Columna, const char* Titulo, const char* Tipo,
                        const char* NombreEtiqueta) {
        auto* Etiqueta = new QLabel(QString::fromUtf8(Titulo));
        Lookup =
            CrearLookupCatalogo(Fuente, QString::fromLatin1(ObjName), QString::fromLatin1(Columna),
                                ClaveIntegracion(Mensajeria::SEUR), QString::fromLatin1(Tipo));
        Lookup->setEtiqueta1(Etiqueta);
        Nombre = new QLabel;
        Nombre->setMinimumWidth(170);
        Nombre->setObjectName(QString::fromLatin1(NombreEtiqueta));
        // The handler outlives this call, so it keeps plain copies of the two pointers; both
        // widgets last as long as the dialog.
        TvdDBEditLookup* L = Lookup;
        QLabel* N = Nombre;
        // Refreshes the name after a choice in the lookup. The name of the code already stored is
        // put there by MostrarNombreCatalogo when the row is loaded.
        Lookup->OnConfirmarCambios = [L, N](QWidget&) {
            ui::guard([&] {
                N->setText(
                    L->DataSetResultado().fieldByName(QStringLiteral("NOMBREPRODUCTO")).asString());
            });
        };
        Fila2(Etiqueta, Lookup, Nombre);
    };
    Catalogo(vdDBEditLookupServicio, LabelNombreServicio, "vdDBEditLookupServicio", "TIPOSERVICIO",
             "Servicio contratado SEUR", "S", "LabelNombreServicio");
    Catalogo(vdDBEditLookupProductos, LabelNombreProducto, "vdDBEditLookupProductos",
             "PRODUCTOCONTRATADO", "Producto SEUR", "P", "LabelNombreProducto");

    auto* LabelComprobante = new QLabel(QStringLiteral("Comprobante de entrega"));
    DBComboBoxComprobante = new TvdDBComboBox;
    DBComboBoxComprobante->setObjectName(QStringLiteral("DBComboBoxComprobante"));
    // Each item holds its caption, a tab and the stored value. "No se usa" stores a single space,
    // not an empty text, which is why Inicializar turns an empty column into a space.
    DBComboBoxComprobante->setItems({QStringLiteral("Devol. de doc. del remitente firmada\tI"),
                                     QStringLiteral("Devol. del albarán SEUR firmado\tS"),
                                     QStringLiteral("No se usa\t ")});
    DBComboBoxComprobante->setDataSource(Fuente);
    DBComboBoxComprobante->setDataField(QStringLiteral("COMPROBANTEENTREGA"));
    DBComboBoxComprobante->setEtiqueta1(LabelComprobante);
    Fila2(LabelComprobante, DBComboBoxComprobante);

    DBCheckBoxEnvioSeurWS = new TvdDBCheckBox(QStringLiteral("Envio SEUR con Web Service"));
    DBCheckBoxEnvioSeurWS->setObjectName(QStringLiteral("DBCheckBoxEnvioSeurWS"));
    DBCheckBoxEnvioSeurWS->setValueChecked(QStringLiteral("1"));
    DBCheckBoxEnvioSeurWS->setValueUnchecked(QStringLiteral("0"));
    DBCheckBoxEnvioSeurWS->setDataSource(Fuente);
    DBCheckBoxEnvioSeurWS->setDataField(QStringLiteral("SEUR_IMPRESION_WS"));
    // The panels follow the box itself and not the column, so they switch even when no edit is
    // open. The column is written here only during an edit, since PonerCampo would otherwise start
    // one.
    DBCheckBoxEnvioSeurWS->onClick = [this](QWidget&) {
        ui::guard([&] {
            const bool WS = DBCheckBoxEnvioSeurWS->isChecked();
            if (Fila().editing()) PonerCampo("SEUR_IMPRESION_WS", WS ? 1 : 0);
            MostrarPaneles(WS);
        });
    };
    Rejilla->addWidget(DBCheckBoxEnvioSeurWS, F++, 1);

    RadioGroupDecimales =
        new TvdRadioGroup(QStringLiteral(" Nº Decimales en Peso (fichero envío) "));
    RadioGroupDecimales->setObjectName(QStringLiteral("RadioGroupDecimales"));
    RadioGroupDecimales->setItems({QStringLiteral("Sin decimales"), QStringLiteral("2 decimales")});
    // The item index is the stored value: 0 without decimals, 1 with two.
    RadioGroupDecimales->onClick = [this](QWidget&) {
        ui::guard([&] { PonerCampo("DECIMALES_PESO_SN", RadioGroupDecimales->itemIndex()); });
    };
    Rejilla->addWidget(RadioGroupDecimales, F++, 1);
    LabelNotaDecimales = new QLabel(QStringLiteral(
        "Según la zona, para la versión RL 8, el fichero se guarda con 2 decimales \r\no se "
        "redondea. Ej: 4,88 se deja en 5."));
    LabelNotaDecimales->setObjectName(QStringLiteral("LabelNotaDecimales"));
    Rejilla->addWidget(LabelNotaDecimales, F++, 0, 1, 3);
    // The empty row after the last control takes the spare height, so the rows above stay together
    // at the top.
    Rejilla->setRowStretch(F, 1);

    // The path's own panel: printer settings for the web service, counters and folder for the
    // file path.
    auto* Derecha = new QVBoxLayout;
    Cuerpo->addLayout(Derecha, 1);
    // This panel and PanelDatosEtiquetas are both built into the same column, and MostrarPaneles
    // keeps one of them visible at a time.
    PanelWS = new QGroupBox;
    PanelWS->setObjectName(QStringLiteral("PanelWS"));
    auto* RejillaWS = new QGridLayout(PanelWS);
    auto* LabelMarca = new QLabel(QStringLiteral("Marca Impresora"));
    vdDBEditMarca = Edit("vdDBEditMarca", "SEUR_IMPRESORA_MARCA", LabelMarca);
    auto* LabelModelo = new QLabel(QStringLiteral("Modelo Impresora"));
    vdDBEditModelo = Edit("vdDBEditModelo", "SEUR_IMPRESORA_MODELO", LabelModelo);
    RejillaWS->addWidget(LabelMarca, 0, 0);
    RejillaWS->addWidget(vdDBEditMarca, 0, 1);
    RejillaWS->addWidget(LabelModelo, 1, 0);
    RejillaWS->addWidget(vdDBEditModelo, 1, 1);
    RadioGroupFormato = new TvdRadioGroup(QStringLiteral(" Formato Impresión Etiquetas "));
    RadioGroupFormato->setObjectName(QStringLiteral("RadioGroupFormato"));
    RadioGroupFormato->setItems(kFormatos);
    RadioGroupFormato->setColumns(3);
    // value() returns an empty text for an index outside the list, such as -1 with nothing
    // selected, where operator[] would be out of bounds.
    RadioGroupFormato->onClick = [this](QWidget&) {
        ui::guard([&] {
            PonerCampo("SEUR_FORMATO_IMPRESION_ETIQUETA",
                       kFormatos.value(RadioGroupFormato->itemIndex()));
        });
    };
    RejillaWS->addWidget(RadioGroupFormato, 2, 0, 1, 2);
    RejillaWS->addWidget(new QLabel(QStringLiteral("Impresora para etiquetas (*Por equipo .ini)")),
                         3, 0, 1, 2);
    cmbPrinters1 = new QComboBox;
    cmbPrinters1->setObjectName(QStringLiteral("cmbPrinters1"));
    // The activated signal comes from a user's choice and not from code that fills or selects, so
    // loading the list does not change the current printer. The choice is stored for later
    // sessions only in done().
    connect(cmbPrinters1, &QComboBox::activated, this, [this](int Indice) {
        ui::guard([&] { Pieza(Piezas_.EstablecerImpresora, "EstablecerImpresora")(Indice); });
    });
    RejillaWS->addWidget(cmbPrinters1, 4, 0, 1, 2);
    Derecha->addWidget(PanelWS);

    PanelDatosEtiquetas = new QGroupBox;
    PanelDatosEtiquetas->setObjectName(QStringLiteral("PanelDatosEtiquetas"));
    auto* RejillaEt = new QGridLayout(PanelDatosEtiquetas);
    auto* GrupoEtiquetas =
        new QGroupBox(QStringLiteral(" Contadores etiquetas asignados por SEUR"));
    auto* RE = new QGridLayout(GrupoEtiquetas);
    SpinEtiquetasDesde = Contador("SpinEtiquetasDesde");
    SpinEtiquetasHasta = Contador("SpinEtiquetasHasta");
    LabelContadorEtiquetas = new QLabel;
    LabelContadorEtiquetas->setObjectName(QStringLiteral("LabelContadorEtiquetas"));
    vdbtnInicializarEtiquetas = new QPushButton(QStringLiteral(" Reiniciar Contador Etiquetas"));
    vdbtnInicializarEtiquetas->setObjectName(QStringLiteral("vdbtnInicializarEtiquetas"));
    RE->addWidget(new QLabel(QStringLiteral("Desde")), 0, 0);
    RE->addWidget(SpinEtiquetasDesde, 0, 1);
    RE->addWidget(vdbtnInicializarEtiquetas, 0, 2);
    RE->addWidget(new QLabel(QStringLiteral("Hasta")), 1, 0);
    RE->addWidget(SpinEtiquetasHasta, 1, 1);
    RE->addWidget(LabelContadorEtiquetas, 1, 2);
    RejillaEt->addWidget(GrupoEtiquetas, 0, 0);
    auto* GrupoListados = new QGroupBox(QStringLiteral(" Contadores de Listados SEUR"));
    auto* RL = new QGridLayout(GrupoListados);
    SpinListadosDesde = Contador("SpinListadosDesde");
    SpinListadosHasta = Contador("SpinListadosHasta");
    LabelContadorListados = new QLabel;
    LabelContadorListados->setObjectName(QStringLiteral("LabelContadorListados"));
    RL->addWidget(new QLabel(QStringLiteral("Desde")), 0, 0);
    RL->addWidget(SpinListadosDesde, 0, 1);
    RL->addWidget(new QLabel(QStringLiteral("Hasta")), 1, 0);
    RL->addWidget(SpinListadosHasta, 1, 1);
    RL->addWidget(LabelContadorListados, 1, 2);
    RejillaEt->addWidget(GrupoListados, 1, 0);
    Derecha->addWidget(PanelDatosEtiquetas);

    LabelRutaFichero = new QLabel(
        QStringLiteral("Ruta  B.D de Seur (Códigos Postales y Destinos) y Ficheros de envíos"));
    LabelRutaFichero->setObjectName(QStringLiteral("LabelRutaFichero"));
    DirectoryEditRutaFichero = new QLineEdit;
    DirectoryEditRutaFichero->setObjectName(QStringLiteral("DirectoryEditRutaFichero"));
    auto* BotonCarpeta = new QPushButton(QStringLiteral("..."));
    BotonCarpeta->setObjectName(QStringLiteral("BotonCarpeta"));
    // Setting the text from code does not emit editingFinished, so the new folder has to be
    // applied explicitly. Without a chosen folder the entry keeps its text.
    connect(BotonCarpeta, &QPushButton::clicked, this, [this] {
        ui::guard([&] {
            const auto Carpeta = ui::messages().folderName(LabelRutaFichero->text(),
                                                           DirectoryEditRutaFichero->text());
            if (!Carpeta) return;
            DirectoryEditRutaFichero->setText(*Carpeta);
            CambiarRutaFichero();
        });
    });
    // The signal can come again for the same text, on Enter and then on losing the focus;
    // CambiarRutaFichero stops when the folder is the one already in the row.
    connect(DirectoryEditRutaFichero, &QLineEdit::editingFinished, this,
            [this] { ui::guard([&] { CambiarRutaFichero(); }); });
    auto* FilaCarpeta = new QHBoxLayout;
    FilaCarpeta->addWidget(DirectoryEditRutaFichero, 1);
    FilaCarpeta->addWidget(BotonCarpeta);
    Derecha->addWidget(LabelRutaFichero);
    Derecha->addLayout(FilaCarpeta);
    LabelImportante = new QLabel(QStringLiteral(
        "¡¡Importante !!. Es obligatorio que la B.D (DESTINOS_SEUR.mdb) esté en la misma "
        "carpeta\r\nque los ficheros que se generan con los envíos.\r\n\r\nSi son varios "
        "usuarios, ésta carpeta debe estar compartida y ser accesible por todos ellos.\r\n"
        "Ejemplo: \\\\Servidor\\Kestrel\\CompartidaKT\\SEUR"));
    LabelImportante->setObjectName(QStringLiteral("LabelImportante"));
    Derecha->addWidget(LabelImportante);
    Derecha->addStretch(1);

    // Counters: each spin edit writes its column at once, but the label counter's start is
    // compared when it is left.
    auto Escribir = [this](QSpinBox* S, const char* Columna) {
        // A spin box also emits valueChanged when code sets it. While Inicializar loads a stored
        // 500 the flag drops that signal, so loading is not taken for a change by the user.
        connect(S, &QSpinBox::valueChanged, this, [this, Columna](int Valor) {
            if (Inicializando_) return;
            ui::guard([&] { PonerCampo(Columna, Valor); });
        });
    };
    Escribir(SpinEtiquetasHasta, "CONTADORETIQUETAS_HASTA");
    Escribir(SpinListadosDesde, "CONTADORLISTADOS_DESDE");
    Escribir(SpinListadosHasta, "CONTADORLISTADOS_HASTA");
    // Needs no loading check: editingFinished comes from the user's editing, not from setValue.
    connect(SpinEtiquetasDesde, &QSpinBox::editingFinished, this,
            [this] { ui::guard([&] { SalirContadorEtiquetasDesde(); }); });
    connect(vdbtnInicializarEtiquetas, &QPushButton::clicked, this,
            [this] { ui::guard([&] { ReiniciarContadorEtiquetas(); }); });

    auto* Botones = new QHBoxLayout;
    vdBotonBuscarProductos = new QPushButton(QStringLiteral("Editar Productos y Servicios"));
    vdBotonBuscarProductos->setObjectName(QStringLiteral("vdBotonBuscarProductos"));
    // The agency is read at the click, so the catalogue opens on the one linked at that moment,
    // including a change not yet posted.
    connect(vdBotonBuscarProductos, &QPushButton::clicked, this, [this] {
        ui::guard([&] {
            Pieza(Piezas_.AbrirServiciosAgencia, "AbrirServiciosAgencia")(
                *this, EnteroAjuste("ID_AGENCIATRANSPORTE"));
        });
    });
    vdBotonAyuda = new QPushButton(QStringLiteral("Ayuda"));
    vdBotonAyuda->setObjectName(QStringLiteral("vdBotonAyuda"));
    connect(vdBotonAyuda, &QPushButton::clicked, this,
            [this] { ui::guard([&] { AyudaConfiguracion(); }); });
    vdBotonInfoQR = new QPushButton(QStringLiteral("Datos Obligatorios"));
    vdBotonInfoQR->setObjectName(QStringLiteral("vdBotonInfoQR"));
    connect(vdBotonInfoQR, &QPushButton::clicked, this,
            [this] { ui::guard([&] { AyudaDatosObligatorios(); }); });
    LabelVersion = new QLabel;
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"));
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([&] { Aceptar(); }); });
    BitBtnCerrar = new QPushButton(QStringLiteral("&Cerrar"));
    BitBtnCerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    connect(BitBtnCerrar, &QPushButton::clicked, this, [this] { ui::guard([&] { Cerrar(); }); });
    Botones->addWidget(vdBotonBuscarProductos);
    Botones->addWidget(vdBotonAyuda);
    Botones->addWidget(vdBotonInfoQR);
    Botones->addWidget(LabelVersion);
    Botones->addStretch(1);
    Botones->addWidget(BitBtnAceptar);
    Botones->addWidget(BitBtnCerrar);
    Principal->addLayout(Botones);

    resize(1000, 620);
    // The stored label printer is the current one from the start.
    ImpresoraDefecto_ = Pieza(Piezas_.AplicarImpresoraEtiquetas, "AplicarImpresoraEtiquetas")();
    // Gives the window a definite layout before any row is open; showEvent replaces it with the
    // company's own setting.
    MostrarPaneles(true);
}

TFormConfiguracionEnviosSEUR::~TFormConfiguracionEnviosSEUR() {
    // the folder and counter entries signal when the closing dialog takes their focus
    ui::disconnectFromChildren(*this);
}

// Loads the row each time the program shows the window. Spontaneous events, such as restoring a
// minimised window, are passed over, because loading again would put stored values over what the
// user is editing.
void TFormConfiguracionEnviosSEUR::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    if (Evento->spontaneous()) return;
    ui::guard([&] {
        Inicializar();
        // Asked after Inicializar, so the sender has been read and the defaults posted by the time
        // the panels are chosen.
        MostrarPaneles(Datos_->ImpresionWS() == 1);
    });
}

// Switches between the web service controls and those of the file path. It changes visibility and
// the version text only, so hidden controls keep their values and the row is not touched.
void TFormConfiguracionEnviosSEUR::MostrarPaneles(bool WebService) {
    PanelWS->setVisible(WebService);
    PanelDatosEtiquetas->setVisible(!WebService);
    LabelRutaFichero->setVisible(!WebService);
    DirectoryEditRutaFichero->setVisible(!WebService);
    // The constructor keeps this button only in a local variable, so it is found by its object
    // name; with another name it would stay visible in web service mode.
    if (auto* Boton = findChild<QPushButton*>(QStringLiteral("BotonCarpeta")))
        Boton->setVisible(!WebService);
    LabelImportante->setVisible(!WebService);
    RadioGroupDecimales->setVisible(!WebService);
    LabelNotaDecimales->setVisible(!WebService);
    LabelVersion->setText(WebService ? QStringLiteral("Versión 1.1 - Noviembre 2012")
                                     : QStringLiteral("Seur  V.8 y 9 Enero 2010"));
}

// Turns the code stored in a column into its catalogue name. A code that the catalogue does not
// have leaves the label empty.
void TFormConfiguracionEnviosSEUR::MostrarNombreCatalogo(const QString& Tipo, const char* Columna,
                                                         QLabel* Etiqueta) {
    Etiqueta->setText(
        NombreEnCatalogo(ClaveIntegracion(Mensajeria::SEUR), Tipo, TextoAjuste(Columna))
            .value_or(QString()));
}

// Opens the company's row and brings the unbound controls into line with it. It runs on each
// showing and also before a send, so every step has to bear being repeated on the same window.
void TFormConfiguracionEnviosSEUR::Inicializar() {
    Inicializando_ = true;
    // Clears the flag on every way out, an exception included; left set, it would silently stop
    // the counters from being written for the rest of the window's life.
    const auto FinInicializar = qScopeGuard([this] { Inicializando_ = false; });

    // the opener also sets the catalogue's key, "01", and appends a missing row with its key
    Pieza(Piezas_.AbrirFilaAjustes, "AbrirFilaAjustes")();
    // A row just appended has no stored codes, folder or ranges to show, so this part is for
    // existing rows only.
    if (Fila().state() != data::State::Insert && Fila().active()) {
        MostrarNombreCatalogo(QStringLiteral("P"), "PRODUCTOCONTRATADO", LabelNombreProducto);
        MostrarNombreCatalogo(QStringLiteral("S"), "TIPOSERVICIO", LabelNombreServicio);
        if (!Fila().editing()) Fila().edit();
        DirectoryEditRutaFichero->setText(TextoAjuste("RUTAFICHEROENVIO"));
        SpinEtiquetasDesde->setValue(EnteroAjuste("CONTADORETIQUETAS_DESDE"));
        SpinEtiquetasHasta->setValue(EnteroAjuste("CONTADORETIQUETAS_HASTA"));
        SpinListadosDesde->setValue(EnteroAjuste("CONTADORLISTADOS_DESDE"));
        SpinListadosHasta->setValue(EnteroAjuste("CONTADORLISTADOS_HASTA"));
    }
    // An empty column matches no item of the combo box, whereas the space selects "No se usa".
    if (TextoAjuste("COMPROBANTEENTREGA").isEmpty()) {
        PonerCampo("COMPROBANTEENTREGA", QStringLiteral(" "));
    }
    // Anything but 1, an empty column included, shows as no decimals.
    RadioGroupDecimales->setItemIndex(EnteroAjuste("DECIMALES_PESO_SN") == 1 ? 1 : 0);
    MostrarContadores();
    Pieza(Piezas_.LlenarImpresoras, "LlenarImpresoras")(*cmbPrinters1, ImpresoraDefecto_);
    if (!Fila().editing()) Fila().edit();
    // Printer defaults are for the web service path alone, and each fills only an empty column, so
    // a printer entered by hand is kept. With the brand stored and the model and format empty, two
    // columns are written and a single post follows.
    if (EnteroAjuste("SEUR_IMPRESION_WS") == 1) {
        bool Cambiado = false;
        auto Defecto = [&](const char* Columna, const char* Valor) {
            if (!TextoAjuste(Columna).isEmpty()) return;
            PonerCampo(Columna, QString::fromLatin1(Valor));
            Cambiado = true;
        };
        Defecto("SEUR_IMPRESORA_MARCA", "ZEBRA");
        Defecto("SEUR_IMPRESORA_MODELO", "LP2844-Z");
        Defecto("SEUR_FORMATO_IMPRESION_ETIQUETA", "2C");
        if (Cambiado) {
            // Posted at once, so the defaults stay even if the user leaves with Cerrar. The post
            // takes every pending change with it, including the space written to
            // COMPROBANTEENTREGA above, and the edit is reopened for the controls.
            Fila().post();
            Fila().edit();
        }
    }
    // An unknown or empty format gives -1, which leaves no button selected; "2D" gives 2.
    RadioGroupFormato->setItemIndex(
        static_cast<int>(kFormatos.indexOf(TextoAjuste("SEUR_FORMATO_IMPRESION_ETIQUETA"))));
    // Read after the defaults are saved, so a first send already sees them.
    Datos_->LeerRemitente(IdEmpresaMensajeria());
}

// Shows where both counters stand, as told by the data module and not by the spin boxes, which
// hold the limits of the range. Labels and listings have separate counters, each with its own
// function.
void TFormConfiguracionEnviosSEUR::MostrarContadores() {
    LabelContadorEtiquetas->setText(
        QString::number(Pieza(Piezas_.ContadorSEUR, "ContadorSEUR")(3, 0)));
    LabelContadorListados->setText(
        QString::number(Pieza(Piezas_.ContadorInternoSEUR, "ContadorInternoSEUR")(3, 0)));
}

// Applies a folder chosen with the button or typed. An empty entry is ignored, so the stored
// folder cannot be cleared from here. The row is written before the notice and the connection, so
// a repeated signal for the same text finds it equal and stops.
void TFormConfiguracionEnviosSEUR::CambiarRutaFichero() {
    const QString Ruta = DirectoryEditRutaFichero->text();
    if (Ruta.isEmpty() || Ruta == TextoAjuste("RUTAFICHEROENVIO")) return;
    PonerCampo("RUTAFICHEROENVIO", Ruta);
    // A folder without the database brings a notice but is not refused: it is already in the row,
    // and the connection is tried all the same.
    if (!QFileInfo::exists(QDir(Ruta).filePath(QStringLiteral("DESTINOS_SEUR.mdb"))))
        Aviso(kAvisoDestinos);
    // Connecting also makes the SEUR data module read its destination tables again, through the
    // hook it sets on DatosComunes, so lookups use the new folder without a restart.
    Pieza(Piezas_.ConectarBDSeur, "ConectarBDSeur")(Ruta);
}

// Compares with the column so that merely passing through the entry shows nothing. With 1000
// stored, leaving it at 1000 does nothing, while 2000 shows the notice and is then stored. The
// running counter does not move here; that takes the restart button.
void TFormConfiguracionEnviosSEUR::SalirContadorEtiquetasDesde() {
    const int Valor = SpinEtiquetasDesde->value();
    if (Valor == EnteroAjuste("CONTADORETIQUETAS_DESDE")) return;
    Aviso(kAvisoContador);
    PonerCampo("CONTADORETIQUETAS_DESDE", Valor);
}

// Takes the start from the spin box, so a number just typed counts even before the row is posted.
// The labels are read again afterwards to show the counter's new position.
void TFormConfiguracionEnviosSEUR::ReiniciarContadorEtiquetas() {
    Pieza(Piezas_.ContadorSEUR, "ContadorSEUR")(1, SpinEtiquetasDesde->value());
    MostrarContadores();
}

void TFormConfiguracionEnviosSEUR::AyudaConfiguracion() {
    TFormAyudaRapida Ayuda(this);
    Ayuda.resize(800, 750);
    Ayuda.setWindowTitle(QStringLiteral("Configuración envíos SEUR "));
    Ayuda.PanelTitulo->setText(QStringLiteral("Información de la configuración para SEUR"));
    Ayuda.TextoAyuda->setFont(QFont(QStringLiteral("Verdana"), 9));
    // The entries appear in this order, and an empty QString leaves a blank line between sections.
    Ayuda.EstablecerLineas({
        QStringLiteral("Información General:"),
        QStringLiteral("  Todos los datos deben estar rellenos para poder imprimir las etiquetas "
                       "y el manifiesto de SEUR."),
        QStringLiteral("  Los datos se guardan en la tabla TRANS_AGENCIASINTEGRACION."),
        QStringLiteral("  La base de datos DESTINOS_SEUR.mdb debe estar en la carpeta "
                       "seleccionada; la instalación la deja en C:\\KESTRELSQL\\SEUR."),
        QString(),
        QStringLiteral(" PRODUCTOS Y SERVICIOS: "),
        QStringLiteral("  La tabla de productos y servicios viene rellena para cada agencia. Si "
                       "añade o cambia alguno, use exactamente los datos que le da la agencia."),
        QString(),
        QStringLiteral(" Contadores para la etiqueta: "),
        QStringLiteral("  SEUR asigna a cada cliente un rango de números de seguimiento. Al "
                       "llegar al último número, el contador vuelve a empezar por el primero."),
        QStringLiteral("  Después de introducir el rango, pulse el botón de su derecha."),
    });
    Ayuda.Mostrar();
}

// The printer brand, model and format quoted in this text are the defaults that Inicializar fills
// in, so a change to one has to be made in both places.
void TFormConfiguracionEnviosSEUR::AyudaDatosObligatorios() {
    TFormAyudaRapida Ayuda(this);
    Ayuda.resize(615, 650);
    Ayuda.setWindowTitle(QStringLiteral("Ruvalo SEUR."));
    Ayuda.PanelTitulo->setText(QStringLiteral("CONFIGURACIÓN PARA ENVIO SEUR"));
    Ayuda.EstablecerLineas({
        QStringLiteral("    Datos Obligatorios"),
        QStringLiteral("  Web Service: Usuario WS, Contraseña WS, Código Franquicia, Código "
                       "Integración SEUR y Código Cliente SEUR."),
        QStringLiteral("  Etiquetas: Marca Impresora \"ZEBRA\", Modelo Impresora \"LP2844-Z\", "
                       "Formato \"2C\"."),
        QStringLiteral("  Siempre: el servicio y el producto, que se pueden cambiar en cada "
                       "envío."),
    });
    Ayuda.Mostrar();
}

// Saves without closing. The edit is reopened straight after the post, so the controls stay usable
// and a later Cerrar discards only what changed since.
void TFormConfiguracionEnviosSEUR::Aceptar() {
    if (Fila().editing()) {
        Fila().post();
        Fila().edit();
    }
}

// Drops the unposted changes before closing. A window run with exec() has to end through reject()
// so that the call returns; one that is not modal is simply closed.
void TFormConfiguracionEnviosSEUR::Cerrar() {
    if (Fila().editing()) Fila().cancel();
    if (isModal())
        reject();
    else
        close();
}

void TFormConfiguracionEnviosSEUR::done(int Resultado) {
    // Checked before QDialog::done, which hides the window and would make the test false. A window
    // that was never shown leaves the stored printer alone, since nobody chose one in it.
    if (isVisible()) {
        ui::guard([&] {
            Pieza(Piezas_.GuardarImpresoraEtiquetas,
                  "GuardarImpresoraEtiquetas")(cmbPrinters1->currentIndex());
        });
    }
    QDialog::done(Resultado);
}

// Records one shipment with SEUR or reprints its label. "REIMP" reprints, "RMA" reads the document
// as a customer return, and any other kind is a delivery note. Inicializar must have run, as the
// sender and the printer list come from it.
void TFormConfiguracionEnviosSEUR::GrabarEnvio(int IdDocumento, bool CerrarAplicacion,
                                               const QString& TipoEnvio) {
    Pieza(Piezas_.MostrarEspera, "MostrarEspera")(*this, kTextoGrabandoEnvio);
    IdAlbaranVenta_Aux = IdDocumento;
    const bool Reimpresion = TipoEnvio == QLatin1String("REIMP");
    const bool EsAlbaran = TipoEnvio != QLatin1String("RMA");
    // The printer goes by its name in the list, not by its index, so the list has to be filled by
    // now.
    seur::EnvioSEUR Envio(seur::LeerInstalacionSEUR(), cmbPrinters1->currentText(), Piezas_.Envio);
    const seur::DocumentoSEUR D = Datos_->LeerDocumento(IdDocumento, EsAlbaran);
    if (Reimpresion) {
        // A reprint uses the label trace kept with the shipment and calculates no new send values;
        // EnvioOK_ keeps what it had.
        Envio.ImprimirEtiquetaTraza(D.TrazaEtiqueta);
    } else {
        // Joins the sender read by Inicializar with the document just read. The outcome is copied
        // to the window because Envio ends with this method.
        Envio.Grabar(seur::CalcularValoresEnvioSEUR(Datos_->Remitente(), D));
        EnvioOK_ = Envio.EnvioOK();
    }
    Pieza(Piezas_.OcultarEspera, "OcultarEspera")(*this);
    // Reached only when nothing above threw, so a failed send does not go through the normal end
    // that may close the program.
    Pieza(Piezas_.Finalizar, "Finalizar")(CerrarAplicacion);
}

// Runs the settings window modally and returns the dialog's result code. The window lives on the
// stack, so it is gone once the call returns.
int AbrirConfiguracionSEUR(QWidget* Padre, const PiezasSEUR& Piezas) {
    TFormConfiguracionEnviosSEUR Ventana(Padre, Piezas);
    return Ventana.exec();
}

// A shipment may be handled without the window ever being shown, and then showEvent does not load
// anything; this opens the row and reads the sender in its place.
template <>
void VentanaEtiquetaSEUR::Preparar() {
    Ventana().Inicializar();
}

// The document kind passed in is not used: "REIMP" takes its place, and GrabarEnvio then prints
// the stored trace instead of sending again.
template <>
void VentanaEtiquetaSEUR::ReImprimirEtiqueta(int IdDocumento, bool CerrarAplicacion,
                                             const QString&) {
    Ventana().GrabarEnvio(IdDocumento, CerrarAplicacion, QStringLiteral("REIMP"));
}
