/*
 * Chooses a report template and sends it to the screen, the printer or an e-mail preview through
 * DatosInformes. Mostrar lets the user decide and LlamarListado takes the output as an argument,
 * but both load the templates with Entrada, place the query on the wanted one, run
 * BitBtnAceptarClick and finish with Cerrar. The query's current record is the chosen template;
 * the combo is filled in the query's order, so its index i is record i + 1. The current printer is
 * changed along the way, so the one found at construction is kept and restored.
 */
#include "output/TFormImprimirListado.h"

#include "components/controles/tvddbcombobox.h"
#include "output/TDatosInformes.h"
#include "platform/db/error.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/print/dialogs.h"
#include "platform/print/printing.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/mensajes.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kConfiguracion = QStringLiteral("Configuracion");

// The screen and e-mail outputs both fill this file just before they call PrevisualizarListado.
// They share its keys, so each writes its own values over the other's: the screen output, for one,
// blanks the NombreArchivo that an e-mail left.
files::IniFile FicheroEntrega() {
    return files::IniFile(files::besideExecutable(QStringLiteral("ListaDireccionesEMail.ini")));
}

// Copies take a fraction (printed cut to a whole number) but a whole number reads without one.
class SpinEditCopias : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    // 2.0 reads "2", while 2.5 goes to the base class and keeps its decimal.
    QString textFromValue(double Valor) const override {
        if (Valor == std::trunc(Valor)) return QString::number(qint64(Valor));
        return QDoubleSpinBox::textFromValue(Valor);
    }
};

}  // namespace

// With no main form the query is built without a database or transaction, so the dialog can still
// be constructed.
TFormImprimirListado::TFormImprimirListado(QWidget* parent)
    : QDialog(parent),
      qListados(FormPrincipalTransportes ? &FormPrincipalTransportes->BaseDatosKESTREL : nullptr,
                FormPrincipalTransportes ? &FormPrincipalTransportes->IBTTransportes : nullptr) {
    setObjectName(QStringLiteral("FormImprimirListado"));
    setWindowTitle(QStringLiteral("Imprimir Listado"));
    // Must be read before anything here selects a printer, since this is the one Cerrar goes back
    // to.
    ImpresoraInicial_ = print::currentPrinterIndex();
    qListados.setName(QStringLiteral("qListados"));

    auto* Rejilla = new QGridLayout(this);
    auto* EtiquetaListado = new QLabel(QStringLiteral("Listado"), this);
    Rejilla->addWidget(EtiquetaListado, 0, 0);
    // A picker over the query's rows, not free text; Enter moves on.
    vdDBLookupComboListado = new TvdDBComboBox(this);
    vdDBLookupComboListado->setObjectName(QStringLiteral("vdDBLookupComboListado"));
    vdDBLookupComboListado->setEditable(false);
    vdDBLookupComboListado->setMinimumContentsLength(35);
    vdDBLookupComboListado->setTituloLista(QStringLiteral("Listado"));
    vdDBLookupComboListado->setEtiqueta1(EtiquetaListado);
    vdDBLookupComboListado->setEtiqueta(true);
    Rejilla->addWidget(vdDBLookupComboListado, 0, 1, 1, 2);
    auto* Grupo = new QGroupBox(QStringLiteral(" Tipo de Salida "), this);
    Grupo->setObjectName(QStringLiteral("RadioGroupSalida"));
    auto* GrupoLayout = new QVBoxLayout(Grupo);
    const QString Textos[] = {QStringLiteral("Pantalla"), QStringLiteral("Impresora"),
                              QStringLiteral("E-Mail")};
    // The position is the meaning: 0 screen, 1 printer, 2 e-mail. ElegirSalida, SalidaElegida and
    // the switch in BitBtnAceptarClick use the same numbers, so the texts cannot be reordered
    // alone.
    for (int i = 0; i < 3; ++i) {
        Salida[i] = new QRadioButton(Textos[i], Grupo);
        Salida[i]->setObjectName(QStringLiteral("Salida%1").arg(i));
        GrupoLayout->addWidget(Salida[i]);
    }
    Rejilla->addWidget(Grupo, 1, 0, 3, 1);
    vdBotonOpcionesImpresora = new QPushButton(QStringLiteral("Opciones"), this);
    vdBotonOpcionesImpresora->setObjectName(QStringLiteral("vdBotonOpcionesImpresora"));
    Rejilla->addWidget(vdBotonOpcionesImpresora, 1, 1);
    LabelImpresoraSeleccionada = new QLabel(QStringLiteral("Predeterminada de windows"), this);
    LabelImpresoraSeleccionada->setObjectName(QStringLiteral("LabelImpresoraSeleccionada"));
    Rejilla->addWidget(LabelImpresoraSeleccionada, 1, 2);
    Rejilla->addWidget(new QLabel(QStringLiteral("Copias"), this), 2, 1);
    RxSpinEditCopias = new SpinEditCopias(this);
    RxSpinEditCopias->setObjectName(QStringLiteral("RxSpinEditCopias"));
    RxSpinEditCopias->setDecimals(1);
    RxSpinEditCopias->setRange(1, 999);
    RxSpinEditCopias->setValue(1);
    Rejilla->addWidget(RxSpinEditCopias, 2, 2);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    Rejilla->addWidget(BitBtnAceptar, 4, 1);
    Rejilla->addWidget(BitBtnCancelar, 4, 2);

    // activated is sent for a choice made by the user and not for setCurrentIndex, so
    // IrAArchivoTipo can move the combo without coming through here.
    ui::connectGuarded(vdDBLookupComboListado, &QComboBox::activated, this, [this](int i) {
        IrAListado(i);
        SeleccionarImpresoraListado();
    });
    ui::connectGuarded(vdBotonOpcionesImpresora, &QPushButton::clicked, this,
                       [this] { Opciones(); });
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] {
        // Set before the work starts, so that Mostrar knows the button has already done it and
        // does not print a second time.
        Aceptado_ = true;
        BitBtnAceptarClick();
    });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

