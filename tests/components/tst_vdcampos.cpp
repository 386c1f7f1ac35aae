// Field access lists and the field wrappers' display settings.
#include "components/TListaAccesoCampos.h"
#include "components/TvdCampo.h"
#include "components/TvdRxMemoryData.h"

#include <QtTest>

namespace {

// The entry comes back as a unique_ptr temporary, so a call can stand directly as the argument of
// Agregar with no copy of the entry.
std::unique_ptr<TNivelAccesoCampo> entrada(const QString& campo, int nivel) {
    auto e = std::make_unique<TNivelAccesoCampo>();
    e->FCampo = campo;
    e->FNivelAcceso = nivel;
    return e;
}

}  // namespace

// Qt Test runs the private slots in the order declared here, and a slot with a _data twin once per
// row of it. The slots share no member: each builds its own list, wrapper or memory table, so a
// row leaves nothing behind for the next.
class TestVdCampos : public QObject {
    Q_OBJECT

private slots:
    void nivelDeAcceso_data();
    void nivelDeAcceso();
    void destruirListaLaVacia();
    void envolturaRecienCreada();
    void setvdCampo_data();
    void setvdCampo();
    void setvdCampoSinEnvolturaNoHaceNada();
};

void TestVdCampos::nivelDeAcceso_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("nivel");
    QTest::newRow("sin coincidencia") << "TZONASNOMBRE" << 4;
    QTest::newRow("ignorando mayúsculas") << "tzonascodigo" << 1;
    // The query is in capitals while the list holds "tZonasañoúltimo", so ignoring case has to
    // cover ñ and ú as well as the ASCII letters.
    QTest::newRow("con acentos y eñes") << "TZONASAÑOÚLTIMO" << 2;
    QTest::newRow("la primera entrada manda") << "TZONASPRECIO" << 3;
}

void TestVdCampos::nivelDeAcceso() {
    QFETCH(QString, campo);
    QFETCH(int, nivel);
    TListaAccesoCampos lista;
    lista.Agregar(entrada("TZONASCODIGO", 1));
    lista.Agregar(entrada("tZonasañoúltimo", 2));
    lista.Agregar(entrada("TZONASPRECIO", 3));
    // This duplicate differs from the entry above in case and level alone. A search that let the
    // last match win would give 0 where the row expects 3.
    lista.Agregar(entrada("tzonasprecio", 0));
    QCOMPARE(lista.NivelAcceso(campo), nivel);
    // The wrapper has no field behind it here: its display level must come from the same lookup,
    // including 4 when the list has no match.
    TvdCampo wrapper;
    wrapper.SetNivelAcceso(lista, campo);
    QCOMPARE(wrapper.AccesoVisualizacion(), nivel);
}

void TestVdCampos::destruirListaLaVacia() {
    TListaAccesoCampos lista;
    // 4 is both the level of a fresh entry and the answer for a name that is not in the list, so
    // "A" goes from 1 back to 4 once the list is emptied.
    QCOMPARE(TNivelAccesoCampo().FNivelAcceso, 4);
    QVERIFY(TNivelAccesoCampo().FCampo.isEmpty());
    lista.Agregar(entrada("A", 1));
    lista.Agregar(entrada("B", 2));
    QCOMPARE(lista.Count(), 2);
    lista.DestruirLista();
    QCOMPARE(lista.Count(), 0);
    QCOMPARE(lista.NivelAcceso("A"), 4);
}

void TestVdCampos::envolturaRecienCreada() {
    TvdRxMemoryData m;
    data::Field* n = m.addField("N", data::FieldType::Integer);
    m.open();
    TvdCampo* w = m.GetvdCampo(n);
    QVERIFY(w);
    QCOMPARE(w->Field(), n);
    QCOMPARE(w->Tipo(), 0);
    QCOMPARE(w->AccesoVisualizacion(), 4);
    QCOMPARE(w->TextoNoAccesoVisualizacion(), QStringLiteral("*"));
    QCOMPARE(w->CambioMoneda(), 0.0);
    QCOMPARE(w->Decimales(), 2);
    QVERIFY(w->SeparadorMiles());
    QVERIFY(w->TextoFijoAnterior().isEmpty());
    QVERIFY(w->TextoFijoPosterior().isEmpty());
    QVERIFY(w->MascaraVisualizacion().isEmpty());
    QVERIFY(!w->GetText());
    // The field was added as "N", so this lower-case query shows that the name check ignores case.
    QVERIFY(m.EsCampoValido("n"));
    QVERIFY(!m.EsCampoValido("M"));
}

