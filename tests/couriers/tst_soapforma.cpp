// The SOAP writer's envelope forms (prefixes per namespace, an empty header, one literal CDATA
// text) and the answer's character set.
#include "couriers/soap/soap.h"

#include <QDomDocument>
#include <QtTest>

using soap::Elemento;

namespace {

const QString kNs = QStringLiteral("urn:servicio");

// Builds one operation whose three children each check a different thing: a has characters that
// need escaping, b carries the caller's text flagged as literal, and c lies in a second namespace
// that Forma() gives no prefix for.
Elemento Operacion(const QString& Literal) {
    Elemento Op{kNs, "op", {}, {}};
    Op.Anadir(kNs, "a", "x<y&z>in1>");
    // Anadir returns the child it has just added, so the flag lands on b alone; a and c are still
    // escaped as usual.
    Op.Anadir(kNs, "b", Literal).TextoLiteral = true;
    Op.Anadir("urn:otro", "c", "1");
    return Op;
}

soap::FormaSobre Forma() {
    soap::FormaSobre F;
    F.PrefijoSobre = "soapenv";
    // The one fixed prefix is for kNs; urn:otro is left out on purpose of the expected bytes,
    // where the writer numbers it ns1.
    F.Prefijos = {{kNs, "imp"}};
    F.CabeceraVacia = true;
    return F;
}

}  // namespace

class TestSoapForma : public QObject {
    Q_OBJECT

private slots:
    void PrefijosYCabeceraVacia();
    void FormaPorDefectoSinCambios();
    void LiteralAceptado_data();
    void LiteralAceptado();
    void LiteralRechazado_data();
    void LiteralRechazado();
    void JuegoDeCaracteres_data();
    void JuegoDeCaracteres();
};

void TestSoapForma::PrefijosYCabeceraVacia() {
    // The CR LF after the CDATA section belongs to the literal and must come out between the tags
    // of b unchanged.
    const QByteArray T = soap::EscribirSobre({}, Operacion("<![CDATA[<r>&</r>]]>\r\n"), Forma());
    QCOMPARE(T, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope "
                           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "xmlns:imp=\"urn:servicio\" xmlns:ns1=\"urn:otro\"><soapenv:Header/>"
                           "<soapenv:Body><imp:op><imp:a>x&lt;y&amp;z&gt;in1&gt;</imp:a>"
                           "<imp:b><![CDATA[<r>&</r>]]>\r\n</imp:b><ns1:c>1</ns1:c></imp:op>"
                           "</soapenv:Body></soapenv:Envelope>"));
    // read back, only the literal is unescaped
    const Elemento Leido = soap::LeerSobre(T, "prueba");
    QCOMPARE(Leido.Hijos[0].Texto, QString("x<y&z>in1>"));
    // An XML parser turns CR LF into a single LF, so the text read back ends in \n although the
    // bytes written hold \r\n.
    QCOMPARE(Leido.Hijos[1].Texto, QString("<r>&</r>\n"));
}

void TestSoapForma::FormaPorDefectoSinCambios() {
    Elemento Op{kNs, "op", {}, {}};
    Op.Anadir(kNs, "a", "1");
    // Called without a form, the writer uses the prefix soap, numbers the first namespace ns1 and
    // writes no Header element.
    QCOMPARE(soap::EscribirSobre({}, Op),
             QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                        "xmlns:ns1=\"urn:servicio\"><soap:Body><ns1:op><ns1:a>1</ns1:a></ns1:op>"
                        "</soap:Body></soap:Envelope>"));
}

void TestSoapForma::LiteralAceptado_data() {
    QTest::addColumn<QString>("literal");
    QTest::newRow("con CR LF") << "<![CDATA[a]]>\r\n";
    QTest::newRow("con LF") << "<![CDATA[a]]>\n";
    QTest::newRow("sin salto") << "<![CDATA[a]]>";
    QTest::newRow("vacía") << "<![CDATA[]]>";
}

