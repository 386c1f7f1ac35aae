/*
 * Checks how mrw::Registro values become SOAP XML and come back, and the calls built on that. The
 * writing tests go from a record through EscribirRegistro and, for the text form, EscribirSobre;
 * the reading tests wrap a handwritten result with Respuesta and take it back with LeerResultado.
 * Tests that use FalsoMRW queue an answer first, make the call against the fake's address and then
 * inspect the request it recorded. The tests share constants but no records or fakes. One test
 * also sets an environment variable and writes an ini file of its own.
 */
#include "couriers/mrw/mrwenvio.h"
#include "fakes/falsomrw.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using fakes::FalsoMRW;
using fakes::RespuestaMRW;

namespace {

// Written into requests and matched in answers. It ends in a slash because the SOAPAction checks
// append the operation name straight to it.
const QString kEspacio = QStringLiteral("http://mrw.prueba/servicio/");
const http::Timeouts kTiempos{2000, 5000};

// Header record for the calls below. Its third argument stays empty; PeticionCompletaAlServicio
// reads two of the others back as AuthInfo/CodigoAbonado and AuthInfo/Password.
mrw::Registro Cabecera() {
    return mrw::CrearAuthInfo(QStringLiteral("02700"), QStringLiteral("012345"), QString(),
                              QStringLiteral("usuario"), QStringLiteral("clave"));
}

// The body of an answer as a test writes it, around `Resultado`.
QByteArray Respuesta(const QString& Operacion, const QString& Resultado, bool Prefijada) {
    // Both forms put the elements in the same namespace, one through the prefix m and one through
    // a default declaration, so a reader that compared prefixes would fail on one of them. %1
    // occurs twice and arg replaces both.
    const QString Abre = Prefijada ? QStringLiteral("<m:%1Response xmlns:m=\"%2\"><m:%1Result>")
                                   : QStringLiteral("<%1Response xmlns=\"%2\"><%1Result>");
    const QString Cierra = Prefijada ? QStringLiteral("</m:%1Result></m:%1Response>")
                                     : QStringLiteral("</%1Result></%1Response>");
    // Resultado is joined by concatenation and not through arg, so percent signs in it survive,
    // but it must already be escaped XML. The final conversion to UTF-8 has to agree with the
    // encoding declared in the prolog.
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                "<soap:Body>") +
            Abre.arg(Operacion, kEspacio) + Resultado + Cierra.arg(Operacion) +
            QStringLiteral("</soap:Body></soap:Envelope>"))
        .toUtf8();
}

// Does the reading half of a call without HTTP. Exceptions from the parser and from LeerRegistro
// pass through, which ValoresQueNoSeLeen relies on.
mrw::Registro LeerResultado(const mrw::Operacion& Op, const QByteArray& Bytes) {
    // Cuerpo is the response element inside soap:Body, so the result is its direct child.
    // Resultado points into Cuerpo, which must outlive it.
    const soap::Elemento Cuerpo = soap::LeerSobre(Bytes, QStringLiteral("MRW"));
    const soap::Elemento* Resultado =
        Cuerpo.Hijo(kEspacio, QString::fromLatin1(Op.ElementoResultado));
    // A plain runtime_error is not caught by the handlers for soap::ErrorSoap below, so a badly
    // built test answer fails the test and cannot pass for a reading error.
    if (!Resultado) throw std::runtime_error("sin resultado");
    return mrw::LeerRegistro(*Resultado, *Op.Respuesta, kEspacio);
}

}  // namespace

