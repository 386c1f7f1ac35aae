// TIPSA's services on the wire: the requests' names, order and value texts, the answers read by
// local name, the label bytes, the copies without secrets, and calls checked by the fake server.
#include "couriers/soap/registro.h"
#include "couriers/tipsa/tipsavalores.h"
#include "couriers/tipsa/tipsaws.h"
#include "fakes/falsotipsa.h"
#include "platform/files/inifile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using fakes::FalsoTIPSA;
using fakes::RespuestaTIPSA;

// Lets the fake's answer be a column type in CopiasSinSecretos_data and be fetched again with
// QFETCH. It has to stay outside the unnamed namespace, since the macro specialises a Qt template.
Q_DECLARE_METATYPE(RespuestaTIPSA)

namespace {

// The fake is built with this namespace and the services write their requests in it; both sides
// must be given the same one.
const QString kEspacio = QStringLiteral("urn:tipsa.prueba:servicios");
const QString kToken = QStringLiteral("SES-7f3a9c");
// Must stay equal to the second value of Ajustes().Normal. CopiasSinSecretos searches the copies
// for this text, and with a different one the search would find nothing and prove nothing.
const QString kPassword = QStringLiteral("demo-tipsa-3");  // Ajustes()' normal account
const http::Timeouts kTiempos{2000, 5000};

// Names of the direct children in document order, repeats included, so comparing the list checks
// order, gaps and extra members at once.
QStringList Nombres(const soap::Elemento& E) {
    QStringList S;
    for (const soap::Elemento& H : E.Hijos) S << H.Nombre;
    return S;
}

// Gives the text of the first child with that name. A missing child gives a marker instead of an
// empty text, so a comparison with QString() passes for an empty member but not for one that was
// left out.
QString Texto(const soap::Elemento& E, const QString& Nombre) {
    for (const soap::Elemento& H : E.Hijos)
        if (H.Nombre == Nombre) return H.Texto;
    return QStringLiteral("<ausente>");
}

// The two senders differ in each value, so a single field tells which was used. NAlbaran and
// TipoServicio are left unset: the requests built from it then go out as new shipments with the
// service type of Ajustes().
tipsa::DocumentoTIPSA Documento() {
    tipsa::DocumentoTIPSA D;
    D.IdAlbaranAux = 12;
    D.Origen = {"Almacén Central", "Polígono Norte 4", "VALENCIA", "46000", "960000000"};
    D.OrigenDrop = {"Bazar Diagonal", "Avinguda Diagonal 98", "BARCELONA", "08019", "930000002"};
    D.Destino = {"Ferretería Centro", "Calle de Narváez 20", "MADRID", "28009", "910000001"};
    D.Movil = "600000001";
    D.Email = "centro@ejemplo.es";
    D.PersonaContacto = "Ana & Luis <tienda>";
    // Mail and SMS get opposite values so that mixing the two up shows in boDesEmail and boDesSMS.
    D.MailSN = 1;
    D.SmsSN = 0;
    D.Retorno = 1;
    D.Bultos = 3;
    D.Observaciones = "Llamar antes";
    D.Reembolso = 12.5;
    D.Referencia = "A / 7";
    return D;
}

// In each account the last two values come out as strCodAgeCargo and strCodAgeOri, and the first
// as strCodCli. The two accounts share no value, so a request that mixes them is noticed.
tipsa::AjustesTIPSA Ajustes() {
    tipsa::AjustesTIPSA A;
    A.Normal = {"33001", "demo-tipsa-3", "1", "028100", "028101"};
    A.DropShipping = {"33002", "demo-tipsa-ds", "2", "029200", "029201"};
    A.TipoServicio = "14";
    return A;
}

// GrabaEnvio16's members as TIPSA's service description lists them, in order.
const QStringList kMiembrosGrabaEnvio16 =
    QStringLiteral(
        "strCodAgeCargo strCodAgeOri dtFecha strCodAgeDes strCodTipoServ strCodCli "
        "strCodCliDep strNomOri strTipoViaOri strDirOri strNumOri strPisoOri strPobOri "
        "strCPOri strCodProOri strTlfOri strNomDes strTipoViaDes strDirDes strNumDes "
        "strPisoDes strPobDes strCPDes strCodProDes strTlfDes intDoc intPaq dPesoOri "
        "dAltoOri dAnchoOri dLargoOri dReembolso dValor dAnticipo dCobCli strObs "
        "boSabado boRetorno boGestOri boGestDes boAnulado boAcuse strRef strCodSalRuta "
        "dBaseImp dImpuesto boPorteDebCli strPersContacto boDesSMS boDesEmail "
        "strDesMoviles strDesDirEmails dtHoraEntrIni dtHoraEntrFin strCodPais "
        "dValorFactInt boInsert strAlbaran strConcAgru strCargosAduaneros "
        "strCodDirAgrupDes boSeguroFranquicia strContenido strCodPuntoRec "
        "strCodDevolucion")
        .split(u' ');

// `Cuerpo` with the member elements `A` and `B` swapped, or with `A` removed when `B` is empty.
QByteArray CambiarMiembros(const QByteArray& Cuerpo, const QString& A, const QString& B) {
    // Finds a prefixed element, empty or with plain text, whose closing tag repeats the opening
    // prefix. The name must be followed by a space, a slash or the closing bracket, so strCodCli
    // does not match strCodCliDep. Elements without a prefix or with children are not found.
    auto Buscar = [](const QString& Texto, const QString& Nombre) {
        const QRegularExpression Patron(
            QStringLiteral("<(\\w+):%1(?: [^>]*)?(?:/>|>[^<]*</\\1:%1>)").arg(Nombre));
        return Patron.match(Texto);
    };
    // The matches' positions count QString characters, not bytes, so the edits are made on the
    // decoded text and encoded again at the end.
    QString Texto = QString::fromUtf8(Cuerpo);
    const auto MA = Buscar(Texto, A);
    // An empty result means the change could not be made; GrabaEnvio16AlServicio checks for it
    // before going on.
    if (!MA.hasMatch()) return {};
    if (B.isEmpty()) return Texto.remove(MA.capturedStart(), MA.capturedLength()).toUtf8();
    const auto MB = Buscar(Texto, B);
    // A has to come before B in the document. Names given the other way round yield an empty
    // result, not a swap.
    if (!MB.hasMatch() || MB.capturedStart() < MA.capturedEnd()) return {};
    const QString TA = MA.captured(), TB = MB.captured();
    // The later element is replaced first, which keeps A's position valid even when the lengths
    // differ. With A at 100 and B at 140, writing A's text over B changes nothing before 140, so A
    // is still at 100 for the next line.
    Texto.replace(MB.capturedStart(), MB.capturedLength(), TA);
    Texto.replace(MA.capturedStart(), MA.capturedLength(), TB);
    return Texto.toUtf8();
}

// Cuerpo goes in as it is, so callers must pass well-formed, escaped XML. The prefix s is already
// declared and may be used in it, as Fallo does for its s:Fault.
QByteArray Sobre(const QString& Cuerpo) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                           "<s:Body>") +
            Cuerpo + QStringLiteral("</s:Body></s:Envelope>"))
        .toUtf8();
}

}  // namespace

