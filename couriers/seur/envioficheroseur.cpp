/*
 * Sends the selected shipments of a list to SEUR as fixed-width text records appended to a file of
 * the day. GenerarEnvioSEUR drives the run: it settles the file, resolves the routes of the rows,
 * reserves tracking numbers, and then, row by row, fills a TRegistroClientes, writes the results
 * back to the list and the database and queues the record's bytes. The bytes reach the file only
 * after the database writes are confirmed. Configuration values and the running totals live in
 * globals shared with the rest of the program, so runs must not overlap. Labels come last, from
 * the rows still selected.
 */
#include "couriers/seur/envioficheroseur.h"

#include "couriers/comunmensajeria.h"
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/etiquetastecseur.h"
#include "couriers/seur/numerosseur.h"
#include "platform/data/dataset.h"
#include "platform/files/appfolder.h"
#include "platform/files/paths.h"
#include "platform/text/formats.h"
#include "platform/text/windows1252.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "shell/TDatos.h"
#include "shell/rutinas.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Hands back what Rellenar leaves in its output argument, so each field of the record can be
// filled in one expression.
QString R(const QString& Texto, int Ancho, const QString& Relleno, bool PorIzquierda = false) {
    QString Resultado;
    Rellenar(Texto, Ancho, Relleno, Resultado, PorIzquierda);
    return Resultado;
}

QString Blancos(int n) {
    return QString(n, u' ');
}

// "93-123 45 67" becomes "931234567"; other signs, such as a plus or a dot, stay.
QString SinGuionesNiBlancos(const QString& Texto) {
    QString S = Texto;
    S.remove(u'-').remove(u' ');
    return S;
}

// Fixed street block that follows both the sender's and the customer's address; the real address
// travels whole in the 70-character field before it.
const QString kCalle = QStringLiteral("CL N000SN         ");

QString TextoPregunta() {
    const QString b53 = Blancos(53) + QStringLiteral("\r\n");
    return b53 +
           QStringLiteral(
               "    Ya existe un envío a SEUR generado hoy.\r\n"
               "    ¿Desea incluir nuevas expiciones en este envío?\r\n") +
           b53 + b53 + b53 + b53 +
           QStringLiteral(
               "Si contesta SI, se añaden los nuevos registros marcados al envío "
               "existente.\r\nSi contesta NO, se genera un nuevo envío con las nuevas "
               "expediciones. Previamente se hace una copia del fichero existente.");
}

// A list row's edit by the send: no question of the list's own handlers, posted at once.
struct EdicionFila {
    data::DataSet& Tabla;
    // The flag goes up before edit(), so handlers that run on entering edit mode already see it. A
    // row already being edited is not put into edit mode again.
    explicit EdicionFila(data::DataSet& t) : Tabla(t) {
        Datos->CargandoRXExpediciones = true;
        if (!Tabla.editing()) Tabla.edit();
    }
    // A destructor that lets an exception out ends the program, so a post that fails is cancelled
    // here and the row returns to its earlier values. The flag comes down after the post, which
    // keeps it up for the handlers the post fires.
    ~EdicionFila() {
        if (Tabla.editing()) {
            try {
                Tabla.post();
            } catch (...) {
                Tabla.cancel();
            }
        }
        Datos->CargandoRXExpediciones = false;
    }
};

}  // namespace

// ------------------------------------------------------------------------------ the record

TRegistro::TRegistro() = default;
TRegistro::~TRegistro() = default;

// FTope is the last index, not a count: 97 gives 98 fields, from 0 to 97. They start empty, and an
// empty field adds nothing to the line, so one left unfilled would shift all that follow it.
void TRegistro::PrepararRegistro() {
    FRegistro.clear();
    for (int i = 0; i <= FTope; ++i) FRegistro << QString();
}

// There are no separators; a reader finds each field by position alone, which is why every field
// must keep its width.
QString TRegistro::Linea() const {
    return FRegistro.join(QString());
}

// Converting the whole line at once means one character without a Windows-1252 form rejects the
// whole record, with the record's own message. GenerarEnvioSEUR also calls this purely as that
// check.
QByteArray TRegistro::Bytes() const {
    const std::optional<QByteArray> b = text::toWindows1252(Linea());
    if (!b) throw std::runtime_error(FMensajeExcepcion.toStdString());
    return *b + "\r\n";
}

void TRegistro::GrabarEnFichero(const QString& Numero) {
    GrabarEnFichero(Numero, Bytes(), FMensajeExcepcion);
}

// Append mode creates the file when it does not exist and otherwise adds after the records already
// there. QFile buffers what it is given, so flush is part of the test: a full disk may show only
// then.
void TRegistro::GrabarEnFichero(const QString& Numero, const QByteArray& B,
                                const QString& Mensaje) {
    QFile F(Numero);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Append) || F.write(B) != B.size() || !F.flush())
        throw std::runtime_error(Mensaje.toStdString());
    F.close();
}

TRegistroClientes::TRegistroClientes() {
    FTope = 97;
    FMensajeExcepcion = QStringLiteral("Error al grabar los clientes");
}