// Restores the printer also when the dialog is destroyed without having been closed.
TFormImprimirListado::~TFormImprimirListado() {
    Cerrar();
    qListados.close();
}

// Fixed at 0, which ExtensionExportacion turns into ".QRP" for the e-mail file's name.
int TFormImprimirListado::IndiceExportacion() {
    return 0;
}

QString TFormImprimirListado::ExtensionExportacion(int Indice) {
    static const char* const Extensiones[] = {".QRP", ".htm", ".pdf", ".rtf", ".xls", ".txt",
                                              ".gif", ".jpg", ".bmp", ".emf", ".wmf"};
    // The bound 10 matches the 11 entries above and has to move with them; an index outside the
    // table gives ".pdf".
    return QString::fromLatin1(Indice >= 0 && Indice <= 10 ? Extensiones[Indice] : ".pdf");
}

// Falls back to the printer when no button is checked.
int TFormImprimirListado::SalidaElegida() const {
    for (int i = 0; i < 3; ++i)
        if (Salida[i]->isChecked()) return i;
    return 1;
}

// A value outside 0 to 2 leaves the choice as it was; in LlamarListado that is the printer, which
// Entrada has just set.
void TFormImprimirListado::ElegirSalida(int Valor) {
    if (Valor >= 0 && Valor < 3) Salida[Valor]->setChecked(true);
}

