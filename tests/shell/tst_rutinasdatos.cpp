/*
 * Exercises helper routines that work on datasets: building fields from a text definition, finding
 * a record, locking columns, confirming a pending edit, copying recipient data and setting query
 * parameters. Cases with a matching "_data" slot run once per row of that slot, each row giving
 * inputs and expected results. Record and field checks use in-memory tables; parameter checks use
 * TvdIBQuery and TvdIBDataSet objects with no database behind them. Where a routine may show a
 * box, a scripted message service supplies the answers and records the text, so the questions
 * asked can be checked too.
 */
#include "components/TvdIBDataSet.h"
#include "components/TvdIBQuery.h"
#include "components/rejilla/tvddbgrid.h"
#include "platform/ui/guard.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydataset.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/rutinasdatos.h"

#include <QtTest>

#include <memory>

using data::FieldType;

namespace {

// NOMBRE, NUMERO, FECHA; rows: 1 "Álvaro" 10 1/2/2021, 2 null 20 null, 3 "alba" null 5/3/2021.
std::unique_ptr<data::MemoryDataSet> TablaPequena() {
    // The names and nulls are chosen for the searches: an accented capital, a null and a
    // lower-case name tell case folding, prefix and null matching apart. NUMERO is null in the row
    // where NOMBRE is not, and the other way round. The caller owns the table and should move to a
    // known row first, as the tests do with first() or last().
    auto Tabla = std::make_unique<data::MemoryDataSet>();
    Tabla->addField(QStringLiteral("ID"), FieldType::Integer);
    Tabla->addField(QStringLiteral("NOMBRE"), FieldType::String, 20);
    Tabla->addField(QStringLiteral("NUMERO"), FieldType::Integer);
    Tabla->addField(QStringLiteral("FECHA"), FieldType::Date);
    Tabla->open();
    Tabla->appendRecord({1, QString::fromUtf8("Álvaro"), 10, QDate(2021, 2, 1)});
    Tabla->appendRecord({2, QVariant(), 20, QVariant()});
    Tabla->appendRecord({3, QStringLiteral("alba"), QVariant(), QDate(2021, 3, 5)});
    return Tabla;
}

}  // namespace

