// The three modify-shipment dialogs, reached from their buttons in the shipment window on the
// sample database: what "Aceptar" writes for each courier, what No and "Cancelar" leave, MRW's
// auxiliary value, the weight the list rounds, and each dialog's catalogue.
#include "components/busqueda/tvddbeditlookup.h"
#include "components/controles/tvddbedit.h"
#include "couriers/TFormModificarExpediciones.h"
#include "couriers/TFormVentana_ServiciosAgencias.h"
#include "couriers/comunmensajeria.h"
#include "fixtures/hostdatabase.h"
#include "fixtures/seurdestinations.h"
#include "platform/db/transaction.h"
#include "platform/files/inifile.h"
#include "platform/ui/headless.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TDatos.h"
#include "shell/TDatosComunes.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/TwwRichEditForm.h"
#include "shell/rutinasventanas.h"
#include "shipments/TFormExpediciones.h"
#include "support/esquema.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Columnas() reads these columns in this order and the tests compare the result as a whole map, so
// the keys here and in kAntes must stay the same set. A column added to only one of them fails
// each comparison.
const QStringList kColumnas{"ENTREGAR_SABADOS_SEUR",
                            "SERVICIO_CONTRATADO_SEUR",
                            "CLAVE_SEGURO_SEUR",
                            "VALOR_SEGURO_SEUR",
                            "NOTAS",
                            "NOTASTRASANPORTE",
                            "BULTOS",
                            "FECHAENVIO",
                            "DESTINATARIO_TIPOSERVICIO",
                            "DESTINATARIO_FRECUENCIA",
                            "DESTINATARIO_CODIGOPROMOCION",
                            "ENTREGAR_SABADOS",
                            "REEMBOLSO_IMPORTE",
                            "PESO",
                            "ENVIOWSMODIFICADO_SN",
                            "CLAVE_REEMBOLSO_SEUR",
                            "VALOR_REEMBOLSO_SEUR"};
// Columns compared as numbers with two decimals. Their texts in kAntes and kNuevos need the same
// form, "55.50" and not "55.5", because Normal() formats only what is read from the table.
const QStringList kNumericas{"VALOR_SEGURO_SEUR", "REEMBOLSO_IMPORTE", "PESO",
                             "VALOR_REEMBOLSO_SEUR"};

// What the shipment holds before each case, and what the dialog's memory row is given.
const std::map<QString, QString> kAntes{{"ENTREGAR_SABADOS_SEUR", "0"},
                                        {"SERVICIO_CONTRATADO_SEUR", "001"},
                                        {"CLAVE_SEGURO_SEUR", "F"},
                                        {"VALOR_SEGURO_SEUR", "1.00"},
                                        {"NOTAS", "n0"},
                                        {"NOTASTRASANPORTE", "t0"},
                                        {"BULTOS", "1"},
                                        {"FECHAENVIO", "2024-02-01"},
                                        {"DESTINATARIO_TIPOSERVICIO", "0200"},
                                        {"DESTINATARIO_FRECUENCIA", "1"},
                                        {"DESTINATARIO_CODIGOPROMOCION", "P0"},
                                        {"ENTREGAR_SABADOS", "0"},
                                        {"REEMBOLSO_IMPORTE", "1.00"},
                                        {"PESO", "2.50"},
                                        {"ENVIOWSMODIFICADO_SN", "1"},
                                        {"CLAVE_REEMBOLSO_SEUR", "D"},
                                        {"VALOR_REEMBOLSO_SEUR", "1.00"}};
// Each value differs from its counterpart in kAntes, so a column that was written can be told from
// one left alone. ENVIOWSMODIFICADO_SN has no entry in kCampo and is therefore never put into the
// row; its table value is expected to stay "1".
const std::map<QString, QString> kNuevos{{"ENTREGAR_SABADOS_SEUR", "1"},
                                         {"SERVICIO_CONTRATADO_SEUR", "031"},
                                         {"CLAVE_SEGURO_SEUR", ""},
                                         {"VALOR_SEGURO_SEUR", "44.25"},
                                         {"NOTAS", "n1"},
                                         {"NOTASTRASANPORTE", "t1"},
                                         {"BULTOS", "7"},
                                         {"FECHAENVIO", "2026-03-10"},
                                         {"DESTINATARIO_TIPOSERVICIO", "63"},
                                         {"DESTINATARIO_FRECUENCIA", "3"},
                                         {"DESTINATARIO_CODIGOPROMOCION", "P9"},
                                         {"ENTREGAR_SABADOS", "1"},
                                         {"REEMBOLSO_IMPORTE", "55.50"},
                                         {"PESO", "9.75"},
                                         {"ENVIOWSMODIFICADO_SN", "0"},
                                         {"CLAVE_REEMBOLSO_SEUR", "F"},
                                         {"VALOR_REEMBOLSO_SEUR", "33.50"}};
