// The Correos Express request as the service receives it, from a document, the company and
// its settings row: no database, no network.
#include "couriers/correosexpress/correosexpressvalores.h"
#include "fakes/falsocorreosexpress.h"

#include <QTest>

#include <functional>
#include <map>

namespace {

using Json = nlohmann::ordered_json;

// The request takes its date as a parameter, so a fixed day keeps the result independent of the
// clock. Day and month have one digit each, which makes the zero padding visible: 09032026.
const QDate kHoy(2026, 3, 9);

// The base document, a delivery note with prepaid carriage. Tests change their own copy of it, one
// aspect at a time. The customer card is filled although carriage is prepaid, so that an empty
// codDest shows the card was held back and not just absent.
cex::DocumentoCEX Albaran() {
    cex::DocumentoCEX D;
    D.EsAlbaran = true;
    D.Nif = QStringLiteral("B12345678");
    D.Nombre1 = QStringLiteral("Almacenes Ruzafa");
    D.Contacto = QStringLiteral("Lola Martí");
    D.Direccion1 = QStringLiteral("C/ Sueca 12");
    D.Poblacion = QStringLiteral("Valencia");
    D.CodigoPostal = QStringLiteral("46006");
    D.CodigoPais = QStringLiteral("ES");
    D.Telefono1 = QStringLiteral("963000000");
    D.Mail = QStringLiteral("compras@ruzafa.example");
    D.Movil = QStringLiteral("600111222");
    D.Notas = QStringLiteral("Llamar antes");
    D.Bultos = 2;
    D.Peso = 7.25;
    D.PortesPagados = 1;
    D.TipoServicio = QStringLiteral("63");
    D.TarjetaCliente = QStringLiteral("T-0042");
    D.SerieAlbaran = QStringLiteral("A");
    D.NumeroAlbaran = QStringLiteral("1021");
    D.SerieFactura = QStringLiteral("F");
    D.NumeroFactura = QStringLiteral("77");
    D.IdAlbaranAux = 41;
    return D;
}

// The customer code and the sender code differ, so swapping solicitante and codRte would show. The
// password is filled so that the search for it in the request body has something to find.
cex::RemitenteCEX Remitente() {
    cex::RemitenteCEX R;
    R.CodigoCliente = QStringLiteral("555123");
    R.CodigoRemitente = QStringLiteral("555123001");
    R.Usuario = QStringLiteral("levante_cex");
    R.Password = QStringLiteral("demo-cex-2");
    R.RazonSocial = QStringLiteral("Distribuciones Levante S.L.");
    R.Nif = QStringLiteral("B46000001");
    R.Direccion = QStringLiteral("Avda. del Puerto 1");
    R.Localidad = QStringLiteral("Valencia");
    R.CodigoPostal = QStringLiteral("46023");
    R.Telefono1 = QStringLiteral("961111111");
    R.Email1 = QStringLiteral("envios@levante.example");
    return R;
}

// Filled by position, so the order of the members in AjustesCEX matters. The product "93" differs
// from the document's "63", which shows which of the two reached the request.
cex::AjustesCEX Ajustes() {
    return {QStringLiteral("93"), 1};
}

// Both at() and get() throw, on a missing member and on one that is not a string. A wrong shape
// therefore stops the test instead of comparing as an empty text.
QString Texto(const Json& J, const char* Miembro) {
    return QString::fromStdString(J.at(Miembro).get<std::string>());
}

using Cambio = std::function<void(cex::DocumentoCEX&, cex::RemitenteCEX&, cex::AjustesCEX&)>;

// Holds the change for each row of Casos, keyed by row name. Casos_data fills it and Casos reads
// it, since the data table carries only the member and its expected text. The static map is built
// on first use and lives until the program ends.
std::map<QString, Cambio>& Cambios() {
    static std::map<QString, Cambio> Tabla;
    return Tabla;
}

}  // namespace

