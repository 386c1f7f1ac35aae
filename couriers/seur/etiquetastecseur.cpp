/*
 * Prints one raw job for each ticked shipment, with a label for each package, and keeps a copy of
 * each job in the send folder. ImprimirEtiquetasSEUR loads one shipment into the shared list
 * Datos->RxExpediciones, looks up its route and calls GenerarEtiquetasTEC, which walks the list.
 * For each row that function settles the package numbers, has LineasEtiquetaTEC compose the
 * printer commands, then writes the file and prints. The composing functions read the SEUR
 * settings and notes from globals, so these must be loaded before them.
 */
#include "couriers/seur/etiquetastecseur.h"

#include "components/TvdIBQuery.h"
#include "couriers/comunmensajeria.h"
#include "couriers/impresionraw.h"
#include "couriers/seur/TDatosSEUR.h"
#include "couriers/seur/configuracionseur.h"
#include "couriers/seur/numerosseur.h"
#include "platform/data/memorydataset.h"
#include "platform/files/paths.h"
#include "platform/print/printing.h"
#include "platform/text/windows1252.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/rutinas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <stdexcept>

namespace {

// Turns Rellenar's output parameter into a return value, so that fields can be joined in one
// expression.
QString R(const QString& Texto, int Ancho, const QString& Relleno, bool PorIzquierda = false) {
    QString Resultado;
    Rellenar(Texto, Ancho, Relleno, Resultado, PorIzquierda);
    return Resultado;
}

// Only hyphens and spaces go: "91-234 56 78" becomes "912345678", which fills the 9 places of the
// phone field.
QString SinGuionesNiBlancos(const QString& Texto) {
    QString S = Texto;
    S.remove(u'-').remove(u' ');
    return S;
}

QString Linea(const QString& Orden, const QString& Valor) {
    return u'{' + Orden + Valor + QStringLiteral("|}");
}

QString Tres(int n) {
    // Pads but never cuts: 7 gives "007" and 1234 stays "1234".
    return QString::number(n).rightJustified(3, u'0');
}

// The shipment's stored number, read from the shipment itself.
QString TrackingGuardado(int IdExpedicion) {
    // Runs on the database and transaction of tAlbaranesVenta_Aux, so it reads the shipment in the
    // same transaction as that table.
    TvdIBQuery q(Datos->tAlbaranesVenta_Aux.database(),
                 Datos->tAlbaranesVenta_Aux.assignedTransaction());
    q.setName(QStringLiteral("qTrackingSEUR"));
    q.setSelectSql(
        QStringLiteral("SELECT TRACKLING FROM ALBARANESVENTA_AUX "
                       "WHERE IDALBARANESVENTA_AUX = :Id"));
    q.setParam(QStringLiteral("Id"), IdExpedicion);
    q.open();
    const QString T =
        q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("TRACKLING")).asString();
    q.close();
    return T;
}

// The listing counter: read, then advanced or back at the range's start.
int NumeroListado() {
    // The number returned is the one read here, before the counter moves. One at
    // ContadorListadosHasta or above is still used for this listing, and the next starts again at
    // ContadorListadosDesde.
    const int L = Datos->ContadorInternoSEUR(3, 0);
    if (L == ContadorListadosDesde || L < ContadorListadosHasta)
        Datos->ContadorInternoSEUR(2, 0);
    else
        Datos->ContadorInternoSEUR(1, ContadorListadosDesde);
    return L;
}

void Escribir(const QString& Ruta, const QByteArray& Bytes) {
    // The result is ignored because there may be no old file; a file that cannot be replaced shows
    // up in the open below.
    QFile::remove(Ruta);
    QFile F(Ruta);
    // flush is checked too, since a full disk may only show when the buffer is written out, and
    // the destructor would not report it.
    if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size() || !F.flush())
        throw std::runtime_error(QStringLiteral("No se pudo escribir el fichero %1: %2")
                                     .arg(QDir::toNativeSeparators(Ruta), F.errorString())
                                     .toStdString());
}

}  // namespace

int KilosEtiquetaSEUR(double Peso) {
    // A label never shows less than one kilogram: 0.3, zero and negative weights all give 1.
    if (Peso < 1) return 1;
    return int(Redondear(Peso, 1));
}