// The memory field each column is edited through in the dialog's row.
const std::map<QString, QString> kCampo{
    {"ENTREGAR_SABADOS_SEUR", "Entregar_Sabados_SEUR"},
    {"SERVICIO_CONTRATADO_SEUR", "Servicio_Contratado_SEUR"},
    {"CLAVE_SEGURO_SEUR", "Clave_Seguro_Seur"},
    {"VALOR_SEGURO_SEUR", "Valor_Seguro_seur"},
    {"NOTAS", "Notas"},
    {"NOTASTRASANPORTE", "NOTASTRASANPORTE"},
    {"BULTOS", "Bultos"},
    {"FECHAENVIO", "FechaEnvio"},
    {"DESTINATARIO_TIPOSERVICIO", "Destinatario_TipoServicio"},
    {"DESTINATARIO_FRECUENCIA", "DESTINATARIO_FRECUENCIA"},
    {"DESTINATARIO_CODIGOPROMOCION", "DESTINATARIO_CODIGOPROMOCION"},
    {"ENTREGAR_SABADOS", "ENTREGAR_SABADOS"},
    {"REEMBOLSO_IMPORTE", "REEMBOLSO_IMPORTE"},
    {"PESO", "Peso"},
    {"CLAVE_REEMBOLSO_SEUR", "Clave_Reembolso_SEUR"},
    {"VALOR_REEMBOLSO_SEUR", "Valor_Reembolso_SEUR"}};

// Gives a stored value the same text form as the tables above, so a weight of 2.5 becomes "2.50"
// and a timestamp becomes "2024-02-01".
QString Normal(const QString& Columna, const QVariant& V) {
    // Tested first because a null would otherwise turn into "0.00" or an empty text.
    // CLAVE_SEGURO_SEUR is expected as "" after a save, and this keeps a null from passing for it.
    if (V.isNull()) return QStringLiteral("<null>");
    if (kNumericas.contains(Columna)) return QString::number(V.toDouble(), 'f', 2);
    if (Columna == QLatin1String("FECHAENVIO")) return V.toDateTime().date().toString(Qt::ISODate);
    // Trimming drops padding blanks, so a fixed-width text column compares equal to the short
    // text.
    return V.toString().trimmed();
}

// Puts the text of a column into its memory field with a fitting type: date, double, integer or
// plain text. kCampo.at() throws for a column without a field, so the caller tests kCampo.count()
// beforehand.
void Poner(data::DataSet& L, const QString& Columna, const QString& Texto) {
    data::Field& F = L.fieldByName(kCampo.at(Columna));
    // The date goes in as midnight UTC. Normal() later keeps only the date part, so the time of
    // day is never compared.
    if (Columna == QLatin1String("FECHAENVIO"))
        F.setValue(QDateTime(QDate::fromString(Texto, Qt::ISODate), QTime(0, 0), Qt::UTC));
    else if (kNumericas.contains(Columna))
        F.setValue(Texto.toDouble());
    else if (Columna == QLatin1String("BULTOS") || Columna.startsWith(QLatin1String("ENTREGAR")) ||
             Columna == QLatin1String("DESTINATARIO_FRECUENCIA"))
        F.setValue(Texto.toInt());
    else
        F.setValue(Texto);
}

struct Mensajero {
    const char* Codigo;  // the agency's code, as the search is answered
    int IdAgencia;
    Mensajeria M;
};

}  // namespace

// Lets the enum travel through QVariant, which addColumn<Mensajeria>() and QFETCH need. It has to
// stand at global scope, outside the unnamed namespace, and before the first use.
Q_DECLARE_METATYPE(Mensajeria)

class TstModificarExpediciones : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the cases and cleanupTestCase() once after them; the window
    // and the database built here are shared by all cases.
    void initTestCase();
    void cleanupTestCase();
    // Runs after each data row, not only after each test function, so every row starts without
    // hooks or pending writes from the one before.
    void cleanup();

    // Qt Test pairs a test with its rows by the _data suffix, so both names have to be changed
    // together.
    void Modificar_data();
    void Modificar();
    void PesoRedondeadoSeConserva_data();
    void PesoRedondeadoSeConserva();
    void ServicioAuxiliarMRW();
    void Catalogo_data();
    void Catalogo();
    void FocoYTituloALaVista_data();
    void FocoYTituloALaVista();
    void ObservacionesEnElEditor_data();
    void ObservacionesEnElEditor();