class TstTipsaWs : public QObject {
    Q_OBJECT

private slots:
    void Operaciones() {
        const auto& Login = tipsa::OperacionesLoginWSService();
        const auto& Web = tipsa::OperacionesWebServService();
        QCOMPARE(Login.size(), size_t(3));
        QCOMPARE(Web.size(), size_t(63));
        // The indices are zero-based positions in the list: inserting or moving an operation
        // shifts the ones after it and fails here.
        QCOMPARE(QString::fromLatin1(Web.front().Nombre), QStringLiteral("ConsEnvio"));
        QCOMPARE(QString::fromLatin1(Web[20].Nombre), QStringLiteral("GrabaEnvio16"));
        QCOMPARE(QString::fromLatin1(Web[35].Nombre), QStringLiteral("ConsEtiquetaEnvio6"));
        QCOMPARE(QString::fromLatin1(Web[59].Nombre), QStringLiteral("BorraEnvio"));
        QCOMPARE(QString::fromLatin1(Web.back().Nombre),
                 QStringLiteral("ConsRecEstIncCambiosEstados"));
        int ConRegistros = 0;
        for (const auto* Lista : {&Login, &Web})
            for (const tipsa::OperacionTIPSA& Op : *Lista) {
                // An operation without records has a null Peticion and just its counts. One that
                // has Peticion must have Respuesta too, since that is read below without a check
                // of its own.
                if (!Op.Peticion) continue;
                ++ConRegistros;
                // the records say what the list's counts say
                QCOMPARE(int(Op.Peticion->Todos().size()), Op.MiembrosPeticion);
                QCOMPARE(int(Op.Respuesta->Todos().size()), Op.MiembrosRespuesta);
            }
        // Keeps the loop from passing with nothing compared. The number goes up when another
        // operation is given its records.
        QCOMPARE(ConRegistros, 4);
        // The action joins urn:DinaPaq-, the service's name, # and the operation; the request
        // element joins service and operation with three underscores.
        QCOMPARE(tipsa::AccionSoap(tipsa::kServicioLogin, "LoginCli"),
                 QStringLiteral("urn:DinaPaq-LoginWSService#LoginCli"));
        QCOMPARE(tipsa::ElementoPeticion(tipsa::kServicioEnvios, "GrabaEnvio16"),
                 QStringLiteral("WebServService___GrabaEnvio16"));
    }

