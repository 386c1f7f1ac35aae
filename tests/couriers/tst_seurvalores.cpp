// What a SEUR web-service send carries: the send record, the payload of in5 and the checks.
#include "couriers/seur/TXMLGenerador.h"
#include "couriers/seur/seurvalores.h"

#include <QBuffer>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using namespace seur;

namespace {

// Complete sender: with Documento() it passes ComprobarValoresSEUR(), so a test changes just the
// field it is about. The blank inside NombreEmpresa is where PeticionEtiqueta() cuts the name, and
// the lone blank in ComprobanteEntrega has to reach clavePod untrimmed.
RemitenteSEUR Remitente() {
    RemitenteSEUR R;
    R.CodigoCliente = "1234567";
    R.CodigoIntegracion = "1234";
    R.Usuario = "levante_demo";
    R.Clave = "demo-seur-1";
    R.Franquicia = 12;
    R.Marca = "ZEBRA";
    R.Modelo = "LP2844-Z";
    R.ComprobanteEntrega = " ";
    R.NombreEmpresa = "Distribuciones Levante SL";
    R.Nif = "B46000001";
    return R;
}

// Values chosen to exercise the conversions spelled out in Bulto(): 001 becomes 1, and 7.5 kg over
// 2 parcels becomes 3.75 each.
DocumentoSEUR Documento() {
    DocumentoSEUR D;
    D.IdAlbaranAux = 7;
    D.Referencia = "A_1002";
    D.Nombre1 = QString::fromUtf8("Peña & Cía");
    D.Contacto = "Marisa";
    D.Direccion1 = "Calle Mayor 1";
    D.Poblacion = "MADRID";
    D.CodigoPostal = "28008";
    D.CodigoPais = "ES";
    D.Telefono1 = "914000011";
    D.Movil = "600100011";
    D.Mail = "tienda@princesa.example";
    D.MailSN = 1;
    D.TipoServicio = "001";
    D.CodigoProducto = "002";
    // An amount without a ClaveReembolso, so valorReembolso must come out as 0.00; the row that
    // sets clave=R gets 120.50 from this same amount.
    D.ImporteReembolso = 120.5;
    D.Bultos = 2;
    D.Peso = 7.5;
    D.PortesPagados = 1;
    D.Notas = QString::fromUtf8("Frágil");
    return D;
}

// Expected element for one parcel, kept as a literal so that a mistake in the conversion cannot
// repeat itself here. Just the reference varies, so a change to Remitente() or Documento() has to
// be carried over by hand. The name shows two blanks because the ampersand goes and the blanks on
// both sides of it stay.
QString Bulto(const QString& Ref) {
    return QStringLiteral(
               "<bulto><ci>1234</ci><nif>B46000001</nif><ccc>1234567</ccc><servicio>1</servicio>"
               "<producto>2</producto><total_bultos>2</total_bultos><total_kilos>7.50"
               "</total_kilos><pesoBulto>3.75</pesoBulto><observaciones>Fragil</observaciones>"
               "<referencia_expedicion>A_1002</referencia_expedicion><ref_bulto>%1</ref_bulto>"
               "<clavePortes>F</clavePortes><clavePod> </clavePod><claveReembolso>"
               "</claveReembolso><valorReembolso>0.00</valorReembolso><nombre_consignatario>"
               "Pena  Cia</nombre_consignatario><direccion_consignatario>Calle Mayor 1"
               "</direccion_consignatario><tipoVia_consignatario></tipoVia_consignatario>"
               "<tNumVia_consignatario></tNumVia_consignatario><numVia_consignatario>"
               "</numVia_consignatario><escalera_consignatario></escalera_consignatario>"
               "<piso_consignatario></piso_consignatario><puerta_consignatario>"
               "</puerta_consignatario><poblacion_consignatario>MADRID</poblacion_consignatario>"
               "<pais_consignatario>ES</pais_consignatario><codPostal_consignatario>28008"
               "</codPostal_consignatario><telefono_consignatario>914000011"
               "</telefono_consignatario><atencion_de>Marisa</atencion_de><test_preaviso>"
               "</test_preaviso><test_reparto></test_reparto><test_entrega></test_entrega>"
               "<test_email>S</test_email><test_sms>N</test_sms><email_consignatario>"
               "tienda@princesa.example</email_consignatario><sms_consignatario>"
               "</sms_consignatario></bulto>")
        .arg(Ref);
}

QString Esperado() {
    return QStringLiteral("<![CDATA[<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root><exp>") +
           Bulto("A_1002_01") + Bulto("A_1002_02") + QStringLiteral("</exp></root>]]>\r\n");
}

// Cuts out the text between the first opening tag of Elemento and the closing tag after it, so
// with several parcels it reads the first one. A missing element gives (ausente), which tells it
// from one that is present but empty.
QString ValorDe(const QString& Texto, const QString& Elemento) {
    const QString Abre = u'<' + Elemento + u'>';
    const qsizetype I = Texto.indexOf(Abre);
    if (I < 0) return QStringLiteral("(ausente)");
    const qsizetype Desde = I + Abre.size();
    return Texto.mid(Desde, Texto.indexOf(QStringLiteral("</") + Elemento + u'>', Desde) - Desde);
}

}  // namespace

