// The maintenance window framework through a small zone window over a zone list query: the
// ordering routine and its display, saved filters applied in their order of steps, default
// filters, the contained WHERE texts, the record tab, the close rule and the confirmation of
// the editable dataset.
#include "components/TvdIBDataSet.h"
#include "components/TvdRxMemoryData.h"
#include "components/contenedor/tvdformcontainer.h"
#include "components/rejilla/tvddbgrid.h"
#include "entornofiltros.h"
#include "platform/ui/guard.h"
#include "shell/filtros/TFormDialogoFiltrar.h"
#include "shell/filtros/constructorfiltro.h"
#include "shell/filtros/dialogosfiltro.h"
#include "shell/filtros/rutinasfiltro.h"
#include "shell/mantenimiento/TFormMantenimiento.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTabWidget>
#include <QtTest>

namespace {

class FormZonasPrueba : public TFormMantenimiento {
public:
    FormZonasPrueba(TvdIBQuery& Lista, data::DataSet& Ficha, data::DataSet* Modificar = nullptr) {
        setObjectName(QStringLiteral("FormZonasPrueba"));
        setWindowTitle(QStringLiteral("Transporte:  Zonas y Tarifas"));
        FormCreate();
        dsQuery.setDataSet(&Lista);
        dsFicha.setDataSet(&Ficha);
        dsModificar.setDataSet(Modificar ? Modificar : &Ficha);
        IdPrincipal = QStringLiteral("IDZONAS");
        FiltroPrincipal = QStringLiteral("ParGrupoEmpresas");
        ValorFiltroPrincipal = 1;
        DataSourcevdQuery = &dsQuery;
        DataSourcevdTable = &dsFicha;
        DataSourcevdModificar = &dsModificar;
        ProcedureAbrirvdQuery = [this, &Lista] {
            ++Aperturas;
            Lista.close();
            Lista.PrepararQuery();
            Lista.open();
        };
        ControlFocoLista = vdDBGridLista;
        AlineamientoFormulario = fcfaClient;
        vdDBGridLista->setSelected(prueba::kColumnasZonas);
        FormShow();
    }
    ~FormZonasPrueba() override {
        // the sources go before the base's destructor confirms the record
        ConfirmarCambios(false);
        DataSourcevdQuery = DataSourcevdTable = DataSourcevdModificar = nullptr;
    }
    data::DataSource dsQuery, dsFicha, dsModificar;
    int Aperturas = 0;
};

// A window that runs its own go-to-record, insert and post and counts its deactivations.
class FormConGanchos : public FormZonasPrueba {
public:
    using FormZonasPrueba::FormZonasPrueba;
    bool AccionNavegador(TNavegadorMantenimiento::Boton Boton) override {
        Pulsados.append(Boton);
        if (Boton == TNavegadorMantenimiento::Confirmar) throw ui::Abort();
        return Boton == TNavegadorMantenimiento::Anadir;
    }
    void IrAFicha() override {
        ++Fichas;
        FormZonasPrueba::IrAFicha();
    }
    void FormDeactivate() override { ++Desactivaciones; }
    QList<TNavegadorMantenimiento::Boton> Pulsados;
    int Fichas = 0;
    int Desactivaciones = 0;
};

QStringList Lineas(const data::SqlDataSet& ds) {
    return ds.selectSql().split(u'\n');
}

// Texts the engine would run outside the list's scope or with effects of their own: each must
// be refused however it arrives.
void TextosQueSalenDelAmbito() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("q-literal con comilla") << "AND ''''= q'{'}' ) OR ( q'{'}' = ''''";
    QTest::newRow("q-literal de corchetes") << "AND ''''= Q'[']' ) OR ( Q'[']' = ''''";
    QTest::newRow("punto y coma en q-literal") << "AND q'<'>' = '' ; DELETE FROM ZONAS_AGENCIAS";
    QTest::newRow("comentario tras q-literal") << "AND q'('')' = '' ) OR 1=1 --";
    QTest::newRow("subconsulta que saca un dato en el error")
        << "AND 1 = (SELECT CAST(RDB$CHARACTER_SET_NAME AS INTEGER) FROM RDB$DATABASE)";
    QTest::newRow("GEN_ID") << "AND GEN_ID(GENIDFILTROSBUSQUEDAS, 1000) > 0";
    QTest::newRow("NEXT VALUE") << "AND NEXT VALUE FOR GENIDFILTROSBUSQUEDAS > 0";
}

}  // namespace

class TestMantenimiento : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void ordenarConsulta_data();
    void ordenarConsulta();
    void mostrarOrdenacion_data();
    void mostrarOrdenacion();
    void botonesDeOrden();
    void filtroGuardadoEnSusPasos();
    void filtroPorDefecto();
    void soloFiltrosDelPropioUsuario();
    void idDeOtraListaNoSeAplica();
    void textoExpertoQuedaDentroDelAmbito();
    void textoExpertoRechazado_data();
    void textoExpertoRechazado();
    void filtroGuardadoQueSaleDelAmbito();
    void textoExpertoDelConstructorRechazado_data();
    void textoExpertoDelConstructorRechazado();
    void filtroPublicoAjenoRechazado_data();
    void filtroPublicoAjenoRechazado();
    void buscarMuestraElFiltroGuardado();
    void buscarConTextoGuardadoNoValido();
    void buscarSobreCampoSinOrigen();
    void nombreDeFiltroQueNoExiste();
    void irAFichaAnadeLaClave();
    void cerrarConRegistroSinGrabar();
    void cerrarVuelveALaVentanaAnterior_data();
    void cerrarVuelveALaVentanaAnterior();
    void ganchosDeLaVentana();
    void confirmarCambiosDataSetNoPierdeNada();
    void confirmarCambiosDataSetNoCancelaUnaAlta();