class TestRutinasDatos : public QObject {
    Q_OBJECT

private slots:
    // The memory tables' declarations: name, kind and size of each field, in order.
    void definirCampos_data() {
        QTest::addColumn<QString>("definicion");
        QTest::addColumn<QStringList>("esperados");  // name:type:size
        using data::FieldType;
        // Gives the same "name:type:size" text that definirCampos builds from the real fields, so
        // one list comparison covers names, kinds, sizes, order and count. The kind is compared as
        // the number of its enum value.
        const auto t = [](const char* nombre, FieldType tipo, int tamano) {
            return QStringLiteral("%1:%2:%3").arg(QLatin1String(nombre)).arg(int(tipo)).arg(tamano);
        };
        // One field per kind letter. Only S carries a length, so "S40" expects size 40 and the
        // others expect 0.
        QTest::newRow("cada clase")
            << "NOMBRE:S40,ID:I,NUM:H,PRECIO:F,DIA:D,FOTO:B,ALTA:T"
            << QStringList{t("NOMBRE", FieldType::String, 40), t("ID", FieldType::Integer, 0),
                           t("NUM", FieldType::SmallInt, 0), t("PRECIO", FieldType::Float, 0),
                           t("DIA", FieldType::Date, 0), t("FOTO", FieldType::Blob, 0),
                           t("ALTA", FieldType::DateTime, 0)};
        QTest::newRow("uno solo") << "IDALBARANESVENTA_AUX:I"
                                  << QStringList{t("IDALBARANESVENTA_AUX", FieldType::Integer, 0)};
        // Empty pieces between commas must not create fields: ",A:S1,,B:I," yields just A and B.
        QTest::newRow("comas de sobra") << ",A:S1,,B:I,"
                                        << QStringList{t("A", FieldType::String, 1),
                                                       t("B", FieldType::Integer, 0)};
        // Three tolerant readings: S without digits gives size 0, the unknown letter X falls to
        // DateTime, and a third part such as ":nota" is ignored.
        QTest::newRow("texto sin tamano y clase desconocida")
            << "A:S,B:X,C:I:nota"
            << QStringList{t("A", FieldType::String, 0), t("B", FieldType::DateTime, 0),
                           t("C", FieldType::Integer, 0)};
        QTest::newRow("ninguno") << "" << QStringList{};
    }
    void definirCampos() {
        QFETCH(QString, definicion);
        QFETCH(QStringList, esperados);
        data::MemoryDataSet Tabla;
        const QByteArray Texto = definicion.toLatin1();
        DefinirCampos(Tabla, Texto.constData());
        QStringList Hechos;
        for (int i = 0; i < Tabla.fieldCount(); ++i) {
            const data::Field& Campo = *Tabla.field(i);
            // Each field must know its own position, because the expected list depends on
            // definition order.
            QCOMPARE(Campo.index(), i);
            Hechos << QStringLiteral("%1:%2:%3")
                          .arg(Campo.fieldName())
                          .arg(int(Campo.dataType()))
                          .arg(Campo.size());
        }
        QCOMPARE(Hechos, esperados);
        // The empty definition stops here, as a table without fields has nothing to fill.
        if (esperados.isEmpty()) return;
        // the table opens on them and takes a row
        Tabla.open();
        // Only the first field gets a value, so the post also shows that the remaining fields may
        // stay null.
        Tabla.append();
        if (Tabla.fieldCount() > 0) Tabla.field(0)->setValue(1);
        Tabla.post();
        QCOMPARE(Tabla.recordCount(), 1);
    }
    // Every search starts on row 1. A row expecting false therefore also expects id 1, meaning
    // that a failed search leaves the current record where it was.
    void localizar_data() {
        QTest::addColumn<QString>("campos");
        QTest::addColumn<QVariant>("valores");
        QTest::addColumn<unsigned>("opciones");
        QTest::addColumn<bool>("encontrado");
        QTest::addColumn<int>("id");  // the current row afterwards
        const QVariant Nulo;
        // A null search value matches a null field, which here is NOMBRE in row 2.
        QTest::newRow("nulo con nulo") << "NOMBRE" << Nulo << 0u << true << 2;
        // The lower-case "numero" must still reach the field NUMERO.
        QTest::newRow("nulo con valor") << "numero" << QVariant(20) << 0u << true << 2;
        // Row 3 has the name "alba" but a null NUMERO. Null must not count as 0, otherwise this
        // search would stop on that row.
        QTest::newRow("valor contra nulo no") << "NOMBRE;NUMERO"
                                              << QVariant(QVariantList{QStringLiteral("alba"), 0})
                                              << 0u << false << 1;
        // Field names are split at the semicolon and paired with the list by position, and all
        // pairs must match: "alba" with NOMBRE and null with NUMERO, so row 3.
        QTest::newRow("dos campos, nulo") << "NOMBRE;NUMERO"
                                          << QVariant(QVariantList{QStringLiteral("alba"), Nulo})
                                          << 0u << true << 3;
        QTest::newRow("mayusculas sin opcion") << "NOMBRE" << QVariant(QStringLiteral("ALBA"))
                                               << 0u << false << 1;
        // Ignoring case must cover accented letters too: "álvaro" has to find "Álvaro".
        QTest::newRow("mayusculas con opcion")
            << "NOMBRE" << QVariant(QString::fromUtf8("álvaro")) << unsigned(LocalizarSinMayusculas)
            << true << 1;
        // "al" skips "Álvaro", whose first letter differs in both case and accent, and finds
        // "alba" in row 3.
        QTest::newRow("prefijo") << "NOMBRE" << QVariant(QStringLiteral("al"))
                                 << unsigned(LocalizarParcial) << true << 3;
        // "lba" occurs inside "alba" but not at its start, so a contains test would wrongly
        // succeed here.
        QTest::newRow("prefijo solo al principio")
            << "NOMBRE" << QVariant(QStringLiteral("lba")) << unsigned(LocalizarParcial) << false
            << 1;
        // The options are bit flags and can be combined. Folded, "ÁL" is the start of "Álvaro".
        QTest::newRow("prefijo y mayusculas")
            << "NOMBRE" << QVariant(QStringLiteral("ÁL"))
            << unsigned(LocalizarParcial | LocalizarSinMayusculas) << true << 1;
        QTest::newRow("fecha") << "FECHA" << QVariant(QDate(2021, 3, 5)) << 0u << true << 3;
        // A date and time at midnight must equal a field that holds only the date.
        QTest::newRow("fecha como fecha y hora")
            << "FECHA" << QVariant(QDateTime(QDate(2021, 2, 1), QTime(0, 0), Qt::UTC)) << 0u
            << true << 1;
        // Values are compared across types, so the text "20" finds the integer 20.
        QTest::newRow("numero como texto") << "NUMERO" << QVariant(QStringLiteral("20")) << 0u
                                           << true << 2;
        // Text that is no number is simply not found; it must neither throw nor match the null
        // NUMERO of row 3.
        QTest::newRow("no convertible") << "NUMERO" << QVariant(QStringLiteral("x")) << 0u
                                        << false << 1;
        QTest::newRow("no encontrado") << "ID" << QVariant(9) << 0u << false << 1;
    }
    void localizar() {
        QFETCH(QString, campos);
        QFETCH(QVariant, valores);
        QFETCH(unsigned, opciones);
        QFETCH(bool, encontrado);
        QFETCH(int, id);
        auto Tabla = TablaPequena();
        Tabla->first();  // the old position: row 1
        QCOMPARE(LocalizarRegistro(Tabla.get(), campos, valores, opciones), encontrado);
        QCOMPARE(Tabla->fieldByName(QStringLiteral("ID")).asInteger(), id);
    }