// Gives the constant fields their values and leaves the others empty. RellenarRegistroSEUR must
// follow on the same record: only the two together give text to all the fields from 0 to 97.
// Calling this again discards whatever the record held.
void TRegistroClientes::PrepararRegistro() {
    TRegistro::PrepararRegistro();
    QStringList& F = FRegistro;
    F[0] = QStringLiteral("1");
    F[1] = QStringLiteral("08");
    F[2] = QStringLiteral("EUR");
    F[8] = F[9] = QStringLiteral(" ");
    F[13] = kCalle;
    F[19] = QStringLiteral("CL N000           ");
    F[25] = Blancos(50);
    F[29] = QStringLiteral(" ");
    F[30] = F[32] = F[34] = F[35] = QStringLiteral(" ");
    F[36] = QStringLiteral("N");
    F[37] = Blancos(3);
    F[38] = QStringLiteral("N");
    F[39] = QStringLiteral("000");
    F[42] = Blancos(50);
    // Holds the number's place until the real one is known.
    F[43] = kTrackingSEURVacio;
    F[44] = QStringLiteral("000000000");
    F[45] = QStringLiteral("00000");
    F[46] = F[47] = QStringLiteral("000");
    F[48] = F[49] = QStringLiteral("0000000");
    F[50] = QStringLiteral("000000");
    F[51] = F[52] = F[53] = QStringLiteral(" ");
    F[54] = QStringLiteral("0000000");
    F[55] = F[56] = F[57] = F[58] = QStringLiteral(" ");
    F[59] = QStringLiteral("000000000");
    F[60] = QStringLiteral("000000000000");
    F[61] = Blancos(25);
    F[62] = QStringLiteral("00000000000");
    F[63] = Blancos(3);
    F[64] = Blancos(2);
    F[65] = QStringLiteral("ES");
    F[66] = QStringLiteral("000");
    F[67] = F[68] = Blancos(20);
    F[69] = F[70] = Blancos(10);
    F[71] = Blancos(15);
    F[72] = Blancos(100);
    F[73] = F[74] = F[75] = QStringLiteral("000000");
    F[76] = F[77] = QStringLiteral("00000");
    F[78] = QStringLiteral("000");
    F[79] = Blancos(40);
    F[80] = F[81] = QStringLiteral(" ");
    F[82] = QStringLiteral("000000");
    F[83] = QStringLiteral(" ");
    F[84] = Blancos(40);
    F[85] = F[86] = QStringLiteral("N");
    F[87] = QStringLiteral("3");
    F[88] = QStringLiteral("000000000000");
    F[89] = QStringLiteral(" ");
    F[90] = QStringLiteral("000000000000");
    F[91] = QStringLiteral(" ");
    F[92] = Blancos(12);
    F[93] = Blancos(2);
    F[95] = QStringLiteral(" ");
    F[96] = Blancos(17);
    // The last field closes the line with a letter, so the record does not end in blanks.
    F[97] = Blancos(15) + u'F';
}

double ImporteReembolsoSEUR(double Importe) {
    return Redondear(Importe, 0.02);
}

// With zero decimals the weight goes through KilosEtiquetaSEUR; any other value of DecimalesPeso
// gives hundredths, not that number of decimals.
QString PesoRegistroSEUR(double Peso, int DecimalesPeso) {
    if (DecimalesPeso == 0) return QString::number(KilosEtiquetaSEUR(Peso));
    // hundredths from the decimal text a person reads (4.885 gives 489)
    const QString T = QString::number(std::abs(Peso), 'f', 6);
    // Six decimals in 'f' format give a finite weight a point and enough digits for the positions
    // read below.
    const int Punto = int(T.indexOf(u'.'));
    // 1.999 is read as "1.999000": 1 * 100 + 99 = 199, and the third decimal, 9, raises it to 200.
    // Counting in whole hundredths lets the carry pass into the kilos by itself.
    qint64 Centesimas = T.left(Punto).toLongLong() * 100 + T.mid(Punto + 1, 2).toLongLong();
    if (T.at(Punto + 3) >= u'5') ++Centesimas;
    // The digits came from the absolute value, so the sign is put back here.
    return QString::number(Peso < 0 ? -Centesimas : Centesimas);
}