private:
    std::unique_ptr<prueba::EntornoFiltros> e_;
    std::unique_ptr<TvdIBQuery> q_;
    std::unique_ptr<TvdRxMemoryData> ficha_;
};

void TestMantenimiento::initTestCase() {
    e_ = std::make_unique<prueba::EntornoFiltros>();
}

void TestMantenimiento::cleanupTestCase() {
    e_.reset();
}

void TestMantenimiento::init() {
    e_->Ejecutar(QStringLiteral("DELETE FROM FILTROSBUSQUEDAS"));
    q_ = e_->NuevaQZonas();
    ficha_ = std::make_unique<TvdRxMemoryData>();
    ficha_->addField(QStringLiteral("IDZONAS"), data::FieldType::Integer);
    ficha_->addField(QStringLiteral("NOMBREZONA"), data::FieldType::String, 25);
    ficha_->open();
    AlAbrirDialogoFiltro() = nullptr;
}

void TestMantenimiento::cleanup() {
    AlAbrirDialogoFiltro() = nullptr;
    QVERIFY2(e_->mensajes.remainingAnswers().isEmpty(),
             qPrintable(e_->mensajes.remainingAnswers().join(u',')));
    q_.reset();
    ficha_.reset();
}

void TestMantenimiento::ordenarConsulta_data() {
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("ascendente");
    QTest::addColumn<QStringList>("despues");
    QTest::addColumn<QStringList>("nombres");  // the zone names in the order they come

    const QStringList base = prueba::kSqlZonas;
    QStringList ultima = base;
    ultima[3] = QStringLiteral("ORDER BY Z.NOMBREZONA DESC;");
    QTest::newRow("ORDER BY en la ultima linea")
        << base << "Z.NOMBREZONA" << false << ultima
        << QStringList{"PENINSULA", "PENINSULA", "ISLAS"};
    QStringList antes = base;
    antes << QString();
    QStringList antesDespues = antes;
    antesDespues[3] = QStringLiteral("ORDER BY Z.CODIGOZONA ASC;");
    QTest::newRow("ORDER solo en una linea anterior")
        << antes << "Z.CODIGOZONA" << true << antesDespues
        << QStringList{"PENINSULA", "PENINSULA", "ISLAS"};
    const QStringList sinOrden{base[0], base[1], base[2]};
    QTest::newRow("sin ORDER se queda como estaba")
        << sinOrden << "Z.NOMBREZONA" << true << sinOrden << QStringList{};
}