// Loads the templates and stands on the first. On false the user has been told, the dialog is
// rejected and the caller must stop. It resets the output to the printer, so another output has to
// be chosen after this call.
bool TFormImprimirListado::Entrada() {
    ElegirSalida(1);
    try {
        qListados.close();
        const int Grupo = FormPrincipalTransportes ? FormPrincipalTransportes->IdGrupoEmpresas : 0;
        // TipoListado2 is the upper end of a range and 0 means there is none: type 21107 alone
        // gives BETWEEN 21107 AND 21107. The values put into the text are all integers, so they
        // need no quoting.
        const QStringList Lineas = {
            QStringLiteral("SELECT IDLISTADOS, NOMBRE, LISTADO, TIPOLISTADO, IMPRESORA_DEFECTO "
                           "FROM Listados"),
            QStringLiteral("WHERE ((TipoListado BETWEEN %1 AND ").arg(TipoListado),
            QString::number(TipoListado2 != 0 ? TipoListado2 : TipoListado),
            QStringLiteral(") AND (GrupoEmpresas = %1))").arg(Grupo),
            QStringLiteral("ORDER BY TIPOLISTADO, NOMBRE")};
        qListados.setSelectSql(Lineas.join(u'\n'));
        qListados.open();
        // Every row is fetched before recordCount is used, so that the combo gets the complete
        // list and the bound in IrAListado covers it.
        qListados.fetchAll();
        vdDBLookupComboListado->clear();
        for (int i = 0; i < qListados.recordCount(); ++i)
            vdDBLookupComboListado->addItem(
                qListados.textAt(i, qListados.fieldByName(QStringLiteral("NOMBRE")), false));
        qListados.first();
        if (qListados.isEmpty()) {
            Aviso(QStringLiteral("No existen listados definidos ..."));
            Cerrado_ = true;
            reject();
            return false;
        }
        TagListados = BuscarImpresora();
        // With no match, -1, the current printer is left alone.
        if (TagListados >= 0) print::setCurrentPrinterIndex(TagListados);
        return true;
    } catch (const db::Error& E) {
        Cerrado_ = true;
        reject();
        // Reporting the error may itself throw ui::Abort; it is stopped here so that the caller
        // gets false, with the dialog already rejected.
        try {
            TratarErrorBD(E);
        } catch (const ui::Abort&) {
        }
        return false;
    } catch (const std::exception&) {
        Aviso(QStringLiteral("Error en la apertura de las plantillas de listados ..."));
        Cerrado_ = true;
        reject();
        return false;
    }
}

// IMPRESORA_DEFECTO holds part of a printer's name, and the first printer containing it wins,
// upper and lower case counting: "Etiquetas" finds "Etiquetas 1" before "Etiquetas 2", but not
// "etiquetas".
int TFormImprimirListado::BuscarImpresora() const {
    if (!qListados.active() || qListados.isEmpty()) return -1;
    const QString Parte = qListados.fieldByName(QStringLiteral("IMPRESORA_DEFECTO")).asString();
    // Needed because every name contains the empty text: without this, a template with no printer
    // would take the first in the list.
    if (Parte.isEmpty()) return -1;
    const QStringList Impresoras = print::printers();
    for (int i = 0; i < Impresoras.size(); ++i)
        if (Impresoras.at(i).contains(Parte, Qt::CaseSensitive)) return i;
    return -1;
}

void TFormImprimirListado::IrAListado(int Indice) {
    // Records count from 1 and the combo from 0, so entry 0 is record 1. An index out of range
    // leaves the record where it is.
    if (Indice >= 0 && Indice < qListados.recordCount()) qListados.setRecNo(Indice + 1);
}

// Looks for the exact name; when it is empty or unknown the query stays on its current record, the
// first after Entrada. Combo and ArchivoTipo are then set from the record, so an unknown name is
// replaced by that of the template really in use.
void TFormImprimirListado::IrAArchivoTipo() {
    if (!ArchivoTipo.isEmpty()) {
        const int i = vdDBLookupComboListado->findText(ArchivoTipo,
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0) IrAListado(i);
    }
    vdDBLookupComboListado->setCurrentIndex(qListados.recNo() - 1);
    ArchivoTipo = qListados.fieldByName(QStringLiteral("NOMBRE")).asString();
}

void TFormImprimirListado::MostrarEntrada() {
    // 0 means the caller asked for no particular number. Other values are brought by the spin box
    // into its range, 1 to 999.
    if (NumeroCopias != 0) RxSpinEditCopias->setValue(NumeroCopias);
    // The template comes first, because the printer is looked up from the record it lands on.
    IrAArchivoTipo();
    SeleccionarImpresoraListado();
}