private:
    void AbrirLista(const char* Codigo, int IdAgencia);
    std::map<QString, QString> Columnas();
    QPushButton* Boton(Mensajeria M);
    void Ejecutar(const QString& Sql);

    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<fixtures::HostDatabase> host_;
    std::unique_ptr<TDatos> datos_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TFormPrincipalTransportes> principal_;
    // Borrowed from the global FormExpediciones after the menu action has opened the window; this
    // class does not delete it.
    TFormExpediciones* f_ = nullptr;
    // Key of the shipment under test. AbrirLista() sets it from the first list row and Columnas()
    // reads that record, so AbrirLista() must come first.
    int id_ = 0;
};

// Runs preparation SQL in the main window's own transaction and commits it, so that the rollback
// in cleanup() undoes the dialog's writes and not the prepared values. The commit takes along
// whatever else is pending there, so call it before the dialog is used.
void TstModificarExpediciones::Ejecutar(const QString& Sql) {
    db::Transaction& t = principal_->IBTTransportes;
    if (!t.active()) t.start();
    testsupport::EjecutarSql(t, Sql);
    t.commitRetaining();
}

void TstModificarExpediciones::initTestCase() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    // The directory variable and the ini file are in place before the data modules and the main
    // window are created, so start-up can already read them.
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    files::IniFile(QDir(carpeta_->path()).filePath(QStringLiteral("Ruvalo.ini")))
        .writeString("SEUR", "ControladorODBC", fixtures::kSeurOdbcDriver);
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // Installed before any window exists, so that a question raised during start-up also goes to
    // the script.
    ui::setMessages(mensajes_.get());
    host_ = std::make_unique<fixtures::HostDatabase>(testsupport::OpcionesConEsquema(true));
    datos_ = std::make_unique<TDatos>();
    comunes_ = std::make_unique<TDatosComunes>();
    // Registered before the menu action is triggered below, which is what has to produce the
    // shipment window.
    RegistrarVentanaExpediciones();
    principal_ = std::make_unique<TFormPrincipalTransportes>(
        QStringList{"1", "1", host_->path(), "1", fixtures::kUser, fixtures::kPassword, "0", "",
                    "0", "0", "0", "A01"});
    principal_->resize(1400, 900);
    principal_->show();
    QVERIFY(QTest::qWaitForWindowExposed(principal_.get()));
    // opened from the menu, the window opens the agency search at once: answered here
    qputenv(ui::kAnswersVariable, "respuestas.txt");
    // The answer is queued before the trigger, because the search asks for it while the window
    // opens.
    mensajes_->addAnswers({"CEX"});
    principal_->ActionExpediciones->trigger();
    f_ = qobject_cast<TFormExpediciones*>(FormExpediciones.data());
    QVERIFY(f_);
    // The agency may arrive only after events have run, so the loop keeps processing them until
    // Correos Express, number 2, is set or the wait times out.
    QVERIFY(QTest::qWaitFor([this] { return f_->idAgencia == 2; }));
    qunsetenv(ui::kAnswersVariable);
}

// Takes things down in reverse: the main window goes before the data modules and the host database
// it was built on, and the message service is detached before its object is destroyed along with
// this class. The directory is removed after its users are gone.
void TstModificarExpediciones::cleanupTestCase() {
    principal_.reset();
    comunes_.reset();
    datos_.reset();
    host_.reset();
    Fabricas() = FabricasVentanas();
    ui::setMessages(nullptr);
    carpeta_.reset();
    qunsetenv("RUVALO_DIR");
}

// What a dialog wrote went no further than the shared transaction: undone for the next case.
void TstModificarExpediciones::cleanup() {
    // The hooks are static and hold lambdas that capture a test's local variables by reference.
    // Left set, they would run in the next case on variables that no longer exist.
    TFormModificarExpediciones::AlAbrir = nullptr;
    TFormModificarExpediciones::AlAbrirEditor = nullptr;
    // Catalogo() opens the settings row; an edit still open on it is dropped so that it does not
    // carry over to the next case.
    if (datos_->tAgenciasIntegracion.active() && datos_->tAgenciasIntegracion.editing())
        datos_->tAgenciasIntegracion.cancel();
    if (principal_->IBTTransportes.active()) principal_->IBTTransportes.rollbackRetaining();
}