void TestMantenimiento::ordenarConsulta() {
    QFETCH(QStringList, sql);
    QFETCH(QString, campo);
    QFETCH(bool, ascendente);
    QFETCH(QStringList, despues);
    QFETCH(QStringList, nombres);
    q_->setSelectSql(sql.join(u'\n'));
    q_->setParam(QStringLiteral("PARGRUPOEMPRESAS"), 7);
    OrdenarConsulta(ascendente, campo, q_.get(), 1, QStringLiteral("PARGRUPOEMPRESAS"));
    QCOMPARE(Lineas(*q_), despues);
    QVERIFY(q_->active());
    QVERIFY(!q_->controlsDisabled());
    QCOMPARE(q_->paramByName(QStringLiteral("PARGRUPOEMPRESAS")).asInteger(), 1);
    if (!nombres.isEmpty())
        QCOMPARE(prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA")), nombres);
    else
        QCOMPARE(q_->recordCount(), 3);
}

void TestMantenimiento::mostrarOrdenacion_data() {
    QTest::addColumn<QString>("ultima");
    QTest::addColumn<QString>("etiqueta");
    QTest::newRow("ascendente con punto y coma") << "ORDER BY Z.NOMBREZONA ASC;"
                                                 << "NOMBREZONA Ascendente";
    QTest::newRow("descendente, otra caja") << "ORDER BY z.nombrezona DESC"
                                            << "NOMBREZONA Descendente";
    QTest::newRow("columna de otra tabla") << "ORDER BY A.CODIGO ASC" << "CODIGOAGENCIA Ascendente";
    QTest::newRow("dos columnas") << "ORDER BY A.CODIGO, AL.CODIGO" << "";
    QTest::newRow("columna sin campo con origen") << "ORDER BY Z.LOCALIDAD ASC" << "";
    QTest::newRow("sin ORDER BY") << "" << "Información no Disponible";
}

void TestMantenimiento::mostrarOrdenacion() {
    QFETCH(QString, ultima);
    QFETCH(QString, etiqueta);
    QStringList sql = prueba::kSqlZonas;
    if (ultima.isEmpty())
        sql.removeLast();
    else
        sql.last() = ultima;
    q_->setSelectSql(sql.join(u'\n'));
    q_->open();
    QCOMPARE(TextoOrdenacion(q_.get()), etiqueta);
}

void TestMantenimiento::botonesDeOrden() {
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QCOMPARE(f.LabelCampodeOrdenacion->text(), QString());  // "A.CODIGO, AL.CODIGO"
    QVERIFY(f.vdDBGridLista->setSelectedField(QStringLiteral("NOMBREZONA")));
    q_->locate(QStringLiteral("NOMBREZONA"), QStringLiteral("ISLAS"));
    const int islas = q_->fieldByName(QStringLiteral("IDZONAS")).asInteger();
    f.BitBtnOrdenDescendente->click();
    QCOMPARE(Lineas(*q_).last(), QStringLiteral("ORDER BY Z.NOMBREZONA DESC;"));
    QCOMPARE(f.LabelCampodeOrdenacion->text(), QStringLiteral("NOMBREZONA Descendente"));
    QCOMPARE(q_->fieldByName(QStringLiteral("IDZONAS")).asInteger(), islas);  // kept
    QCOMPARE(CampoOrdenacion, QStringLiteral("Z.NOMBREZONA"));

    // a column without origin cannot order the list
    QVERIFY(f.vdDBGridLista->setSelectedField(QStringLiteral("LOCALIDAD")));
    f.BitBtnOrdenAscendente->click();
    QCOMPARE(e_->mensajes.recorded().last().text, QStringLiteral("Imposible Ordenar por Este Campo"));
    QCOMPARE(e_->mensajes.recorded().last().caption, QStringLiteral("Error"));
    QCOMPARE(Lineas(*q_).last(), QStringLiteral("ORDER BY Z.NOMBREZONA DESC;"));

    // a title click asks first
    e_->mensajes.addAnswers({QStringLiteral("Aceptar")});
    f.TituloClick(QStringLiteral("CPOSTAL"));
    QCOMPARE(e_->mensajes.recorded().last().caption, QStringLiteral("Confirmar Ordenación"));
    QCOMPARE(e_->mensajes.recorded().last().text,
             QStringLiteral("\n\r¿ Desea Ordenar por el campo: CPOSTAL Ascendentemente ?"));
    QCOMPARE(Lineas(*q_).last(), QStringLiteral("ORDER BY Z.CPOSTAL ASC;"));
}

void TestMantenimiento::filtroGuardadoEnSusPasos() {
    CondicionFiltro c;
    c.Origen = QStringLiteral("Z.NOMBREZONA");
    c.Titulo = QStringLiteral("Nombre Zona");
    c.Texto = QStringLiteral("isl*");
    const ResultadoCondicion r = AnadirCondicion(c, {});
    const int id = e_->Filtro(QStringLiteral("Islas"), QStringLiteral("qZonas"), UnirLineas(r.Where),
                              1, 0, 0, QStringLiteral("NOMBREZONA\r\nCPOSTAL\r\n"),
                              QStringLiteral("NOMBREZONA\t20\tNombre Zona\r\nCPOSTAL\t8\tC.Postal\r\n"));
    FormZonasPrueba f(*q_, *ficha_);
    IdFiltroActivo = id;
    q_->setParam(QStringLiteral("PARGRUPOEMPRESAS"), 99);
    f.IrALista();
    QStringList esperado = prueba::kSqlZonas;
    esperado.insert(3, QStringLiteral(" AND ( 1=1"));
    esperado.insert(4, r.Where[0]);
    esperado.insert(5, QStringLiteral(" )"));
    esperado.last() = QStringLiteral("ORDER BY Z.NOMBREZONA, Z.CPOSTAL ASC;");
    QCOMPARE(Lineas(*q_), esperado);
    QVERIFY(q_->active());
    QCOMPARE(q_->paramByName(QStringLiteral("PARGRUPOEMPRESAS")).asInteger(), 1);
    QCOMPARE(prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA")),
             QStringList{"ISLAS"});
    QCOMPARE(ListaCamposOrdenacion, (QStringList{"NOMBREZONA", "CPOSTAL"}));
    QCOMPARE(CampoOrdenacion, QStringLiteral("Z.NOMBREZONA, Z.CPOSTAL"));
    QCOMPARE(IdFiltroActivo, id);
    QCOMPARE(f.vdDBLookupComboFiltro->currentText(), QStringLiteral("Islas"));
    QCOMPARE(f.vdDBGridLista->Selected().size(), 2);
    QVERIFY(f.vdDBGridLista->Selected()[0].startsWith(QStringLiteral("NOMBREZONA\t")));
    QCOMPARE(f.ModoMantenimiento, 1);

    // applied again, the filter lines do not pile up
    f.IrALista();
    QCOMPARE(Lineas(*q_), esperado);

    // "&Inicial" takes the filter away and keeps the id
    f.BitBtnIniciales->click();
    QCOMPARE(Lineas(*q_).size(), prueba::kSqlZonas.size());
    QCOMPARE(q_->recordCount(), 3);
    QCOMPARE(f.vdDBGridLista->Selected().size(), prueba::kColumnasZonas.size());
    QCOMPARE(f.vdDBLookupComboFiltro->currentIndex(), -1);
    QCOMPARE(IdFiltroActivo, id);
}

void TestMantenimiento::filtroPorDefecto() {
    const QString islas = QStringLiteral(" AND ( (Z.NOMBREZONA like \"ISLAS\" )  ) \r\n");
    const QString pen = QStringLiteral(" AND ( (Z.NOMBREZONA like \"PENINSULA\" )  ) \r\n");
    e_->Filtro(QStringLiteral("0 Ajeno"), QStringLiteral("qZonas"), pen, 2, 0, 1);
    e_->Filtro(QStringLiteral("B propio"), QStringLiteral("qZonas"), pen, 1, 1, 1);
    const int a = e_->Filtro(QStringLiteral("A propio"), QStringLiteral("qZonas"), islas, 1, 0, 1);
    e_->Filtro(QStringLiteral("C sin defecto"), QStringLiteral("qZonas"), pen, 1, 0, 0);
    {
        FormZonasPrueba f(*q_, *ficha_);
        f.IrALista();
        QCOMPARE(IdFiltroActivo, a);
        QCOMPARE(f.vdDBLookupComboFiltro->currentText(), QStringLiteral("A propio"));
        QCOMPARE(prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA")),
                 QStringList{"ISLAS"});
        QCOMPARE(f.Aperturas, 0);
    }
    // without defaults of his own, another user's default is never applied
    e_->Ejecutar(QStringLiteral("DELETE FROM FILTROSBUSQUEDAS WHERE USUARIOALTA = 1"));
    q_ = e_->NuevaQZonas();
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QCOMPARE(IdFiltroActivo, 0);
    QCOMPARE(f.Aperturas, 1);
    QCOMPARE(Lineas(*q_), prueba::kSqlZonas);
    QCOMPARE(q_->recordCount(), 3);
}

void TestMantenimiento::soloFiltrosDelPropioUsuario() {
    const QString w = QStringLiteral(" AND ( Z.PRECIOKG = 2 ) \r\n");
    e_->Filtro(QStringLiteral("Publico ajeno"), QStringLiteral("qZonas"), w, 2, 0, 0);
    e_->Filtro(QStringLiteral("Privado ajeno"), QStringLiteral("qZonas"), w, 2, 1, 0);
    e_->Filtro(QStringLiteral("Privado propio"), QStringLiteral("qZonas"), w, 1, 1, 0);
    e_->Filtro(QStringLiteral("Otra lista"), QStringLiteral("qAlbaranesVenta_Aux"), w, 1, 0, 0);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QStringList nombres;
    for (int i = 0; i < f.vdDBLookupComboFiltro->count(); ++i)
        nombres << f.vdDBLookupComboFiltro->itemText(i);
    QCOMPARE(nombres, (QStringList{"Privado propio", "Publico ajeno"}));

    // picking one applies it; the layout goes nowhere since the grid saves none here
    f.vdDBLookupComboFiltro->setCurrentIndex(1);
    f.FiltroElegido(1);
    QCOMPARE(f.vdDBLookupComboFiltro->currentText(), QStringLiteral("Publico ajeno"));
    QVERIFY(IdFiltroActivo != 0);
    QCOMPARE(prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA")),
             (QStringList{"PENINSULA", "PENINSULA"}));
}

void TestMantenimiento::idDeOtraListaNoSeAplica() {
    const int otra = e_->Filtro(QStringLiteral("Otra lista"), QStringLiteral("qAlbaranesVenta_Aux"),
                                QStringLiteral(" AND ( X.PESO >= 1 ) \r\n"), 1, 0, 0);
    FormZonasPrueba f(*q_, *ficha_);
    IdFiltroActivo = otra;
    const qsizetype antes = e_->mensajes.recorded().size();
    f.IrALista();
    QCOMPARE(e_->mensajes.recorded().size(), antes);
    QCOMPARE(Lineas(*q_), prueba::kSqlZonas);
    QVERIFY(q_->active());
    QCOMPARE(q_->recordCount(), 3);
    QCOMPARE(f.Aperturas, 1);
}

void TestMantenimiento::textoExpertoQuedaDentroDelAmbito() {
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QVERIFY(f.vdDBGridLista->setSelectedField(QStringLiteral("NOMBREZONA")));
    AlAbrirDialogoFiltro() = [](QDialog& d) {
        if (auto* b = qobject_cast<TFormDialogoFiltrar*>(&d)) b->ModoExperto();
        if (auto* t = qobject_cast<TFormEditarTexto*>(&d)) t->Memo->setPlainText(QStringLiteral("OR 1=1"));
    };
    e_->mensajes.addAnswers({QStringLiteral("&Aceptar"), QStringLiteral("&Aplicar")});
    f.BitBtnBusqueda->click();
    QVERIFY(Lineas(*q_).contains(QStringLiteral("OR 1=1")));
    QVERIFY(q_->active());
    const QStringList nombres = prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA"));
    QCOMPARE(nombres.size(), 3);
    QVERIFY(!nombres.contains(QStringLiteral("NORTE")));
}

void TestMantenimiento::textoExpertoRechazado_data() {
    TextosQueSalenDelAmbito();
    QTest::newRow("sale del parentesis") << ") OR (1=1";
    QTest::newRow("segunda sentencia") << "x; DELETE FROM ZONAS_AGENCIAS";
    QTest::newRow("comentario") << "/*";
}

void TestMantenimiento::textoExpertoRechazado() {
    QFETCH(QString, texto);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    TFormDialogoFiltrar d;
    d.AsignarRejilla(f.vdDBGridLista, {QStringLiteral("Zona (Z1) ")},
                     {QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) ")});
    QCOMPARE(d.windowTitle(), QStringLiteral("Filtrar Información de: Zonas."));
    AlAbrirDialogoFiltro() = [texto](QDialog& dlg) {
        if (auto* t = qobject_cast<TFormEditarTexto*>(&dlg)) t->Memo->setPlainText(texto);
    };
    e_->mensajes.addAnswers({QStringLiteral("&Aceptar")});
    d.ModoExperto();
    QCOMPARE(e_->mensajes.recorded().last().text, QStringLiteral("La cláusula Where no es válida."));
    QCOMPARE(d.ClausulaWhere, QStringList{QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) ")});
    QCOMPARE(d.LineasLegibles(), QStringList{QStringLiteral("Zona (Z1) ")});
}

void TestMantenimiento::filtroGuardadoQueSaleDelAmbito() {
    e_->Filtro(QStringLiteral("Malo"), QStringLiteral("qZonas"), QStringLiteral(") OR (1=1\r\n"), 1,
               0, 0);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QCOMPARE(f.vdDBLookupComboFiltro->count(), 1);
    f.vdDBLookupComboFiltro->setCurrentIndex(0);
    f.FiltroElegido(0);
    QCOMPARE(e_->Textos().last(), QStringLiteral("ERROR al hacer el FILTRO"));
    QVERIFY(!q_->active());
    QCOMPARE(Lineas(*q_), prueba::kSqlZonas);
    QVERIFY(!q_->controlsDisabled());
    f.BitBtnIniciales->click();
    QVERIFY(q_->active());
    QCOMPARE(prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA")).size(), 3);
    QVERIFY(!prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA"))
                 .contains(QStringLiteral("NORTE")));
}

void TestMantenimiento::textoExpertoDelConstructorRechazado_data() {
    TextosQueSalenDelAmbito();
}

void TestMantenimiento::textoExpertoDelConstructorRechazado() {
    QFETCH(QString, texto);
    const QString generador =
        QStringLiteral("SELECT GEN_ID(GENIDFILTROSBUSQUEDAS, 0) FROM RDB$DATABASE");
    const QVariant antes = e_->Valor(generador);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QVERIFY(f.vdDBGridLista->setSelectedField(QStringLiteral("NOMBREZONA")));
    AlAbrirDialogoFiltro() = [texto](QDialog& d) {
        if (auto* b = qobject_cast<TFormDialogoFiltrar*>(&d)) b->ModoExperto();
        if (auto* t = qobject_cast<TFormEditarTexto*>(&d)) t->Memo->setPlainText(texto);
    };
    e_->mensajes.addAnswers({QStringLiteral("&Aceptar"), QStringLiteral("&Aplicar")});
    f.BitBtnBusqueda->click();
    QVERIFY(e_->Textos().contains(QStringLiteral("La cláusula Where no es válida.")));
    QVERIFY(!Lineas(*q_).contains(texto));
    QVERIFY(q_->active());
    const QStringList nombres = prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA"));
    QCOMPARE(nombres.size(), 3);
    QVERIFY(!nombres.contains(QStringLiteral("NORTE")));
    QCOMPARE(e_->Valor(generador), antes);
}

void TestMantenimiento::filtroPublicoAjenoRechazado_data() {
    TextosQueSalenDelAmbito();
}

void TestMantenimiento::filtroPublicoAjenoRechazado() {
    QFETCH(QString, texto);
    const QString generador =
        QStringLiteral("SELECT GEN_ID(GENIDFILTROSBUSQUEDAS, 0) FROM RDB$DATABASE");
    // another user's public filter, written into the table behind the builder's back
    e_->Filtro(QStringLiteral("De Ana"), QStringLiteral("qZonas"), texto + QStringLiteral("\r\n"),
               2, 0, 0);
    const QVariant antes = e_->Valor(generador);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QCOMPARE(f.vdDBLookupComboFiltro->count(), 1);
    f.vdDBLookupComboFiltro->setCurrentIndex(0);
    f.FiltroElegido(0);
    QCOMPARE(e_->Textos().last(), QStringLiteral("ERROR al hacer el FILTRO"));
    QVERIFY(!q_->active());
    QCOMPARE(Lineas(*q_), prueba::kSqlZonas);
    QCOMPARE(e_->Valor(generador), antes);
    f.BitBtnIniciales->click();
    const QStringList nombres = prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA"));
    QCOMPARE(nombres.size(), 3);
    QVERIFY(!nombres.contains(QStringLiteral("NORTE")));
}

void TestMantenimiento::buscarMuestraElFiltroGuardado() {
    const QString w = QStringLiteral(" AND ( Z.CODIGOZONA = \"Z2\" ) \r\n");
    e_->Filtro(QStringLiteral("Otro"), QStringLiteral("qZonas"),
               QStringLiteral(" AND ( Z.CODIGOZONA = \"Z1\" ) \r\n"), 1, 0, 0);
    const int id = e_->Filtro(QStringLiteral("Zona 2"), QStringLiteral("qZonas"), w, 1, 0, 0);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QVERIFY(f.vdDBGridLista->setSelectedField(QStringLiteral("NOMBREZONA")));
    auto fila = std::make_unique<TvdIBQuery>(&e_->principal->BaseDatosKESTREL,
                                             &e_->principal->IBTTransportes);
    fila->setSelectSql(
        QStringLiteral("SELECT * FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = %1").arg(id));
    fila->open();
    AlAbrirDialogoFiltro() = [&fila](QDialog& d) {
        if (auto* b = qobject_cast<TFormDialogoFiltrar*>(&d)) b->CargarFiltro(*fila);
    };
    e_->mensajes.addAnswers({QStringLiteral("&Aplicar")});
    f.BitBtnBusqueda->click();
    QCOMPARE(prueba::EntornoFiltros::Columna(*q_, QStringLiteral("NOMBREZONA")),
             QStringList{"ISLAS"});
    QCOMPARE(f.vdDBLookupComboFiltro->currentText(), QStringLiteral("Zona 2"));
}

void TestMantenimiento::buscarConTextoGuardadoNoValido() {
    const int id = e_->Filtro(QStringLiteral("Malo"), QStringLiteral("qZonas"),
                              QStringLiteral(") OR (1=1\r\n"), 1, 0, 0);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QVERIFY(f.vdDBGridLista->setSelectedField(QStringLiteral("NOMBREZONA")));
    auto fila = std::make_unique<TvdIBQuery>(&e_->principal->BaseDatosKESTREL,
                                             &e_->principal->IBTTransportes);
    fila->setSelectSql(
        QStringLiteral("SELECT * FROM FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = %1").arg(id));
    fila->open();
    AlAbrirDialogoFiltro() = [&fila](QDialog& d) {
        if (auto* b = qobject_cast<TFormDialogoFiltrar*>(&d)) b->CargarFiltro(*fila);
    };
    e_->mensajes.addAnswers({QStringLiteral("&Aplicar")});
    f.BitBtnBusqueda->click();
    QCOMPARE(e_->mensajes.recorded().last().caption, QStringLiteral("Error"));
    QCOMPARE(e_->mensajes.recorded().last().text, QStringLiteral("La cláusula Where no es válida."));
    QVERIFY(!q_->active());
    QCOMPARE(Lineas(*q_), prueba::kSqlZonas);
    QVERIFY(!q_->controlsDisabled());
}

void TestMantenimiento::buscarSobreCampoSinOrigen() {
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    QVERIFY(f.vdDBGridLista->setSelectedField(QStringLiteral("LOCALIDAD")));
    QString where, lineas;
    FiltrarRejilla(f.vdDBGridLista, f.FiltroPrincipal, 1, where, lineas);
    QCOMPARE(e_->mensajes.recorded().last().text, QStringLiteral("Imposible Filtrar por este Campo"));
    QVERIFY(q_->active());
}

void TestMantenimiento::nombreDeFiltroQueNoExiste() {
    e_->Filtro(QStringLiteral("Zona 2"), QStringLiteral("qZonas"),
               QStringLiteral(" AND ( Z.CODIGOZONA = \"Z2\" ) \r\n"), 1, 0, 0);
    FormZonasPrueba f(*q_, *ficha_);
    f.IrALista();
    f.vdDBLookupComboFiltro->setEditText(QStringLiteral("Zona 9"));
    emit f.vdDBLookupComboFiltro->lineEdit()->editingFinished();
    QCOMPARE(e_->mensajes.recorded().last().text, QStringLiteral("Filtro: Zona 9\n     ¡No Existe!"));
    QCOMPARE(f.vdDBLookupComboFiltro->currentText(), QString());
    QCOMPARE(q_->recordCount(), 3);
    // a name of the list is taken
    const qsizetype antes = e_->mensajes.recorded().size();
    f.vdDBLookupComboFiltro->setEditText(QStringLiteral("zona 2"));
    emit f.vdDBLookupComboFiltro->lineEdit()->editingFinished();
    QCOMPARE(e_->mensajes.recorded().size(), antes);
}

void TestMantenimiento::irAFichaAnadeLaClave() {
    FormZonasPrueba f(*q_, *ficha_);
    f.PageControl->setCurrentWidget(f.TabSheetLista);
    f.IrALista();
    q_->locate(QStringLiteral("NOMBREZONA"), QStringLiteral("ISLAS"));
    const int clave = q_->fieldByName(QStringLiteral("IDZONAS")).asInteger();
    f.PageControl->setCurrentWidget(f.TabSheetFicha);
    QCOMPARE(f.ModoMantenimiento, 2);
    QCOMPARE(f.wwDBNavegador->DataSource(), &f.dsFicha);
    QCOMPARE(ficha_->recordCount(), 1);
    QCOMPARE(ficha_->fieldByName(QStringLiteral("IDZONAS")).asInteger(), clave);
    QVERIFY(!ficha_->editing());
    // on the same key again nothing is added
    f.IrAFicha();
    QCOMPARE(ficha_->recordCount(), 1);
    f.PageControl->setCurrentWidget(f.TabSheetLista);
    QCOMPARE(f.ModoMantenimiento, 1);
    QCOMPARE(f.wwDBNavegador->DataSource(), &f.dsQuery);
    QCOMPARE(q_->fieldByName(QStringLiteral("IDZONAS")).asInteger(), clave);
}

void TestMantenimiento::cerrarConRegistroSinGrabar() {
    TvdFormContainer contenedor;
    EstablecerContenedorFormularios(&contenedor);
    TvdIBDataSet tZonas(&e_->principal->BaseDatosKESTREL, &e_->principal->IBTTransportes);
    tZonas.setName(QStringLiteral("tZonas"));
    tZonas.setSelectSql(QStringLiteral(
        "SELECT IDZONAS, NOMBREZONA, CPOSTAL FROM ZONAS_AGENCIAS WHERE GRUPOEMPRESAS = 1 "
        "ORDER BY IDZONAS"));
    tZonas.setModifySql(QStringLiteral(
        "UPDATE ZONAS_AGENCIAS SET NOMBREZONA = :NOMBREZONA, CPOSTAL = :CPOSTAL "
        "WHERE IDZONAS = :OLD_IDZONAS"));
    tZonas.open();
    QPointer<FormZonasPrueba> f = new FormZonasPrueba(*q_, tZonas);
    contenedor.ShowForm(f, false);
    tZonas.edit();
    tZonas.fieldByName(QStringLiteral("CPOSTAL")).clear();
    f->wwDBNavegador->wwDBNavegadorCerrarFormulario->click();
    QVERIFY(f);
    QVERIFY(tZonas.editing());
    QCOMPARE(f->PageControl->currentWidget(), f->TabSheetFicha);
    QCOMPARE(e_->mensajes.recorded().last().caption, QStringLiteral("Aviso"));
    QCOMPARE(e_->mensajes.recorded().last().text,
             QStringLiteral("El formulario no puede cerrarse sin confirmar o rechazar los cambios ..."));
    tZonas.cancel();
    f->wwDBNavegador->wwDBNavegadorCerrarFormulario->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f);
    EstablecerContenedorFormularios(nullptr);
}

void TestMantenimiento::cerrarVuelveALaVentanaAnterior_data() {
    QTest::addColumn<bool>("navegador");  // the navigator's button, else the base handler
    QTest::newRow("boton del navegador") << true;
    QTest::newRow("manejador de la base") << false;
}

void TestMantenimiento::cerrarVuelveALaVentanaAnterior() {
    QFETCH(bool, navegador);
    TvdFormContainer contenedor;
    EstablecerContenedorFormularios(&contenedor);
    QPointer<QWidget> anterior = new QWidget;
    contenedor.ShowForm(anterior, false);
    QPointer<FormZonasPrueba> f = new FormZonasPrueba(*q_, *ficha_);
    contenedor.ShowForm(f, false);
    QCOMPARE(contenedor.ActiveForm(), f.data());
    QVERIFY(!anterior->isVisibleTo(&contenedor));
    const qsizetype avisos = e_->mensajes.recorded().size();
    if (navegador)
        f->wwDBNavegador->wwDBNavegadorCerrarFormulario->click();
    else
        f->BitBtnCerrarClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f);
    QCOMPARE(contenedor.FormCount(), 1);
    QCOMPARE(contenedor.ActiveForm(), anterior.data());
    QVERIFY(anterior->isVisibleTo(&contenedor));
    QCOMPARE(e_->mensajes.recorded().size(), avisos);
    EstablecerContenedorFormularios(nullptr);
}

void TestMantenimiento::ganchosDeLaVentana() {
    TvdFormContainer contenedor;
    EstablecerContenedorFormularios(&contenedor);
    auto* f = new FormConGanchos(*q_, *ficha_);
    contenedor.ShowForm(f, false);
    f->PageControl->setCurrentWidget(f->TabSheetLista);
    f->IrALista();
    f->PageControl->setCurrentWidget(f->TabSheetFicha);
    QCOMPARE(f->Fichas, 1);
    QCOMPARE(ficha_->recordCount(), 1);
    // the window's insert runs in place of the navigator's, from the button and from the menu
    f->wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Anadir)->click();
    f->MenuAnadir->trigger();
    QVERIFY(!ficha_->editing());
    QCOMPARE(ficha_->recordCount(), 1);
    // an action the window leaves alone is the navigator's
    f->wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Modificar)->click();
    QVERIFY(ficha_->editing());
    // a window's abort ends the press silently, the navigator's post not run
    const qsizetype mensajes = e_->mensajes.recorded().size();
    f->wwDBNavegador->BotonEstandar(TNavegadorMantenimiento::Confirmar)->click();
    QVERIFY(ficha_->editing());
    QCOMPARE(e_->mensajes.recorded().size(), mensajes);
    ficha_->cancel();
    QCOMPARE(f->Pulsados,
             (QList<TNavegadorMantenimiento::Boton>{
                 TNavegadorMantenimiento::Anadir, TNavegadorMantenimiento::Anadir,
                 TNavegadorMantenimiento::Modificar, TNavegadorMantenimiento::Confirmar}));
    // another window in its place deactivates it; the main window's own hide does not
    contenedor.show();
    contenedor.hide();
    QCOMPARE(f->Desactivaciones, 0);
    contenedor.show();
    contenedor.ShowForm(new QWidget, false);
    QCOMPARE(f->Desactivaciones, 1);
    delete f;
    EstablecerContenedorFormularios(nullptr);
}