// QTest runs a slot once per row of the slot that has the same name plus _data. The class holds no
// fields: tests start from fresh fixtures and alter their own copy.
class TestSeurValores : public QObject {
    Q_OBJECT

private slots:
    void PayloadDeDosBultos();
    void PayloadConLocaleEspanol();
    void ValoresDelPayload_data();
    void ValoresDelPayload();
    void RefBultoPorNumero_data();
    void RefBultoPorNumero();
    void SinBultosNingunBulto();
    void RegistroDelEnvio();
    void NombreEmpresaSinBlanco();
    void Comprobaciones_data();
    void Comprobaciones();
    void PaisNacional();
    void Generador();
    void CaracterFueraDeWindows1252();
};

void TestSeurValores::PayloadDeDosBultos() {
    const PayloadSEUR P = GenerarXMLBultos(CalcularValoresEnvioSEUR(Remitente(), Documento()));
    QCOMPARE(P.Texto, Esperado());
    QCOMPARE(P.Fichero, Esperado().toLatin1());
    // one line
    QCOMPARE(P.Texto.count(u'\n'), 1);
}

// A Spanish locale writes 3,75 where the payload needs 3.75. The C library's locale and Qt's
// default are both switched, so formatting that depends on either one shows up as a difference
// from Esperado().
void TestSeurValores::PayloadConLocaleEspanol() {
    const char* Anterior = std::setlocale(LC_ALL, nullptr);
    // Copied because setlocale returns a pointer to storage that a later call may overwrite.
    const std::string Guardado = Anterior ? Anterior : "C";
    // Where this locale is not installed the call changes nothing, and the test still covers Qt's
    // side.
    std::setlocale(LC_ALL, "es_ES.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const PayloadSEUR P = GenerarXMLBultos(CalcularValoresEnvioSEUR(Remitente(), Documento()));
    // Both locales are reset before the comparison, since a failed QCOMPARE leaves the function
    // and would carry the Spanish settings into the next tests.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, Guardado.c_str());
    QCOMPARE(P.Texto, Esperado());
}

// In cambio, key=value pairs separated by semicolons are applied to Documento(); valor is the
// exact text expected inside elemento.
void TestSeurValores::ValoresDelPayload_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QString>("elemento");
    QTest::addColumn<QString>("valor");
    QTest::newRow("ampersand") << "nombre=Peña & Cía"
                               << "nombre_consignatario"
                               << "Pena  Cia";
    QTest::newRow("menor y mayor fuera") << "nombre=<ccc>9</ccc>"
                                         << "nombre_consignatario"
                                         << "ccc9/ccc";
    // Dropping the angle bracket breaks the end mark apart, so text from a note cannot close the
    // CDATA section early.
    QTest::newRow("cierre de CDATA fuera") << "notas=a]]>b"
                                           << "observaciones"
                                           << "a]]b";
    QTest::newRow("acentos y ordinales") << "notas=Ñandú 1ª `x´ Ç"
                                         << "observaciones"
                                         << "Nandu 1 x C";
    // 10 / 3 = 3.333, written with two decimals. Three such weights add up to 9.99, while
    // total_kilos keeps 10.00.
    QTest::newRow("3 bultos de 10 kg") << "bultos=3;peso=10"
                                       << "pesoBulto"
                                       << "3.33";
    // 0.2 / 8 = 0.025, halfway between 0.02 and 0.03; the larger value is expected.
    QTest::newRow("empate hacia fuera") << "bultos=8;peso=0.2"
                                        << "pesoBulto"
                                        << "0.03";
    QTest::newRow("kilos") << "bultos=3;peso=10"
                           << "total_kilos"
                           << "10.00";
    QTest::newRow("reembolso sin clave") << "clave="
                                         << "valorReembolso"
                                         << "0.00";
    QTest::newRow("reembolso con clave") << "clave=R"
                                         << "valorReembolso"
                                         << "120.50";
    // An empty service code falls back to 1 and, in the next row, an empty product code to 2.
    QTest::newRow("servicio vacío") << "servicio="
                                    << "servicio"
                                    << "1";
    QTest::newRow("producto vacío") << "producto="
                                    << "producto"
                                    << "2";
    QTest::newRow("servicio 0200") << "servicio=0200"
                                   << "servicio"
                                   << "200";
    QTest::newRow("portes debidos") << "portes=0"
                                    << "clavePortes"
                                    << "D";
    QTest::newRow("sin correo") << "mail=0"
                                << "email_consignatario"
                                << "";
    QTest::newRow("sin correo: N") << "mail=0"
                                   << "test_email"
                                   << "N";
    QTest::newRow("con sms") << "sms=1"
                             << "sms_consignatario"
                             << "600100011";
}