// The agency's shipments set to the values before, its list applied, the first row current.
void TstModificarExpediciones::AbrirLista(const char* Codigo, int IdAgencia) {
    QString Sets;
    // Builds the SET list, for example "NOTAS = 'n0', PESO = 2.50". Numbers and flags go in bare
    // and the other values in quotes. Quotes inside a value are not doubled, so values in kAntes
    // must not contain any.
    for (const auto& [Columna, Valor] : kAntes) {
        if (!Sets.isEmpty()) Sets += QStringLiteral(", ");
        Sets += Columna + QStringLiteral(" = ") +
                (kNumericas.contains(Columna) || Columna == QLatin1String("BULTOS") ||
                         Columna.startsWith(QLatin1String("ENTREGAR")) ||
                         Columna == QLatin1String("ENVIOWSMODIFICADO_SN") ||
                         Columna == QLatin1String("DESTINATARIO_FRECUENCIA")
                     ? Valor
                     : u'\'' + Valor + u'\'');
    }
    // All shipments of the agency get the values, so it does not matter which one the list puts
    // first.
    Ejecutar(QStringLiteral("UPDATE ALBARANESVENTA_AUX SET %1 WHERE AGENCIATRANSPORTE = %2")
                 .arg(Sets)
                 .arg(IdAgencia));
    f_->RadioButtonAgencia->setChecked(true);
    // Chooses the agency by code without opening the search window, so no scripted answer is used
    // up here.
    f_->vdDBEditLookupAgencia->CargarDataSetResultadoSinVentana(QString::fromLatin1(Codigo), true,
                                                                false, false);
    QCOMPARE(f_->idAgencia, IdAgencia);
    // Comes after the UPDATE, so the rows loaded into the memory list hold the values just
    // committed.
    f_->AplicarSeleccion();
    data::DataSet& L = datos_->RxExpediciones;
    QVERIFY(L.active() && !L.isEmpty());
    L.first();
    id_ = L.fieldByName("IdAlbaranesVenta_Aux").asInteger();
}

// Reads the shipment back from the table, not from the list. It uses the same transaction as the
// dialog, so it sees writes that are not committed yet.
std::map<QString, QString> TstModificarExpediciones::Columnas() {
    const QVariantList Fila = testsupport::Fila(
        principal_->IBTTransportes,
        QStringLiteral("SELECT %1 FROM ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %2")
            .arg(kColumnas.join(QStringLiteral(", ")))
            .arg(id_));
    std::map<QString, QString> S;
    // Values are matched to names by position, which works because the SELECT was joined from the
    // same list. A missing value reads as "<null>", so a record that was not found cannot match
    // kAntes.
    for (int I = 0; I < kColumnas.size(); ++I)
        S[kColumnas[I]] = Normal(kColumnas[I], Fila.value(I));
    return S;
}

// Anything other than Correos Express and MRW falls to the SEUR button, so a new courier needs a
// case of its own here.
QPushButton* TstModificarExpediciones::Boton(Mensajeria M) {
    switch (M) {
        case Mensajeria::CorreosExpress:
            return f_->BitBtnModificarCorreosExpress;
        case Mensajeria::MRW:
            return f_->BitBtnModificarMrw;
        default:
            return f_->BitBtnModificarSeur;
    }
}

// Makes twelve rows, three couriers by four ways of closing the dialog. Only the "sí" rows list
// written columns; an empty list means that the record must equal kAntes.
void TstModificarExpediciones::Modificar_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<QStringList>("respuestas");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("escritas");
    // The lists build on each other: SEUR writes these 4 plus 3 more, 7 in all; Correos Express 4
    // plus 7, which is 11; MRW adds frequency and promotion code for 13. SEUR keeps its notes in
    // NOTAS, the other two in NOTASTRASANPORTE.
    const QStringList Seur{"ENTREGAR_SABADOS_SEUR", "SERVICIO_CONTRATADO_SEUR", "CLAVE_SEGURO_SEUR",
                           "VALOR_SEGURO_SEUR"};
    const QStringList SoloSeur = Seur + QStringList{"NOTAS", "BULTOS", "FECHAENVIO"};
    const QStringList Cex = Seur + QStringList{"NOTASTRASANPORTE",
                                               "BULTOS",
                                               "FECHAENVIO",
                                               "DESTINATARIO_TIPOSERVICIO",
                                               "ENTREGAR_SABADOS",
                                               "REEMBOLSO_IMPORTE",
                                               "PESO"};
    const QStringList Mrw =
        Cex + QStringList{"DESTINATARIO_FRECUENCIA", "DESTINATARIO_CODIGOPROMOCION"};
    struct Caso {
        const char* Nombre;
        const char* Codigo;
        int Agencia;
        Mensajeria M;
        const char* Titulo;
        QStringList Escritas;
    };
    for (const Caso& C : {Caso{"SEUR", "SEU", 1, Mensajeria::SEUR,
                               "Modificación datos Expediciones para SEUR", SoloSeur},
                          Caso{"Correos Express", "CEX", 2, Mensajeria::CorreosExpress,
                               "Modificación datos Expediciones para Correos Express", Cex},
                          Caso{"MRW", "MRW", 4, Mensajeria::MRW,
                               "Modificación datos Expediciones para MRW", Mrw}}) {
        const QString N = QString::fromLatin1(C.Nombre);
        const auto Fila = [&](const QString& Sufijo, const QStringList& Respuestas,
                              const QStringList& Escritas) {
            QTest::newRow(qPrintable(N + Sufijo))
                << QString::fromLatin1(C.Codigo) << C.Agencia << C.M << Respuestas
                << QString::fromUtf8(C.Titulo) << Escritas;
        };
        // The first answer closes the dialog and the second answers the confirmation. The other
        // two ways of leaving have a single answer because no confirmation is expected.
        Fila(": sí", {"Aceptar", "Sí"}, C.Escritas);
        Fila(": no", {"Aceptar", "No"}, {});
        Fila(": cancelar", {"Cancelar"}, {});
        Fila(": cerrar", {"Cerrar"}, {});
    }
}