    // Every member is written in order; the date-times without a value as nil.
    void GrabaEnvio16EnOrden() {
        tipsa::DocumentoTIPSA D = Documento();
        // Hour, minute and second have one digit each, so dtFecha must be zero-padded to 09:05:07.
        // The time is a local one and is written without a zone.
        const QDateTime Ahora(QDate(2026, 12, 16), QTime(9, 5, 7));
        const soap::Elemento E =
            soap::EscribirRegistro(tipsa::PeticionGrabaEnvio16(D, Ajustes(), Ahora), kEspacio,
                                   QStringLiteral("WebServService___GrabaEnvio16"));
        QCOMPARE(Nombres(E), kMiembrosGrabaEnvio16);
        QStringList Nulos;
        for (const soap::Elemento& H : E.Hijos) {
            // The members carry the service's namespace themselves, not just the element around
            // them.
            QCOMPARE(H.Espacio, kEspacio);
            if (H.Nulo) Nulos << H.Nombre;
        }
        QCOMPARE(Nulos, (QStringList{"dtHoraEntrIni", "dtHoraEntrFin"}));
        // Present but empty: a missing member would give the marker of Texto(), and a nil one
        // would be in the list above.
        QCOMPARE(Texto(E, "strCodDevolucion"), QString());
        QCOMPARE(Texto(E, "dtFecha"), QStringLiteral("2026-12-16T09:05:07"));
        QCOMPARE(Texto(E, "strCodAgeCargo"), QStringLiteral("028100"));
        QCOMPARE(Texto(E, "strCodAgeOri"), QStringLiteral("028101"));
        QCOMPARE(Texto(E, "strCodCli"), QStringLiteral("33001"));
        QCOMPARE(Texto(E, "strCodTipoServ"), QStringLiteral("14"));
        QCOMPARE(Texto(E, "strNomOri"), QStringLiteral("Almacén Central"));
        // Still unescaped here, because an Elemento holds plain text; & and < become entities when
        // the envelope is written.
        QCOMPARE(Texto(E, "strPersContacto"), QStringLiteral("Ana & Luis <tienda>"));
        QCOMPARE(Texto(E, "intPaq"), QStringLiteral("3"));
        QCOMPARE(Texto(E, "dReembolso"), QStringLiteral("12.5"));
        // Documento() sets no weight; the member is still written, as 0, instead of being left
        // out.
        QCOMPARE(Texto(E, "dPesoOri"), QStringLiteral("0"));
        // The document's flags are numbers: 1 is written as the word true and 0 as false, here
        // from Retorno, MailSN and SmsSN.
        QCOMPARE(Texto(E, "boRetorno"), QStringLiteral("true"));
        QCOMPARE(Texto(E, "boDesEmail"), QStringLiteral("true"));
        QCOMPARE(Texto(E, "boDesSMS"), QStringLiteral("false"));
        // With no NAlbaran in the document the request asks for an insertion and strAlbaran stays
        // empty; once a number is set, further down, boInsert turns false and the number is sent.
        QCOMPARE(Texto(E, "boInsert"), QStringLiteral("true"));
        QCOMPARE(Texto(E, "strAlbaran"), QString());
        QCOMPARE(Texto(E, "strCodCliDep"), QString());

        // a recorded one is changed, a drop-shipping one goes with its own account and sender
        D.NAlbaran = "0000012345";
        // D is changed in place and keeps these values for the return tested further down, so the
        // order of the cases matters.
        D.DropShipping = 1;
        D.TipoServicio = "48";
        const soap::Elemento M = soap::EscribirRegistro(
            tipsa::PeticionGrabaEnvio16(D, Ajustes(), Ahora), kEspacio, QStringLiteral("x"));
        QCOMPARE(Texto(M, "boInsert"), QStringLiteral("false"));
        QCOMPARE(Texto(M, "strAlbaran"), QStringLiteral("0000012345"));
        QCOMPARE(Texto(M, "strCodAgeCargo"), QStringLiteral("029200"));
        QCOMPARE(Texto(M, "strCodAgeOri"), QStringLiteral("029201"));
        QCOMPARE(Texto(M, "strCodCli"), QStringLiteral("33002"));
        QCOMPARE(Texto(M, "strNomOri"), QStringLiteral("Bazar Diagonal"));
        // A service type in the document wins over the one in the settings, 14.
        QCOMPARE(Texto(M, "strCodTipoServ"), QStringLiteral("48"));
        // The tracking text is origin agency, destination agency and number joined by hyphens. The
        // agency is the normal account's 028101, not the drop-shipping 029201.
        QCOMPARE(tipsa::TrackingTIPSA(Ajustes(), "008100", "0000012345"),
                 QStringLiteral("028101-008100-0000012345"));

        // a return: no amount, no return trip, whatever its row holds
        D.EsAlbaran = false;
        const soap::Elemento R = soap::EscribirRegistro(
            tipsa::PeticionGrabaEnvio16(D, Ajustes(), Ahora), kEspacio, QStringLiteral("x"));
        // D still holds Reembolso 12.5 and Retorno 1 at this point; EsAlbaran being false is what
        // turns them into 0 and false.
        QCOMPARE(Texto(R, "dReembolso"), QStringLiteral("0"));
        QCOMPARE(Texto(R, "boRetorno"), QStringLiteral("false"));
        // DropShipping is still 1, yet the client is the normal account's 33001: being a return
        // takes precedence over drop shipping.
        QCOMPARE(Texto(R, "strCodCli"), QStringLiteral("33001"));
    }