    // Starts on the last row, so a failed search that merely rewound to row 1 would be caught: the
    // ID must still be 3.
    void localizarVuelveALaPosicionAnterior() {
        auto Tabla = TablaPequena();
        Tabla->last();
        QVERIFY(!LocalizarRegistro(Tabla.get(), QStringLiteral("ID"), 9));
        QCOMPARE(Tabla->fieldByName(QStringLiteral("ID")).asInteger(), 3);
    }

    // The pending 99 is never posted. The search drops the edit first, so it finds no 99 and
    // leaves the table in Browse; posting the edit instead would make the search succeed.
    void localizarCancelaLaEdicion() {
        auto Tabla = TablaPequena();
        Tabla->first();
        Tabla->edit();
        Tabla->fieldByName(QStringLiteral("NUMERO")).setValue(99);
        QVERIFY(!LocalizarRegistro(Tabla.get(), QStringLiteral("NUMERO"), 99));
        QCOMPARE(Tabla->state(), data::State::Browse);
    }

    // Null matches null, so a blank current record could pass for a hit. With no rows the answer
    // must still be false.
    void localizarTablaVacia() {
        data::MemoryDataSet Tabla;
        Tabla.addField(QStringLiteral("ID"), FieldType::Integer);
        Tabla.open();
        QVERIFY(!LocalizarRegistro(&Tabla, QStringLiteral("ID"), QVariant()));
        QVERIFY(Tabla.isEmpty());
    }