// Writes the shipment's values over the prepared record by position. Numbers are mostly filled
// with zeros on the left and texts with blanks, each to the width of its field; a few values go in
// as they come and must already have the right length.
void RellenarRegistroSEUR(TRegistroClientes& Registro, const ValoresRegistroSEUR& V) {
    QStringList& F = Registro.FRegistro;
    F[3] = R(V.CodigoIntegracion, 13, "0", true);
    F[4] = FechaAAMMDD(V.Fecha);
    F[5] = R(V.DelegacionDestino, 3, "0", true);
    F[6] = R(QString::number(V.Producto), 3, "0", true);
    F[7] = R(QString::number(V.Servicio), 3, "0", true);
    // Not padded: an empty value becomes one blank, and anything else is expected to be a single
    // character.
    F[8] = V.Plataforma.isEmpty() ? QStringLiteral(" ") : V.Plataforma;
    F[9] = V.LineaTransporte.isEmpty() ? QStringLiteral(" ") : V.LineaTransporte;
    F[10] = R(V.NifEmpresa, 17, " ");
    F[11] = R(V.NombreEmpresa, 40, " ");
    F[12] = R(QuitarSaltosLinea(V.DireccionRemitente), 70, " ");
    // Field 13 already holds this block; field 19, below, replaces a different default set by
    // PrepararRegistro.
    F[13] = kCalle;
    F[14] = R(V.LocalidadRemitente, 70, " ");
    F[15] = R(V.CPAlmacenOrigen, 10, "0", true);
    F[16] = R(SinGuionesNiBlancos(V.TelefonoRemitente), 12, "0", true);
    F[17] = R(V.NombreCliente, 40, " ");
    F[18] = R(QuitarSaltosLinea(V.Direccion), 70, " ");
    F[19] = kCalle;
    F[20] = R(V.Localidad, 70, " ");
    // Filled twice: blanks on the right up to 7, then zeros on the left up to 10, so "08001"
    // becomes "00008001  ". The origin's code in field 15 gets only the zeros.
    F[21] = R(R(V.CPostal, 7, " "), 10, "0", true);
    F[22] = R(SinGuionesNiBlancos(V.Telefono), 12, "0", true);
    F[23] = R(V.CodigoCliente, 7, "0", true);
    // The reference printed for the company with NIF "999" is the shipment's id; the others use
    // the delivery note's series and number run together.
    F[24] = R(V.NifEmpresa == QLatin1String("999") ? QString::number(V.IdExpedicion)
                                                   : V.SerieAlbaran + V.NumeroAlbaran,
              50, " ");
    F[26] = R(QString::number(V.Bultos), 3, "0", true);
    F[27] = R(PesoRegistroSEUR(V.Peso, V.DecimalesPeso), 6, "0", true);
    // Only 1 gives F; zero or any other value gives D.
    F[28] = V.Portes == 1 ? QStringLiteral("F") : QStringLiteral("D");
    F[29] = V.ComprobanteEntrega;
    F[30] = V.Reembolso > 0 ? QStringLiteral("F") : QStringLiteral(" ");
    // The amount goes in cents: 19.99 * 100 falls just below 1999 in binary, and llround brings it
    // to 1999 where a plain cast would cut it to 1998.
    F[31] = R(QString::number(std::llround(V.Reembolso * 100)), 10, "0", true);
    // The insured value is not multiplied by 100 as the amount in field 31 is.
    F[33] = R(text::shortestNumber(V.ValorSeguro), 10, "0", true);
    F[36] = V.EntregarSabados != 0 ? QStringLiteral("S") : QStringLiteral("N");
    F[40] = R(QuitarSaltosLinea(V.Notas), 150, " ");
    F[41] = R(V.ReferenciaAlbaran, 50, " ");
    // Copied without padding, so both the placeholder and the real number must already have the
    // field's width.
    F[43] = V.Tracking;
    F[65] = V.CodigoPaisCliente.trimmed().isEmpty() ? QStringLiteral("ES") : V.CodigoPaisCliente;
    // One test sets both flags, so they cannot disagree. The address field is filled to its 100
    // characters even when there is no address.
    const bool ConCorreo = !V.Email.trimmed().isEmpty();
    F[85] = F[86] = ConCorreo ? QStringLiteral("S") : QStringLiteral("N");
    F[94] = R(V.Email, 100, " ");
}

// Shows the calls a record needs and their order. The result is text, before the Windows-1252
// conversion and without the line ending.
QString RegistroEnvioSEUR(const ValoresRegistroSEUR& V) {
    TRegistroClientes Registro;
    Registro.PrepararRegistro();
    RellenarRegistroSEUR(Registro, V);
    return Registro.Linea();
}

// ------------------------------------------------------------------------------ the files

QString NombreFicheroEnvioSEUR(const QString& CPAlmacenOrigen, const QString& CodigoIntegracion,
                               const QDateTime& Ahora, bool Empresa999) {
    // One name per date, so every send of the day meets the same file. Month and day carry no
    // leading zeros: 5 March 2024 gives "SEUR202435.ASC".
    if (Empresa999)
        return QStringLiteral("SEUR%1%2%3.ASC")
            .arg(Ahora.date().year())
            .arg(Ahora.date().month())
            .arg(Ahora.date().day());
    // The time makes a new name for each second, so the day's earlier file has to be searched for
    // by its prefix.
    return PrefijoDiaEnvioSEUR(CPAlmacenOrigen, CodigoIntegracion, Ahora) +
           Ahora.time().toString(QStringLiteral("HHmmss")) + QStringLiteral(".TXT");
}

// Postal code 28001, integration code 1234 and 5 March 2024 give "28_1234_05032024". File names
// are built on this same function, which is what lets BuscarEnvioSEURDelDia recognise them.
QString PrefijoDiaEnvioSEUR(const QString& CPAlmacenOrigen, const QString& CodigoIntegracion,
                            const QDateTime& Ahora) {
    return CPAlmacenOrigen.left(2) + u'_' + CodigoIntegracion + u'_' +
           Ahora.date().toString(QStringLiteral("ddMMyyyy"));
}