QString ComponerCodigoBarrasTEC(const FilaEtiquetaTEC& Fila, int PesoKg, const QString& Tracking,
                                const QString& Observaciones) {
    // The fields have no separators and are told apart by position alone, so a change of any width
    // shifts all that follows. Tracking goes in as it comes, without padding, and must already
    // have its full length. Line breaks leave the address because they would split the command.
    // The "F" or "D" follows the same Portes test as FACTURA or DEBIDO in LineasEtiquetaTEC.
    return QStringLiteral("  978") + CodigoIntegracion_SEUR + FechaAAMMDD(Fila.FechaEnvio) +
           QStringLiteral("0000") + TextoTipoServicioSEUR + R(Fila.NombreCliente, 25, " ") +
           R(QuitarSaltosLinea(Fila.Direccion), 23, " ") + QStringLiteral("  0000        ") +
           R(Fila.Localidad, 25, " ") + R(Fila.CPostal, 5, "0", true) +
           R(SinGuionesNiBlancos(Fila.Telefono), 9, " ") +
           R(QString::number(Fila.Bultos), 3, "0", true) +
           R(QString::number(PesoKg), 6, "0", true) + Tracking +
           (Fila.Portes == 1 ? QStringLiteral("F  ") : QStringLiteral("D  ")) +
           QStringLiteral("0000000000 0000000000") + R(CodigoClienteSEUR, 7, "0", true) +
           R(Fila.ReferenciaAlbaran, 10, " ") + QString(5, u' ') + R(Observaciones, 21, " ") +
           QStringLiteral(" 000000000SEURI                        ");
}

QStringList LineasEtiquetaTEC(const FilaEtiquetaTEC& Fila, const EmpresaEtiquetaTEC& E, int Listado,
                              int PesoKg, const QStringList& Numeros,
                              const QString& Observaciones) {
    const QString Bultos = Tres(Fila.Bultos);
    // The three commands that differ by package: its number as text, the long code with that
    // number inside, and the closing {XS line.
    const auto paquete = [&](const QString& Numero) {
        return QStringList{QStringLiteral("{RC;28") + Numero + QStringLiteral("|}"),
                           Linea(QStringLiteral("RB03;"),
                                 ComponerCodigoBarrasTEC(Fila, PesoKg, Numero, Observaciones)),
                           QStringLiteral("{XS;I,0001,0002C5001|}")};
    };
    // The fields common to all packages, sent once, with "001/" and the total for the first. The
    // notes take two lines of 27 characters: with 60 characters, the first 27 go to RC051, the
    // next 27 to RC052 and the last 6 are dropped. Up to 27 characters, RC052 is sent empty.
    QStringList L{
        QStringLiteral("{XQ;03,1,M|}"),
        Linea(QStringLiteral("RC000;"),
              CodigoIntegracion_SEUR + u'-' + QString::number(Listado).rightJustified(5, u'0')),
        QStringLiteral("{RC003;|}"),
        Linea(QStringLiteral("RC004;"), Fila.FechaEnvio.isValid()
                                            ? Fila.FechaEnvio.toString(QStringLiteral("dd/MM/yyyy"))
                                            : QString()),
        Linea(QStringLiteral("RC006;"), R(Fila.Provincia, 24, " ")),
        QStringLiteral("{RC011; |}"),
        QStringLiteral("{RC013; |}"),
        Linea(QStringLiteral("RC015;"), ComprobanteEntregaSEUR),
        Linea(QStringLiteral("RC017;001/"), Bultos),
        Linea(QStringLiteral("RC019;"), R(QString::number(PesoKg), 5, " ", true)),
        Fila.Portes == 1 ? QStringLiteral("{RC020;FACTURA|}") : QStringLiteral("{RC020;DEBIDO|}"),
        QStringLiteral("{RC021; |}"),
        Linea(QStringLiteral("RC022;"), R(Fila.Localidad, 25, " ")),
        Linea(QStringLiteral("RC031;"), R(CodigoIntegracion_SEUR + u' ' + E.Nombre, 27, "")),
        Linea(QStringLiteral("RC032;"), R(E.Direccion, 27, " ")),
        Linea(QStringLiteral("RC033;"), R(E.Localidad, 27, " ")),
        Linea(QStringLiteral("RC034;"), R(E.Provincia, 27, " ")),
        Linea(QStringLiteral("RC041;"), R(Fila.NombreCliente, 27, " ")),
        Linea(QStringLiteral("RC042;"), R(Fila.Direccion, 27, " ")),
        Linea(QStringLiteral("RC043;TLFN. "), R(Fila.Telefono, 27, " ")),
        Linea(QStringLiteral("RC044;"), R(Fila.Localidad, 27, " ")),
        Linea(QStringLiteral("RC045;"), R(Fila.Provincia, 27, " ")),
        Linea(QStringLiteral("RC051;"), R(Observaciones.left(27), 27, "")),
        Observaciones.size() < 28
            ? QStringLiteral("{RC052;|}")
            : Linea(QStringLiteral("RC052;"), R(Observaciones.mid(27, 27), 27, "")),
        QStringLiteral("{RC070;A|}"),
        QStringLiteral("{RC071; |}"),
        Linea(QStringLiteral("RC072;"), R(E.Nombre, 28, " ")),
        Linea(QStringLiteral("RC073;"), R(E.Direccion, 28, " ")),
        QStringLiteral("{RC074; |}"),
        QStringLiteral("{RC075; |}"),
        Linea(QStringLiteral("RB02;"), R(Fila.ReferenciaAlbaran, 10, " "))};
    if (!Numeros.isEmpty()) L << paquete(Numeros.first());
    // Later packages send only the count and their own three commands, and rely on the printer
    // keeping the other fields. With three packages the counts read 001/003, 002/003 and 003/003.
    // The loop follows Numeros while the total comes from Fila.Bultos, so the caller must keep
    // both equal.
    for (int k = 2; k <= Numeros.size(); ++k) {
        L << Linea(QStringLiteral("RC017;"), Tres(k) + u'/' + Bultos);
        L << paquete(Numeros.at(k - 1));
    }
    return L;
}