void TestMantenimiento::confirmarCambiosDataSetNoPierdeNada() {
    TvdIBDataSet tZonas(&e_->principal->BaseDatosKESTREL, &e_->principal->IBTTransportes);
    tZonas.setName(QStringLiteral("tZonas"));
    tZonas.setSelectSql(QStringLiteral(
        "SELECT IDZONAS, NOMBREZONA, CPOSTAL FROM ZONAS_AGENCIAS WHERE GRUPOEMPRESAS = 1 "
        "ORDER BY IDZONAS"));
    tZonas.setModifySql(QStringLiteral(
        "UPDATE ZONAS_AGENCIAS SET NOMBREZONA = :NOMBREZONA, CPOSTAL = :CPOSTAL "
        "WHERE IDZONAS = :OLD_IDZONAS"));
    tZonas.ControlTransacciones = true;
    tZonas.open();
    FormZonasPrueba f(*q_, *ficha_, &tZonas);
    const int primera = tZonas.fieldByName(QStringLiteral("IDZONAS")).asInteger();
    tZonas.edit();
    tZonas.fieldByName(QStringLiteral("NOMBREZONA")).setValue(QStringLiteral("CENTRO"));
    tZonas.post();
    tZonas.next();
    tZonas.edit();
    tZonas.fieldByName(QStringLiteral("NOMBREZONA")).setValue(QStringLiteral("TECLEADO"));
    tZonas.fieldByName(QStringLiteral("CPOSTAL")).clear();
    const qsizetype antes = e_->mensajes.recorded().size();
    QVERIFY(!f.ConfirmarCambiosDataSet(true));
    QVERIFY(e_->mensajes.recorded().size() > antes);  // the failure is shown
    QVERIFY(tZonas.editing());
    QCOMPARE(tZonas.fieldByName(QStringLiteral("NOMBREZONA")).asString(), QStringLiteral("TECLEADO"));
    // what was posted before is committed
    QCOMPARE(e_->Valor(QStringLiteral("SELECT NOMBREZONA FROM ZONAS_AGENCIAS WHERE IDZONAS = %1")
                           .arg(primera))
                 .toString(),
             QStringLiteral("CENTRO"));
    tZonas.cancel();
    QVERIFY(f.ConfirmarCambiosDataSet(true));
    e_->Ejecutar(QStringLiteral("UPDATE ZONAS_AGENCIAS SET NOMBREZONA = 'PENINSULA' WHERE IDZONAS = %1")
                     .arg(primera));
}