// Each test builds a request from the base document, sender and settings, then looks at the JSON
// in memory. MiembrosEnOrdenYTexto fixes the whole shape once, Bultos covers the list of parcels,
// and Casos changes one input per row and checks one member. The inputs are built anew for every
// row, so no change carries over.
class TstCorreosExpressValores : public QObject {
    Q_OBJECT

private slots:
    void MiembrosEnOrdenYTexto() {
        const Json J = cex::PeticionGrabacion(Albaran(), Remitente(), Ajustes(), kHoy);
        QStringList Nombres;
        // ordered_json keeps members in the order they were added, so this walk gives the order in
        // which they would be sent. A plain json object would sort them by name and hide a
        // misplaced member.
        for (const auto& [Nombre, Valor] : J.items()) {
            Nombres << QString::fromStdString(Nombre);
            const bool Lista = Nombre == "listaBultos" || Nombre == "listaInformacionAdicional";
            // Apart from the two lists, every member must be a string, including the counts,
            // weights and amounts.
            QVERIFY2(Lista ? Valor.is_array() : Valor.is_string(), Nombre.c_str());
        }
        QCOMPARE(Nombres, fakes::FalsoCorreosExpress::MiembrosGrabacion());
        QCOMPARE(Nombres.size(), 48);
        // dump() without arguments writes no spaces, so the comparison fixes the order of the two
        // inner members as well as their values.
        QCOMPARE(QString::fromStdString(J.at("listaInformacionAdicional").dump()),
                 QStringLiteral("[{\"tipoEtiqueta\":\"1\",\"etiquetaPDF\":\"N\"}]"));
        // the sender and the fixed values
        QCOMPARE(Texto(J, "solicitante"), QStringLiteral("555123"));
        QCOMPARE(Texto(J, "codRte"), QStringLiteral("555123001"));
        QCOMPARE(Texto(J, "nomRte"), QStringLiteral("Distribuciones Levante S.L."));
        QCOMPARE(Texto(J, "nifRte"), QStringLiteral("B46000001"));
        QCOMPARE(Texto(J, "codPosNacRte"), QStringLiteral("46023"));
        QCOMPARE(Texto(J, "paisISORte"), QStringLiteral("ES"));
        QCOMPARE(Texto(J, "contacRte"), QStringLiteral("ninguno"));
        QCOMPARE(Texto(J, "emailRte"), QStringLiteral("envios@levante.example"));
        QCOMPARE(Texto(J, "fecha"), QStringLiteral("09032026"));
        // The member is present but empty; Texto would throw if it were left out.
        QCOMPARE(Texto(J, "password"), QString());
        // nothing of the account travels in the body
        QVERIFY(!QString::fromStdString(J.dump()).contains(QStringLiteral("demo-cex-2")));
        // the recipient
        QCOMPARE(Texto(J, "nomDest"), QStringLiteral("Almacenes Ruzafa"));
        QCOMPARE(Texto(J, "nifDest"), QStringLiteral("B12345678"));
        QCOMPARE(Texto(J, "contacDest"), QStringLiteral("Lola Martí"));
        QCOMPARE(Texto(J, "telefOtrs"), QStringLiteral("600111222"));
        QCOMPARE(Texto(J, "observac"), QStringLiteral("Llamar antes"));
        // The weight has three decimals, padded with zeros: 7.25 becomes 7.250.
        QCOMPARE(Texto(J, "kilos"), QStringLiteral("7.250"));
    }

    void Bultos_data() {
        QTest::addColumn<int>("bultos");
        QTest::newRow("ninguno") << 0;
        QTest::newRow("uno") << 1;
        QTest::newRow("tres") << 3;
    }
    void Bultos() {
        QFETCH(int, bultos);
        cex::DocumentoCEX D = Albaran();
        D.Bultos = bultos;
        const Json J = cex::PeticionGrabacion(D, Remitente(), Ajustes(), kHoy);
        QCOMPARE(Texto(J, "numBultos"), QString::number(bultos));
        const Json& Lista = J.at("listaBultos");
        // With no parcels the loop below does not run, so this check and the size are what hold
        // for that row: an empty array, not a null or a missing member.
        QVERIFY(Lista.is_array());
        QCOMPARE(int(Lista.size()), bultos);
        for (int I = 0; I < bultos; ++I) {
            QStringList Nombres;
            for (const auto& [Nombre, Valor] : Lista[I].items()) {
                Nombres << QString::fromStdString(Nombre);
                QVERIFY(Valor.is_string());
                // A parcel carries nothing but its position. The other ten members must be there
                // as empty strings.
                if (Nombre != "orden") QCOMPARE(Valor.get<std::string>(), std::string());
            }
            QCOMPARE(Nombres, (QStringList{"alto", "ancho", "codBultoCli", "codUnico",
                                           "descripcion", "kilos", "largo", "observaciones",
                                           "orden", "referencia", "volumen"}));
            // Positions count from 1 while the list counts from 0, so with three parcels the last
            // one, at index 2, has "3".
            QCOMPARE(Texto(Lista[I], "orden"), QString::number(I + 1));
        }
    }