void TestSeurValores::ValoresDelPayload() {
    QFETCH(QString, cambio);
    QFETCH(QString, elemento);
    QFETCH(QString, valor);
    DocumentoSEUR D = Documento();
    for (const QString& Par : cambio.split(u';')) {
        const QString Clave = Par.section(u'=', 0, 0);
        // Takes everything after the first equals sign, so a value may contain more of them. It
        // cannot contain a semicolon, because the pairs have already been split there.
        const QString V = Par.section(u'=', 1);
        // A new key in the rows needs its own line here: one that matches nothing leaves the
        // fixture as it is, and the row then checks the base payload.
        if (Clave == "nombre") D.Nombre1 = V;
        if (Clave == "notas") D.Notas = V;
        if (Clave == "bultos") D.Bultos = V.toInt();
        if (Clave == "peso") D.Peso = V.toDouble();
        if (Clave == "clave") D.ClaveReembolso = V;
        if (Clave == "servicio") D.TipoServicio = V;
        if (Clave == "producto") D.CodigoProducto = V;
        if (Clave == "portes") D.PortesPagados = V.toInt();
        if (Clave == "mail") D.MailSN = V.toInt();
        if (Clave == "sms") D.SmsSN = V.toInt();
    }
    const QString Texto = GenerarXMLBultos(CalcularValoresEnvioSEUR(Remitente(), D)).Texto;
    QCOMPARE(ValorDe(Texto, elemento), valor);
    QCOMPARE(Texto.count(QStringLiteral("]]>")), 1);
}

// Two digits are a minimum width: 1 is padded to 01, and 100 keeps its three digits.
void TestSeurValores::RefBultoPorNumero_data() {
    QTest::addColumn<int>("bulto");
    QTest::addColumn<QString>("ref");
    QTest::newRow("1") << 1 << "A_7_01";
    QTest::newRow("9") << 9 << "A_7_09";
    QTest::newRow("10") << 10 << "A_7_10";
    QTest::newRow("100") << 100 << "A_7_100";
}