void TFormImprimirListado::SeleccionarImpresoraListado() {
    int Indice = BuscarImpresora();
    TagListados = Indice;
    // A template with no printer of its own goes back to the initial one, not to the one the
    // previously chosen template had selected.
    if (Indice < 0) Indice = ImpresoraInicial_;
    Indice = print::setCurrentPrinterIndex(Indice);
    LabelImpresoraSeleccionada->setText(print::currentPrinter().isEmpty()
                                            ? QStringLiteral("Predeterminada de windows")
                                            : print::currentPrinter());
    // Keeps the index the call returned, not the one asked for; this is the printer
    // BitBtnAceptarClick prints to.
    ImpresoraDefecto = Indice;
}

void TFormImprimirListado::Opciones() {
    // the printer and the copies are what this dialog prints with
    print::Setup Actual;
    Actual.printer = print::currentPrinter();
    Actual.options.copies = int(std::trunc(RxSpinEditCopias->value()));
    const auto Elegida = print::askSetup(Actual, false, AlMostrarDialogo);
    if (!Elegida) return;
    // Gives -1 when the chosen printer is not in the list, and then nothing is changed.
    const int Indice = int(print::printers().indexOf(Elegida->printer));
    if (Indice < 0) {
        Aviso(QStringLiteral("Fallo al establecer la impresora"));
        return;
    }
    // The choice is stored in each place that is read later: the current printer,
    // ImpresoraDefecto, the two controls and DatosInformes. Picking another template afterwards
    // selects that template's printer again.
    print::setCurrentPrinterIndex(Indice);
    ImpresoraDefecto = Indice;
    LabelImpresoraSeleccionada->setText(Elegida->printer);
    RxSpinEditCopias->setValue(Elegida->options.copies);
    if (DatosInformes) DatosInformes->ImpresoraSeleccionada = Indice;
}