void TstModificarExpediciones::Modificar() {
    QFETCH(QString, codigo);
    QFETCH(int, agencia);
    QFETCH(Mensajeria, mensajeria);
    QFETCH(QStringList, respuestas);
    QFETCH(QString, titulo);
    QFETCH(QStringList, escritas);
    AbrirLista(qPrintable(codigo), agencia);
    QVERIFY(Boton(mensajeria)->isVisible());
    QVERIFY(Boton(mensajeria)->isEnabled());
    // Confirms the starting point, so that an unchanged column at the end really means that the
    // dialog left it alone.
    QCOMPARE(Columnas(), kAntes);
    data::DataSet& L = datos_->RxExpediciones;
    QString Titulo, Expedicion;
    // Changes all 16 mapped fields straight in the memory row, including those this courier does
    // not save. A column written beyond the expected list therefore shows up in the final
    // comparison.
    TFormModificarExpediciones::AlAbrir = [&](TFormModificarExpediciones& D) {
        Titulo = D.windowTitle();
        Expedicion = D.LabelExpedicion->text();
        for (const auto& [Columna, Valor] : kNuevos)
            if (kCampo.count(Columna)) Poner(L, Columna, Valor);
    };
    // The message service lives through all cases and keeps its record, so only the growth from
    // here on is counted.
    const qsizetype Antes = mensajes_->recorded().size();
    mensajes_->addAnswers(respuestas);
    QTest::mouseClick(Boton(mensajeria), Qt::LeftButton);
    // An answer left over means that an expected question never came, and it would otherwise be
    // taken by the next case. The count below catches the opposite, a message too many.
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    QCOMPARE(mensajes_->recorded().size(), Antes + respuestas.size());
    QCOMPARE(Titulo, titulo);
    QCOMPARE(Expedicion, QString::number(id_));
    if (respuestas.size() == 2)
        QCOMPARE(mensajes_->recorded().last().text,
                 QStringLiteral("¿Desea confirmar los cambios?"));

    // Starts from the old values and replaces only the columns this courier saves. For SEUR after
    // Yes, BULTOS is expected as "7" while PESO remains "2.50".
    std::map<QString, QString> Esperadas = kAntes;
    for (const QString& C : escritas) Esperadas[C] = kNuevos.at(C);
    QCOMPARE(Columnas(), Esperadas);
    // the list row: the edit kept after Yes, given back otherwise; nothing left pending
    QCOMPARE(L.state(), data::State::Browse);
    QCOMPARE(L.fieldByName("IdAlbaranesVenta_Aux").asInteger(), id_);
    // A non-empty list stands for the Yes rows, since the other rows are built with an empty one.
    const bool Si = !escritas.isEmpty();
    // The row and the table differ on purpose here: after Yes the list row shows "F", yet no
    // courier's list has CLAVE_REEMBOLSO_SEUR, so the table must still hold "D". For SEUR the same
    // goes for NOTASTRASANPORTE below.
    QCOMPARE(L.fieldByName("Clave_Reembolso_SEUR").asString(), Si ? QString("F") : QString("D"));
    QCOMPARE(L.fieldByName("NOTASTRASANPORTE").asString(), Si ? QString("t1") : QString("t0"));
    QCOMPARE(L.fieldByName("Bultos").asInteger(), Si ? 7 : 1);
}

