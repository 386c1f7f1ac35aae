/*
 * Drives the opening, closing and dispatch of hosted windows against a real form container, with a
 * scripted message service that records what would have been shown. init() builds a new container
 * and service for each test and registers both globally; cleanup() takes them down and resets the
 * global factory table, so no test sees another's callbacks. Windows come from Fabrica(), whose
 * callable counts its runs in creadas_. Tests pass it straight to AbrirFormularioAlojado or put it
 * in Fabricas() and open through the shell's functions.
 */
#include "components/contenedor/tvdformcontainer.h"
#include "platform/data/memorydataset.h"
#include "platform/db/error.h"
#include "platform/ui/guard.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/despachomodos.h"
#include "shell/mensajes.h"
#include "shell/rutinasventanas.h"

#include <QApplication>
#include <QtTest>

#include <stdexcept>

namespace {

// The stand-in for a working window.
class VentanaPrueba : public QWidget, public VentanaAlojable {
public:
    explicit VentanaPrueba(bool Mantenimiento = false) : mantenimiento_(Mantenimiento) {
        // The fixed size is what the centred position expected in cerrarMuestraLaAnteriorCentrada
        // is worked out from.
        resize(100, 50);
    }
    bool EsVentanaMantenimiento() const override { return mantenimiento_; }

private:
    bool mantenimiento_;
};

// overrideCursor() returns null when no override is set, so the pointer is tested before its shape
// is read.
bool HayCursorEspera() {
    const QCursor* Cursor = QApplication::overrideCursor();
    return Cursor && Cursor->shape() == Qt::WaitCursor;
}

}  // namespace

class TestRutinasVentanas : public QObject {
    Q_OBJECT

    TvdFormContainer* contenedor_ = nullptr;
    ui::ScriptedMessageService* guion_ = nullptr;
    ui::ScopedMessages* mensajes_ = nullptr;
    int creadas_ = 0;
    bool cursorAlPreparar_ = false;

    // The callable copies the two settings, so it can be stored and run after Fabrica() has
    // returned; it holds the test object by pointer for the count.
    CrearVentana Fabrica(bool Mantenimiento = false,
                         TFormContainerFormAlign Alineacion = fcfaDefault) {
        return [this, Mantenimiento, Alineacion](TvdFormContainer& Contenedor) {
            ++creadas_;
            auto* Ventana = new VentanaPrueba(Mantenimiento);
            Ventana->setParent(&Contenedor);
            // Set before the window is handed over, so the alignment is already there when it is
            // first shown.
            Ventana->AlineamientoFormulario = Alineacion;
            return Ventana;
        };
    }

private slots:
    void init() {
        contenedor_ = new TvdFormContainer;
        contenedor_->resize(400, 300);
        // isVisible() is true for a child only while its ancestors are visible too, so the
        // container has to be shown for the visibility checks.
        contenedor_->show();
        EstablecerContenedorFormularios(contenedor_);
        guion_ = new ui::ScriptedMessageService;
        mensajes_ = new ui::ScopedMessages(*guion_);
        creadas_ = 0;
        cursorAlPreparar_ = false;
    }
    void cleanup() {
        // Run after each test, so an opening that leaves its wait cursor set fails whichever way
        // it ended, by success, exception or abort.
        QVERIFY(!QApplication::overrideCursor());
        // mensajes_ was built on a reference to *guion_, so it goes first.
        delete mensajes_;
        delete guion_;
        // Unregistered before it is deleted, so the global registration does not point at a
        // destroyed container.
        EstablecerContenedorFormularios(nullptr);
        delete contenedor_;
        Fabricas() = FabricasVentanas();
    }

    void primeraAperturaCreaYMuestra() {
        QPointer<QWidget> Instancia;
        // The cursor is sampled inside the preparation callback, because the wait cursor is in
        // force only while the opening runs.
        AbrirFormularioAlojado(Instancia, Fabrica(true, fcfaTopLeft),
                               [this] { cursorAlPreparar_ = HayCursorEspera(); });
        QVERIFY(cursorAlPreparar_);
        QVERIFY(Instancia);
        QCOMPARE(contenedor_->ActiveForm(), Instancia.data());
        QVERIFY(Instancia->isVisible());
        QCOMPARE(Instancia->pos(), QPoint(0, 0));  // its own alignment
        QCOMPARE(creadas_, 1);
        QVERIFY(guion_->recorded().isEmpty());
    }