// The time goes before the last dot, without leading zeros: "A.TXT" at 9:05 becomes "A95.TXT". For
// company 999 the second is added as well. A name without a dot just gets the time at its end.
QString NombreCopiaEnvioSEUR(const QString& Existente, const QDateTime& Ahora, bool Empresa999) {
    const int Punto = int(Existente.lastIndexOf(u'.'));
    const QString Base = Punto < 0 ? Existente : Existente.left(Punto);
    const QString Extension = Punto < 0 ? QString() : Existente.mid(Punto);
    QString Hora = QString::number(Ahora.time().hour()) + QString::number(Ahora.time().minute());
    if (Empresa999) Hora += QString::number(Ahora.time().second());
    return Base + Hora + Extension;
}

// Takes the first match in name order; the comparison respects letter case. An empty string means
// there is no such file.
QString BuscarEnvioSEURDelDia(const QString& Ruta, const QString& Prefijo) {
    const QStringList Ficheros = QDir(Ruta).entryList(QDir::Files, QDir::Name);
    for (const QString& f : Ficheros)
        if (f.startsWith(Prefijo)) return f;
    return {};
}

// One instance for the whole program, created on first use. Callers change it through the
// reference, and an unset hook leaves the normal behaviour in place.
EntornoEnvioFicheroSEUR& EntornoEnvioSEURFichero() {
    static EntornoEnvioFicheroSEUR Entorno;
    return Entorno;
}

namespace {

QDateTime Ahora() {
    if (EntornoEnvioSEURFichero().Reloj) return EntornoEnvioSEURFichero().Reloj();
    return QDateTime::currentDateTime();
}

// The hook has priority, then headless mode, which only reports the path; the desktop is asked to
// open the file when neither applies.
void AbrirFichero(const QString& Fichero) {
    if (EntornoEnvioSEURFichero().AbrirFichero) {
        EntornoEnvioSEURFichero().AbrirFichero(Fichero);
        return;
    }
    if (ui::headless()) {
        ui::headlessLine(QStringLiteral("FICHERO"), Fichero);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(Fichero));
}

// The rejected shipments' list saved as the caller named it, in "TEMP" beside the executable.
void GuardarErrores() {
    // mkpath also succeeds when the folder already exists.
    const QString Temp = files::besideExecutable(QStringLiteral("TEMP"));
    if (!QDir().mkpath(Temp))
        throw std::runtime_error(QStringLiteral("No se pudo crear la carpeta %1")
                                     .arg(QDir::toNativeSeparators(Temp))
                                     .toStdString());
    const QString Fichero = QDir(Temp).filePath(FicheroErroresSEUR.isEmpty()
                                                    ? QStringLiteral("EXPEDICIONES_ERRONEAS.TXT")
                                                    : FicheroErroresSEUR);
    QByteArray Bytes;
    // Text that Windows-1252 cannot hold falls back to Latin-1 with some characters lost, because
    // here a readable list matters more than an exact one. The send's own records are refused in
    // that case.
    for (const QString& e : ListaErroresSEUR)
        Bytes += text::toWindows1252(e).value_or(e.toLatin1()) + "\r\n";
    QFile F(Fichero);
    // Truncate replaces the earlier file, so what remains is the present content of
    // ListaErroresSEUR.
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(Bytes) != Bytes.size())
        throw std::runtime_error(QStringLiteral("No se pudo escribir el fichero %1")
                                     .arg(QDir::toNativeSeparators(Fichero))
                                     .toStdString());
    // Closed before it is opened for the user, so the other program finds the complete text.
    F.close();
    AbrirFichero(Fichero);
}

const data::Field& Campo(const data::DataSet& T, const char* n) {
    return T.fieldByName(QString::fromLatin1(n));
}

QString Texto(const data::DataSet& T, const char* n) {
    return Campo(T, n).asString();
}

// The two routes of an accepted row, kept from the check until its record is written so that they
// are not looked up twice.
struct Comprobada {
    RutaSEUR Origen;
    RutaSEUR Destino;
};

}  // namespace

// Refills the memory table the labels are made from with the rows that are selected and have
// packages. It reads the list as it stands, so after a send the rows carry their new numbers and
// chosen towns. Both tables end on their first row, and the caller's position in the list is lost.
void CargarSeleccionSEUR(data::DataSet& Tabla) {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    TvdRxMemoryData& Rx = Datos->RxAVSeur_AUX;
    if (!Rx.active()) Rx.open();
    Rx.emptyTable();
    const bool E999 = EmpresaSEUR999();
    for (Tabla.first(); !Tabla.eof(); Tabla.next()) {
        if (Campo(Tabla, "Seleccionar").asInteger() != 1 || Campo(Tabla, "Bultos").asFloat() <= 0)
            continue;
        Rx.append();
        Rx.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX"))
            .setValue(Campo(Tabla, "IdAlbaranesVenta_Aux").value());
        Rx.fieldByName(QStringLiteral("PESO")).setValue(Campo(Tabla, "Peso").value());
        Rx.fieldByName(QStringLiteral("LocalidadCliente")).setValue(Texto(Tabla, "Localidad"));
        Rx.fieldByName(QStringLiteral("CodigoPostalDestino")).setValue(Texto(Tabla, "CPostal"));
        Rx.fieldByName(QStringLiteral("NombreCliente")).setValue(Texto(Tabla, "NombreCliente"));
        Rx.fieldByName(QStringLiteral("Tracking")).setValue(Texto(Tabla, "Tracking"));
        // Company 999 ships from its own address; the others ship from the row's warehouse.
        Rx.fieldByName(QStringLiteral("CodigoPostalOrigen"))
            .setValue(E999 ? CampoEmpresaSEUR("CODIGOPOSTAL") : Texto(Tabla, "CPAlmacenOrigen"));
        Rx.fieldByName(QStringLiteral("LocalidadOrigen"))
            .setValue(E999 ? CampoEmpresaSEUR("LOCALIDAD") : Texto(Tabla, "LocalidadAlmacen"));
        Rx.post();
    }
    Tabla.first();
    Rx.first();
}