// The list shows 2.5 kg rounded; a change of Saturday delivery alone keeps the stored weight.
void TstModificarExpediciones::PesoRedondeadoSeConserva_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::newRow("Correos Express") << "CEX" << 2 << Mensajeria::CorreosExpress;
    QTest::newRow("MRW") << "MRW" << 4 << Mensajeria::MRW;
}

void TstModificarExpediciones::PesoRedondeadoSeConserva() {
    QFETCH(QString, codigo);
    QFETCH(int, agencia);
    QFETCH(Mensajeria, mensajeria);
    AbrirLista(qPrintable(codigo), agencia);
    data::DataSet& L = datos_->RxExpediciones;
    TFormModificarExpediciones::AlAbrir = [&](TFormModificarExpediciones&) {
        L.fieldByName("ENTREGAR_SABADOS").setValue(1);
    };
    mensajes_->addAnswers({"Aceptar", "Sí"});
    QTest::mouseClick(Boton(mensajeria), Qt::LeftButton);
    const auto Despues = Columnas();
    // Shows that the save took place. Without it, the weight check below would also pass if
    // nothing had been written.
    QCOMPARE(Despues.at("ENTREGAR_SABADOS"), QStringLiteral("1"));
    QCOMPARE(Despues.at("PESO"), QStringLiteral("2.50"));
}

// Follows MRW's auxiliary field as the service changes: 0005 shows the frequency, 0010 the
// promotion code, and 0200 hides the field.
void TstModificarExpediciones::ServicioAuxiliarMRW() {
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_TIPOSERVICIO = '0005' WHERE "
        "AGENCIATRANSPORTE = 4");
    AbrirLista("MRW", 4);
    // Has to follow AbrirLista(), which sets the service to 0200 from kAntes. The list is then
    // applied again so that its row also holds 0005.
    Ejecutar(
        "UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_TIPOSERVICIO = '0005' WHERE "
        "AGENCIATRANSPORTE = 4");
    f_->AplicarSeleccion();
    datos_->RxExpediciones.first();
    QStringList Vistas;
    QString Servicio;
    TFormModificarExpediciones::AlAbrir = [&](TFormModificarExpediciones& D) {
        // Notes the field's caption and the column it is bound to, or "-" when hidden. isHidden()
        // tells whether the field itself was hidden; isVisible() would be false for every control
        // while the dialog is not on screen.
        auto Ver = [&] {
            Vistas << (D.vdDBEditServicioAux->isHidden() ? QStringLiteral("-")
                                                         : D.LabelServicioAux->text() + u'=' +
                                                               D.vdDBEditServicioAux->dataField());
        };
        Ver();
        D.vdDBEditLookupServicios->CargarDataSetResultadoSinVentana("0010", true, false, false);
        Ver();
        // Read straight after the choice, with nothing accepted yet: the lookup must pass the
        // service to the row at once.
        Servicio = datos_->RxExpediciones.fieldByName("Destinatario_TipoServicio").asString();
        D.vdDBEditLookupServicios->CargarDataSetResultadoSinVentana("0200", true, false, false);
        Ver();
        Vistas << D.LabelNombreServicio->text();
    };
    mensajes_->addAnswers({"Cancelar"});
    QTest::mouseClick(f_->BitBtnModificarMrw, Qt::LeftButton);
    // Three entries come from Ver(), in the order of the service changes, and the fourth is the
    // name displayed for 0200.
    QCOMPARE(Vistas, (QStringList{"Frecuencia=DESTINATARIO_FRECUENCIA",
                                  "Cód. Promoción=DESTINATARIO_CODIGOPROMOCION", "-",
                                  "Servicio 19 horas"}));
    QCOMPARE(Servicio, QStringLiteral("0010"));
    // cancelled: the row shows its service again
    QCOMPARE(datos_->RxExpediciones.fieldByName("Destinatario_TipoServicio").asString(),
             QStringLiteral("0005"));
}

void TstModificarExpediciones::Catalogo_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("tipo");
    QTest::newRow("SEUR") << "SEU" << 1 << Mensajeria::SEUR << "Editar Productos y Servicios"
                          << "01"
                          << "S";
    QTest::newRow("Correos Express")
        << "CEX" << 2 << Mensajeria::CorreosExpress << "Editar Servicios "
        << "02"
        << "P";
    QTest::newRow("MRW") << "MRW" << 4 << Mensajeria::MRW << "Editar Servicios "
                         << "04"
                         << "S";
}