void TestSoapForma::LiteralAceptado() {
    QFETCH(QString, literal);
    const QByteArray T = soap::EscribirSobre({}, Operacion(literal), Forma());
    QVERIFY(T.contains(("<imp:b>" + literal + "</imp:b>").toUtf8()));
}

void TestSoapForma::LiteralRechazado_data() {
    QTest::addColumn<QString>("literal");
    // This literal opens with <![CDATA[ and finishes with ]]> and a line break, so looking at its
    // two ends would not be enough: the first ]]> closes the section early and b with it.
    QTest::newRow("segundo cierre") << "<![CDATA[a]]></imp:b><imp:x>1]]>\r\n";
    QTest::newRow("dos secciones") << "<![CDATA[a]]><![CDATA[b]]>";
    QTest::newRow("texto fuera") << "x<![CDATA[a]]>";
    QTest::newRow("texto tras el salto") << "<![CDATA[a]]>\r\nx";
    QTest::newRow("sin CDATA") << "<a/>";
    QTest::newRow("vacío") << "";
    // U+0001 is not a legal XML 1.0 character, not even inside a CDATA section.
    QTest::newRow("carácter de control") << QStringLiteral("<![CDATA[a\u0001]]>");
}

void TestSoapForma::LiteralRechazado() {
    QFETCH(QString, literal);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             soap::EscribirSobre({}, Operacion(literal), Forma()));
}

void TestSoapForma::JuegoDeCaracteres_data() {
    QTest::addColumn<QByteArray>("cuerpo");
    QTest::addColumn<QByteArray>("tipo");
    QTest::addColumn<QString>("texto");
    const QString Ene = QString::fromUtf8("Peña");
    QTest::newRow("utf-8 declarado")
        << ("<a>" + Ene.toUtf8() + "</a>") << QByteArray("text/xml; charset=utf-8") << Ene;
    // The header's character set wins over the prolog's. The ñ is the single byte F1 here, which
    // followed by an a is not valid UTF-8, so obeying the prolog would fail.
    QTest::newRow("latin-1 en la cabecera")
        << ("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>" + Ene.toLatin1() + "</a>")
        << QByteArray("text/xml; charset=ISO-8859-1") << Ene;
    QTest::newRow("entre comillas") << ("<a>" + Ene.toLatin1() + "</a>")
                                    << QByteArray("text/xml; charset=\"iso-8859-1\"") << Ene;
    QTest::newRow("sin juego, UTF-8 válido")
        << ("<a>" + Ene.toUtf8() + "</a>") << QByteArray("text/xml") << Ene;
    // With no character set named, the bytes are tried as UTF-8 first; F1 followed by a breaks
    // that, and Latin-1 is used instead.
    QTest::newRow("sin juego, no UTF-8: latin-1")
        << ("<a>" + Ene.toLatin1() + "</a>") << QByteArray("text/xml") << Ene;
    // Byte 80 is the euro sign in windows-1252 but a control character in Latin-1, so the row
    // fails if the two are treated as the same.
    QTest::newRow("windows-1252") << QByteArray("<a>\x80</a>")
                                  << QByteArray("text/xml;charset=windows-1252")
                                  << QString::fromUtf8("€");
}

void TestSoapForma::JuegoDeCaracteres() {
    QFETCH(QByteArray, cuerpo);
    QFETCH(QByteArray, tipo);
    QFETCH(QString, texto);
    const QByteArray Utf8 = soap::CuerpoEnUtf8(cuerpo, tipo, "prueba");
    QDomDocument Doc;
    // QDomDocument decodes the bytes itself, following the prolog or UTF-8 by default, so a
    // converted body must also agree with whatever its prolog declares.
    QVERIFY(Doc.setContent(Utf8));
    QCOMPARE(Doc.documentElement().text(), texto);
}

QTEST_APPLESS_MAIN(TestSoapForma)
#include "tst_soapforma.moc"