    // The table is never opened, since the read-only flag belongs to the field. ID and PESO get
    // locked, while the four names expected below stay writable whatever their case.
    void bloquearCamposLista() {
        data::MemoryDataSet Tabla;
        for (const char* Nombre : {"ID", "SELECCIONAR", "Facturar", "facturado", "Notas", "PESO"})
            Tabla.addField(QString::fromLatin1(Nombre), FieldType::String, 10);
        BloquearCamposLista(&Tabla);
        QStringList Escribibles;
        for (int i = 0; i < Tabla.fieldCount(); ++i)
            if (!Tabla.field(i)->readOnly()) Escribibles << Tabla.field(i)->fieldName();
        QCOMPARE(Escribibles, (QStringList{"SELECCIONAR", "Facturar", "facturado", "Notas"}));
        DesbloquearCampos(&Tabla);
        for (int i = 0; i < Tabla.fieldCount(); ++i) QVERIFY(!Tabla.field(i)->readOnly());

        // With none of the exempt names present, every field is locked.
        data::MemoryDataSet SinNinguno;
        SinNinguno.addField(QStringLiteral("A"), FieldType::Integer);
        SinNinguno.addField(QStringLiteral("B"), FieldType::Integer);
        BloquearCamposLista(&SinNinguno);
        QVERIFY(SinNinguno.field(0)->readOnly() && SinNinguno.field(1)->readOnly());
    }

    void confirmarZona_data() {
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<bool>("grabado");
        QTest::newRow("Sí") << QString::fromUtf8("Sí") << true;
        QTest::newRow("No") << "No" << false;
    }
    // An edit is left pending so that the routine has something to ask about. Answering "Sí" posts
    // it and brings the table back to Browse; "No" leaves the table out of Browse. Either way
    // there is exactly one question and the grid stays writable.
    void confirmarZona() {
        QFETCH(QString, respuesta);
        QFETCH(bool, grabado);
        auto Tabla = TablaPequena();
        data::DataSource Zona(Tabla.get());
        TvdDBGrid Rejilla;
        Tabla->first();
        Tabla->edit();
        Tabla->fieldByName(QStringLiteral("NUMERO")).setValue(11);
        ui::ScriptedMessageService Guion({respuesta});
        // Declared after Guion, so it is destroyed first and does not outlive the service it
        // refers to.
        ui::ScopedMessages Usar(Guion);
        ConfirmarZonaAntesDeEditar(&Rejilla, &Zona);
        QCOMPARE(Guion.recorded().size(), 1);
        QCOMPARE(Guion.recorded().at(0).text,
                 QString::fromUtf8("           Para poder MODIFICAR,\n"
                                   " debe confirmar el registro de la Zona.\n"
                                   "¿Desea confirmar los datos de la Zona?"));
        QCOMPARE(Tabla->state() == data::State::Browse, grabado);
        QVERIFY(!Rejilla.ReadOnly());
    }

    // No edit is pending, so no question may appear; the script accordingly holds no answer.
    void confirmarZonaSinEdicionNoPregunta() {
        auto Tabla = TablaPequena();
        data::DataSource Zona(Tabla.get());
        TvdDBGrid Rejilla;
        ui::ScriptedMessageService Guion;
        ui::ScopedMessages Usar(Guion);
        ConfirmarZonaAntesDeEditar(&Rejilla, &Zona);
        QVERIFY(Guion.recorded().isEmpty());
        QVERIFY(!Rejilla.ReadOnly());
    }