void TestSeurValores::RefBultoPorNumero() {
    QFETCH(int, bulto);
    QFETCH(QString, ref);
    QCOMPARE(RefBulto("A_7", bulto), ref);
    // The number doubles as the parcel count, so ref belongs to the last parcel: 10 parcels must
    // give ten elements and reach A_7_10, which ties the numbering to a start at 1.
    DocumentoSEUR D = Documento();
    D.Referencia = "A_7";
    D.Bultos = bulto;
    const QString Texto = GenerarXMLBultos(CalcularValoresEnvioSEUR(Remitente(), D)).Texto;
    QCOMPARE(Texto.count(QStringLiteral("<bulto>")), bulto);
    QVERIFY(Texto.contains(QStringLiteral("<ref_bulto>%1</ref_bulto>").arg(ref)));
}

// The weight per parcel cannot be 7.5 / 0, so 0 is expected, and the payload keeps its frame
// around an empty exp element. Building does not refuse such a delivery note;
// ComprobarValoresSEUR() reports it.
void TestSeurValores::SinBultosNingunBulto() {
    DocumentoSEUR D = Documento();
    D.Bultos = 0;
    const ValoresEnvioSEUR V = CalcularValoresEnvioSEUR(Remitente(), D);
    QCOMPARE(V.pesoBulto, 0.0);
    QCOMPARE(GenerarXMLBultos(V).Texto,
             QStringLiteral("<![CDATA[<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root><exp>"
                            "</exp></root>]]>\r\n"));
}

void TestSeurValores::RegistroDelEnvio() {
    const ValoresEnvioSEUR V = CalcularValoresEnvioSEUR(Remitente(), Documento());
    const PeticionEtiquetaSEUR P = PeticionEtiqueta(V, "x");
    QCOMPARE(P.Usuario, QString("levante_demo"));
    QCOMPARE(P.Clave, QString("demo-seur-1"));
    QCOMPARE(P.Marca, QString("ZEBRA"));
    QCOMPARE(P.Modelo, QString("LP2844-Z"));
    QCOMPARE(P.Formato, QString("2C"));
    QCOMPARE(P.Bultos, QString("x"));
    // Both names use the text before the first blank of Distribuciones Levante SL; the file name
    // adds the extension.
    QCOMPARE(P.NombreFichero, QString("Distribuciones.xml"));
    QCOMPARE(P.Nif, QString("B46000001"));
    QCOMPARE(P.Franquicia, 12);
    QCOMPARE(P.Indicador, -1);
    QCOMPARE(P.NombreEmpresa, QString("Distribuciones"));
    QCOMPARE(V.IdAlbaranVenta_Aux, 7);
}

// Without a blank to cut at, the name part is empty and the file name is the bare extension.
void TestSeurValores::NombreEmpresaSinBlanco() {
    RemitenteSEUR R = Remitente();
    R.NombreEmpresa = "Levante";
    const PeticionEtiquetaSEUR P = PeticionEtiqueta(CalcularValoresEnvioSEUR(R, Documento()), {});
    QCOMPARE(P.NombreFichero, QString(".xml"));
    QCOMPARE(P.NombreEmpresa, QString());
}

// Gaps in the sender or printer data give the configuration message, a zero parcel count or weight
// the delivery-note one. The last row blanks nothing and expects an empty text, which stands for
// complete data.
void TestSeurValores::Comprobaciones_data() {
    QTest::addColumn<QString>("vacio");
    QTest::addColumn<QString>("mensaje");
    const QString Config = kFaltanDatosConfiguracion;
    const QString Albaran = kFaltanDatosAlbaran;
    for (const char* C : {"nif", "integracion", "cliente", "usuario", "clave", "marca", "modelo"})
        QTest::newRow(C) << C << Config;
    QTest::newRow("formato") << "formato" << Config;
    QTest::newRow("franquicia 0") << "franquicia" << Config;
    QTest::newRow("0 bultos") << "bultos" << Albaran;
    QTest::newRow("0 kilos") << "kilos" << Albaran;
    QTest::newRow("completo") << "" << QString();
}