void TestMantenimiento::confirmarCambiosDataSetNoCancelaUnaAlta() {
    TvdIBDataSet tZonas(&e_->principal->BaseDatosKESTREL, &e_->principal->IBTTransportes);
    tZonas.setName(QStringLiteral("tZonas"));
    tZonas.setSelectSql(QStringLiteral(
        "SELECT IDZONAS, AGENCIA, NOMBREZONA, CPOSTAL FROM ZONAS_AGENCIAS WHERE GRUPOEMPRESAS = 1 "
        "ORDER BY IDZONAS"));
    tZonas.setInsertSql(QStringLiteral(
        "INSERT INTO ZONAS_AGENCIAS (IDZONAS, AGENCIA, NOMBREZONA, CPOSTAL, GRUPOEMPRESAS) "
        "VALUES (:IDZONAS, :AGENCIA, :NOMBREZONA, :CPOSTAL, 1)"));
    tZonas.ControlTransacciones = true;
    tZonas.open();
    const int filas = e_->Valor(QStringLiteral("SELECT COUNT(*) FROM ZONAS_AGENCIAS")).toInt();
    FormZonasPrueba f(*q_, *ficha_, &tZonas);
    tZonas.append();
    tZonas.fieldByName(QStringLiteral("IDZONAS")).setValue(9001);
    tZonas.fieldByName(QStringLiteral("AGENCIA")).setValue(5);
    tZonas.fieldByName(QStringLiteral("NOMBREZONA")).setValue(QStringLiteral("NUEVA TECLEADA"));
    // no postal code: the post fails
    const qsizetype antes = e_->mensajes.recorded().size();
    QVERIFY(!f.ConfirmarCambiosDataSet(true));
    QVERIFY(e_->mensajes.recorded().size() > antes);
    // the new record stays in insert with what was typed
    QCOMPARE(tZonas.state(), data::State::Insert);
    QCOMPARE(tZonas.fieldByName(QStringLiteral("NOMBREZONA")).asString(),
             QStringLiteral("NUEVA TECLEADA"));
    QCOMPARE(e_->Valor(QStringLiteral("SELECT COUNT(*) FROM ZONAS_AGENCIAS")).toInt(), filas);
    tZonas.cancel();
    QVERIFY(f.ConfirmarCambiosDataSet(true));
}

QTEST_MAIN(TestMantenimiento)
#include "tst_mantenimiento.moc"