    void segundaAperturaSiendoActualNoHaceNada() {
        QPointer<QWidget> Instancia;
        int Preparadas = 0, Aplicadas = 0;
        // The second round finds the window already active, so neither the factory nor the two
        // callbacks run again and each count stays at 1.
        for (int i = 0; i < 2; ++i)
            AbrirFormularioAlojado(Instancia, Fabrica(), [&] { ++Preparadas; },
                                   [&](QWidget&) { ++Aplicadas; });
        QCOMPARE(creadas_, 1);
        QCOMPARE(Preparadas, 1);
        QCOMPARE(Aplicadas, 1);
        QCOMPARE(contenedor_->FormCount(), 1);
    }

    void abrirAbrirCerrarVuelveALaAnterior() {
        QPointer<QWidget> A, B;
        AbrirFormularioAlojado(A, Fabrica(true, fcfaTopLeft), {});
        AbrirFormularioAlojado(B, Fabrica(), {});
        QCOMPARE(contenedor_->ActiveForm(), B.data());
        QVERIFY(!A->isVisible());
        // Moved away so that (0, 0) after the close proves that the window was aligned again and
        // not just left where it was.
        A->move(50, 50);
        CerrarFormularioAlojado(B);
        QCOMPARE(contenedor_->ActiveForm(), A.data());
        QVERIFY(A->isVisible());
        QCOMPARE(A->pos(), QPoint(0, 0));  // a maintenance window keeps its own alignment
        // An open after the close creates the window again, whether or not the old one is gone
        QPointer<QWidget> Cerrada = B;
        AbrirFormularioAlojado(B, Fabrica(), {});
        QCOMPARE(creadas_, 3);
        QVERIFY(B != Cerrada);
        // Delivers the pending deferred deletes by hand, since no event loop runs here to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Cerrada);  // the guarded pointer cleared with its window
        QCOMPARE(contenedor_->ActiveForm(), B.data());
    }

    void cerrarMuestraLaAnteriorCentrada() {
        QPointer<QWidget> A, B;
        AbrirFormularioAlojado(A, Fabrica(false, fcfaTopLeft), {});
        AbrirFormularioAlojado(B, Fabrica(), {});
        CerrarFormularioAlojado(B);
        QCOMPARE(contenedor_->ActiveForm(), A.data());
        // Not a maintenance window, so it comes back centred in spite of its fcfaTopLeft: x = (400
        // - 100) / 2 = 150, y = (300 - 50) / 2 = 125.
        QCOMPARE(A->pos(), QPoint(150, 125));
        CerrarFormularioAlojado(A);
        QCOMPARE(contenedor_->FormCount(), 0);
        QVERIFY(guion_->recorded().isEmpty());
    }

    void creacionFallidaMuestraErrorGeneral() {
        QPointer<QWidget> Instancia;
        // An exception from the factory does not reach the caller: it ends as one recorded
        // message, with the guarded pointer null and the container empty.
        AbrirFormularioAlojado(
            Instancia,
            [](TvdFormContainer&) -> QWidget* { throw std::runtime_error("sin memoria de formas"); },
            {});
        QVERIFY(!Instancia);
        QCOMPARE(contenedor_->FormCount(), 0);
        QCOMPARE(guion_->recorded().size(), 1);
        QVERIFY(guion_->recorded().at(0).text.startsWith(QStringLiteral("Error General")));
        QVERIFY(guion_->recorded().at(0).text.contains(QStringLiteral("sin memoria de formas")));
    }

    void abortoSilenciosoEnPreparacionMuestraLaVentana() {
        QPointer<QWidget> Instancia;
        // ui::Abort ends only the preparation, without a message; the window is still created and
        // shown.
        AbrirFormularioAlojado(Instancia, Fabrica(), [] { throw ui::Abort(); });
        QVERIFY(Instancia);
        QCOMPARE(contenedor_->ActiveForm(), Instancia.data());
        QVERIFY(guion_->recorded().isEmpty());
    }

    void otroErrorEnPreparacionAvisaYMuestra() {
        QPointer<QWidget> Instancia;
        AbrirFormularioAlojado(Instancia, Fabrica(),
                               [] { throw std::runtime_error("Fallo al preparar"); });
        QVERIFY(Instancia);
        QCOMPARE(contenedor_->ActiveForm(), Instancia.data());
        QCOMPARE(guion_->recorded().size(), 1);
        QCOMPARE(guion_->recorded().at(0).caption, QStringLiteral("Aviso"));
        // the message, a blank and the last error code
        QVERIFY(QRegularExpression(QStringLiteral("^Fallo al preparar -?\\d+$"))
                    .match(guion_->recorded().at(0).text)
                    .hasMatch());
    }

