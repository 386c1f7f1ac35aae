/*
 * Checks how a document and the settings turn into the values and records meant for MRW, with no
 * network involved. Albaran and Ajustes give a base case, a Mapeo row alters it through its
 * Cambio, CalcularValoresEnvio computes a ValoresEnvio, and PeticionNacional or
 * PeticionInternacional builds the record that Elementos flattens into paths. Mapeo compares only
 * the paths its row names, while the two Secuencia tests check which elements go out and in what
 * order. The rest cover labels, weights, amounts, warning texts and the log. The current date is
 * passed in, so results do not depend on the day of the run.
 */
#include "couriers/mrw/mrwvalores.h"
#include "platform/text/windows1252.h"

#include <QTest>

#include <functional>
#include <map>

using Cambio = std::function<void(mrw::DocumentoMRW&, mrw::AjustesMRW&)>;
using Esperado = std::map<QString, QString>;
// Test columns hold their values through Qt's meta-type system, so both types have to be declared
// to it. The alias for the map is needed as well, since the comma between its template arguments
// would split the macro's argument.
Q_DECLARE_METATYPE(Cambio)
Q_DECLARE_METATYPE(Esperado)

namespace {

const QString kEspacio = QStringLiteral("http://mrw.prueba/servicio/");
// Plays the part of today. It differs from the date of the delivery note, so an expected date
// shows which of the two was used.
const QDate kHoy(2026, 3, 9);

// A delivery note going to Valencia, with an invoice, 2 packages of 7.5 kg in all.
mrw::DocumentoMRW Albaran() {
    mrw::DocumentoMRW D;
    D.EsAlbaran = true;
    D.Nif = QStringLiteral("B12345678");
    D.NombreCliente = QStringLiteral("Ferretería Turia S.L.");
    D.TelefonoCliente = QStringLiteral("961000000");
    // Has a thousands digit and a decimal part, so the expected texts reveal both the grouping and
    // the decimal comma: ValorDeclarado must be 1234,50.
    D.ImporteAlbaran = 1234.5;
    D.ReferenciaAlbaran = QStringLiteral("PED-77");
    D.FechaAlbaran = QDate(2026, 2, 28);
    D.SerieAlbaran = QStringLiteral("A");
    D.NumeroAlbaran = QStringLiteral("1501");
    D.SerieFactura = QStringLiteral("F");
    D.NumeroFactura = QStringLiteral("88");
    D.Nombre1 = QStringLiteral("Almacenes Ruzafa");
    D.Contacto = QStringLiteral("Marta");
    D.Direccion1 = QStringLiteral("C/ Sueca 12");
    D.Poblacion = QStringLiteral("Valencia");
    D.CodigoPostal = QStringLiteral("46006");
    D.CodigoPais = QStringLiteral("ES");
    D.Telefono1 = QStringLiteral("963000000");
    D.Movil = QStringLiteral("600111222");
    D.Bultos = 2;
    // Above the minimum of 2 kg per package, which would be 4 kg here, so the real weight is sent,
    // as 7,500.
    D.Peso = 7.5;
    D.PortesPagados = 1;
    D.TipoServicio = QStringLiteral("0200");
    D.NombreProducto = QStringLiteral("Urgente 19");
    D.Notas = QStringLiteral("Entregar por la mañana");
    // Must reach ValoresEnvio unchanged; Mapeo checks it in each of its rows.
    D.IdAlbaranAux = 41;
    return D;
}

mrw::AjustesMRW Ajustes() {
    mrw::AjustesMRW A;
    // The two accounts differ in all their fields, so taking a value from the wrong one cannot go
    // unnoticed.
    A.Cuenta = {QStringLiteral("02700"), QStringLiteral("012345"), QStringLiteral("DEP"),
                QStringLiteral("usuario"), QStringLiteral("clave")};
    A.CuentaDropShipping = {QStringLiteral("02799"), QStringLiteral("099999"),
                            QStringLiteral("DDS"), QStringLiteral("usuds"),
                            QStringLiteral("claveds")};
    // Fallbacks for a document with no service, frequency or promotion code of its own. They
    // differ from the values the rows put in the document, so an expected text tells where it came
    // from.
    A.ProductoContratado = QStringLiteral("0800");
    A.FrecuenciaContratada = QStringLiteral("3");
    A.CodigoPromocionContratado = QStringLiteral("PROMO1");
    A.NombreServicioContratado = QStringLiteral("Servicio Correo Express contratado");
    return A;
}

// Passed to each calculation, but its address may appear only when a delivery note has
// DropShipping set to 1. The albaran and devolucion rows expect an empty pickup Via in spite of
// it.
const mrw::RecogidaDropShipping kDropShipping{QStringLiteral("CL"),     QStringLiteral("Mayor"),
                                              QStringLiteral("3"),      QStringLiteral("28001"),
                                              QStringLiteral("Madrid"), QStringLiteral("ES")};

// Every element of the request as "path" -> text.
void Aplanar(const soap::Elemento& E, const QString& Prefijo, Esperado& Salida) {
    // Starts from the children, so the root's name is not part of a path: DatosServicio/Fecha and
    // not request/DatosServicio/Fecha. Siblings with the same name share one path and the last one
    // wins, which does no harm while the lists hold a single item.
    for (const soap::Elemento& H : E.Hijos) {
        const QString Ruta = Prefijo.isEmpty() ? H.Nombre : Prefijo + u'/' + H.Nombre;
        Salida[Ruta] = H.Texto;
        Aplanar(H, Ruta, Salida);
    }
}

// Goes through EscribirRegistro so that the comparison sees what would be sent: an unassigned text
// has no entry, an assigned empty one has an entry with an empty text.
Esperado Elementos(const mrw::Registro& R) {
    Esperado Salida;
    Aplanar(mrw::EscribirRegistro(R, kEspacio, QStringLiteral("request")), {}, Salida);
    return Salida;
}

// Makes the same walk as Aplanar but into a list, because the map of Esperado sorts its keys and
// would lose the order of the elements.
QStringList Rutas(const mrw::Registro& R) {
    QStringList Salida;
    // Declared as std::function and captured by reference so that the lambda can call itself; with
    // auto it could not name itself in its own initialiser.
    std::function<void(const soap::Elemento&, const QString&)> Recorrer =
        [&](const soap::Elemento& E, const QString& Prefijo) {
            for (const soap::Elemento& H : E.Hijos) {
                const QString Ruta = Prefijo.isEmpty() ? H.Nombre : Prefijo + u'/' + H.Nombre;
                Salida << Ruta;
                Recorrer(H, Ruta);
            }
        };
    Recorrer(mrw::EscribirRegistro(R, kEspacio, QStringLiteral("request")), {});
    return Salida;
}

}  // namespace