// Returns a reference so that a caller can set its own printer function. While it is empty,
// GenerarEtiquetasTEC prints raw on the current printer.
ImpresoraTEC& ImpresionEtiquetasTEC() {
    static ImpresoraTEC Impresora;
    return Impresora;
}

void GenerarEtiquetasTEC(data::DataSet& Tabla, const RutaEtiquetaTEC& Ruta,
                         std::optional<double> PesoTotal) {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    CargarConfiguracionSEUR();
    // Other kinds of data set keep the order they come in. The order also decides which shipment
    // gets which file number.
    if (auto* Memoria = dynamic_cast<data::MemoryDataSet*>(&Tabla))
        Memoria->sortOnFields(QStringLiteral("NombreCliente"));
    // Taken once, so all labels of the run share it. It is used up even when no row turns out to
    // be printable.
    const int Listado = NumeroListado();
    const EmpresaEtiquetaTEC E{CampoEmpresaSEUR("NOMBRE"), CampoEmpresaSEUR("DIRECCION"),
                               CampoEmpresaSEUR("LOCALIDAD"), CampoEmpresaSEUR("PROVINCIA")};
    const QString Carpeta = files::toLocalPath(RutaFicheroEnvioSEUR);
    // New numbers need both the destination and the platform; blanks count as missing. The prefix
    // below is used only when this holds.
    const bool RutaResuelta =
        !Ruta.DelegacionDestino.trimmed().isEmpty() && !Ruta.Plataforma.trimmed().isEmpty();
    const QString Prefijo = PrefijoTrackingSEUR(Ruta.DelegacionOrigen, Ruta.DelegacionDestino,
                                                Ruta.Plataforma, Ruta.LineaTransporte);
    const auto campo = [&](const char* n) -> const data::Field& {
        return Tabla.fieldByName(QString::fromLatin1(n));
    };
    int n = 0;
    for (Tabla.first(); !Tabla.eof(); Tabla.next()) {
        // The counter behind the file names moves only for rows that pass, so the names run
        // IMPRESORA1.ASC, IMPRESORA2.ASC without gaps, and a later run replaces them.
        if (campo("Seleccionar").asInteger() != 1 || campo("Bultos").asFloat() <= 0) continue;
        ++n;
        FilaEtiquetaTEC F;
        F.NombreCliente = campo("NombreCliente").asString();
        F.Direccion = campo("Direccion").asString();
        F.Localidad = campo("Localidad").asString();
        F.CPostal = campo("CPostal").asString();
        F.Telefono = campo("Telefono").asString();
        F.Provincia = campo("Provincia").asString();
        F.ReferenciaAlbaran = campo("ReferenciaAlbaran").asString();
        // A null date becomes an invalid QDate, for which LineasEtiquetaTEC sends RC004 empty.
        F.FechaEnvio =
            campo("FechaEnvio").isNull() ? QDate() : campo("FechaEnvio").asDateTime().date();
        F.Bultos = int(campo("Bultos").asFloat());
        F.Portes = campo("Portes").asInteger();
        const int Id = campo("IdAlbaranesVenta_Aux").asInteger();
        // A given total replaces the weight of each row. It is tested for being present, not for
        // its value, so a total of 0 is used too and gives 1 kg.
        const int PesoKg = KilosEtiquetaSEUR(PesoTotal ? *PesoTotal : campo("Peso").asFloat());

        QStringList Numeros;
        const QString Guardado = TrackingGuardado(Id);
        // A number already stored wins over a new one, so that labels printed again carry the
        // numbers of the first time.
        if (ConservaTrackingSEUR(Guardado)) {
            ComprobarTrackingSEUR(Guardado, Id);
            for (int k = 1; k <= F.Bultos; ++k) Numeros << NumeroBultoSEUR(Guardado, k);
        } else if (RutaResuelta) {
            // Reserves as many numbers as there are packages. The shipment's number is stored
            // before anything is printed, so after a failed print the next run can find it instead
            // of reserving more.
            const QString Tracking =
                NumeroTrackingSEUR(Prefijo, ReservarNumerosTermicosSEUR(F.Bultos));
            for (int k = 1; k <= F.Bultos; ++k) Numeros << NumeroBultoSEUR(Tracking, k);
            // the shipment keeps the number its parcels carry, so a later send by file uses it
            EscribirResultadoExpedicion(
                QStringLiteral("UPDATE ALBARANESVENTA_AUX SET TRACKLING = :TRACKLING "
                               "WHERE IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX"),
                {{QStringLiteral("TRACKLING"), Tracking},
                 {QStringLiteral("IDALBARANESVENTA_AUX"), Id}});
        } else {
            // Without a route the labels carry numbers made from the empty tracking. Nothing is
            // reserved or stored, so the shipment can still get a real number later.
            for (int k = 1; k <= F.Bultos; ++k) Numeros << NumeroBultoSEUR(kTrackingSEURVacio, k);
        }

        QByteArray Bytes;
        // The whole job is converted before the file or the printer is touched, so a character
        // that does not fit stops it without a partial label.
        for (const QString& l :
             LineasEtiquetaTEC(F, E, Listado, PesoKg, Numeros, ObservacionesEnvioSEUR))
            Bytes += text::toWindows1252OrThrow(l, QStringLiteral("IMPRESORA")) + "\r\n";
        const QString Nombre = QStringLiteral("IMPRESORA%1.ASC").arg(n);
        // Written before printing, so the copy is there even when the printer fails.
        Escribir(QDir(Carpeta).filePath(Nombre), Bytes);
        // A raw print that fails raises and ends the run: the rows before it are already printed
        // and the rest are not tried.
        if (ImpresionEtiquetasTEC())
            ImpresionEtiquetasTEC()(Bytes, Nombre);
        else if (QString Motivo; !ImprimirBytesRAW(print::currentPrinter(), Bytes, &Motivo, Nombre))
            throw print::PrintError(Motivo);
        // Lets the windows repaint between jobs. Other event handlers can run here as well, so
        // none of them may move or refill Tabla during the loop.
        QCoreApplication::processEvents();
    }
}