// Returns -1 when no template could be loaded, otherwise the answer of runDialog, where 0 is
// Aceptar.
int TFormImprimirListado::Mostrar() {
    Cerrado_ = false;
    Aceptado_ = false;
    if (!Entrada()) return -1;
    MostrarEntrada();
    const int Respuesta =
        ui::messages().runDialog(*this, QStringLiteral("Imprimir Listado"), ArchivoTipo,
                                 {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")});
    // An answer of 0 can arrive without the button having been clicked; the work is then done
    // here, once.
    if (Respuesta == 0 && !Aceptado_) BitBtnAceptarClick();
    Cerrar();
    return Respuesta;
}

// Unlike Mostrar, it does not look up the template's printer for ImpresoraDefecto: the caller's
// value is the one used, as the SEUR label run needs for its later shipments.
void TFormImprimirListado::LlamarListado(int ValorPrevListar) {
    Cerrado_ = false;
    if (!Entrada()) return;
    ElegirSalida(ValorPrevListar);
    if (NumeroCopias != 0) RxSpinEditCopias->setValue(NumeroCopias);
    IrAArchivoTipo();
    BitBtnAceptarClick();
    Cerrar();
}

void TFormImprimirListado::BitBtnAceptarClick() {
    // Keeps a second click from starting the same job again while this one is running.
    BitBtnAceptar->setEnabled(false);
    // Runs on every way out, the early return and exceptions included. QDialog::done is called by
    // its full name, which skips the override below; the printer is then restored by the Cerrar
    // that follows in Mostrar.
    const auto alTerminar = qScopeGuard([this] {
        BitBtnAceptar->setEnabled(true);
        if (isVisible()) QDialog::done(1);
    });
    if (!DatosInformes || !qListados.active() || qListados.isEmpty()) {
        Aviso(QStringLiteral("No existe plantilla asociada ..."));
        return;
    }
    data::Field& Listado = qListados.fieldByName(QStringLiteral("LISTADO"));
    const int Indice = IndiceExportacion();
    switch (SalidaElegida()) {
        case 0: {
            files::IniFile Ini = FicheroEntrega();
            Ini.writeInteger(kConfiguracion, QStringLiteral("IndiceFiltroQRDefecto"), Indice);
            Ini.writeInteger(kConfiguracion, QStringLiteral("NivelAccesoUsuario"), 0);
            Ini.writeBool(kConfiguracion, QStringLiteral("PuedeImprimir"), true);
            Ini.writeBool(kConfiguracion, QStringLiteral("PuedeGuardar"), true);
            Ini.writeString(kConfiguracion, QStringLiteral("UsuarioActivo"), QString());
            Ini.writeString(kConfiguracion, QStringLiteral("RutaCompartida"), QString());
            Ini.writeString(kConfiguracion, QStringLiteral("NombreArchivo"), QString());
            Ini.writeBool(kConfiguracion, QStringLiteral("GenerarPDF"), false);
            Ini.writeInteger(kConfiguracion, QStringLiteral("GestionDocumental"), 0);
            DatosInformes->PrevisualizarListado(Listado);
            break;
        }
        case 1:
            // Printer and copies are handed over before the call that prints. The copies are cut,
            // not rounded: 2.5 prints 2.
            DatosInformes->ImpresoraSeleccionada = ImpresoraDefecto;
            DatosInformes->ImprimirXCopias = int(std::trunc(RxSpinEditCopias->value()));
            DatosInformes->ImprimirListado(Listado);
            break;
        case 2: {
            // a separator in the name would leave the folder
            QString Nombre = qListados.fieldByName(QStringLiteral("NOMBRE")).asString();
            Nombre.replace(u'/', u'-').replace(u'\\', u'-');
            // A template named "Ruta A/B" gives "Ruta A-B.QRP" beside the executable.
            NombreArchivo = files::besideExecutable(Nombre + ExtensionExportacion(Indice));
            files::IniFile Ini = FicheroEntrega();
            // The three lists run in parallel and the addresses set the length; value(i) gives an
            // empty text where the names or origins are shorter.
            for (int i = 0; i < DireccionEmail.size(); ++i) {
                Ini.writeString(QStringLiteral("Direcciones"),
                                QStringLiteral("DireccionEMail%1").arg(i), DireccionEmail.at(i));
                Ini.writeString(QStringLiteral("Nombres"), QStringLiteral("Nombre%1").arg(i),
                                NombreDireccionEmail.value(i));
                Ini.writeString(QStringLiteral("Origenes"), QStringLiteral("Origen%1").arg(i),
                                OrigenDireccionEmail.value(i));
            }
            Ini.writeString(kConfiguracion, QStringLiteral("NombreArchivo"), NombreArchivo);
            Ini.writeString(kConfiguracion, QStringLiteral("AsuntoEMail"), AsuntoEmail);
            Ini.writeInteger(kConfiguracion, QStringLiteral("IndiceFiltroQRDefecto"), Indice);
            Ini.writeInteger(kConfiguracion, QStringLiteral("NivelAccesoUsuario"), 0);
            Ini.writeBool(kConfiguracion, QStringLiteral("PuedeImprimir"), true);
            Ini.writeBool(kConfiguracion, QStringLiteral("PuedeGuardar"), true);
            Ini.writeString(kConfiguracion, QStringLiteral("UsuarioActivo"), QString());
            Ini.writeString(kConfiguracion, QStringLiteral("RutaCompartida"), QString());
            Ini.writeInteger(kConfiguracion, QStringLiteral("GestionDocumental"), 0);
            Ini.writeBool(kConfiguracion, QStringLiteral("GenerarPDF"), false);
            DatosInformes->PrevisualizarListado(Listado);
            break;
        }
    }
}

// accept and reject both end here, so closing the window by Cancelar or Escape also restores the
// printer.
void TFormImprimirListado::done(int r) {
    Cerrar();
    QDialog::done(r);
}

// Can be called repeatedly, as happens when done, Mostrar and the destructor follow one another:
// it sets the same initial printer each time.
void TFormImprimirListado::Cerrar() {
    print::setCurrentPrinterIndex(ImpresoraInicial_);
}