// Each Mapeo row starts from a new Albaran and new Ajustes, so changes made by one row cannot
// reach the next.
class TstMrwValores : public QObject {
    Q_OBJECT

private slots:
    void Mapeo_data() {
        QTest::addColumn<Cambio>("cambio");
        QTest::addColumn<bool>("nacional");
        QTest::addColumn<Esperado>("esperado");
        // Leaves the base case alone, for rows that check what the defaults give.
        const Cambio Nada = [](mrw::DocumentoMRW&, mrw::AjustesMRW&) {};
        // Makes the Cambio for one OpcionReferencia, with or without an invoice. The inner lambda
        // captures by value because it runs in Mapeo, long after these parameters are gone.
        auto Referencia = [](int Opcion, bool ConFactura) {
            return Cambio([=](mrw::DocumentoMRW& D, mrw::AjustesMRW& A) {
                A.OpcionReferencia = Opcion;
                if (!ConFactura) D.SerieFactura = D.NumeroFactura = QString();
            });
        };
        const QString R = QStringLiteral("DatosServicio/Referencia");
        // What each option sends: 0 nothing, 1 the series and number of the note, 2 those of the
        // invoice, 3 and 4 just the number of the one or the other, 5 the reference held by the
        // note.
        QTest::newRow("referencia 0") << Referencia(0, true) << true << Esperado{{R, ""}};
        QTest::newRow("referencia 1") << Referencia(1, true) << true << Esperado{{R, "A/1501"}};
        QTest::newRow("referencia 2") << Referencia(2, true) << true << Esperado{{R, "F/88"}};
        // Option 2 joins two texts with a slash, so without an invoice the slash goes out alone.
        // Option 4 has no slash and gives an empty element.
        QTest::newRow("referencia 2 sin factura")
            << Referencia(2, false) << true << Esperado{{R, "/"}};
        QTest::newRow("referencia 3") << Referencia(3, true) << true << Esperado{{R, "1501"}};
        QTest::newRow("referencia 4") << Referencia(4, true) << true << Esperado{{R, "88"}};
        QTest::newRow("referencia 4 sin factura")
            << Referencia(4, false) << true << Esperado{{R, ""}};
        QTest::newRow("referencia 5") << Referencia(5, true) << true << Esperado{{R, "PED-77"}};
        // Option 5 does not look at the invoice, so clearing it changes nothing.
        QTest::newRow("referencia 5 sin factura")
            << Referencia(5, false) << true << Esperado{{R, "PED-77"}};

        // With OpcionFechaEnvio left at its default the date is kHoy; the value 1 in the next row
        // takes FechaAlbaran. Both are written as day, month and year.
        QTest::newRow("fecha hoy")
            << Nada << true << Esperado{{"DatosServicio/Fecha", "09/03/2026"}};
        QTest::newRow("fecha del albaran")
            << Cambio([](mrw::DocumentoMRW&, mrw::AjustesMRW& A) { A.OpcionFechaEnvio = 1; })
            << true << Esperado{{"DatosServicio/Fecha", "28/02/2026"}};

        // The base case in detail. An empty text in this map is a real demand: the element has to
        // be there without content, since Mapeo fails when a path is missing. ALaAtencionDe falls
        // back to Nombre1 because Nombre2 is not set.
        QTest::newRow("albaran") << Nada << true
                                 << Esperado{
                                        {"DatosRecogida/Direccion/Via", ""},
                                        {"DatosRecogida/Nif", ""},
                                        {"DatosEntrega/Direccion/Via", "C/ Sueca 12"},
                                        {"DatosEntrega/Direccion/CodigoPostal", "46006"},
                                        {"DatosEntrega/Direccion/Poblacion", "Valencia"},
                                        {"DatosEntrega/Direccion/CodigoPais", "ES"},
                                        {"DatosEntrega/Direccion/Numero", ""},
                                        {"DatosEntrega/Nif", "B12345678"},
                                        {"DatosEntrega/Nombre", "Almacenes Ruzafa"},
                                        {"DatosEntrega/Telefono", "963000000"},
                                        {"DatosEntrega/Contacto", "Marta"},
                                        {"DatosEntrega/ALaAtencionDe", "Almacenes Ruzafa"},
                                        {"DatosEntrega/Observaciones", "Entregar por la mañana"},
                                        {"DatosEntrega/Horario/Rangos/HorarioRangoRequest/Desde",
                                         ""},
                                        {"DatosServicio/NumeroAlbaran", ""},
                                        {"DatosServicio/EnFranquicia", "N"},
                                        {"DatosServicio/CodigoServicio", "0200"},
                                        {"DatosServicio/DescripcionServicio", "Urgente 19"},
                                        {"DatosServicio/Frecuencia", ""},
                                        {"DatosServicio/CodigoPromocion", ""},
                                        {"DatosServicio/NumeroBultos", "2"},
                                        {"DatosServicio/Peso", "7,500"},
                                        {"DatosServicio/EntregaSabado", "N"},
                                        {"DatosServicio/Entrega830", "N"},
                                        {"DatosServicio/Gestion", "N"},
                                        {"DatosServicio/Retorno", "N"},
                                        {"DatosServicio/ConfirmacionInmediata", "N"},
                                        {"DatosServicio/Reembolso", "N"},
                                        {"DatosServicio/ImporteReembolso", ""},
                                        {"DatosServicio/ValorDeclarado", "1234,50"},
                                        {"DatosServicio/CodigoMoneda", "€"},
                                        {"DatosServicio/TramoHorario", "0"},
                                        {"DatosServicio/PortesDebidos", "N"},
                                        {"DatosServicio/Notificaciones/NotificacionRequest/"
                                         "CanalNotificacion",
                                         ""},
                                        {"DatosServicio/SeguroOpcional/ValorAsegurado", ""},
                                    };
        // Sets both options to 1 to show that a return ignores them: the reference stays empty and
        // the date is today's. ValorDeclarado is empty too, and 1234.5 kg is written without the
        // thousands point that a delivery note would get.
        QTest::newRow("devolucion")
            << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW& A) {
                   D.EsAlbaran = false;
                   D.DropShipping = 1;  // never read for a return
                   D.Peso = 1234.5;
                   A.OpcionReferencia = 1;
                   A.OpcionFechaEnvio = 1;
               })
            << true
            << Esperado{{"DatosRecogida/Direccion/Via", ""},  {"DatosRecogida/Nombre", ""},
                        {"DatosEntrega/Nif", "B12345678"},    {"DatosServicio/Referencia", ""},
                        {"DatosServicio/ValorDeclarado", ""}, {"DatosServicio/Fecha", "09/03/2026"},
                        {"DatosServicio/Peso", "1234,500"}};
        // The pickup side joins two sources: the address comes from kDropShipping, while Nif, name
        // and telephone are the customer's from the document. Resto and Contacto still go out,
        // empty.
        QTest::newRow("drop-shipping")
            << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) { D.DropShipping = 1; }) << true
            << Esperado{{"DatosRecogida/Direccion/CodigoTipoVia", "CL"},
                        {"DatosRecogida/Direccion/Via", "Mayor"},
                        {"DatosRecogida/Direccion/Numero", "3"},
                        {"DatosRecogida/Direccion/CodigoPostal", "28001"},
                        {"DatosRecogida/Direccion/Poblacion", "Madrid"},
                        {"DatosRecogida/Direccion/CodigoPais", "ES"},
                        {"DatosRecogida/Direccion/Resto", ""},
                        {"DatosRecogida/Nif", "B12345678"},
                        {"DatosRecogida/Nombre", "Ferretería Turia S.L."},
                        {"DatosRecogida/Telefono", "961000000"},
                        {"DatosRecogida/Contacto", ""}};
        // Nombre2 takes precedence over Nombre1 here, but only for ALaAtencionDe.
        QTest::newRow("atencion de") << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
            D.Nombre2 = QStringLiteral("Dpto. compras");
        }) << true << Esperado{{"DatosEntrega/ALaAtencionDe", "Dpto. compras"}};
        // The message goes to Movil and not to Telefono1. Without Sms the same notification item
        // is still sent with an empty channel, as the albaran row expects.
        QTest::newRow("sms")
            << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) { D.Sms = 1; }) << true
            << Esperado{{"DatosServicio/Notificaciones/NotificacionRequest/CanalNotificacion", "2"},
                        {"DatosServicio/Notificaciones/NotificacionRequest/TipoNotificacion", "1"},
                        {"DatosServicio/Notificaciones/NotificacionRequest/MailSMS", "600111222"}};
        // Service 0005 sends a frequency and drops the promotion code, so NOVALE must not appear.
        // Service 0010 further down does the reverse.
        QTest::newRow("0005 propia")
            << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
                   D.TipoServicio = QStringLiteral("0005");
                   D.Frecuencia = QStringLiteral("2");
                   D.CodigoPromocion = QStringLiteral("NOVALE");
               })
            << true
            << Esperado{{"DatosServicio/Frecuencia", "2"}, {"DatosServicio/CodigoPromocion", ""}};
        // The document brings no frequency, so the contracted 3 takes its place.
        QTest::newRow("0005 contratada") << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
            D.TipoServicio = QStringLiteral("0005");
        }) << true << Esperado{{"DatosServicio/Frecuencia", "3"}};
        // The document's own P9 wins over the contracted PROMO1, and its frequency is dropped.
        QTest::newRow("0010 propio")
            << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
                   D.TipoServicio = QStringLiteral("0010");
                   D.CodigoPromocion = QStringLiteral("P9");
                   D.Frecuencia = QStringLiteral("2");
               })
            << true
            << Esperado{{"DatosServicio/CodigoPromocion", "P9"}, {"DatosServicio/Frecuencia", ""}};
        QTest::newRow("0010 contratado") << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
            D.TipoServicio = QStringLiteral("0010");
        }) << true << Esperado{{"DatosServicio/CodigoPromocion", "PROMO1"}};
        // An empty service takes both the code and the description from the contract, so the two
        // keep matching each other.
        QTest::newRow("sin servicio") << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
            D.TipoServicio.clear();
            D.NombreProducto.clear();
        }) << true
                                      << Esperado{{"DatosServicio/CodigoServicio", "0800"},
                                                  {"DatosServicio/DescripcionServicio",
                                                   "Servicio Correo Express contratado"}};
        // The frequency rule looks at the service finally chosen and not at the document's empty
        // field: the contracted 0005 brings the contracted frequency 3 with it.
        QTest::newRow("sin servicio, contratado 0005")
            << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW& A) {
                   D.TipoServicio.clear();
                   A.ProductoContratado = QStringLiteral("0005");
               })
            << true << Esperado{{"DatosServicio/Frecuencia", "3"}};
        // PortesPagados has the opposite sense to the element sent, so 0 gives S in PortesDebidos.
        // An amount above zero gives O in Reembolso and is written without a thousands point.
        QTest::newRow("sabados, portes debidos, reembolso")
            << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
                   D.EntregarSabados = 1;
                   D.PortesPagados = 0;
                   D.Reembolso = 1234.5;
               })
            << true
            << Esperado{{"DatosServicio/EntregaSabado", "S"},
                        {"DatosServicio/PortesDebidos", "S"},
                        {"DatosServicio/Reembolso", "O"},
                        {"DatosServicio/ImporteReembolso", "1234,50"}};
        // These five codes count as national, the empty one included, and an empty code is sent as
        // it is, not replaced by ES. The lambda copies only the pointer, which is enough because
        // string literals last for the whole run.
        for (const char* Pais : {"", "ES", "GI", "PT", "AD"})
            QTest::newRow(qPrintable(QStringLiteral("pais '%1'").arg(QLatin1String(Pais))))
                << Cambio([Pais](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
                       D.CodigoPais = QString::fromLatin1(Pais);
                   })
                << true
                << Esperado{{"DatosEntrega/Direccion/CodigoPais", QString::fromLatin1(Pais)}};
        // FR is outside that set, so the international request is built. Its address has a single
        // Direccion element where the national one has Via, Numero and others, and the rest of the
        // expected values follow the same rules as before.
        QTest::newRow("pais FR") << Cambio([](mrw::DocumentoMRW& D, mrw::AjustesMRW&) {
            D.CodigoPais = QStringLiteral("FR");
            D.Nombre2 = QStringLiteral("Réception");
        }) << false
                                 << Esperado{{"DatosEntrega/Direccion/Direccion", "C/ Sueca 12"},
                                             {"DatosEntrega/Direccion/CodigoPostal", "46006"},
                                             {"DatosEntrega/Direccion/Poblacion", "Valencia"},
                                             {"DatosEntrega/Direccion/Estado", ""},
                                             {"DatosEntrega/Direccion/CodigoPais", "FR"},
                                             {"DatosEntrega/Nif", "B12345678"},
                                             {"DatosEntrega/Nombre", "Almacenes Ruzafa"},
                                             {"DatosEntrega/Telefono", "963000000"},
                                             {"DatosEntrega/ALaAtencionDe", "Réception"},
                                             {"DatosServicio/Fecha", "09/03/2026"},
                                             {"DatosServicio/Referencia", ""},
                                             {"DatosServicio/CodigoServicio", "0200"},
                                             {"DatosServicio/DescripcionServicio", "Urgente 19"},
                                             {"DatosServicio/NumeroBultos", "2"},
                                             {"DatosServicio/Peso", "7,500"},
                                             {"DatosServicio/CodigoMoneda", "€"},
                                             {"DatosServicio/SeguroOpcional/CodigoNaturaleza", ""}};
    }
    void Mapeo() {
        QFETCH(Cambio, cambio);
        QFETCH(bool, nacional);
        QFETCH(Esperado, esperado);
        mrw::DocumentoMRW D = Albaran();
        mrw::AjustesMRW A = Ajustes();
        // Must run before the country is checked and the values are computed, as both depend on
        // the altered D and A.
        cambio(D, A);
        QCOMPARE(mrw::EsEnvioNacional(D.CodigoPais), nacional);
        const mrw::ValoresEnvio V = mrw::CalcularValoresEnvio(D, A, kDropShipping, kHoy);
        QCOMPARE(V.IdAlbaranAux, 41);
        // The flag can choose the builder because the comparison above has just tied it to what
        // EsEnvioNacional says of this country.
        const Esperado Hay =
            Elementos(nacional ? mrw::PeticionNacional(V) : mrw::PeticionInternacional(V));
        // Paths the row does not name are ignored. Using find keeps a missing path apart from an
        // empty value and lets the failure message give the path.
        for (const auto& [Ruta, Valor] : esperado) {
            const auto Encontrado = Hay.find(Ruta);
            QVERIFY2(Encontrado != Hay.end(), qPrintable(Ruta + QStringLiteral(" falta")));
            QCOMPARE(Encontrado->second, Valor);
        }
        // The second account belongs to delivery notes only. The devolucion row sets DropShipping
        // to 1 and still expects A.Cuenta, so testing that field alone would be wrong.
        const mrw::CuentaMRW Cuenta =
            D.EsAlbaran && D.DropShipping == 1 ? A.CuentaDropShipping : A.Cuenta;
        QCOMPARE(V.Cuenta.CodigoFranquicia, Cuenta.CodigoFranquicia);
        QCOMPARE(V.Cuenta.Password, Cuenta.Password);
    }

    // The elements named for each request, in wire order; the unnamed ones are absent.
    void SecuenciaNacional() {
        // Most fields of the base case are blank, and they still have to be written. The
        // comparison is exact, so an extra element fails as surely as a missing one.
        const QStringList Hay = Rutas(mrw::PeticionNacional(
            mrw::CalcularValoresEnvio(Albaran(), Ajustes(), kDropShipping, kHoy)));
        QStringList Esperada;
        // Both sides have the same shape except for ALaAtencionDe, which only the delivery has,
        // between Contacto and Horario.
        for (const char* Parte : {"DatosRecogida", "DatosEntrega"}) {
            const QString P = QString::fromLatin1(Parte);
            Esperada << P << P + QStringLiteral("/Direccion");
            for (const char* E :
                 {"CodigoDireccion", "CodigoTipoVia", "Via", "Numero", "Resto", "CodigoPostal",
                  "Poblacion", "Estado", "CodigoPais", "TipoPuntoEntrega", "CodigoPuntoEntrega",
                  "CodigoFranquiciaAsociadaPuntoEntrega", "Agencia"})
                Esperada << P + QStringLiteral("/Direccion/") + QLatin1String(E);
            for (const char* E : {"Nif", "Nombre", "Telefono", "Contacto"})
                Esperada << P + u'/' + QLatin1String(E);
            if (P == QLatin1String("DatosEntrega"))
                Esperada << P + QStringLiteral("/ALaAtencionDe");
            // The range item and its two ends are part of the sequence although no hours were
            // given. Observaciones closes each side, after the hours.
            Esperada << P + QStringLiteral("/Horario") << P + QStringLiteral("/Horario/Rangos")
                     << P + QStringLiteral("/Horario/Rangos/HorarioRangoRequest")
                     << P + QStringLiteral("/Horario/Rangos/HorarioRangoRequest/Desde")
                     << P + QStringLiteral("/Horario/Rangos/HorarioRangoRequest/Hasta")
                     << P + QStringLiteral("/Observaciones");
        }
        Esperada << QStringLiteral("DatosServicio");
        for (const char* E : {"Fecha",
                              "NumeroAlbaran",
                              "Referencia",
                              "EnFranquicia",
                              "CodigoServicio",
                              "DescripcionServicio",
                              "Frecuencia",
                              "CodigoPromocion",
                              "NumeroSobre",
                              "NumeroBultos",
                              "Peso",
                              "NumeroPuentes",
                              "EntregaSabado",
                              "Entrega830",
                              "EntregaPartirDe",
                              "Gestion",
                              "Retorno",
                              "ConfirmacionInmediata",
                              "Reembolso",
                              "ImporteReembolso",
                              "TipoMercancia",
                              "ValorDeclarado",
                              "ServicioEspecial",
                              "CodigoMoneda",
                              "ValorEstadistico",
                              "ValorEstadisticoEuros"})
            Esperada << QStringLiteral("DatosServicio/") + QLatin1String(E);
        // Kept apart from the list above because these two containers sit in the middle of
        // DatosServicio: TramoHorario and PortesDebidos come after them.
        const QString N = QStringLiteral("DatosServicio/Notificaciones");
        Esperada << N << N + QStringLiteral("/NotificacionRequest")
                 << N + QStringLiteral("/NotificacionRequest/CanalNotificacion")
                 << N + QStringLiteral("/NotificacionRequest/TipoNotificacion")
                 << N + QStringLiteral("/NotificacionRequest/MailSMS")
                 << QStringLiteral("DatosServicio/SeguroOpcional")
                 << QStringLiteral("DatosServicio/SeguroOpcional/CodigoNaturaleza")
                 << QStringLiteral("DatosServicio/SeguroOpcional/ValorAsegurado")
                 << QStringLiteral("DatosServicio/TramoHorario")
                 << QStringLiteral("DatosServicio/PortesDebidos");
        // For lists QCOMPARE reports the first index that differs, which leads straight to the
        // misplaced element.
        QCOMPARE(Hay, Esperada);
    }

    void SecuenciaInternacional() {
        mrw::DocumentoMRW D = Albaran();
        D.CodigoPais = QStringLiteral("FR");
        const QStringList Hay = Rutas(mrw::PeticionInternacional(
            mrw::CalcularValoresEnvio(D, Ajustes(), kDropShipping, kHoy)));
        // indexOf gives -1 when the element is missing and 0 when nothing precedes it, so the
        // check below demands that the pickup part goes first. From here on the sequence is
        // compared in full.
        const int Entrega = int(Hay.indexOf(QStringLiteral("DatosEntrega")));
        QVERIFY(Entrega > 0);
        QCOMPARE(Hay.mid(Entrega), (QStringList{"DatosEntrega",
                                                "DatosEntrega/Direccion",
                                                "DatosEntrega/Direccion/Direccion",
                                                "DatosEntrega/Direccion/CodigoPostal",
                                                "DatosEntrega/Direccion/Poblacion",
                                                "DatosEntrega/Direccion/Estado",
                                                "DatosEntrega/Direccion/CodigoPais",
                                                "DatosEntrega/Nif",
                                                "DatosEntrega/Nombre",
                                                "DatosEntrega/Telefono",
                                                "DatosEntrega/ALaAtencionDe",
                                                "DatosServicio",
                                                "DatosServicio/Fecha",
                                                "DatosServicio/Referencia",
                                                "DatosServicio/CodigoServicio",
                                                "DatosServicio/DescripcionServicio",
                                                "DatosServicio/NumeroBultos",
                                                "DatosServicio/Peso",
                                                "DatosServicio/ServicioEspecial",
                                                "DatosServicio/CodigoMoneda",
                                                "DatosServicio/ValorEstadistico",
                                                "DatosServicio/ValorEstadisticoEuros",
                                                "DatosServicio/SeguroOpcional",
                                                "DatosServicio/SeguroOpcional/CodigoNaturaleza",
                                                "DatosServicio/SeguroOpcional/ValorAsegurado"}));
        // The pickup part is only sampled: it must carry Agencia and must not carry Provincia.
        QVERIFY(!Hay.contains(QStringLiteral("DatosRecogida/Direccion/Provincia")));
        QVERIFY(Hay.contains(QStringLiteral("DatosRecogida/Direccion/Agencia")));
    }

    void PeticionEtiqueta() {
        // Two fields are set and the others keep their defaults, so the margins of 1100 and 650
        // expected below do not come from this test.
        mrw::ValoresEtiqueta V;
        V.NumeroEnvio = QStringLiteral("027001234567");
        V.TipoEtiquetaEnvio = QStringLiteral("0");
        const mrw::Registro P = mrw::PeticionEtiqueta(V);
        QCOMPARE(Rutas(P), (QStringList{"NumeroEnvio", "SeparadorNumerosEnvio", "FechaInicioEnvio",
                                        "FechaFinEnvio", "TipoEtiquetaEnvio", "ReportTopMargin",
                                        "ReportLeftMargin"}));
        const Esperado E = Elementos(P);
        QCOMPARE(E.at("ReportTopMargin"), QStringLiteral("1100"));
        QCOMPARE(E.at("ReportLeftMargin"), QStringLiteral("650"));
        // Tests two things at once: at throws if the path is missing, and the text has to be
        // empty.
        QCOMPARE(E.at("FechaInicioEnvio"), QString());
    }

    void Peso_data() {
        QTest::addColumn<double>("kilos");
        QTest::addColumn<int>("bultos");
        QTest::addColumn<bool>("devolucion");
        QTest::addColumn<QString>("texto");
        // At least 2 kg per package are declared, so lighter shipments of 1, 2 and 3 packages give
        // 2, 4 and 6. That minimum is written without decimals, while a real weight above it has
        // three, as in 10,000 for 10 kg.
        QTest::newRow("1 kg, 1 bulto") << 1.0 << 1 << false << "2";
        QTest::newRow("3 kg, 2 bultos") << 3.0 << 2 << false << "4";
        QTest::newRow("1 kg, 3 bultos") << 1.0 << 3 << false << "6";
        QTest::newRow("10 kg, 3 bultos") << 10.0 << 3 << false << "10,000";
        // The same weight twice: a delivery note gets the thousands point and a return does not.
        QTest::newRow("1234,5 kg albaran") << 1234.5 << 2 << false << "1.234,500";
        QTest::newRow("1234,5 kg devolucion") << 1234.5 << 2 << true << "1234,500";
        // 2.0625 has an exact binary form, so this is a true tie. It goes up to 2,063, where
        // rounding to even would give 2,062.
        QTest::newRow("2,0625 kg") << 2.0625 << 1 << false << "2,063";
        // For a return only the first thousands point is left out: 1.234.567,000 becomes
        // 1234.567,000. Code that drops the grouping altogether would fail here.
        QTest::newRow("1234567 kg devolucion") << 1234567.0 << 1 << true << "1234.567,000";
    }
    void Peso() {
        QFETCH(double, kilos);
        QFETCH(int, bultos);
        QFETCH(bool, devolucion);
        QFETCH(QString, texto);
        QCOMPARE(mrw::PesoMRW(kilos, bultos, devolucion), texto);
    }

    void SinBultosNoSeEnvia() {
        mrw::DocumentoMRW D = Albaran();
        // The base case is otherwise valid, so the missing packages are the only thing that can
        // stop the calculation. It has to throw and not fall back to a weight of zero.
        D.Bultos = 0;
        try {
            mrw::CalcularValoresEnvio(D, Ajustes(), kDropShipping, kHoy);
            QFAIL("sin bultos se calcula");
        } catch (const std::runtime_error& E) {
            // The text must name the packages, so that whoever reads it knows which value to
            // correct.
            QVERIFY(QString::fromUtf8(E.what()).contains(QStringLiteral("bultos")));
        }
    }

    void Reembolso_data() {
        QTest::addColumn<double>("importe");
        QTest::addColumn<QString>("reembolso");
        QTest::addColumn<QString>("texto");
        QTest::newRow("1234,5") << 1234.5 << "O"
                                << "1234,50";
        // Another exact tie, rounded up to 0,13; rounding to even would give 0,12.
        QTest::newRow("0,125") << 0.125 << "O"
                               << "0,13";
        // Zero is sent as N with an empty amount, not as 0,00.
        QTest::newRow("0") << 0.0 << "N"
                           << "";
        // Amounts have no thousands points at any size shown here, unlike the weights of delivery
        // notes.
        QTest::newRow("1234567,5") << 1234567.5 << "O"
                                   << "1234567,50";
    }
    void Reembolso() {
        QFETCH(double, importe);
        QFETCH(QString, reembolso);
        QFETCH(QString, texto);
        mrw::DocumentoMRW D = Albaran();
        D.Reembolso = importe;
        // The value of the note gets the same amount, so each row checks the formatting of two
        // fields.
        D.ImporteAlbaran = importe;
        const mrw::ValoresEnvio V = mrw::CalcularValoresEnvio(D, Ajustes(), kDropShipping, kHoy);
        QCOMPARE(V.Servicio.Reembolso, reembolso);
        QCOMPARE(V.Servicio.ImporteReembolso, texto);
        // The two texts part only at zero: ValorDeclarado is still written, as 0,00, while
        // ImporteReembolso stays empty.
        QCOMPARE(V.Servicio.ValorDeclarado, importe > 0 ? texto : QStringLiteral("0,00"));
    }

    void Avisos_data() {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("declaracion")
            << "Debe adjuntar una declaración del contenido del envío." << true;
        QTest::newRow("kilometraje") << "Envío con coste adicional por kilometraje." << true;
        // The number before the sentence and the date after it vary between answers. The next row
        // has neither, so the match must rest on the words in between.
        QTest::newRow("fecha de recogida")
            << "1) La fecha de recogida solicitada es 01/08/2016." << true;
        QTest::newRow("fecha sin punto") << "La fecha de recogida solicitada es" << true;
        // A text outside the known warnings counts as an error, and so does not qualify as a
        // warning; the empty text below gives false as well.
        QTest::newRow("error") << "El código postal de entrega no existe." << false;
        QTest::newRow("vacio") << "" << false;
    }
    void Avisos() {
        QFETCH(QString, mensaje);
        QFETCH(bool, aviso);
        QCOMPARE(mrw::EsAvisoMRW(mensaje), aviso);
    }

    void LogEnvio() {
        mrw::DocumentoMRW D = Albaran();
        // Not zero, so that the log has an amount to show: 12,00 further down.
        D.Reembolso = 12;
        const QByteArray Log =
            mrw::TextoLogEnvio(mrw::CalcularValoresEnvio(D, Ajustes(), kDropShipping, kHoy));
        // This is the password given by Ajustes, and no other value of this case contains the
        // word, so finding it would mean the password had been logged. The next check rules out
        // the field's name as well.
        QVERIFY(!Log.contains("clave"));
        QVERIFY(!Log.contains("Password"));
        // 0x80 is the euro sign in Windows-1252. In UTF-8 it would take three bytes, so this fixes
        // the encoding of the log.
        QVERIFY(Log.contains("CodigoMoneda :\x80\r\n"));
        // Blank lines must end in CR LF like the others; two LF in a row would reveal a bare one.
        QVERIFY(!Log.contains("\n\n"));
        // Positions below count from 0. The header takes a title, four fields and a blank line, 0
        // to 5, so the pickup block starts at 6. A line added or dropped in one block moves all
        // the positions after it.
        const QStringList Lineas = text::fromWindows1252(Log).split(QStringLiteral("\r\n"));
        QCOMPARE(Lineas.first(), QStringLiteral("CABECERA"));
        QCOMPARE(Lineas.at(1), QStringLiteral("CodigoFranquicia :02700"));
        QCOMPARE(Lineas.at(4), QStringLiteral("UserName :usuario"));
        QCOMPARE(Lineas.at(5), QString());
        QCOMPARE(Lineas.at(6), QStringLiteral("DATOS DE RECOGIDA"));
        QCOMPARE(Lineas.at(25), QStringLiteral("DATOS DE ENTREGA"));
        // Third field of the delivery block, whose title is at 25. The same name also occurs in
        // the pickup block, so the position is what tells them apart.
        QCOMPARE(Lineas.at(28), QStringLiteral("Via :C/ Sueca 12"));
        QCOMPARE(Lineas.at(43), QStringLiteral("ALaAtencionDe :Almacenes Ruzafa"));
        QCOMPARE(Lineas.at(45), QStringLiteral("DATOS DE SERVICIO"));
        QVERIFY(Lineas.contains(QStringLiteral("ImporteReembolso :12,00")));
        // Counted from the end, so this does not depend on how many service lines come before. The
        // final CR LF leaves an empty last entry, which puts PortesDebidos second from the end and
        // SEGURO four lines above it.
        QCOMPARE(Lineas.at(Lineas.size() - 6), QStringLiteral("SEGURO"));
        QCOMPARE(Lineas.at(Lineas.size() - 2), QStringLiteral("PortesDebidos :N"));
        QCOMPARE(Lineas.last(), QString());  // the file ends with CR LF
        // One-digit parts are padded, so 8:05:07 gives 08-05-07. Hyphens separate the time because
        // Windows does not allow colons in file names.
        QCOMPARE(mrw::NombreLogEnvio(QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7))),
                 QStringLiteral("LOG_ENVIO_2026-03-09 08-05-07.TXT"));
    }
};

QTEST_GUILESS_MAIN(TstMrwValores)
#include "tst_mrwvalores.moc"