// The catalogue of the dialog's own key and kind, whatever a courier window set last; the
// agency is the open settings row's.
void TstModificarExpediciones::Catalogo() {
    QFETCH(QString, codigo);
    QFETCH(int, agencia);
    QFETCH(Mensajeria, mensajeria);
    QFETCH(QString, boton);
    QFETCH(QString, clave);
    QFETCH(QString, tipo);
    AbrirLista(qPrintable(codigo), agencia);
    AbrirAgenciaIntegracion(mensajeria);
    // Taken from the settings row rather than from the test data, because this is the number the
    // catalogue is expected to use.
    const int Agencia =
        datos_->tAgenciasIntegracion.fieldByName("ID_AGENCIATRANSPORTE").asInteger();
    // Stands for what another courier window may have left behind. Neither "03" nor "X" is
    // expected by any row, so a dialog that does not set its own key and kind fails.
    datos_->ClaveIntegracionAgencias = QStringLiteral("03");
    datos_->TipoProductoServicio = QStringLiteral("X");
    QString Clave, Tipo, Texto, Servicio;
    // Starts at a value no agency has, so a catalogue that never appeared cannot pass the
    // comparison.
    int AgenciaCatalogo = -1;
    TFormModificarExpediciones::AlAbrir = [&](TFormModificarExpediciones& D) {
        Texto = D.vdBotonBuscarProductos->text();
        Servicio = D.LabelNombreServicio->text();
        // the catalogue is modal over a dialog not shown yet: looked for until it is there
        QTimer Buscar;
        // The click further down returns only when the catalogue closes, so the timer has to be
        // running before it; its timeouts are then delivered by the catalogue's own event loop.
        Buscar.setInterval(10);
        QObject::connect(&Buscar, &QTimer::timeout, [&] {
            for (QWidget* W : QApplication::topLevelWidgets()) {
                auto* C = qobject_cast<TFormVentana_ServiciosAgencias*>(W);
                if (!C || !C->isVisible()) continue;
                // Stopped before anything else so that no second timeout handles the same window.
                // The values are read while the catalogue is open, and reject() then lets the
                // click return.
                Buscar.stop();
                Clave = datos_->ClaveIntegracionAgencias;
                Tipo = datos_->TipoProductoServicio;
                AgenciaCatalogo = datos_->AgenciaTrasporteProductoServicio;
                C->reject();
            }
        });
        Buscar.start();
        D.vdBotonBuscarProductos->click();
        // Covers the case where no catalogue was found and the timer is still running.
        Buscar.stop();
    };
    mensajes_->addAnswers({"Cancelar"});
    QTest::mouseClick(Boton(mensajeria), Qt::LeftButton);
    QCOMPARE(Texto, boton);
    QCOMPARE(Clave, clave);
    QCOMPARE(Tipo, tipo);
    QCOMPARE(AgenciaCatalogo, Agencia);
    // SEUR names the settings row's service; the others the shipment's
    QCOMPARE(Servicio, mensajeria == Mensajeria::SEUR ? QStringLiteral("Servicio 24 horas")
                       : mensajeria == Mensajeria::CorreosExpress
                           ? QString()
                           : QStringLiteral("Servicio 19 horas"));
}

// The focused control's caption turns bold, and the whole title fits beside the frame's buttons.
void TstModificarExpediciones::FocoYTituloALaVista_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::newRow("SEUR") << "SEU" << 1 << Mensajeria::SEUR;
    QTest::newRow("Correos Express") << "CEX" << 2 << Mensajeria::CorreosExpress;
    QTest::newRow("MRW") << "MRW" << 4 << Mensajeria::MRW;
}