    void Casos_data() {
        QTest::addColumn<QString>("miembro");
        QTest::addColumn<QString>("valor");
        // Adds one row and stores its change under the same name. Names must be unique: a repeated
        // one would replace the earlier change in the map, and both rows would then run the later
        // one.
        auto Caso = [](const char* Nombre, const char* Miembro, const QString& Valor, Cambio C) {
            Cambios()[QString::fromUtf8(Nombre)] = std::move(C);
            QTest::newRow(Nombre) << QString::fromLatin1(Miembro) << Valor;
        };
        // 49 characters long, so a cut at 40 drops the last nine and ends in "Riber".
        const QString Cincuenta =
            QStringLiteral("Comercial Hermanos Ferrándiz de la Ribera Alta SL");
        Caso("nombre de albarán a 40", "nomDest", Cincuenta.left(40),
             [Cincuenta](auto& D, auto&, auto&) { D.Nombre1 = Cincuenta; });
        // The limit of 40 applies to delivery notes only; with EsAlbaran false the same name goes
        // out whole.
        Caso("nombre de devolución entero", "nomDest", Cincuenta,
             [Cincuenta](auto& D, auto&, auto&) {
                 D.EsAlbaran = false;
                 D.Nombre1 = Cincuenta;
             });
        // The sign is removed without a substitute, so "Nº 5" becomes "N 5" and the space after it
        // stays.
        Caso("º en el contacto", "contacDest", QStringLiteral("Avda. N 5"),
             [](auto& D, auto&, auto&) { D.Contacto = QStringLiteral("Avda. Nº 5"); });
        Caso("º en la dirección", "dirDest", QStringLiteral("C/ Mayor 3 1"),
             [](auto& D, auto&, auto&) { D.Direccion1 = QStringLiteral("C/ Mayor 3 1º"); });
        Caso("º en las notas", "observac", QStringLiteral("Piso 2 puerta 1"),
             [](auto& D, auto&, auto&) { D.Notas = QStringLiteral("Piso 2º puerta 1"); });
        Caso("º en el remitente", "dirRte", QStringLiteral("Avda. del Puerto n 1"),
             [](auto&, auto& R, auto&) { R.Direccion = QStringLiteral("Avda. del Puerto nº 1"); });
        // the product is not among the cleaned members
        Caso("º queda en el producto", "producto", QStringLiteral("6º"),
             [](auto& D, auto&, auto&) { D.TipoServicio = QStringLiteral("6º"); });
        Caso("contacto vacío", "contacDest", QStringLiteral("ninguno"),
             [](auto& D, auto&, auto&) { D.Contacto.clear(); });
        Caso("contacto a 40", "contacDest", QString(40, u'c'),
             [](auto& D, auto&, auto&) { D.Contacto = QString(45, u'c'); });
        // Fixes the order of the two steps. The input has 41 characters; removing the sign first
        // leaves 40, while cutting first would keep the sign and 39 letters, and end with 39.
        Caso("contacto a 40 tras quitar º", "contacDest", QString(40, u'c'),
             [](auto& D, auto&, auto&) { D.Contacto = QStringLiteral("º") + QString(40, u'c'); });
        // The first 15 characters, spaces and plus sign included, are exactly "+34 963 000 000";
        // the extension is lost.
        Caso("teléfono a 15", "telefDest", QStringLiteral("+34 963 000 000"),
             [](auto& D, auto&, auto&) { D.Telefono1 = QStringLiteral("+34 963 000 000 ext 5"); });
        Caso("correo a 75", "emailDest", QString(75, u'm'),
             [](auto& D, auto&, auto&) { D.Mail = QString(80, u'm'); });
        Caso("móvil a 75", "telefOtrs", QString(75, u'6'),
             [](auto& D, auto&, auto&) { D.Movil = QString(80, u'6'); });
        // A point for the decimals and no thousands separator, whatever the size.
        Caso("kilos", "kilos", QStringLiteral("1234.500"),
             [](auto& D, auto&, auto&) { D.Peso = 1234.5; });
        Caso("kilos sin peso", "kilos", QStringLiteral("0.000"),
             [](auto& D, auto&, auto&) { D.Peso = 0; });
        Caso("reembolso", "reembolso", QStringLiteral("12.00"),
             [](auto& D, auto&, auto&) { D.Reembolso = 12; });
        // Large enough that a general number format with six significant digits would switch to an
        // exponent and lose the cents.
        Caso("reembolso grande", "reembolso", QStringLiteral("1234567.50"),
             [](auto& D, auto&, auto&) { D.Reembolso = 1234567.5; });
        Caso("sin reembolso", "reembolso", QStringLiteral("0.00"),
             [](auto& D, auto&, auto&) { D.Reembolso = 0; });
        Caso("portes pagados", "portes", QStringLiteral("P"), [](auto&, auto&, auto&) {});
        // The base document has a card, T-0042, but carriage is prepaid, so the card is not sent.
        // The row for carriage due below shows the other side.
        Caso("pagados sin código", "codDest", QString(), [](auto&, auto&, auto&) {});
        Caso("portes debidos", "portes", QStringLiteral("D"),
             [](auto& D, auto&, auto&) { D.PortesPagados = 0; });
        Caso("debidos con la tarjeta", "codDest", QStringLiteral("T-0042"),
             [](auto& D, auto&, auto&) { D.PortesPagados = 0; });
        Caso("sábado", "entrSabado", QStringLiteral("S"),
             [](auto& D, auto&, auto&) { D.EntregarSabados = 1; });
        // What counts is being different from zero, not being equal to 1.
        Caso("sábado con otro valor", "entrSabado", QStringLiteral("S"),
             [](auto& D, auto&, auto&) { D.EntregarSabados = 2; });
        Caso("sin sábado", "entrSabado", QStringLiteral("N"),
             [](auto& D, auto&, auto&) { D.EntregarSabados = 0; });
        Caso("producto de la expedición", "producto", QStringLiteral("63"),
             [](auto&, auto&, auto&) {});
        // The product from the settings is used only when the document has none; the row above
        // shows the document's "63" winning over "93".
        Caso("producto contratado", "producto", QStringLiteral("93"),
             [](auto& D, auto&, auto&) { D.TipoServicio.clear(); });
        Caso("devolución: NIF de la devolución", "nifDest", QStringLiteral("X1234567L"),
             [](auto& D, auto&, auto&) {
                 D.EsAlbaran = false;
                 D.Nif = QStringLiteral("X1234567L");
             });
        // One row for the reference. Opcion 0 sends nothing, 1 the delivery note as series/number,
        // 2 the invoice in the same form, 3 the delivery note number alone and 4 the invoice
        // number alone. Factura false blanks the invoice data first: option 2 then gives only the
        // slash and option 4 an empty text, while 1 and 3 do not change.
        struct Ref {
            const char* Nombre;
            int Opcion;
            bool Factura;
            const char* Valor;
        };
        for (const Ref& R :
             {Ref{"ref 0", 0, true, ""}, Ref{"ref 1", 1, true, "A/1021"},
              Ref{"ref 2", 2, true, "F/77"}, Ref{"ref 3", 3, true, "1021"},
              Ref{"ref 4", 4, true, "77"}, Ref{"ref 0 sin factura", 0, false, ""},
              Ref{"ref 1 sin factura", 1, false, "A/1021"}, Ref{"ref 2 sin factura", 2, false, "/"},
              Ref{"ref 3 sin factura", 3, false, "1021"}, Ref{"ref 4 sin factura", 4, false, ""}}) {
            // R is captured by copy because the list it comes from is gone when Casos runs the
            // change. The texts it points to are literals and remain valid.
            Caso(R.Nombre, "ref", QString::fromLatin1(R.Valor), [R](auto& D, auto&, auto& A) {
                A.OpcionReferencia = R.Opcion;
                if (!R.Factura) D.SerieFactura = D.NumeroFactura = QString();
            });
        }
        // Option 1 would give A/1021 for a delivery note. A return sends an empty reference even
        // though the series and number are still filled.
        Caso("devolución sin referencia", "ref", QString(), [](auto& D, auto&, auto& A) {
            D.EsAlbaran = false;
            A.OpcionReferencia = 1;
        });
    }
    void Casos() {
        QFETCH(QString, miembro);
        QFETCH(QString, valor);
        cex::DocumentoCEX D = Albaran();
        cex::RemitenteCEX R = Remitente();
        cex::AjustesCEX A = Ajustes();
        // The row name is decoded as UTF-8, just as when it was stored; several names have accents
        // or the º sign, so another decoding would miss the key. at() throws on a miss, so a row
        // cannot pass without its change.
        Cambios().at(QString::fromUtf8(QTest::currentDataTag()))(D, R, A);
        const Json J = cex::PeticionGrabacion(D, R, A, kHoy);
        QCOMPARE(Texto(J, miembro.toLatin1().constData()), valor);
    }

    void PeticionDeEtiquetas() {
        const Json J = cex::PeticionEtiquetas(QStringLiteral("555123001"), QString());
        // Comparing the whole text fixes the order of the members too, and shows that a null
        // QString goes out as an empty string, not as null.
        QCOMPARE(QString::fromStdString(J.dump()),
                 QStringLiteral("{\"keyCli\":\"555123001\",\"nenvio\":\"\",\"tipo\":\"1\"}"));
    }
};

// No widgets are used, so the tests run without a graphical application or display.
QTEST_GUILESS_MAIN(TstCorreosExpressValores)
#include "tst_correosexpressvalores.moc"