void TestVdCampos::setvdCampo_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("acceso");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<bool>("separador");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<int>("nivel");
    // For types 1, 2 and 3 the mask follows from the separator and the decimals: separator and 2
    // decimals give "#,##0.00", no separator and 3 give "#0.000", separator and 0 give "#,##0".
    QTest::newRow("importe con separador") << 1 << 2 << 2 << true << "#,##0.00" << 2;
    QTest::newRow("sin separador") << 2 << 3 << 3 << false << "#0.000" << 3;
    QTest::newRow("sin decimales") << 3 << 1 << 0 << true << "#,##0" << 1;
    // An access of -1 means no change, so the expected level is the 4 set by the first call in the
    // test, while the mask is still rebuilt with one decimal.
    QTest::newRow("acceso -1 lo deja") << 1 << -1 << 1 << false << "#0.0" << 4;
    QTest::newRow("fecha de la tabla en memoria") << 6 << 4 << 2 << true << "dd/mm/yyyy" << 4;
    // Type 4 builds no mask: despite its 2 decimals the row expects the "#,##0" left by the first
    // call.
    QTest::newRow("otro tipo deja la máscara") << 4 << 4 << 2 << true << "#,##0" << 4;
}

void TestVdCampos::setvdCampo() {
    QFETCH(int, tipo);
    QFETCH(int, acceso);
    QFETCH(int, decimales);
    QFETCH(bool, separador);
    QFETCH(QString, mascara);
    QFETCH(int, nivel);
    TvdRxMemoryData m;
    data::Field* x = m.addField("X", data::FieldType::Float);
    m.open();
    m.SetvdCampo(x, 1, 4, "*", 0, 0, true, "", "", false);  // mask "#,##0" to start with
    m.SetvdCampo(x, tipo, acceso, "oculto", 166.386, decimales, separador, "antes", "después",
                 true);
    const TvdCampo* w = m.GetvdCampo(x);
    QCOMPARE(w->Tipo(), tipo);
    QCOMPARE(w->AccesoVisualizacion(), nivel);
    QCOMPARE(w->MascaraVisualizacion(), mascara);
    QCOMPARE(w->TextoNoAccesoVisualizacion(), QStringLiteral("oculto"));
    QCOMPARE(w->CambioMoneda(), 166.386);
    QCOMPARE(w->Decimales(), decimales);
    QCOMPARE(w->SeparadorMiles(), separador);
    QCOMPARE(w->TextoFijoAnterior(), QStringLiteral("antes"));
    QCOMPARE(w->TextoFijoPosterior(), QStringLiteral("después"));
    QVERIFY(w->GetText());
    // only the memory table knows the date mask, and the field keeps its own format
    QVERIFY(x->displayFormat().isEmpty());
}

void TestVdCampos::setvdCampoSinEnvolturaNoHaceNada() {
    TvdRxMemoryData m;
    data::Field* antes = m.addField("N", data::FieldType::Integer);
    QCOMPARE(m.GetvdCampo(antes), nullptr);  // no wrappers before the first open
    // With no wrapper to write to, the call is dropped and not kept for later: after the open the
    // type is 0, not the 1 passed here.
    m.SetvdCampo(antes, 1, 1, "*", 0, 2, true, "", "", false);
    m.open();
    QCOMPARE(m.GetvdCampo(antes)->Tipo(), 0);
    QCOMPARE(m.GetvdCampo(nullptr), nullptr);
    // A null field has no wrapper either; the call just has to return.
    m.SetvdCampo(nullptr, 1, 1, "*", 0, 2, true, "", "", false);
}

QTEST_GUILESS_MAIN(TestVdCampos)
#include "tst_vdcampos.moc"