    // Shows which party wins and what null does. For a supplier, null columns leave the row's old
    // value and line breaks are removed: "C/ Uno\r\n2" becomes "C/ Uno2". For a customer, null
    // place and country blank the old value.
    void cargarDatosDestinatario_data() {
        QTest::addColumn<QVariantList>("envio");
        QTest::addColumn<QStringList>("esperado");
        // Envio columns: CLIENTE, ID_CLIENTEOCASIONAL, NombreClienteAux, NOMBRECLIENTE,
        // DESTINATARIO_NOMBRE1, DESTINATARIO_POBLACION, DESTINATARIO_DIRECCION1, PROVEEDOR,
        // NOMBREPROVEEDOR, LOCALIDADPROVEEDOR, DIRECCIONPROVEEDOR
        const QVariant N;
        // Row fields afterwards: Cliente, NombreCliente, Localidad, Direccion, Pais
        QTest::newRow("proveedor con nulos")
            << QVariantList{N, N, N, N, N, N, N, 70, "Prov SA", N, "C/ Uno\r\n2"}
            << QStringList{"70", "Prov SA", "antes", "C/ Uno2", "antes"};
        // Without any of the three codes nothing is copied, even though supplier texts are
        // present.
        QTest::newRow("sin nadie") << QVariantList{N, N, N, N, N, N, N, N, "x", "y", "z"}
                                   << QStringList{"antes", "antes", "antes", "antes", "antes"};
        // The occasional customer 5 takes precedence over supplier 70, and the name comes from
        // NombreClienteAux, not from DESTINATARIO_NOMBRE1.
        QTest::newRow("cliente ocasional")
            << QVariantList{N, 5, "Ocasional", N, "Nombre1", "Soria", "Plaza\n1", 70, "P", "L", "D"}
            << QStringList{"5", "Ocasional", "Soria", "Plaza1", ""};
        // NOMBRECLIENTE has a value, yet the stored name is empty because it is taken from the
        // null DESTINATARIO_NOMBRE1.
        QTest::newRow("cliente con nombre1 nulo")
            << QVariantList{8, N, N, "Cliente SL", N, N, "Calle", N, N, N, N}
            << QStringList{"8", "", "", "Calle", ""};
        // The reverse case: with NOMBRECLIENTE null the name is not written at all and keeps
        // "antes".
        QTest::newRow("cliente sin NOMBRECLIENTE")
            << QVariantList{8, N, N, N, "Nombre1", "Soria", "Calle", N, N, N, N}
            << QStringList{"8", "antes", "Soria", "Calle", ""};
    }
    void cargarDatosDestinatario() {
        QFETCH(QVariantList, envio);
        QFETCH(QStringList, esperado);
        data::MemoryDataSet Consulta;
        const QStringList Columnas = {
            "CLIENTE", "ID_CLIENTEOCASIONAL", "NombreClienteAux", "NOMBRECLIENTE",
            "DESTINATARIO_NOMBRE1", "DESTINATARIO_POBLACION", "DESTINATARIO_DIRECCION1",
            "PROVEEDOR", "NOMBREPROVEEDOR", "LOCALIDADPROVEEDOR", "DIRECCIONPROVEEDOR"};
        for (const QString& C : Columnas)
            Consulta.addField(C, C == "CLIENTE" || C == "ID_CLIENTEOCASIONAL" || C == "PROVEEDOR"
                                     ? FieldType::Integer
                                     : FieldType::String,
                              40);
        // These columns come after the eleven that envio fills, so they stay null in the row. That
        // is why Pais ends as "antes" or empty.
        for (const char* C : {"PROVINCIAPROVEEDOR", "CODIGOPOSTALPROVEEDOR", "TELEFONOPROVEEDOR",
                              "TELEFONO2PROVEEDOR", "EmailProveedor", "PaisProveedor",
                              "DESTINATARIO_PROVINCIA", "CPDESTINO_TRANSPORTE",
                              "DESTINATARIO_TELEFONO1", "DESTINATARIO_TELEFONO2",
                              "DESTINATARIO_MAIL", "DESTINATARIO_PAISCOD"})
            Consulta.addField(QString::fromLatin1(C), FieldType::String, 40);
        Consulta.open();
        Consulta.appendRecord(envio);

        data::MemoryDataSet Tabla;
        const QStringList Destino = {"Cliente",  "NombreCliente", "Localidad", "Provincia",
                                     "CPostal",  "Telefono",      "Telefono2", "Direccion",
                                     "Email",    "Pais"};
        for (const QString& C : Destino) Tabla.addField(C, FieldType::String, 40);
        Tabla.open();
        Tabla.append();
        // The marker separates a field left alone ("antes") from one overwritten with an empty
        // value.
        for (const QString& C : Destino) Tabla.fieldByName(C).setValue(QStringLiteral("antes"));

        CargarDatosDestinatario(&Consulta, &Tabla);
        QStringList Obtenido;
        for (const char* C : {"Cliente", "NombreCliente", "Localidad", "Direccion", "Pais"})
            Obtenido << Tabla.fieldByName(QString::fromLatin1(C)).asString();
        QCOMPARE(Obtenido, esperado);
    }