void TestSeurValores::Comprobaciones() {
    QFETCH(QString, vacio);
    QFETCH(QString, mensaje);
    // Values are blanked after the calculation, so a row tests the check by itself and can also
    // reach the format, which the fixtures do not set.
    ValoresEnvioSEUR V = CalcularValoresEnvioSEUR(Remitente(), Documento());
    if (vacio == "nif") V.Nif_Remitente.clear();
    if (vacio == "integracion") V.COD_CLIENTE_CIT.clear();
    if (vacio == "cliente") V.Cod_Cliente_CCC.clear();
    if (vacio == "usuario") V.Usuario_CIT.clear();
    if (vacio == "clave") V.Clave_Conex_CIT.clear();
    if (vacio == "marca") V.IMPRESORA_MARCA.clear();
    if (vacio == "modelo") V.IMPRESORA_MODELO.clear();
    if (vacio == "formato") V.FORMATO_IMPRESION_ETIQUETA.clear();
    if (vacio == "franquicia") V.Franquicia = 0;
    if (vacio == "bultos") V.total_bultos = 0;
    if (vacio == "kilos") V.total_kilos = 0;
    QCOMPARE(ComprobarValoresSEUR(V), mensaje);
}

void TestSeurValores::PaisNacional() {
    QVERIFY(EsEnvioNacionalSEUR(""));
    QVERIFY(EsEnvioNacionalSEUR("ES"));
    QVERIFY(!EsEnvioNacionalSEUR("FR"));
    QVERIFY(!EsEnvioNacionalSEUR("PT"));
}

void TestSeurValores::Generador() {
    TXMLGenerador X;
    // A node takes three entries of the list: opening tag, text and closing tag. Neither call
    // folds or escapes its text.
    X.ValorNodo("a", QString::fromUtf8("Ñu"));
    X.TextoLibre("x&y");
    QCOMPARE(X.FListaTexto, QStringList({"<a>", QString::fromUtf8("Ñu"), "</a>", "x&y"}));
    QCOMPARE(X.Texto(), QString::fromUtf8("<a>\r\nÑu\r\n</a>\r\nx&y"));
    X.setTexto("uno\r\ndos\nTres");
    QCOMPARE(X.FListaTexto, QStringList({"uno", "dos", "Tres"}));
    QBuffer B;
    B.open(QIODevice::WriteOnly);
    // Saving joins the lines with nothing between them and adds one CRLF. It also leaves the
    // joined line in the list, so the separate lines are gone after a save.
    X.GuardarEnStream(B);
    QCOMPARE(B.data(), QByteArray("unodosTres\r\n"));
    QCOMPARE(X.FListaTexto, QStringList({"unodosTres"}));
    QTemporaryDir Carpeta;
    // The accented letter folds to e, while the euro sign becomes 0x80, its byte in Windows-1252;
    // Latin-1 has none for it.
    X.setTexto(QString::fromUtf8("é\n€"));
    X.GuardarEnFichero(Carpeta.filePath("x.XML"));
    QFile F(Carpeta.filePath("x.XML"));
    QVERIFY(F.open(QIODevice::ReadOnly));
    QCOMPARE(F.readAll(), QByteArray("e\x80\r\n"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, X.GuardarEnFichero(Carpeta.filePath("no/x.XML")));
}

void TestSeurValores::CaracterFueraDeWindows1252() {
    DocumentoSEUR D = Documento();
    // The Polish Ł has no byte in Windows-1252. The payload must fail with an exception instead of
    // carrying a replacement character in the name.
    D.Nombre1 = QString::fromUtf8("Łódź");
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             GenerarXMLBultos(CalcularValoresEnvioSEUR(Remitente(), D)));
}

// No application object is created. The moc file is included because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_APPLESS_MAIN(TestSeurValores)
#include "tst_seurvalores.moc"