// Errors that stop the run are thrown as exceptions, while a row with bad data or no route is only
// deselected and listed, and the rest go on. Cancelling the question about an existing file leaves
// before anything is written or any number reserved.
void GenerarEnvioSEUR(data::DataSet& Tabla) {
    if (!Datos || !DatosSEUR) throw std::runtime_error("Sin módulo de datos.");
    // the send writes the row's route, amount, number and chosen town into a locked list
    const data::Field* Bloqueo = Tabla.findField(QStringLiteral("Tracking"));
    // The Tracking field stands for the whole list: if it is read-only, the list is taken as
    // locked.
    const bool Bloqueados = Bloqueo && Bloqueo->readOnly();
    // Set up before the unlocking, so each way out, by return or by exception, locks the list
    // again. A list that was not locked stays unlocked.
    const auto campos = qScopeGuard([&Tabla, Bloqueados] {
        if (Bloqueados) BloquearCamposLista(&Tabla);
    });
    if (Bloqueados) DesbloquearCampos(&Tabla);
    // Comes before the folder and the integration code are read below, so the run works with the
    // configuration this call loads.
    CargarConfiguracionSEUR();
    const bool E999 = EmpresaSEUR999();
    // Read once: the file name, the day's prefix, the copy's name and the date in the records then
    // agree even if the run crosses midnight.
    const QDateTime Reloj = Ahora();
    const QString Carpeta = files::toLocalPath(RutaFicheroEnvioSEUR);
    // checked first: a shipment written back without its record would be lost to SEUR
    if (Carpeta.trimmed().isEmpty() || !QFileInfo(Carpeta).isDir())
        throw std::runtime_error(QStringLiteral("No existe la carpeta de envío a SEUR \"%1\". "
                                                "Revise la Configuración de SEUR.")
                                     .arg(QDir::toNativeSeparators(Carpeta))
                                     .toStdString());

    // 1-2: the day's file
    Tabla.first();
    // The first row of the list names the file, whether selected or not, and rows from other
    // warehouses go into the same file.
    const QString CPPrimero = Tabla.isEmpty() ? QString() : Texto(Tabla, "CPAlmacenOrigen");
    const QString Nombre = NombreFicheroEnvioSEUR(CPPrimero, CodigoIntegracion_SEUR, Reloj, E999);
    // Company 999 has a fixed name for the day and is looked up exactly; the others carry the time
    // in the name, so any file with the day's prefix counts.
    const QString Existente =
        E999 ? (QFileInfo(QDir(Carpeta).filePath(Nombre)).isFile() ? Nombre : QString())
             : BuscarEnvioSEURDelDia(Carpeta,
                                     PrefijoDiaEnvioSEUR(CPPrimero, CodigoIntegracion_SEUR, Reloj));
    QString Fichero = QDir(Carpeta).filePath(Nombre);
    if (!Existente.isEmpty()) {
        if (!AvisoRepeticion(TextoPregunta()) || RespuestaAvisoRepeticion == QLatin1String("C"))
            return;
        // "S" appends to the file found. Any other answer that gets here moves that file aside and
        // starts with the new name.
        if (RespuestaAvisoRepeticion == QLatin1String("S")) {
            Fichero = QDir(Carpeta).filePath(Existente);
        } else {
            const QString Copia =
                QDir(Carpeta).filePath(NombreCopiaEnvioSEUR(Existente, Reloj, E999));
            const QString Viejo = QDir(Carpeta).filePath(Existente);
            // QFile::rename refuses to overwrite, so an earlier copy with the same name stops the
            // send here rather than being lost.
            if (!QFile::rename(Viejo, Copia))
                throw std::runtime_error(
                    QStringLiteral("No se pudo copiar el envío existente %1 como %2; no se ha "
                                   "enviado nada.")
                        .arg(QDir::toNativeSeparators(Viejo), QDir::toNativeSeparators(Copia))
                        .toStdString());
        }
    }

    const QString CPEmpresa = CampoEmpresaSEUR("CODIGOPOSTAL");
    const QString LocalidadEmpresa = CampoEmpresaSEUR("LOCALIDAD");
    // Both ends go through the same call, with the code filled to 7 characters, the town to 25,
    // the country fixed to ES and the configured product and service. Only the type, "O" for
    // origin or "D" for destination, tells them apart.
    const auto ruta = [&](const QString& CP, const QString& Localidad, const char* Tipo, int Id) {
        return DatosSEUR->BuscarRuta(R(CP, 7, " "), QStringLiteral("ES"), R(Localidad, 25, " "),
                                     QString::fromLatin1(Tipo), ProductoContratadoSEUR,
                                     TipoServicioSEUR, Id);
    };

    // 3: every row checked against the destinations file before anything is written
    QString Errores;
    // Holds accepted rows only, so the later passes use the presence of an id as proof that its
    // routes were resolved.
    QHash<int, Comprobada> Rutas;
    // The last destination looked up, accepted or not; step 6 uses it to decide whether labels are
    // offered.
    RutaSEUR UltimoDestino;
    for (Tabla.first(); !Tabla.eof(); Tabla.next()) {
        if (Campo(Tabla, "Seleccionar").asInteger() != 1) continue;
        // A row with less than one package is passed over without an error and stays selected. The
        // later loops accept anything above zero, so 0.5 gets through their test and is stopped
        // only by having no entry in Rutas.
        if (Campo(Tabla, "Bultos").asFloat() < 1) continue;
        const int Id = Campo(Tabla, "IdAlbaranesVenta_Aux").asInteger();
        const QString Nombre35 = Texto(Tabla, "NombreCliente").left(35);
        bool Rechazada = false;
        // Tested first, so no route is searched for with a blank town or postal code.
        if (CPEmpresa.trimmed().isEmpty() || Texto(Tabla, "Localidad").trimmed().isEmpty() ||
            Texto(Tabla, "CPostal").trimmed().isEmpty()) {
            Errores += u' ' + Nombre35 + QStringLiteral("  Exp. Nº : ") + QString::number(Id) +
                       QStringLiteral(" Faltan datos de la dirección del Cliente ") + u'\r';
            Rechazada = true;
        } else {
            Comprobada C;
            C.Origen = E999 ? ruta(CPEmpresa, LocalidadEmpresa, "O", Id)
                            : ruta(Texto(Tabla, "CPAlmacenOrigen"),
                                   Texto(Tabla, "LocalidadAlmacen"), "O", Id);
            C.Destino = ruta(Texto(Tabla, "CPostal"), Texto(Tabla, "Localidad"), "D", Id);
            UltimoDestino = C.Destino;
            // Both ends are needed: the tracking number's prefix is built from the origin's and
            // the destination's delegations.
            if (!C.Destino.Resuelta() || !C.Origen.Resuelta()) {
                Errores += QStringLiteral(" Exp. Nº : ") + QString::number(Id) + u' ' + Nombre35 +
                           QStringLiteral(" El C.Postal o Localidad no existe en la BD SEUR. ") +
                           u'\r';
                Rechazada = true;
            } else {
                Rutas.insert(Id, C);
                // the town the user chose is the one the record and the labels carry
                const QString Elegida = C.Destino.Localidad.trimmed();
                // The row is edited only when the names differ once trimmed, so a town that
                // already matches causes no post.
                if (Elegida != Texto(Tabla, "Localidad").trimmed()) {
                    EdicionFila e(Tabla);
                    Tabla.fieldByName(QStringLiteral("Localidad")).setValue(Elegida);
                }
            }
        }
        // Deselecting keeps the row out of the number count, the records and the labels that
        // follow.
        if (Rechazada) {
            EdicionFila e(Tabla);
            Tabla.fieldByName(QStringLiteral("Seleccionar")).setValue(0);
        }
    }

    // 4: the rejected rows, in their file
    if (!Errores.isEmpty()) {
        // The whole text goes in as one entry, its lines ended by a carriage return. Saving it
        // does not stop the send of the accepted rows.
        ListaErroresSEUR << Errores;
        GuardarErrores();
    }

    // 5: the records
    Datos->TotalEnvios = 0;
    Datos->Totalbultos = 0;
    Datos->TotalKilos = 0;
    Datos->TotalValorReembolso_SEUR = 0;
    Datos->TotalValorSeguro_SEUR = 0;
    // Overwritten by each record, so after the loop it holds the route of the last shipment
    // written, or nothing if there was none.
    RutaEtiquetaTEC RutaTEC;
    {
        Tabla.disableControls();
        // Declared before the batch below and so destroyed after it: the batch is closed while the
        // controls are still disabled. The inner block ends before the labels, when the list is
        // live again.
        const auto controles = qScopeGuard([&Tabla] { Tabla.enableControls(); });
        // The new numbers of the whole run in one generator step: a block per shipment (its
        // packages, at least one), handed out in the list's order. A run that stops leaves the
        // rest of the block unused; the counter never goes back.
        int Bloque = 0;
        // These conditions must match those of the record loop: a row counted differently there
        // would take numbers outside the block. New shipments of 3 and 1 packages reserve 4
        // numbers; if the block starts at 100, the first takes 100 and the second 103.
        for (Tabla.first(); !Tabla.eof(); Tabla.next())
            if (Campo(Tabla, "Seleccionar").asInteger() == 1 &&
                Campo(Tabla, "Bultos").asFloat() > 0 &&
                Rutas.contains(Campo(Tabla, "IdAlbaranesVenta_Aux").asInteger()) &&
                !ConservaTrackingSEUR(Texto(Tabla, "Tracking")))
                Bloque += std::max(1, int(Campo(Tabla, "Bultos").asFloat()));
        // When all the rows keep the number they have, the counter is not touched.
        int Siguiente = Bloque > 0 ? ReservarNumerosSEUR(Bloque) : 0;
        // The write-backs commit together, then their records go to the file: a record in the
        // file always has its shipment's number stored. A run stopped by an error commits the
        // write-backs done and writes their records on the way out.
        struct Tanda {
            // A reference, so the path must outlive the batch and must not change while it is
            // open.
            const QString& fichero;
            QByteArray registros;
            QString mensaje;
            TandaResultadosExpedicion escrituras;
            // The order matters: if the confirmation throws, no record is written. The queue is
            // emptied before the write, so when a write fails the destructor's second call does
            // not append the same records again.
            void cerrar() {
                escrituras.Confirmar();
                const QByteArray b = std::exchange(registros, {});
                if (!b.isEmpty()) TRegistro::GrabarEnFichero(fichero, b, mensaje);
            }
            ~Tanda() {
                try {
                    cerrar();
                } catch (const std::exception&) {
                    // the error that stopped the run is the one reported
                }
            }
        } tanda{Fichero, {}, {}, {}};
        for (Tabla.first(); !Tabla.eof(); Tabla.next()) {
            if (Campo(Tabla, "Seleccionar").asInteger() != 1 ||
                Campo(Tabla, "Bultos").asFloat() <= 0)
                continue;
            const int Id = Campo(Tabla, "IdAlbaranesVenta_Aux").asInteger();
            const auto i = Rutas.constFind(Id);
            if (i == Rutas.constEnd()) continue;
            const Comprobada& C = *i;
            // The fraction is cut, not rounded: 2.9 counts as 2, just as in the reservation above.
            const int Bultos = int(Campo(Tabla, "Bultos").asFloat());
            const double Reembolso = ImporteReembolsoSEUR(Datos->BuscarImporteReembolso(Id));
            // A delegation "8" becomes "008". The same text serves the record and the number's
            // prefix, while the list stores it as the integer 8.
            const QString Delegacion = C.Destino.Delegacion.rightJustified(3, u'0');

            QString Tracking = Texto(Tabla, "Tracking");
            // A row that already has a number worth keeping sends it again and takes nothing from
            // the block; the number is checked before anything of this row is written.
            const bool Nuevo = !ConservaTrackingSEUR(Tracking);
            if (!Nuevo) ComprobarTrackingSEUR(Tracking, Id);

            ValoresRegistroSEUR V;
            V.CodigoIntegracion = CodigoIntegracion_SEUR;
            V.Producto = ProductoContratadoSEUR;
            V.Servicio = TipoServicioSEUR;
            V.CodigoCliente = CodigoClienteSEUR;
            V.ComprobanteEntrega = ComprobanteEntregaSEUR;
            V.DecimalesPeso = DecimalesPesoSEUR;
            V.Fecha = Reloj.date();
            V.NifEmpresa = CampoEmpresaSEUR("NIF");
            V.NombreEmpresa = CampoEmpresaSEUR("NOMBRE");
            V.DireccionRemitente =
                E999 ? CampoEmpresaSEUR("DIRECCION") : Texto(Tabla, "DireccionAlmacen");
            V.LocalidadRemitente = E999 ? LocalidadEmpresa : Texto(Tabla, "LocalidadAlmacen");
            V.TelefonoRemitente =
                E999 ? CampoEmpresaSEUR("TELEFONO1") : Texto(Tabla, "telefonoAlmacen");
            V.CPAlmacenOrigen = Texto(Tabla, "CPAlmacenOrigen");
            V.DelegacionDestino = Delegacion;
            V.Plataforma = C.Destino.Plataforma;
            V.LineaTransporte = C.Destino.LineaTransporte;
            V.IdExpedicion = Id;
            V.NombreCliente = Texto(Tabla, "NombreCliente");
            V.Direccion = Texto(Tabla, "Direccion");
            V.Localidad = Texto(Tabla, "Localidad");
            V.CPostal = Texto(Tabla, "CPostal");
            V.Telefono = Texto(Tabla, "Telefono");
            V.Email = Texto(Tabla, "Email");
            V.CodigoPaisCliente = Texto(Tabla, "CodigoPaisCliente");
            V.SerieAlbaran = Texto(Tabla, "SerieAlbaran");
            V.NumeroAlbaran =
                Campo(Tabla, "NumeroAlbaran").isNull() ? QString() : Texto(Tabla, "NumeroAlbaran");
            V.ReferenciaAlbaran = Texto(Tabla, "ReferenciaAlbaran");
            V.Notas = Texto(Tabla, "Notas");
            V.Bultos = Bultos;
            V.Peso = Campo(Tabla, "Peso").asFloat();
            V.Portes = Campo(Tabla, "Portes").asInteger();
            V.Reembolso = Reembolso;
            V.ValorSeguro = Campo(Tabla, "Valor_Seguro_seur").asFloat();
            V.EntregarSabados = Campo(Tabla, "Entregar_Sabados_SEUR").asInteger();

            // the record's bytes are made before anything is drawn or written back
            TRegistroClientes Registro;
            Registro.PrepararRegistro();
            // The placeholder lets the complete record be tried out first. If its text cannot be
            // encoded, Bytes() throws before this row takes a number or is changed.
            V.Tracking = kTrackingSEURVacio;
            RellenarRegistroSEUR(Registro, V);
            Registro.Bytes();
            if (Nuevo) {
                Tracking = NumeroTrackingSEUR(
                    PrefijoTrackingSEUR(C.Origen.Delegacion, Delegacion, C.Destino.Plataforma,
                                        C.Destino.LineaTransporte),
                    Siguiente);
                // Moves on by the shipment's packages, at least one, the same step used when the
                // block was counted.
                Siguiente += std::max(1, Bultos);
            }
            V.Tracking = Tracking;
            // Only this field differs from the record already checked, so it is replaced in place
            // instead of filling everything again.
            Registro.FRegistro[43] = Tracking;

            {
                // The braces end the edit here, so the row is posted before the database is
                // written.
                EdicionFila e(Tabla);
                Tabla.fieldByName(QStringLiteral("Delegacion_Destino"))
                    .setValue(Delegacion.toInt());
                Tabla.fieldByName(QStringLiteral("Valor_Reembolso_SEUR")).setValue(Reembolso);
                Tabla.fieldByName(QStringLiteral("Tracking")).setValue(Tracking);
            }
            // TRACKLING is the column's real spelling here, while the list's field is Tracking.
            // The destination platform stored is PlataformaDestino, not the Plataforma that goes
            // into the record.
            EscribirResultadoExpedicion(
                QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = :TRACKLING, "
                               "CODIGOPRODUCTO_SEUR = :CODIGOPRODUCTO_SEUR, "
                               "NOMBREPRODUCTO_SEUR = :NOMBREPRODUCTO_SEUR, "
                               "CLAVE_REEMBOLSO_SEUR = :CLAVE_REEMBOLSO_SEUR, "
                               "VALOR_REEMBOLSO_SEUR = :VALOR_REEMBOLSO_SEUR, "
                               "PLATAFORMADESTINO_SEUR = :PLATAFORMADESTINO_SEUR "
                               "WHERE IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX"),
                {{QStringLiteral("TRACKLING"), Tracking},
                 {QStringLiteral("CODIGOPRODUCTO_SEUR"), QString::number(ProductoContratadoSEUR)},
                 {QStringLiteral("NOMBREPRODUCTO_SEUR"), NombreProductoSEUR},
                 {QStringLiteral("CLAVE_REEMBOLSO_SEUR"),
                  Reembolso > 0 ? QStringLiteral("R") : QStringLiteral(" ")},
                 {QStringLiteral("VALOR_REEMBOLSO_SEUR"), Reembolso},
                 {QStringLiteral("PLATAFORMADESTINO_SEUR"), C.Destino.PlataformaDestino},
                 {QStringLiteral("IDALBARANESVENTA_AUX"), Id}});
            // Queued only after the write-back call returns: if that throws, this shipment's
            // record does not reach the file, while the earlier ones are still closed by the
            // batch.
            tanda.registros += Registro.Bytes();
            tanda.mensaje = Registro.FMensajeExcepcion;
            RutaTEC = {C.Origen.Delegacion, Delegacion, C.Destino.Plataforma,
                       C.Destino.LineaTransporte, C.Destino.PlataformaDestino};

            // The totals grow row by row, so after a run stopped by an error they cover only the
            // shipments completed.
            Datos->TotalValorReembolso_SEUR += Reembolso;
            Datos->TotalValorSeguro_SEUR += V.ValorSeguro;
            Datos->TotalEnvios += 1;
            Datos->Totalbultos += Bultos;
            Datos->TotalKilos += V.Peso;
            // Lets the window repaint during a long run; other pending events are handled here as
            // well, in the middle of the loop.
            QCoreApplication::processEvents();
        }
        // Closed explicitly so that a failed commit or file write reaches the caller; the
        // destructor would swallow it.
        tanda.cerrar();
    }
    Tabla.first();

    // 6: the labels
    if (!UltimoDestino.Delegacion.isEmpty() || !UltimoDestino.Plataforma.isEmpty()) {
        if (ui::messages().question(QStringLiteral("Advertencia"),
                                    QStringLiteral("¿Desea generar las etiquetas SEUR ?"),
                                    QStringLiteral("Sí"), QStringLiteral("No"))) {
            // Loaded again at this point so that the labels take the numbers and towns this run
            // has just stored.
            CargarSeleccionSEUR(Tabla);
            // Without a registered label maker, nothing is generated and no message appears.
            if (Fabricas().GenerarEtiquetasSeur)
                Fabricas().GenerarEtiquetasSeur(Datos->RxAVSeur_AUX);
        } else if (ui::messages().question(
                       QStringLiteral("Advertencia"),
                       QStringLiteral(
                           "¿Desea generar las etiquetas para la impresora térmica TEC-430?"),
                       QStringLiteral("Sí"), QStringLiteral("No"))) {
            // Reached only after a "No" to the first question. The route passed is that of the
            // last shipment written, together with the whole list.
            GenerarEtiquetasTEC(Tabla, RutaTEC);
            Aviso(QStringLiteral("Los ficheros para la impresora térmica TEC-430 se han guardado "
                                 "en la carpeta: \r\n") +
                  RutaFicheroEnvioSEUR);
        }
    } else {
        Aviso(
            QStringLiteral("Las etiquetas de las expediciones que anteriormente le hemos "
                           "detallado, no se pueden imprimir."));
    }
}