void TstModificarExpediciones::FocoYTituloALaVista() {
    QFETCH(QString, codigo);
    QFETCH(int, agencia);
    QFETCH(Mensajeria, mensajeria);
    AbrirLista(qPrintable(codigo), agencia);
    // Both flags start at the failing value, so the test cannot pass if the hook never runs.
    bool Negrita = false, Antes = true;
    int Ancho = 0, Titulo = 0, Desplazamiento = 0;
    TFormModificarExpediciones::AlAbrir = [&](TFormModificarExpediciones& D) {
        // Focus needs an active window, so the hook shows the dialog itself and hides it again
        // before handing back control.
        D.show();
        D.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&D));
        Antes = D.vdDBEditBultos->etiqueta1()->font().bold();
        // Measured in the dialog's coordinates, so moving the window does not count as a shift of
        // the column.
        const int Columna = D.vdDBEditBultos->mapTo(&D, QPoint(0, 0)).x();
        // the fields' column stays where it is whichever caption turns bold
        for (TvdDBEdit* E : D.findChildren<TvdDBEdit*>()) {
            // Hidden or disabled fields cannot take the focus, and one without a caption has
            // nothing to turn bold.
            if (!E->isVisible() || !E->isEnabled() || !E->etiqueta1()) continue;
            E->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(E->hasFocus());
            // A bold caption is wider and may trigger a new layout; that has to be done before the
            // position is measured.
            QCoreApplication::processEvents();
            const int Ahora = D.vdDBEditBultos->mapTo(&D, QPoint(0, 0)).x();
            // Keeps the largest shift in either direction, so a single field that moves the column
            // by one pixel is enough to fail.
            Desplazamiento = std::max(Desplazamiento, std::abs(Ahora - Columna));
        }
        // The loop ends on whichever field came last, so the focus goes back to the one whose
        // caption was read before.
        D.vdDBEditBultos->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(D.vdDBEditBultos->hasFocus());
        Negrita = D.vdDBEditBultos->etiqueta1()->font().bold();
        Ancho = D.width();
        Titulo = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                     .horizontalAdvance(D.windowTitle()) +
                 6 * D.fontMetrics().height();
        // A picture for looking at by eye; no check depends on it.
        D.grab().save(QDir::temp().filePath("modificar_expedicion.png"));
        D.hide();
    };
    mensajes_->addAnswers({"Cancelar"});
    QTest::mouseClick(Boton(mensajeria), Qt::LeftButton);
    QVERIFY(!Antes);
    QVERIFY(Negrita);
    QCOMPARE(Desplazamiento, 0);
    QVERIFY2(Ancho >= Titulo, qPrintable(QString("%1 < %2").arg(Ancho).arg(Titulo)));
}

// A double click on "Observaciones " opens the text editor on the notes; its "Aceptar" leaves
// the plain text in the notes.
void TstModificarExpediciones::ObservacionesEnElEditor_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("agencia");
    QTest::addColumn<Mensajeria>("mensajeria");
    QTest::addColumn<QString>("campo");
    // The field follows the courier's notes column: Notas for SEUR and NOTASTRASANPORTE for the
    // other two, as in the lists of Modificar_data().
    QTest::newRow("SEUR") << "SEU" << 1 << Mensajeria::SEUR << "Notas";
    QTest::newRow("Correos Express")
        << "CEX" << 2 << Mensajeria::CorreosExpress << "NOTASTRASANPORTE";
    QTest::newRow("MRW") << "MRW" << 4 << Mensajeria::MRW << "NOTASTRASANPORTE";
}

void TstModificarExpediciones::ObservacionesEnElEditor() {
    QFETCH(QString, codigo);
    QFETCH(int, agencia);
    QFETCH(Mensajeria, mensajeria);
    QFETCH(QString, campo);
    AbrirLista(qPrintable(codigo), agencia);
    data::DataSet& L = datos_->RxExpediciones;
    const QString Antes = L.fieldByName(campo).asString();
    QString EnElEditor, Despues;
    // Reads what the editor was opened with before replacing it. The new text has two paragraphs
    // with bold and italic parts, so the result shows both that the formatting is dropped and that
    // the paragraphs become lines.
    TFormModificarExpediciones::AlAbrirEditor = [&](TwwRichEditForm& E) {
        EnElEditor = E.Editor()->toPlainText();
        E.Editor()->setHtml("<p><b>Llamar</b> antes</p><p>de las <i>9</i></p>");
    };
    TFormModificarExpediciones::AlAbrir = [&](TFormModificarExpediciones& D) {
        QTest::mouseDClick(D.vdDBEditObservaciones, Qt::LeftButton);
        // Read while the dialog is still open, because "Cancelar" afterwards restores the row and
        // the edited text would be gone.
        Despues = L.fieldByName(campo).asString();
    };
    const qsizetype Antes2 = mensajes_->recorded().size();
    // the editor's "Aceptar", then the dialog's "Cancelar"
    mensajes_->addAnswers({"Aceptar", "Cancelar"});
    QTest::mouseClick(Boton(mensajeria), Qt::LeftButton);
    QCOMPARE(mensajes_->remainingAnswers(), QStringList());
    QCOMPARE(mensajes_->recorded().size(), Antes2 + 2);
    QCOMPARE(EnElEditor, Antes);
    // The two paragraphs arrive as two lines joined by a single line break, with no tags left.
    QCOMPARE(Despues, QString("Llamar antes\nde las 9"));
    // the dialog's "Cancelar" gives the row back
    QCOMPARE(L.fieldByName(campo).asString(), Antes);
}

// Creates the QApplication that the widgets need and runs the slots. The class is declared in this
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(TstModificarExpediciones)
#include "tst_modificarexpediciones.moc"