    void errorDeBaseDeDatosTerminaSinMostrar() {
        QPointer<QWidget> Instancia;
        bool Abortada = false;
        // A database error is reported and then leaves the opening as ui::Abort, unlike other
        // exceptions in the preparation. That creadas_ stays 0 also shows that the preparation
        // runs before the factory.
        try {
            AbrirFormularioAlojado(Instancia, Fabrica(),
                                   [] { throw db::Error(QStringLiteral("tabla bloqueada")); });
        } catch (const ui::Abort&) {
            Abortada = true;
        }
        QVERIFY(Abortada);
        QVERIFY(!Instancia);
        QCOMPARE(creadas_, 0);
        QVERIFY(!guion_->recorded().isEmpty());
    }

    void sinFabricaSoloPrepara() {
        int Preparadas = 0;
        // A failed QCOMPARE in here returns only from the lambda, so Preparadas stays 0 and the
        // check after the call fails as well.
        Fabricas().PrepararMantenimientoZonas = [&](int Agencia, int Almacen) {
            QCOMPARE(Agencia, 4);
            QCOMPARE(Almacen, 7);
            ++Preparadas;
        };
        DespachoModos Despacho;
        ConectarVentanasDespacho(Despacho);
        // The three openers are connected even though the factory table holds no function that
        // creates a window.
        QVERIFY(Despacho.AbrirMantenimientoZonas && Despacho.AbrirMantenimientoEtiquetas &&
                Despacho.AbrirExpediciones);
        Despacho.AbrirMantenimientoZonas(4, 7);
        QCOMPARE(Preparadas, 1);
        QVERIFY(!FormMantenimientoZonas);
        QCOMPARE(contenedor_->FormCount(), 0);
    }

    void expedicionesSiendoActualNoCambiaNada() {
        QList<int> Clientes;
        Fabricas().CrearExpediciones = Fabrica();
        Fabricas().AsignarExpediciones = [&](QWidget&, int IdCliente, const QString& Codigo,
                                             bool DesdeMenu) {
            QCOMPARE(Codigo, QStringLiteral("SEUR"));
            QVERIFY(DesdeMenu);
            Clientes << IdCliente;
        };
        AbrirExpediciones(12, QStringLiteral("SEUR"), true);
        AbrirExpediciones(13, QStringLiteral("SEUR"), true);
        // The second call finds the window current and assigns nothing, so customer 13 does not
        // appear.
        QCOMPARE(Clientes, QList<int>{12});
        QCOMPARE(contenedor_->ActiveForm(), FormExpediciones.data());
        CerrarFormularioAlojado(FormExpediciones);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!FormExpediciones);
    }

    void sentenciaAgenciaAlmacen() {
        QCOMPARE(SentenciaAgenciaAlmacen(3, 12),
                 (QStringList{
                     "SELECT AGT.NOMBRE AS NOMBREAGENCIA, AGT.CODIGO AS CODIGOAGENCIA,",
                     "A.CODIGO AS CODIGOALMACEN, A.NOMBRE AS NOMBREALMACEN, A.CODIGOPOSTAL,",
                     "A.LOCALIDAD FROM AGENCIASTRANSPORTE AGT, ALMACENES A",
                     "WHERE (AGT.IDAGENCIASTRANSPORTE = 3)", "AND (A.IDALMACENES = 12)"}));
    }

    void situarEtiqueta_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("actual");
        // After the three appends the current record is the last one, 30. An existing id moves to
        // its record, an unknown one adds a fourth, and 0 leaves the position at 30.
        QTest::newRow("existe") << 20 << 3 << 20;
        QTest::newRow("falta: se añade") << 99 << 4 << 99;
        QTest::newRow("cero: nada") << 0 << 3 << 30;
    }
    void situarEtiqueta() {
        QFETCH(int, id);
        QFETCH(int, filas);
        QFETCH(int, actual);
        data::MemoryDataSet Rx;
        Rx.addField(QStringLiteral("IDALBARANESVENTA_AUX"), data::FieldType::Integer);
        Rx.addField(QStringLiteral("NOMBRE"), data::FieldType::String, 10);
        Rx.open();
        for (int i : {10, 20, 30}) Rx.appendRecord({i, QStringLiteral("n")});
        SituarEtiqueta(Rx, id);
        QCOMPARE(Rx.recordCount(), filas);
        QCOMPARE(Rx.fieldByName(QStringLiteral("IDALBARANESVENTA_AUX")).asInteger(), actual);
        // The added record carries only the id; the other field stays null.
        if (id == 99) QVERIFY(Rx.fieldByName(QStringLiteral("NOMBRE")).isNull());
    }
};

QTEST_MAIN(TestRutinasVentanas)
#include "tst_rutinasventanas.moc"