// Qt Test calls the private slots in turn. A slot ending in _data fills the rows for the slot of
// the same name without the suffix, which then runs once per row.
class TstMrwEnvio : public QObject {
    Q_OBJECT

private slots:
    // Guards the transcription of the longer records.
    void NumeroDeElementos_data() {
        // The column type must be spelt here as it is in QFETCH, because Qt Test compares the two
        // when the row is fetched.
        QTest::addColumn<const mrw::DefinicionRegistro*>("Definicion");
        QTest::addColumn<int>("Elementos");
        QTest::newRow("DireccionRequest") << &mrw::DireccionRequest << 17;
        QTest::newRow("DatosServicioRequest") << &mrw::DatosServicioRequest << 35;
        QTest::newRow("DatosServicioIntRequest") << &mrw::DatosServicioIntRequest << 13;
        QTest::newRow("TransmitirEnvioRequest") << &mrw::TransmitirEnvioRequest << 45;
        QTest::newRow("TransmitirEnvioECRequest") << &mrw::TransmitirEnvioECRequest << 49;
        // Row names are only labels for the test log; this one and the next differ from the table
        // they point to. A count catches an element added or dropped, but not one renamed or
        // moved.
        QTest::newRow("TransmitirEnvioECResponse") << &mrw::TransmitirEnvioECResponse2 << 30;
        QTest::newRow("Label") << &mrw::Label_ << 30;
        QTest::newRow("AuthInfo") << &mrw::AuthInfo << 5;
        QTest::newRow("AuthInfoSWGE") << &mrw::AuthInfoSWGE << 5;
    }
    void NumeroDeElementos() {
        QFETCH(const mrw::DefinicionRegistro*, Definicion);
        QFETCH(int, Elementos);
        QCOMPARE(static_cast<int>(Definicion->Todos().size()), Elementos);
    }

    // Asking for a child with Subregistro is enough to mark it as assigned, so it goes out as an
    // empty element even though none of its own fields was set.
    void RegistroAsignadoSinNadaSeEscribeVacio() {
        mrw::Registro Peticion(mrw::TransmEnvioRequest);
        Peticion.Subregistro("DatosServicio");
        const soap::Elemento E =
            mrw::EscribirRegistro(Peticion, kEspacio, QStringLiteral("request"));
        // One child only: DatosRecogida and DatosEntrega, which the same table has, were never
        // asked for and leave no trace.
        QCOMPARE(E.Hijos.size(), size_t(1));
        QCOMPARE(E.Hijos[0].Nombre, QStringLiteral("DatosServicio"));
        QCOMPARE(E.Hijos[0].Espacio, kEspacio);
        QVERIFY(E.Hijos[0].Hijos.empty());
        const QByteArray Texto = soap::EscribirSobre({}, E);
        // ns1 is the prefix the writer gives to kEspacio. Matching one unbroken text also fixes
        // that no white space is put between the tags.
        QVERIFY2(Texto.contains("<ns1:request><ns1:DatosServicio/></ns1:request>"),
                 Texto.constData());
    }

    // Assigned with an empty text and never assigned are different states. Via gets a null QString
    // and still produces an element, Provincia is not touched and produces none, so two elements
    // come out.
    void AsignadoVacioSeEscribeYSinAsignarNo() {
        mrw::Registro Direccion(mrw::DireccionRequest);
        Direccion.Asignar("Via", QString());
        Direccion.Asignar("CodigoPostal", QStringLiteral("46001"));
        const soap::Elemento E =
            mrw::EscribirRegistro(Direccion, kEspacio, QStringLiteral("Direccion"));
        QCOMPARE(E.Hijos.size(), size_t(2));
        QCOMPARE(E.Hijos[0].Nombre, QStringLiteral("Via"));
        QCOMPARE(E.Hijos[0].Texto, QString());
        QCOMPARE(E.Hijos[1].Nombre, QStringLiteral("CodigoPostal"));
        QVERIFY(Direccion.Asignado("Via"));
        QVERIFY(!Direccion.Asignado("Provincia"));
    }

    // A list takes two levels on the wire: the field's element, Rangos, and inside it one
    // HorarioRangoRequest per item, a name the filling code never gives. Rango refers to an item
    // held by Remitente, so what is assigned through it appears when Remitente is written.
    void ListaDeUnItem() {
        mrw::Registro Remitente(mrw::DatosRemitenteRequest);
        mrw::Registro& Rango = Remitente.Subregistro("Horario").AnadirItem("Rangos");
        Rango.Asignar("Desde", QStringLiteral("09:00"));
        Rango.Asignar("Hasta", QStringLiteral("14:00"));
        const QByteArray Texto = soap::EscribirSobre(
            {}, mrw::EscribirRegistro(Remitente, kEspacio, QStringLiteral("DatosRecogida")));
        QVERIFY2(Texto.contains(
                     "<ns1:DatosRecogida><ns1:Horario><ns1:Rangos><ns1:HorarioRangoRequest>"
                     "<ns1:Desde>09:00</ns1:Desde><ns1:Hasta>14:00</ns1:Hasta>"
                     "</ns1:HorarioRangoRequest></ns1:Rangos></ns1:Horario></ns1:DatosRecogida>"),
                 Texto.constData());
    }