    // The send as the fake receives it: the described members in their order ending with
    // strCodDevolucion, the two unset date-times present as nil; the fake's check refuses the
    // same request with two members swapped or one missing.
    void GrabaEnvio16AlServicio_data() {
        // a and b go to CambiarMiembros: both empty leaves the request as sent, b empty removes a,
        // and two names swap them. In a swap a must be the one written first.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("aceptada");
        QTest::newRow("tal cual") << ""
                                  << "" << true;
        QTest::newRow("dos miembros cambiados") << "strNomOri"
                                                << "strTipoViaOri" << false;
        // Both members are nil, so the swap changes no value; their names alone give the wrong
        // order away.
        QTest::newRow("las dos fechas cambiadas") << "dtHoraEntrIni"
                                                  << "dtHoraEntrFin" << false;
        QTest::newRow("una fecha tras su vecino") << "dtHoraEntrFin"
                                                  << "strCodPais" << false;
        QTest::newRow("sin strCodDevolucion") << "strCodDevolucion"
                                              << "" << false;
        QTest::newRow("sin una fecha") << "dtHoraEntrIni"
                                       << "" << false;
    }
    void GrabaEnvio16AlServicio() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, aceptada);
        FalsoTIPSA Falso(kEspacio);
        // Answers are handed out in the order they are queued: the session for LoginCli, then the
        // shipment for GrabaEnvio16.
        Falso.Encolar(RespuestaTIPSA::Sesion(kToken));
        Falso.Encolar(RespuestaTIPSA::Envio("0000012345", "008100"));
        const auto Login = tipsa::ObtenerServicioLoginTIPSA(Falso.DireccionLogin(), kEspacio,
                                                            std::nullopt, http::Client(kTiempos));
        QCOMPARE(Login.LoginCli(tipsa::PeticionLoginCli(Ajustes().Normal)).Texto("strSesion"),
                 kToken);
        const auto Web = tipsa::ObtenerServicioWebTIPSA(Falso.DireccionEnvio(), kEspacio,
                                                        std::nullopt, http::Client(kTiempos));
        const QDateTime Ahora(QDate(2026, 12, 16), QTime(9, 5, 7));
        Web.GrabaEnvio16(tipsa::PeticionGrabaEnvio16(Documento(), Ajustes(), Ahora), kToken);
        // Request 0 is the login; the shipment is the second one received.
        const fakes::PeticionTIPSA P = Falso.Peticiones().at(1);
        QCOMPARE(P.Operacion, QStringLiteral("GrabaEnvio16"));

        // The altered body is not sent again. It is made from the bytes the fake received and
        // passed straight to its check, so a row differs from the accepted request in its members
        // and nothing else.
        const QByteArray Cuerpo = a.isEmpty() ? P.Cuerpo : CambiarMiembros(P.Cuerpo, a, b);
        // Stops a row whose members were not found or came in the wrong order; otherwise the empty
        // body would be refused and look like the expected result.
        QVERIFY(!Cuerpo.isEmpty());
        // The route, content type, action and token are those of the real call, which leaves the
        // members as the one possible cause of a refusal.
        const fakes::PeticionTIPSA R =
            FalsoTIPSA::Revisar(kEspacio, P.Ruta, P.TipoContenido, P.AccionSoap, Cuerpo, {kToken});
        QCOMPARE(R.Problemas.isEmpty(), aceptada);
        QCOMPARE(R.Nombres() == kMiembrosGrabaEnvio16, aceptada);
        if (aceptada) {
            QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
            // The two nil date-times count among the 65, because they are written and not left
            // out.
            QCOMPARE(R.Nombres().size(), 65);
            QCOMPARE(R.Nulos, (QStringList{"dtHoraEntrIni", "dtHoraEntrFin"}));
            QCOMPARE(R.Valor("dtHoraEntrIni"), QString());
            QCOMPARE(R.Nombres().back(), QStringLiteral("strCodDevolucion"));
            QCOMPARE(R.Valor("strCodDevolucion"), QString());
            QCOMPARE(R.Valor("dtFecha"), QStringLiteral("2026-12-16T09:05:07"));
            QVERIFY(P.Cuerpo.contains("xsi:nil=\"true\""));
        } else {
            // The refusal must come from the member list of this operation, not from some other
            // problem.
            QVERIFY2(R.Problemas.join('\n').contains("WebServService___GrabaEnvio16 lleva"),
                     qPrintable(R.Problemas.join('\n')));
        }
    }

    void OtrasPeticiones() {
        const soap::Elemento L = soap::EscribirRegistro(tipsa::PeticionLoginCli(Ajustes().Normal),
                                                        kEspacio, QStringLiteral("x"));
        QCOMPARE(Nombres(L), (QStringList{"strCodAge", "strCod", "strPass"}));
        // The login goes with the account's last value, 028101, and not with the agency charged,
        // 028100.
        QCOMPARE(Texto(L, "strCodAge"), QStringLiteral("028101"));
        const soap::Elemento E = soap::EscribirRegistro(
            tipsa::PeticionConsEtiquetaEnvio6("0000012345"), kEspacio, QStringLiteral("x"));
        // Names are compared with their case: this request has StrAlbaran with a capital S, while
        // BorraEnvio below has strAlbaran. Making them alike would break one of the two.
        QCOMPARE(Nombres(E), (QStringList{"strCodAgeOri", "StrAlbaran", "intIdRepDet", "strFormato",
                                          "strNumBulto", "intPosIni"}));
        QCOMPARE(Texto(E, "intIdRepDet"), QStringLiteral("226"));
        QCOMPARE(Texto(E, "strFormato"), QStringLiteral("TXT"));
        QCOMPARE(Texto(E, "intPosIni"), QStringLiteral("0"));
        const soap::Elemento B = soap::EscribirRegistro(
            tipsa::PeticionBorraEnvio(Ajustes().DropShipping, "9"), kEspacio, QStringLiteral("x"));
        QCOMPARE(Nombres(B), (QStringList{"strCodAgeCar", "strCodAgeOri", "strAlbaran"}));
        // The account passed in decides the agencies, so a deletion for a drop-shipping document
        // has to be given the DropShipping account.
        QCOMPARE(Texto(B, "strCodAgeCar"), QStringLiteral("029200"));
    }

    void TextosDeNumeros_data() {
        QTest::addColumn<double>("Valor");
        QTest::addColumn<QString>("Texto");
        QTest::newRow("cero") << 0.0 << "0";
        QTest::newRow("entero") << 12.0 << "12";
        // The decimal sign is a point and there is no thousands separator.
        QTest::newRow("decimal") << 1234.56 << "1234.56";
        // 0.1 has no exact binary form; the text must be the short 0.1 and not a long tail of
        // digits.
        QTest::newRow("pequeño") << 0.1 << "0.1";
        QTest::newRow("negativo") << -3.25 << "-3.25";
    }
    void TextosDeNumeros() {
        QFETCH(double, Valor);
        // QFETCH looks the column up by the variable's name, so the two must match; here the
        // variable also hides the helper Texto() inside this method.
        QFETCH(QString, Texto);
        QCOMPARE(soap::TextoDoble(Valor), Texto);
        // The text must read back to the very same double, so shortening it may not lose
        // precision.
        QCOMPARE(Texto.toDouble(), Valor);
    }

    // Members by local name, in any order, under a prefix or a default namespace; unknown
    // members are passed over.
    void RespuestasPorNombreLocal_data() {
        QTest::addColumn<QString>("Cuerpo");
        QTest::newRow("por defecto")
            << "<WebServService___GrabaEnvio16Response xmlns=\"urn:x\"><strAlbaranOut>77"
               "</strAlbaranOut><dPesoVolOriOut>1.5</dPesoVolOriOut><boTecleDesOut>true"
               "</boTecleDesOut><strCodAgeDesOut>008100</strCodAgeDesOut>"
               "<dtFecEntrOut>2026-12-17T10:00:00</dtFecEntrOut>"
               "</WebServService___GrabaEnvio16Response>";
        // Namespace, prefix and order all differ from the first row, one member is unknown, the
        // date is empty and the boolean is written 1.
        QTest::newRow("prefijada y desordenada")
            << "<t:WebServService___GrabaEnvio16Response xmlns:t=\"urn:otro\"><t:strDesconocido>"
               "x</t:strDesconocido><t:strCodAgeDesOut>008100</t:strCodAgeDesOut>"
               "<t:boTecleDesOut>1</t:boTecleDesOut><t:dtFecEntrOut/>"
               "<t:strAlbaranOut>77</t:strAlbaranOut></t:WebServService___GrabaEnvio16Response>";
    }
    void RespuestasPorNombreLocal() {
        QFETCH(QString, Cuerpo);
        const soap::Elemento R = soap::LeerSobre(Sobre(Cuerpo), QStringLiteral("TIPSA"));
        const soap::Registro G =
            soap::LeerRegistro(R, tipsa::GrabaEnvio16Response, QString(), QStringLiteral("TIPSA"));
        QCOMPARE(G.Texto("strAlbaranOut"), QStringLiteral("77"));
        QCOMPARE(G.Texto("strCodAgeDesOut"), QStringLiteral("008100"));
        // The rows write this boolean as true and as 1, the two XML Schema spellings of the same
        // value.
        QVERIFY(G.Booleano("boTecleDesOut"));
    }

    // A date-time member in every form the service writes; an empty element is no value.
    void FechasDeLaRespuesta_data() {
        QTest::addColumn<QString>("Texto");
        QTest::addColumn<QDateTime>("Fecha");  // invalid: no value
        QTest::addColumn<bool>("Legible");
        // A day above 12 leaves no doubt about the order: 12/17/2026 can be read with the month
        // first, while 17/12/2026 cannot, so the last row has to fail.
        const QDate Dia(2026, 12, 17);
        const QTime Hora(14, 5, 9);
        QTest::newRow("mes primero") << "12/17/2026 14:05:09" << QDateTime(Dia, Hora) << true;
        QTest::newRow("medianoche") << "12/17/2026 00:00:00" << QDateTime(Dia, QTime(0, 0)) << true;
        QTest::newRow("ISO sin zona") << "2026-12-17T14:05:09" << QDateTime(Dia, Hora) << true;
        QTest::newRow("ISO con milésimas")
            << "2026-12-17T14:05:09.250" << QDateTime(Dia, QTime(14, 5, 9, 250)) << true;
        // The offset is in seconds: 3600 is the +01:00 of the text.
        QTest::newRow("ISO con zona")
            << "2026-12-17T14:05:09+01:00" << QDateTime(Dia, Hora, Qt::OffsetFromUTC, 3600) << true;
        QTest::newRow("ISO en UTC")
            << "2026-12-17T14:05:09Z" << QDateTime(Dia, Hora, Qt::UTC) << true;
        QTest::newRow("vacía") << "" << QDateTime() << true;
        QTest::newRow("en blanco") << "  " << QDateTime() << true;
        QTest::newRow("día primero") << "17/12/2026 14:05:09" << QDateTime() << false;
    }
    void FechasDeLaRespuesta() {
        QFETCH(QString, Texto);
        QFETCH(QDateTime, Fecha);
        QFETCH(bool, Legible);
        // A definition with one date member of its own. An unreadable text is an error here,
        // unlike the unused dates of GrabaEnvio16Response, which are passed over.
        const soap::DefinicionRegistro Definicion{
            "r", nullptr, {{"dtFecha", soap::TipoElemento::FechaHora}}, true};
        const soap::Elemento R = soap::LeerSobre(
            Sobre("<t:r xmlns:t=\"urn:x\"><t:dtFecha>" + Texto + "</t:dtFecha></t:r>"),
            QStringLiteral("TIPSA"));
        try {
            const soap::Registro G =
                soap::LeerRegistro(R, Definicion, QString(), QStringLiteral("TIPSA"));
            // Reached when nothing was thrown, so a row marked unreadable fails here instead of
            // passing unnoticed.
            QVERIFY(Legible);
            QCOMPARE(G.Asignado("dtFecha"), Fecha.isValid());
            QCOMPARE(G.FechaHora("dtFecha"), Fecha);
            // QDateTime compares instants, so equality alone would accept the same moment in
            // another zone. For times without a zone the clock values are compared as well. The
            // rows with no value come through here too, with an invalid date and time on both
            // sides.
            if (Fecha.timeSpec() == Qt::LocalTime) {
                QCOMPARE(G.FechaHora("dtFecha").date(), Fecha.date());
                QCOMPARE(G.FechaHora("dtFecha").time(), Fecha.time());
            }
        } catch (const soap::ErrorSoap& E) {
            // An error in a row marked readable fails the test and shows its message.
            QVERIFY2(!Legible, qPrintable(E.Mensaje()));
            QVERIFY(E.Mensaje().contains(QStringLiteral("dtFecha no es una fecha y hora")));
        }
    }

    // A member the program does not use never makes an answer unreadable.
    void MiembrosSinUsoNoImpidenLeer_data() {
        QTest::addColumn<QString>("Miembro");
        QTest::addColumn<QString>("Valor");
        QTest::newRow("número") << "dKmsManOut"
                                << "n/d";
        QTest::newRow("entero vacío") << "intBultosAnteriorOut"
                                      << "";
        QTest::newRow("booleano") << "boTecleDesOut"
                                  << "Sí";
        QTest::newRow("fecha") << "dtFecHoraAltaOut"
                               << "17.12.2026 a las 9";
    }
    void MiembrosSinUsoNoImpidenLeer() {
        QFETCH(QString, Miembro);
        QFETCH(QString, Valor);
        // The doubtful member sits between the two that are used, so the reading has to go on past
        // it. The two-argument arg() fills both places of %1, the opening and the closing tag, in
        // one pass.
        const soap::Elemento R = soap::LeerSobre(
            Sobre(QStringLiteral("<t:WebServService___GrabaEnvio16Response xmlns:t=\"urn:x\">"
                                 "<t:strAlbaranOut>77</t:strAlbaranOut><t:%1>%2</t:%1>"
                                 "<t:strCodAgeDesOut>008100</t:strCodAgeDesOut>"
                                 "</t:WebServService___GrabaEnvio16Response>")
                      .arg(Miembro, Valor)),
            QStringLiteral("TIPSA"));
        const soap::Registro G =
            soap::LeerRegistro(R, tipsa::GrabaEnvio16Response, QString(), QStringLiteral("TIPSA"));
        QCOMPARE(G.Texto("strAlbaranOut"), QStringLiteral("77"));
        QCOMPARE(G.Texto("strCodAgeDesOut"), QStringLiteral("008100"));
        // An unreadable value leaves the member unassigned; it does not turn into 0, false or an
        // invalid date that counts as given.
        QVERIFY(!G.Asignado(Miembro.toLatin1().constData()));
    }

    void RespuestaQueNoEsDeSuTipo() {
        const soap::Elemento R = soap::LeerSobre(
            Sobre("<BorraEnvioResponse><intCodErrorOut>cero</intCodErrorOut></BorraEnvioResponse>"),
            QStringLiteral("TIPSA"));
        try {
            soap::LeerRegistro(R, tipsa::BorraEnvioResponse, QString(), QStringLiteral("TIPSA"));
            // Reached when the reading accepts cero as a number; QFAIL records the failure and
            // leaves the method.
            QFAIL("a text read as an integer");
        } catch (const soap::ErrorSoap& E) {
            // This member is one the program relies on, so a wrong text makes the whole answer
            // malformed, where an unused member would just be skipped. The message must name it.
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Malformada);
            QVERIFY(E.Mensaje().contains(QStringLiteral("intCodErrorOut")));
        }
    }

    void Fallo() {
        try {
            // The fault is raised by LeerSobre itself, before a record is read, so callers meet it
            // at the same point as a broken envelope and tell them apart by tipo().
            soap::LeerSobre(Sobre("<s:Fault><faultcode>s:Server</faultcode><faultstring>12: "
                                  "Código postal de destino erróneo</faultstring></s:Fault>"),
                            QStringLiteral("TIPSA"));
            QFAIL("a fault read as an answer");
        } catch (const soap::ErrorSoap& E) {
            QCOMPARE(E.tipo(), soap::ErrorSoap::Tipo::Fallo);
            // The message is the faultstring alone, its leading 12: included, without the
            // faultcode.
            QCOMPARE(E.Mensaje(), QStringLiteral("12: Código postal de destino erróneo"));
        }
    }

    void BytesDeEtiqueta_data() {
        QTest::addColumn<QString>("Etiqueta");
        // The byte columns need an explicit QByteArray in the rows: a bare literal would be stored
        // as a QString and not fit the column.
        QTest::addColumn<QByteArray>("Bytes");
        // The ^ is outside the base64 alphabet, so this is taken as printer text and encoded in
        // Latin-1: í becomes the single byte ED, not the two bytes of UTF-8.
        QTest::newRow("texto de impresora")
            << "^XA^FDEnvío^FS^XZ" << QByteArray("^XA^FDEnv\xEDo^FS^XZ");
        // Decoded bytes are passed on unchanged, F1 included. The double backslash is one real
        // backslash followed by the digits 027, not an escape.
        QTest::newRow("base64") << QString::fromLatin1(QByteArray("^XA\\027\xF1^XZ").toBase64())
                                << QByteArray("^XA\\027\xF1^XZ");
        // Line breaks inside the base64 are ignored: the two groups of four characters give three
        // bytes each.
        QTest::newRow("base64 en líneas") << "XlhB\r\nXlha" << QByteArray("^XA^XZ");
        // Three characters without padding are not a whole base64 group, so the text is kept as it
        // came.
        QTest::newRow("parece base64 pero no cuadra") << "ABC" << QByteArray("ABC");
        // A space rules base64 out although line breaks do not; without it, ABCD would be a valid
        // group and be decoded.
        QTest::newRow("con blancos") << "AB CD" << QByteArray("AB CD");
        QTest::newRow("vacía") << "" << QByteArray();
    }
    void BytesDeEtiqueta() {
        QFETCH(QString, Etiqueta);
        QFETCH(QByteArray, Bytes);
        QCOMPARE(tipsa::BytesEtiqueta(Etiqueta), Bytes);
    }

    void CopiaSinSecretos() {
        const QByteArray Xml =
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"urn:s\"><s:Body><r xmlns=\"urn:t\">"
            "<strSesion>TOKEN-123</strSesion><strNom>Levante</strNom></r></s:Body></s:Envelope>";
        // The secret is named without prefix or namespace and still found under the default
        // namespace urn:t; the members around it stay readable.
        const QByteArray Limpio = soap::XmlSinSecretos(Xml, {QStringLiteral("strSesion")});
        QVERIFY(!Limpio.contains("TOKEN-123"));
        QVERIFY(Limpio.contains("Levante"));
        // Text that does not parse gives a null array, never the input, so the caller can tell
        // that nothing was cleaned.
        QVERIFY(soap::XmlSinSecretos("<a><b>", {QStringLiteral("b")}).isNull());
    }

    void FaltaUnaClaveDeRuvaloIni_data() {
        QTest::addColumn<QString>("Clave");
        QTest::addColumn<bool>("Pruebas");
        QTest::addColumn<bool>("Login");
        QTest::newRow("acceso") << "DireccionLoginProduccion" << false << true;
        QTest::newRow("acceso de pruebas") << "DireccionLoginPruebas" << true << true;
        QTest::newRow("envíos") << "DireccionEnvioProduccion" << false << false;
        QTest::newRow("envíos de pruebas") << "DireccionEnvioPruebas" << true << false;
    }
    void FaltaUnaClaveDeRuvaloIni() {
        QFETCH(QString, Clave);
        QFETCH(bool, Pruebas);
        QFETCH(bool, Login);
        QTemporaryDir Carpeta;
        // LeerInstalacionTIPSA takes no path and finds Ruvalo.ini through this variable, so it
        // must be set before the call.
        qputenv("RUVALO_DIR", Carpeta.path().toUtf8());
        files::IniFile Ini(QDir(Carpeta.path()).filePath("Ruvalo.ini"));
        // The five keys are filled first and one is blanked afterwards, which leaves a single
        // empty key for the error to name.
        for (const char* K : {"EspacioNombres", "DireccionLoginProduccion", "DireccionLoginPruebas",
                              "DireccionEnvioProduccion", "DireccionEnvioPruebas"})
            Ini.writeString("TIPSA", K, "http://127.0.0.1:9/SOAP");
        Ini.writeString("TIPSA", Clave, "");
        // An empty key is no error at this point, since this call is outside the try: the failure
        // comes when that address is asked for. Ini is still open, so its writes must already be
        // visible to another reader.
        const tipsa::InstalacionTIPSA I = tipsa::LeerInstalacionTIPSA();
        // Unset before the first check, because a failing check leaves the method at once and
        // would pass the variable on to later tests.
        qunsetenv("RUVALO_DIR");
        // the other mode's address is there, and never taken in its place
        try {
            Login ? tipsa::DireccionLogin(I, Pruebas) : tipsa::DireccionEnvio(I, Pruebas);
            QFAIL("an empty address was taken");
        } catch (const std::runtime_error& E) {
            QVERIFY2(QString::fromUtf8(E.what()).contains(Clave), E.what());
        }
        // The same service in the other mode still gives its address: one blank key does not
        // disable the rest.
        QCOMPARE(Login ? tipsa::DireccionLogin(I, !Pruebas) : tipsa::DireccionEnvio(I, !Pruebas),
                 QStringLiteral("http://127.0.0.1:9/SOAP"));
    }

    // The calls as the fake checks them, and the copies without password or token.
    void LlamadasRevisadas() {
        FalsoTIPSA Falso(kEspacio);
        QTemporaryDir Carpeta;
        Falso.Encolar(RespuestaTIPSA::Sesion("TOKEN-9"));
        RespuestaTIPSA Etiqueta = RespuestaTIPSA::Etiqueta("^XA^XZ");
        Etiqueta.Desordenada = true;
        Falso.Encolar(Etiqueta);
        // E.XML holds the request and R.XML the answer. The names listed are elements whose
        // contents are kept out: strPass travels in the login, ID in the session header of later
        // calls.
        soap::Copias Copias{
            Carpeta.path(), "E.XML", "R.XML", {QStringLiteral("strPass"), QStringLiteral("ID")}};
        // the answer's header carries the new session too
        Copias.SecretosRespuesta = {QStringLiteral("ID"), QStringLiteral("strSesion")};
        const auto Login = tipsa::ObtenerServicioLoginTIPSA(Falso.DireccionLogin(), kEspacio,
                                                            Copias, http::Client(kTiempos));
        const soap::Registro Sesion = Login.LoginCli(tipsa::PeticionLoginCli(Ajustes().Normal));
        QCOMPARE(Sesion.Texto("strSesion"), QStringLiteral("TOKEN-9"));
        QVERIFY(Sesion.Booleano("Result"));
        // A file that cannot be opened gives a marker text. That alone would satisfy a check for
        // absence, so the login's copies are also searched for something they must contain.
        auto Leer = [&](const char* Nombre) {
            QFile F(QDir(Carpeta.path()).filePath(Nombre));
            return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<no está>");
        };
        QVERIFY(!Leer("E.XML").contains("demo-tipsa-3"));
        QVERIFY(Leer("E.XML").contains("33001"));
        QVERIFY(!Leer("R.XML").contains("TOKEN-9"));
        QVERIFY(Leer("R.XML").contains("Distribuciones Levante"));

        Copias.SecretosRespuesta.clear();
        const auto Web = tipsa::ObtenerServicioWebTIPSA(Falso.DireccionEnvio(), kEspacio, Copias,
                                                        http::Client(kTiempos));
        const soap::Registro E =
            Web.ConsEtiquetaEnvio6(tipsa::PeticionConsEtiquetaEnvio6("77"), "TOKEN-9");
        QCOMPARE(E.Texto("strEtiqueta"), QStringLiteral("^XA^XZ"));
        // The token went out in the ID element of the request's header, which Copias lists.
        QVERIFY(!Leer("E.XML").contains("TOKEN-9"));

        // The fake keeps the requests to both of its addresses in one list, in the order they
        // came.
        const auto Peticiones = Falso.Peticiones();
        QCOMPARE(Peticiones.size(), size_t(2));
        for (const auto& P : Peticiones)
            QVERIFY2(P.Problemas.isEmpty(), qPrintable(P.Problemas.join('\n')));
        // There is no session before the login, so its request has no header; the label request
        // below carries the token in one.
        QVERIFY(Peticiones[0].Cabecera.empty());
        QCOMPARE(Peticiones[1].Valor("ROClientIDHeader/ID"), QStringLiteral("TOKEN-9"));
        // The action is kept as received, with the quotation marks that SOAP 1.1 puts around it.
        QCOMPARE(Peticiones[1].AccionSoap,
                 QByteArray("\"urn:DinaPaq-WebServService#ConsEtiquetaEnvio6\""));
    }

    // No copy holds the password or the token, whatever the answer: read as XML, or with the
    // secrets' elements and known texts cut out when it does not read.
    void CopiasSinSecretos_data() {
        QTest::addColumn<RespuestaTIPSA>("Respuesta");
        QTest::addColumn<bool>("Acceso");    // else: signed in, a label call answered so
        QTest::addColumn<QString>("Error");  // what the call raises; empty: nothing
        using T = RespuestaTIPSA::Tipo;
        QTest::newRow("acceso") << RespuestaTIPSA::Sesion(kToken) << true << QString();
        // In this row and the next two the call fails on an answer that carries the token, and a
        // copy is still written, so the cleaning must not depend on the call succeeding.
        QTest::newRow("acceso con DTD") << RespuestaTIPSA::SesionIlegible(T::SesionConDtd, kToken)
                                        << true << "declaración de tipo de documento";
        QTest::newRow("acceso malformado")
            << RespuestaTIPSA::SesionIlegible(T::SesionMalformada, kToken) << true
            << "incompleta o mal formada";
        QTest::newRow("acceso demasiado grande")
            << RespuestaTIPSA::SesionIlegible(T::SesionEnorme, kToken) << true
            << "mayor que el máximo";
        QTest::newRow("etiqueta con la cabecera")
            << RespuestaTIPSA::Etiqueta("^XA^XZ") << false << QString();
        QTest::newRow("etiqueta cortada") << RespuestaTIPSA::Truncada() << false << "incompleta o mal formada";
    }
    void CopiasSinSecretos() {
        QFETCH(RespuestaTIPSA, Respuesta);
        QFETCH(bool, Acceso);
        QFETCH(QString, Error);
        FalsoTIPSA Falso(kEspacio);
        QTemporaryDir Carpeta;
        soap::Copias Copias{
            Carpeta.path(), "E.XML", "R.XML", {QStringLiteral("strPass"), QStringLiteral("ID")}};
        Copias.SecretosRespuesta = {QStringLiteral("strPass"), QStringLiteral("ID"),
                                    QStringLiteral("strSesion")};
        // Texts known in advance can be cut even where the elements cannot be read. In the login
        // rows the new token is not known yet, so removing it rests on the element names above.
        Copias.TextosSecretos = {kPassword};
        const http::Client Cliente(kTiempos, 1024 * 1024);
        // A label call needs a token that the fake has issued, so a login comes first. Its answer
        // is queued and used up before the one under test is queued.
        if (!Acceso) {
            Falso.Encolar(RespuestaTIPSA::Sesion(kToken));
            tipsa::ObtenerServicioLoginTIPSA(Falso.DireccionLogin(), kEspacio, Copias, Cliente)
                .LoginCli(tipsa::PeticionLoginCli(Ajustes().Normal));
            // From here on the token is known, so it can also be cut as plain text from a
            // truncated answer.
            Copias.TextosSecretos << kToken;
        }
        Falso.Encolar(Respuesta);
        QString Obtenido;
        try {
            if (Acceso)
                tipsa::ObtenerServicioLoginTIPSA(Falso.DireccionLogin(), kEspacio, Copias, Cliente)
                    .LoginCli(tipsa::PeticionLoginCli(Ajustes().Normal));
            else
                tipsa::ObtenerServicioWebTIPSA(Falso.DireccionEnvio(), kEspacio, Copias, Cliente)
                    .ConsEtiquetaEnvio6(tipsa::PeticionConsEtiquetaEnvio6("77"), kToken);
        } catch (const soap::ErrorSoap& E) {
            // An empty Obtenido means that nothing was thrown; exceptions of other types are not
            // caught and fail the test.
            Obtenido = E.Mensaje();
        }
        if (Error.isEmpty())
            QVERIFY2(Obtenido.isEmpty(), qPrintable(Obtenido));
        else
            QVERIFY2(Obtenido.contains(Error), qPrintable(Obtenido));
        // what came is on the wire as the service wrote it, secrets and all
        QVERIFY(Falso.Peticiones().back().CuerpoRespuesta.contains(kToken.toUtf8()));
        QFile Recibido(QDir(Carpeta.path()).filePath("R.XML"));
        QVERIFY(Recibido.open(QIODevice::ReadOnly));
        const QByteArray Copia = Recibido.readAll();
        // The copy must keep the harmless part of the answer, so writing an empty file would not
        // do.
        QVERIFY(Copia.contains(Acceso ? "Levante" : "ConsEtiquetaEnvio6Response"));
        // Goes through whatever files the folder holds, not just E.XML and R.XML, so a file left
        // there under another name is searched too.
        for (const QString& Fichero : QDir(Carpeta.path()).entryList(QDir::Files)) {
            QFile F(QDir(Carpeta.path()).filePath(Fichero));
            QVERIFY(F.open(QIODevice::ReadOnly));
            const QByteArray Bytes = F.readAll();
            QVERIFY2(!Bytes.contains(kToken.toUtf8()), qPrintable(Fichero));
            QVERIFY2(!Bytes.contains(kPassword.toUtf8()), qPrintable(Fichero));
        }
    }

    // The fake refuses a session header of another name, or a token it did not issue.
    void CabeceraDeOtroNombre_data() {
        QTest::addColumn<QString>("Cabecera");
        // The token is the accepted T1 and just the element's name differs; the next row has the
        // right name and a token that is not accepted.
        QTest::newRow("ROClientID") << "<t:ROClientID><t:ID>T1</t:ID></t:ROClientID>";
        QTest::newRow("token ajeno") << "<t:ROClientIDHeader><t:ID>T2</t:ID></t:ROClientIDHeader>";
        QTest::newRow("sin cabecera") << "";
    }
    void CabeceraDeOtroNombre() {
        QFETCH(QString, Cabecera);
        // The body itself is correct, with the three members of BorraEnvio in their order, so the
        // header is the one thing that can be objected to.
        const QByteArray Cuerpo =
            (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                            "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:t=\"") +
             kEspacio + QStringLiteral("\">") +
             (Cabecera.isEmpty()
                  ? QString()
                  : QStringLiteral("<s:Header>") + Cabecera + QStringLiteral("</s:Header>")) +
             QStringLiteral("<s:Body><t:WebServService___BorraEnvio><t:strCodAgeCar/>"
                            "<t:strCodAgeOri/><t:strAlbaran>1</t:strAlbaran>"
                            "</t:WebServService___BorraEnvio></s:Body></s:Envelope>"))
                .toUtf8();
        // The check is called directly, with no server or HTTP call; the last argument lists the
        // tokens taken as issued.
        const fakes::PeticionTIPSA P = FalsoTIPSA::Revisar(
            kEspacio, "/SOAP?service=WebServService", "text/xml; charset=utf-8",
            "\"urn:DinaPaq-WebServService#BorraEnvio\"", Cuerpo, {QStringLiteral("T1")});
        // Compares the complete list, so a second problem, or none, fails as well.
        QCOMPARE(P.Problemas, QStringList{QStringLiteral("sin sesión válida")});
    }
};

// Gives the tests a QCoreApplication but no GUI, so they run without a display.
QTEST_GUILESS_MAIN(TstTipsaWs)
#include "tst_tipsaws.moc"