    // One parameter is written in upper case and the other in lower case; both must receive a
    // value. The check is only that a value was set, not which one.
    void asignarParametrosEmpresaIgnoraMayusculas() {
        TvdIBQuery Consulta;
        Consulta.setSelectSql(QStringLiteral(
            "SELECT * FROM ZONAS WHERE GRUPOEMPRESAS = :PARGRUPOEMPRESAS AND EMPRESA = :parempresa"));
        AsignarParametrosEmpresa(&Consulta);
        QVERIFY(Consulta.paramByName(QStringLiteral("PARGRUPOEMPRESAS")).value().isValid());
        QVERIFY(Consulta.paramByName(QStringLiteral("parempresa")).value().isValid());

        TvdIBQuery SinEmpresa;  // lacking both: nothing to set, nothing thrown
        SinEmpresa.setSelectSql(QStringLiteral("SELECT * FROM ZONAS WHERE IDZONAS = :IDZONAS"));
        AsignarParametrosEmpresa(&SinEmpresa);
        QVERIFY(!SinEmpresa.paramByName(QStringLiteral("IDZONAS")).value().isValid());
    }

    // Without a database the open fails after the parameters were set: the failure ends the
    // operation (its box shown), and the parameters tell what was set.
    void abrirConsultaAgencia_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("parametroAgencia");
        QTest::addColumn<QString>("parametroCPostal");
        QTest::addColumn<bool>("conCPostal");
        // This row and the next differ only in the dataset's name, so it is the name that decides
        // whether the postal code is passed.
        QTest::newRow("zonas") << "tZonas" << true << "IDAGENCIAS" << "CPOSTAL" << true;
        // The SQL still contains :CPOSTAL, so the expected null means that the parameter was left
        // unset, not that it was absent.
        QTest::newRow("reexpediciones") << "tReexpediciones" << true << "IDAGENCIAS" << "CPOSTAL"
                                        << false;
        QTest::newRow("consulta") << "qZonas" << false << "IDAGENCIASTRANSPORTE" << "CPOSTAL"
                                  << true;
    }
    void abrirConsultaAgencia() {
        QFETCH(QString, nombre);
        QFETCH(bool, editable);
        QFETCH(QString, parametroAgencia);
        QFETCH(QString, parametroCPostal);
        QFETCH(bool, conCPostal);
        TvdIBDataSet Editable;
        TvdIBQuery Consulta;
        // The casts give both branches of the conditional the same base pointer type, which two
        // different derived pointers would not reach by themselves.
        data::SqlDataSet* DataSet = editable ? static_cast<data::SqlDataSet*>(&Editable)
                                             : static_cast<data::SqlDataSet*>(&Consulta);
        DataSet->setName(nombre);
        DataSet->setSelectSql(QStringLiteral("SELECT * FROM ZONAS WHERE IDAGENCIAS = :") +
                              parametroAgencia + QStringLiteral(" AND CPOSTAL = :") +
                              parametroCPostal);
        ui::ScriptedMessageService Guion({QStringLiteral("Aceptar")});
        ui::ScopedMessages Usar(Guion);
        bool Terminada = false;
        // The failed open must leave through ui::Abort. Returning normally keeps Terminada false
        // and fails the test.
        try {
            AbrirConsultaAgencia(5, QStringLiteral("28001"), DataSet);
        } catch (const ui::Abort&) {
            Terminada = true;
        }
        QVERIFY(Terminada);
        QVERIFY(!Guion.recorded().isEmpty());
        // Controls must be enabled again even though the routine ended with an exception, or bound
        // views would stay frozen.
        QVERIFY(!DataSet->controlsDisabled());
        QCOMPARE(DataSet->paramByName(parametroAgencia).value(), QVariant(5));
        QCOMPARE(DataSet->paramByName(parametroCPostal).value(),
                 conCPostal ? QVariant(QStringLiteral("28001")) : QVariant());
    }
};

QTEST_MAIN(TestRutinasDatos)
#include "tst_rutinasdatos.moc"