    // The two margins come out as 0 although nobody set them, unlike text fields, which are left
    // out when unassigned. Order comes from the table: TipoEtiquetaEnvio is assigned first and
    // still follows NumeroEnvio.
    void EnterosSiempreYOrdenDeTabla() {
        mrw::Registro Etiqueta(mrw::EtiquetaEnvioRequest);
        Etiqueta.Asignar("TipoEtiquetaEnvio", QStringLiteral("0"));
        Etiqueta.Asignar("NumeroEnvio", QStringLiteral("027001234567"));
        QStringList Nombres;
        // Hijos is a data member of the returned temporary, so binding the range to it keeps the
        // whole element alive during the loop. Before C++23 a function returning a reference in
        // its place would leave it dangling.
        for (const soap::Elemento& H :
             mrw::EscribirRegistro(Etiqueta, kEspacio, QStringLiteral("request")).Hijos)
            Nombres << H.Nombre + u'=' + H.Texto;
        QCOMPARE(Nombres, QStringList({"NumeroEnvio=027001234567", "TipoEtiquetaEnvio=0",
                                       "ReportTopMargin=0", "ReportLeftMargin=0"}));
    }

    // Two misuses give logic_error: a name the table lacks, and a text given to a field that takes
    // its value through AsignarEntero.
    void NombreOTipoEquivocadoEsUnFalloDelPrograma() {
        mrw::Registro Peticion(mrw::EtiquetaEnvioRequest);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, Peticion.Asignar("NoExiste", QString()));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, Peticion.Asignar("ReportTopMargin", QString()));
    }

    // What leaves through the fake: envelope, header, SOAPAction and every element qualified.
    void PeticionCompletaAlServicio() {
        FalsoMRW Falso(kEspacio);
        // The answer is queued before the call because Llamar returns only once it has one.
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S1"), QStringLiteral("027001234567")));
        mrw::Registro Peticion(mrw::TransmEnvioRequest);
        mrw::Registro& Recogida = Peticion.Subregistro("DatosRecogida");
        // Markup characters, both kinds of quote and a letter outside ASCII in one value. P.Valor
        // must give it back unchanged after escaping, encoding and parsing.
        Recogida.Subregistro("Direccion")
            .Asignar("Via", QStringLiteral("Calle <Mayor> & \"Sol\" 'Ñ'"));
        mrw::Registro& Rango = Recogida.Subregistro("Horario").AnadirItem("Rangos");
        Rango.Asignar("Desde", QString());
        Rango.Asignar("Hasta", QString());
        // Filled before DatosEntrega, and with ImporteReembolso before Referencia, so the list of
        // paths below also proves that the order of calls has no effect on the order sent.
        mrw::Registro& Servicio = Peticion.Subregistro("DatosServicio");
        Servicio.Asignar("Fecha", QStringLiteral("01/08/2016"));
        Servicio.Asignar("ImporteReembolso", QStringLiteral("1.234,50 €"));
        // An XML parser turns a literal CR LF into a single LF. Both characters come back from
        // P.Valor only if the CR travels as a character reference.
        Servicio.Asignar("Referencia", QStringLiteral("línea1\r\nlínea2"));
        mrw::Registro& Aviso = Servicio.AnadirItem("Notificaciones");
        Aviso.Asignar("CanalNotificacion", QString());
        Servicio.Subregistro("SeguroOpcional").Asignar("ValorAsegurado", QString());
        Peticion.Subregistro("DatosEntrega").Asignar("ALaAtencionDe", QStringLiteral("Ana"));

        // The braces build an mrw::Conexion from the address, the namespace and a third member
        // left null.
        const mrw::Registro R =
            mrw::Llamar(mrw::TransmEnvio, Cabecera(), Peticion,
                        {Falso.Direccion(), kEspacio, nullptr}, http::Client(kTiempos));
        QCOMPARE(R.Texto("NumeroEnvio"), QStringLiteral("027001234567"));
        QCOMPARE(R.Texto("NumeroSolicitud"), QStringLiteral("S1"));

        const auto Peticiones = Falso.Peticiones();
        QCOMPARE(Peticiones.size(), size_t(1));
        const fakes::PeticionMRW& P = Peticiones[0];
        // Looked at before the details, since the fake's own messages say more than a failed
        // comparison further down.
        QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join(u'\n')));
        QCOMPARE(P.Operacion, QStringLiteral("TransmEnvio"));
        // The quotes are part of the header value in SOAP 1.1, so they are compared too.
        QCOMPARE(P.AccionSoap, ('"' + kEspacio + QStringLiteral("TransmEnvio\"")).toUtf8());
        // Parents are listed before their children and in document order, so one comparison fixes
        // presence, nesting and order. Desde and Hasta appear because they were assigned, even
        // though they are empty.
        QCOMPARE(P.Rutas(),
                 QStringList(
                     {"request",
                      "request/DatosRecogida",
                      "request/DatosRecogida/Direccion",
                      "request/DatosRecogida/Direccion/Via",
                      "request/DatosRecogida/Horario",
                      "request/DatosRecogida/Horario/Rangos",
                      "request/DatosRecogida/Horario/Rangos/HorarioRangoRequest",
                      "request/DatosRecogida/Horario/Rangos/HorarioRangoRequest/Desde",
                      "request/DatosRecogida/Horario/Rangos/HorarioRangoRequest/Hasta",
                      "request/DatosEntrega",
                      "request/DatosEntrega/ALaAtencionDe",
                      "request/DatosServicio",
                      "request/DatosServicio/Fecha",
                      "request/DatosServicio/Referencia",
                      "request/DatosServicio/ImporteReembolso",
                      "request/DatosServicio/Notificaciones",
                      "request/DatosServicio/Notificaciones/NotificacionRequest",
                      "request/DatosServicio/Notificaciones/NotificacionRequest/CanalNotificacion",
                      "request/DatosServicio/SeguroOpcional",
                      "request/DatosServicio/SeguroOpcional/ValorAsegurado"}));
        QCOMPARE(P.Valor("request/DatosRecogida/Direccion/Via"),
                 QStringLiteral("Calle <Mayor> & \"Sol\" 'Ñ'"));
        QCOMPARE(P.Valor("request/DatosServicio/Referencia"), QStringLiteral("línea1\r\nlínea2"));
        // Looks at the raw bytes, as Valor would only show decoded text: E2 82 AC is the euro sign
        // in UTF-8.
        QVERIFY(P.Cuerpo.contains("1.234,50 \xE2\x82\xAC"));
        QCOMPARE(P.Valor("AuthInfo/CodigoAbonado"), QStringLiteral("012345"));
        QCOMPARE(P.Valor("AuthInfo/Password"), QStringLiteral("clave"));
    }

    // The operation object is EtiquetaEnvio, but its name on the wire is GetEtiquetaEnvio, and
    // both the element and the SOAPAction must carry the latter.
    void AccionDeLaEtiqueta() {
        FalsoMRW Falso(kEspacio);
        // The bytes 01 and FF cannot stand in UTF-8 XML text, so the file has to travel encoded
        // and R.Bytes has to undo that. There is no zero byte, which would cut short a QByteArray
        // made from a literal.
        const QByteArray Pdf = "%PDF-1.4\n\x01\x02\xFF binario\n%%EOF";
        Falso.Encolar(RespuestaMRW::Etiqueta(Pdf));
        mrw::Registro Peticion(mrw::EtiquetaEnvioRequest);
        Peticion.Asignar("NumeroEnvio", QStringLiteral("027001234567"));
        Peticion.AsignarEntero("ReportTopMargin", 1100);
        Peticion.AsignarEntero("ReportLeftMargin", 650);
        const mrw::Registro R =
            mrw::Llamar(mrw::EtiquetaEnvio, Cabecera(), Peticion,
                        {Falso.Direccion(), kEspacio, nullptr}, http::Client(kTiempos));
        QCOMPARE(R.Bytes("EtiquetaFile"), Pdf);
        const auto P = Falso.Peticiones().at(0);
        QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join(u'\n')));
        QCOMPARE(P.Operacion, QStringLiteral("GetEtiquetaEnvio"));
        QCOMPARE(P.AccionSoap, ('"' + kEspacio + QStringLiteral("GetEtiquetaEnvio\"")).toUtf8());
        QVERIFY(!P.Tiene(QStringLiteral("request/NumerosEtiqueta")));
        QCOMPARE(P.Valor("request/ReportTopMargin"), QStringLiteral("1100"));
        QCOMPARE(P.Valor("request/ReportLeftMargin"), QStringLiteral("650"));
    }

    // A missing file is not an error at this level: Bytes gives an empty array, and Asignado is
    // what shows that the element was absent.
    void EtiquetaSinFicheroDaBytesVacios() {
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(RespuestaMRW::EtiquetaSinFichero());
        mrw::Registro Peticion(mrw::EtiquetaEnvioRequest);
        const mrw::Registro R =
            mrw::Llamar(mrw::EtiquetaEnvioInternacional, Cabecera(), Peticion,
                        {Falso.Direccion(), kEspacio, nullptr}, http::Client(kTiempos));
        QVERIFY(!R.Asignado("EtiquetaFile"));
        QVERIFY(R.Bytes("EtiquetaFile").isEmpty());
        QCOMPARE(Falso.Peticiones().at(0).Operacion,
                 QStringLiteral("GetEtiquetaEnvioInternacional"));
    }

    // A refusal arrives as an ordinary result with Estado 0 and the reason in Mensaje, so Llamar
    // returns it without throwing and its caller has to look at the fields. FalloConSuTexto shows
    // the other case, a SOAP fault, which throws.
    void ErrorDeMRWEsUnaRespuesta() {
        FalsoMRW Falso(kEspacio);
        const QString Texto = QStringLiteral("1) La fecha de recogida solicitada es 01/08/2016.");
        Falso.Encolar(RespuestaMRW::ErrorMRW(Texto));
        const mrw::Registro R = mrw::Llamar(
            mrw::TransmEnvioInternacional, Cabecera(), mrw::Registro(mrw::TransmEnvioIntRequest),
            {Falso.Direccion(), kEspacio, nullptr}, http::Client(kTiempos));
        QCOMPARE(R.Texto("Mensaje"), Texto);
        QCOMPARE(R.Texto("Estado"), QStringLiteral("0"));
        QVERIFY(!R.Asignado("NumeroEnvio"));
    }

    void LeerConPrefijoYPorDefecto_data() {
        QTest::addColumn<bool>("Prefijada");
        QTest::newRow("prefijo") << true;
        QTest::newRow("por defecto") << false;
    }
    void LeerConPrefijoYPorDefecto() {
        QFETCH(bool, Prefijada);
        const QString P = Prefijada ? QStringLiteral("m:") : QString();
        // Mensaje is self-closing, Desconocido is an extra element that must not stop the reading
        // of NumeroEnvio after it, and otro:Url has a known name in a foreign namespace.
        const QString Resultado =
            QStringLiteral(
                "<%1Estado>1</%1Estado><%1Mensaje/><%1Desconocido>x</%1Desconocido>"
                "<%1NumeroEnvio>027001234567</%1NumeroEnvio>"
                "<otro:Url xmlns:otro=\"urn:otro\">ajeno</otro:Url>"
                "<%1NumeroSolicitud> S 1 &amp; &lt;2&gt; €</%1NumeroSolicitud>")
                .arg(P);
        const mrw::Registro R = LeerResultado(
            mrw::TransmEnvio, Respuesta(QStringLiteral("TransmEnvio"), Resultado, Prefijada));
        QCOMPARE(R.Texto("Estado"), QStringLiteral("1"));
        QVERIFY(R.Asignado("Mensaje"));
        QCOMPARE(R.Texto("Mensaje"), QString());
        QCOMPARE(R.Texto("NumeroEnvio"), QStringLiteral("027001234567"));
        // The leading space is kept, so text is not trimmed, and the entities are decoded.
        QCOMPARE(R.Texto("NumeroSolicitud"), QStringLiteral(" S 1 & <2> €"));
        // Another namespace's Url is not MRW's: absent.
        QVERIFY(!R.Asignado("Url"));
        // Texto gives an empty string for an absent field as well, so it cannot replace Asignado.
        QCOMPARE(R.Texto("Url"), QString());
    }

    void LeerListasEnterosYAusentes() {
        const QString Resultado = QStringLiteral(
            "<Estado>1</Estado><Labels>"
            "<Label><NumEnvio>A</NumEnvio><KmRecogida>12</KmRecogida></Label>"
            "<Label><NumEnvio>B</NumEnvio></Label></Labels>");
        const mrw::Registro R = LeerResultado(
            mrw::TransmEnvioEC, Respuesta(QStringLiteral("TransmEnvioEC"), Resultado, false));
        const auto& Etiquetas = R.Items("Labels");
        QCOMPARE(Etiquetas.size(), size_t(2));
        QCOMPARE(Etiquetas[0].Texto("NumEnvio"), QStringLiteral("A"));
        QCOMPARE(Etiquetas[0].Entero("KmRecogida"), 12);
        // The second Label has no KmRecogida, and an absent integer reads as 0. Code that must
        // tell it from a real zero needs Asignado.
        QCOMPARE(Etiquetas[1].Entero("KmRecogida"), 0);
        QVERIFY(!Etiquetas[1].Asignado("KmEntrega"));
        QVERIFY(!R.Asignado("NumeroSolicitud"));
    }

    void BytesEnBase64ConSaltos() {
        // 305 bytes, which is not a multiple of three, so the encoded text also ends in padding.
        const QByteArray Datos = QByteArray(300, '\x9C') + "%PDF-";
        QByteArray Base64 = Datos.toBase64();
        // Lines hold 76 characters, and the step is 78 to jump over the CR LF just inserted. The
        // size is read again on each turn because it grows: 408 characters get breaks at 76, 154,
        // 232, 310 and 388.
        for (int I = 76; I < Base64.size(); I += 78) Base64.insert(I, "\r\n");
        const mrw::Registro R =
            LeerResultado(mrw::EtiquetaEnvio,
                          Respuesta(QStringLiteral("GetEtiquetaEnvio"),
                                    QStringLiteral("<EtiquetaFile>") + QString::fromLatin1(Base64) +
                                        QStringLiteral("</EtiquetaFile>"),
                                    false));
        QCOMPARE(R.Bytes("EtiquetaFile"), Datos);
    }

    void ValoresQueNoSeLeen_data() {
        QTest::addColumn<QString>("Operacion");
        QTest::addColumn<QString>("Resultado");
        // A lenient decoder would skip the exclamation mark and return wrong bytes. This row
        // demands that the value be rejected.
        QTest::newRow("base64") << "GetEtiquetaEnvio"
                                << "<EtiquetaFile>no es base64!</EtiquetaFile>";
        QTest::newRow("entero") << "TransmitirEnvioEC"
                                << "<KmEntrega>doce</KmEntrega>";
    }
    void ValoresQueNoSeLeen() {
        QFETCH(QString, Operacion);
        QFETCH(QString, Resultado);
        const mrw::Operacion& Op = Operacion == QLatin1String("GetEtiquetaEnvio")
                                       ? mrw::EtiquetaEnvio
                                       : mrw::TransmitirEnvioEC;
        try {
            LeerResultado(Op, Respuesta(Operacion, Resultado, false));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            // The XML here is well formed; Malformada also covers a value that cannot be converted
            // to its field's type.
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Malformada);
        }
    }

    void FalloConSuTexto() {
        // The literal is a run of bytes, so the accented letter agrees with the declared encoding
        // only when the source is compiled as UTF-8.
        const QByteArray Fallo =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
            "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
            "<faultcode>s:Client</faultcode><faultstring>Usuario no válido</faultstring>"
            "</s:Fault></s:Body></s:Envelope>";
        try {
            soap::LeerSobre(Fallo, QStringLiteral("MRW"));
            QFAIL("sin error");
        } catch (const soap::ErrorSoap& E) {
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Fallo);
            QCOMPARE(E.Mensaje(), QStringLiteral("Usuario no válido"));
            // The code keeps the prefix used in the answer, here s, and is not resolved to a
            // namespace.
            QCOMPARE(E.CodigoFallo, QStringLiteral("s:Client"));
        }
    }

    void RespuestaDeOtraOperacion() {
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S"), QStringLiteral("027001234567")));
        // The fake answers after the element it received; ask it with a mismatching operation.
        const soap::Llamada L = mrw::PrepararLlamada(mrw::EtiquetaEnvio, Cabecera(),
                                                     mrw::Registro(mrw::EtiquetaEnvioRequest),
                                                     {Falso.Direccion(), kEspacio, nullptr});
        const soap::Elemento Cuerpo = soap::Llamar(L, nullptr, http::Client(kTiempos));
        QCOMPARE(Cuerpo.Nombre, QStringLiteral("GetEtiquetaEnvioResponse"));
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S"), QStringLiteral("027001234567")));
        // The client now uses a different namespace from the fake, and that must end in ErrorSoap
        // and not in a record with nothing assigned.
        mrw::Conexion C{Falso.Direccion(), QStringLiteral("http://otro.espacio/"), nullptr};
        QVERIFY_THROWS_EXCEPTION(
            soap::ErrorSoap,
            mrw::Llamar(mrw::EtiquetaEnvio, Cabecera(), mrw::Registro(mrw::EtiquetaEnvioRequest), C,
                        http::Client(kTiempos)));
    }

    void SinDireccionOEspacioNoSeEnvia_data() {
        QTest::addColumn<bool>("SinDireccion");
        QTest::newRow("direccion") << true;
        QTest::newRow("espacio") << false;
    }
    void SinDireccionOEspacioNoSeEnvia() {
        QFETCH(bool, SinDireccion);
        FalsoMRW Falso(kEspacio);
        Falso.Encolar(RespuestaMRW::Exito(QStringLiteral("S"), QStringLiteral("027001234567")));
        // Each row spoils one of the two values. The namespace is a single space and not an empty
        // text, so blanks have to count as missing.
        const mrw::Conexion C{SinDireccion ? QString() : Falso.Direccion(),
                              SinDireccion ? kEspacio : QStringLiteral(" "), nullptr};
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            mrw::Llamar(mrw::TransmEnvio, Cabecera(), mrw::Registro(mrw::TransmEnvioRequest), C,
                        http::Client(kTiempos)));
        // The exception alone would not show when the call failed; the empty list proves that it
        // happened before anything reached the fake.
        QVERIFY(Falso.Peticiones().empty());
    }

    // The same function fails and then succeeds within this test, so a failed read must not be
    // remembered.
    void EspacioDeNombresDeRuvaloIni() {
        QTemporaryDir Carpeta;
        // The variable holds for the whole process, so it is pointed at an empty folder before the
        // first read and removed after the last.
        qputenv("RUVALO_DIR", Carpeta.path().toLocal8Bit());
        try {
            mrw::EspacioNombresMRW();
            QFAIL("sin error");
        } catch (const std::runtime_error& E) {
            QVERIFY2(QString::fromUtf8(E.what()).contains(QLatin1String("EspacioNombres")),
                     E.what());
        }
        QFile F(Carpeta.filePath(QStringLiteral("Ruvalo.ini")));
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("[MRW]\r\nEspacioNombres=http://mrw.prueba/servicio/\r\n");
        // Closing flushes the buffered text; otherwise the next call could find the file still
        // empty.
        F.close();
        QCOMPARE(mrw::EspacioNombresMRW(), kEspacio);
        qunsetenv("RUVALO_DIR");
    }
};

// Builds a QCoreApplication, with no display needed. The moc include has to follow because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstMrwEnvio)
#include "tst_mrwenvio.moc"