void ImprimirEtiquetasSEUR(int IdAlbaran_Aux, double PesoTotalExpedicion) {
    if (!Datos) throw std::runtime_error("Sin módulo de datos.");
    TvdIBQuery& q = Datos->vdIBQuery1ExpedicionSEUR;
    q.close();
    q.prepare();
    q.setParam(QStringLiteral("ParAlbaran_Aux"), IdAlbaran_Aux);
    q.open();
    // Set also when nothing is found, or the notes of the shipment printed before would appear on
    // these labels.
    ObservacionesEnvioSEUR =
        q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("NOTASALBARAN")).asString();
    Datos->CargandoRXExpediciones = true;
    // Clears the flag if loading raises. The normal path clears it by hand right after the load,
    // because the guard only acts at the end of the function and the printing must run with the
    // flag off.
    const auto fin = qScopeGuard([] { Datos->CargandoRXExpediciones = false; });
    // The list is shared with the rest of the program, and what it held is replaced by this one
    // shipment.
    if (Datos->RxExpediciones.active()) Datos->RxExpediciones.emptyTable();
    Datos->CargarRxExpediciones(q);
    Datos->CargandoRXExpediciones = false;
    // Needed before the route search, which takes the product and service from the settings.
    CargarConfiguracionSEUR();
    data::DataSet& Lista = Datos->RxExpediciones;
    Lista.first();
    // An unknown shipment prints nothing and raises nothing, but the shared list has been emptied
    // by then.
    if (Lista.isEmpty()) return;
    const QString Origen = R(CampoEmpresaSEUR("CODIGOPOSTAL"), 2, " ");
    const QString Localidad = R(Lista.fieldByName(QStringLiteral("Localidad")).asString(), 25, " ");
    const QString CPostal = R(Lista.fieldByName(QStringLiteral("CPostal")).asString(), 7, " ");
    RutaSEUR Destino;
    // Without DatosSEUR the route stays empty, and a shipment with no stored number to keep gets
    // the empty tracking.
    if (DatosSEUR)
        Destino =
            DatosSEUR->BuscarRuta(CPostal, QStringLiteral("ES"), Localidad, QStringLiteral("D"),
                                  ProductoContratadoSEUR, TipoServicioSEUR, IdAlbaran_Aux);
    // An empty delegation stays empty: padding would make it "000", which GenerarEtiquetasTEC
    // would take for a real destination. A found "8" becomes "008".
    RutaEtiquetaTEC Ruta{
        Origen,
        Destino.Delegacion.isEmpty() ? QString() : Destino.Delegacion.rightJustified(3, u'0'),
        Destino.Plataforma, Destino.LineaTransporte, Destino.PlataformaDestino};
    GenerarEtiquetasTEC(Lista, Ruta, PesoTotalExpedicion);
}
