// The shipment list: its fields, the load from both selection queries, the tick total and the
// un-confirmation of a shipment by unticking it.
#include "shell/TDatos.h"
#include "shipments/listaexpediciones.h"
#include "shipments/seleccionexpediciones.h"
#include "support/entornoexpediciones.h"

#include <QtTest>

#include <algorithm>
#include <memory>

// Runs the shipment list against a test database and compares what it shows, totals and writes
// back with the stored rows. Tests typically change rows with SQL, set Criterios, call
// AplicarSeleccion and then read RxExpediciones, the table in TDatos that the list fills. That
// table has one current row, so a field read means nothing until situar or a loop has placed the
// cursor. Answers to questions are queued before the action that asks them, and SQL changes must
// come before the load that should show them.
class TestListaExpediciones : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and cleanup after it, so each test gets its own
    // environment and list, and ticks or criteria set in one don't reach the next.
    void init();
    void cleanup();

    void camposDeLaLista();
    void cargaDeAlbaranesYDevoluciones();
    void pesoYServicioDeLaLista();
    void soloAlbaranesConSoloDevoluciones();
    void ningunRegistro();
    void totalDeBultos();
    void desconfirmarConMotivo();
    void desconfirmarCancelado();
    void eliminarSeleccionCancelada();
    void documentosDeUnaExpedicion();
    void destinatariosConNulos();
    void filaActualYTotalTrasLaCarga();

private:
    bool situar(int expedicion);
    // Members are destroyed in reverse order of declaration. Keep the environment first, so that
    // the list, which is built on its datos(), goes before it.
    std::unique_ptr<testsupport::EntornoExpediciones> e_;
    std::unique_ptr<TListaExpediciones> lista_;
};

void TestListaExpediciones::init() {
    e_ = std::make_unique<testsupport::EntornoExpediciones>();
    lista_ = std::make_unique<TListaExpediciones>(e_->datos());
}

void TestListaExpediciones::cleanup() {
    // The list goes first because it was constructed from the environment's TDatos. Without this
    // reset, the next init would replace the environment while the old list still existed.
    lista_.reset();
    e_.reset();
}

// Scans from the first row and stops on the match, so success leaves the cursor on that shipment
// for the field reads that follow. On failure the cursor is left at the end, which is why callers
// wrap the call in QVERIFY.
bool TestListaExpediciones::situar(int expedicion) {
    data::DataSet& l = e_->datos().RxExpediciones;
    for (l.first(); !l.eof(); l.next())
        if (l.fieldByName("IdAlbaranesVenta_Aux").asInteger() == expedicion) return true;
    return false;
}

void TestListaExpediciones::camposDeLaLista() {
    data::DataSet& l = e_->datos().RxExpediciones;
    const QStringList nombres = l.fieldNames();
    // The count and the fixed positions pin the field order, so adding or moving a field means
    // updating these numbers. Indexes start at 0: at(14) is the fifteenth field.
    QCOMPARE(nombres.size(), 62);
    QCOMPARE(nombres.first(), QString("NombreCliente"));
    QCOMPARE(nombres.at(14), QString("Seleccionar"));
    QCOMPARE(nombres.at(44), QString("ID_CABRMACLIENTE"));
    QCOMPARE(nombres.last(), QString("REEMBOLSO_IMPORTE"));
    // every spelling finds the same field
    QCOMPARE(&l.fieldByName("Valor_Seguro_SEUR"), &l.fieldByName("valor_seguro_seur"));
    // Addresses are compared, not values: two spellings must give the very same field object, as
    // two separate fields could hold equal contents.
    QCOMPARE(&l.fieldByName("CLAVE_SEGURO_SEUR"), &l.fieldByName("Clave_Seguro_Seur"));
    QCOMPARE(l.fieldByName("IdAlbaranesVenta_Aux").displayLabel(), QString("Nº Expedición"));
    QCOMPARE(l.fieldByName("PlataformaDestino_SEUR").displayLabel(),
             QString("Plataforma Destio SEUR"));
    QCOMPARE(l.fieldByName("COSTE_PORTES").displayFormat(), QString("#,##0.000"));
    QCOMPARE(l.fieldByName("FechaEnvio").displayFormat(), QString("dd/mm/yyyy"));
    QCOMPARE(l.fieldByName("Cliente").displayLabel(), QString("Id Cliente"));
    // The client id and the note id are in the table for the code to use but hidden from the user,
    // while the notes column is shown.
    QVERIFY(!l.fieldByName("Cliente").visible());
    QVERIFY(!l.fieldByName("AlbaranVenta").visible());
    QVERIFY(l.fieldByName("Notas").visible());
}

void TestListaExpediciones::cargaDeAlbaranesYDevoluciones() {
    // The criteria are read when the selection is applied, so the mode has to be set first.
    lista_->Criterios.Modo = ModoPendienteEnviar;
    lista_->AplicarSeleccion();
    QCOMPARE(lista_->vacio, 0);
    TDatos& d = e_->datos();
    data::DataSet& l = d.RxExpediciones;
    QCOMPARE(l.recordCount(), 8);  // notes 1, 2, 4, 6, 9, the label, returns 1 and 2
    // Both queries are closed once their rows have been copied, so from here on the list stands on
    // its own copy.
    QVERIFY(!d.qExpediciones.active());
    QVERIFY(!d.qExpedicionesRMA.active());

    QVERIFY(situar(e_->expedicionDeAlbaran(1)));
    QCOMPARE(l.fieldByName("AlbaranVenta").asInteger(), 1);
    QCOMPARE(l.fieldByName("NumeroAlbaran").asInteger(), 1);
    QCOMPARE(l.fieldByName("SerieAlbaran").asString(), QString("A"));
    QCOMPARE(l.fieldByName("ReferenciaAlbaran").asString(), QString("PED-1001"));
    QCOMPARE(l.fieldByName("NotasAlbaran").asString(), QString("Entregar por la mañana"));
    QCOMPARE(l.fieldByName("EnvioA").asString(), QString("Tienda Princesa"));
    QCOMPARE(l.fieldByName("NombreAgencia").asString(), QString("TRANSPORTES PROPIOS"));
    QCOMPARE(l.fieldByName("NombreAlmacen").asString(), QString("Almacén Central"));
    QCOMPARE(l.fieldByName("CPAlmacenOrigen").asString(), QString("28021"));
    QCOMPARE(l.fieldByName("Es_RMA_Texto").asString(), QString("NO"));
    QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 1);
    QCOMPARE(l.fieldByName("Agrupado").asInteger(), 0);
    QCOMPARE(l.fieldByName("Cliente").asInteger(), 1);
    QCOMPARE(l.fieldByName("NombreCliente").asString(), QString("Tienda Princesa"));
    QCOMPARE(l.fieldByName("CPostal").asString(), QString("28008"));
    QCOMPARE(l.fieldByName("Peso").asFloat(), 20.0);
    QCOMPARE(l.fieldByName("Bultos").asFloat(), 2.0);

    // A return fills the same columns from its own document: series R, a DEV reference and the id
    // in ID_CABRMACLIENTE, with the note id left NULL.
    QVERIFY(situar(e_->expedicionDeRMA(1)));
    QCOMPARE(l.fieldByName("Es_RMA").asInteger(), 1);
    QCOMPARE(l.fieldByName("Es_RMA_Texto").asString(), QString("SI"));
    QCOMPARE(l.fieldByName("ID_CABRMACLIENTE").asInteger(), 1);
    QCOMPARE(l.fieldByName("ReferenciaAlbaran").asString(), QString("DEV-1001"));
    QCOMPARE(l.fieldByName("SerieAlbaran").asString(), QString("R"));
    QVERIFY(l.fieldByName("AlbaranVenta").isNull());
    // returns have no note notes, recipient of the note or warehouse address
    QVERIFY(l.fieldByName("NotasAlbaran").isNull());
    QVERIFY(l.fieldByName("EnvioA").isNull());
    QVERIFY(l.fieldByName("DireccionAlmacen").isNull());

    QVERIFY(situar(e_->expedicionDeRMA(2)));
    QCOMPARE(l.fieldByName("Es_Cliente_Ocasional").asInteger(), 1);

    // every row ticked, the total holds every package
    int bultos = 0;
    // The sum is worked out again from the rows, so it checks the running total kept during the
    // load by a separate route.
    for (l.first(); !l.eof(); l.next()) {
        QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 1);
        bultos += int(l.fieldByName("Bultos").asFloat());
    }
    QCOMPARE(d.TotalBultosExpedicion, bultos);
    QVERIFY(lista_->SumarBultos());
    // Nothing is pending while all rows are ticked; desconfirmarConMotivo shows the opposite after
    // one untick.
    QVERIFY(!lista_->SeleccionPendiente());
    // only the tick and the notes stay writable
    QVERIFY(l.fieldByName("Bultos").readOnly());
    QVERIFY(!l.fieldByName("Seleccionar").readOnly());
    QVERIFY(!l.fieldByName("Notas").readOnly());
}

void TestListaExpediciones::pesoYServicioDeLaLista() {
    const int s4 = e_->expedicionDeAlbaran(4);
    const int s9 = e_->expedicionDeAlbaran(9);
    // A weight below one unit and a NULL service exercise the replacement values: 0.4 would round
    // to 0 but is listed as 1, and the missing service is listed as 001.
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET PESO = 0.4, SERVICIO_CONTRATADO_SEUR = NULL "
                         "WHERE IDALBARANESVENTA_AUX = %1").arg(s4));
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET SERVICIO_CONTRATADO_SEUR = '031', "
                         "NOMBREPRODUCTO_SEUR = 'Producto dos' WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(s9));
    // The load works on the stored columns, so both updates have to come before it.
    lista_->AplicarSeleccion();
    data::DataSet& l = e_->datos().RxExpediciones;
    QVERIFY(situar(s4));
    QCOMPARE(l.fieldByName("Peso").asFloat(), 1.0);
    QCOMPARE(l.fieldByName("Servicio_Contratado_SEUR").asString(), QString("001"));
    QCOMPARE(l.fieldByName("Codigo_Producto_SEUR").asString(), QString("002"));
    QVERIFY(situar(s9));
    // A half goes to the nearest even number, so 2.5 gives 2 where ordinary rounding up of halves
    // would give 3.
    QCOMPARE(l.fieldByName("Peso").asFloat(), 2.0);  // 2.5 to the even neighbour
    QCOMPARE(l.fieldByName("Servicio_Contratado_SEUR").asString(), QString("031"));
    QCOMPARE(l.fieldByName("Nombre_Producto_SEUR").asString(), QString("Producto dos"));
    QCOMPARE(l.fieldByName("Destinatario_TipoServicio").asString(), QString("93"));
    // with decimals asked for in the SEUR settings, the weight stays as stored
    e_->ejecutar("UPDATE TRANS_AGENCIASINTEGRACION SET DECIMALES_PESO_SN = 1 "
                 "WHERE ID_EMPRESA = 1 AND CLAVEINTEGRACION = '01'");
    // The setting takes effect on a new load, so the selection is applied again. It is put back
    // before the checks because a failing QVERIFY returns from the test at once and would skip the
    // restore.
    lista_->AplicarSeleccion();
    e_->ejecutar("UPDATE TRANS_AGENCIASINTEGRACION SET DECIMALES_PESO_SN = 0 "
                 "WHERE ID_EMPRESA = 1 AND CLAVEINTEGRACION = '01'");
    QVERIFY(situar(s4));
    // With decimals on, neither the rounding nor the minimum of 1 applies: the same shipment that
    // showed 1 now shows 0.4.
    QCOMPARE(l.fieldByName("Peso").asFloat(), 0.4);
}

void TestListaExpediciones::soloAlbaranesConSoloDevoluciones() {
    // Only notes are asked for, but the other criteria match just a return. The list ends with no
    // rows, yet vacio stays 0 and no message appears, unlike in ningunRegistro.
    lista_->Criterios.AlbaranesORma = ListarAlbaranes;
    lista_->Criterios.IdCliente = 1;
    lista_->Criterios.Modo = ModoTodo;
    lista_->Criterios.TipoAlbaran = EstadoFacturados;  // no note of client 1; return 1 is "C"
    // The result is dropped on purpose: this call clears earlier messages, so the next one returns
    // just those raised by AplicarSeleccion.
    e_->mensajesNuevos();
    lista_->AplicarSeleccion();
    QCOMPARE(e_->mensajesNuevos(), QStringList());
    QCOMPARE(lista_->vacio, 0);
    QCOMPARE(e_->datos().RxExpediciones.recordCount(), 0);
    QVERIFY(!e_->datos().qExpedicionesRMA.active());
}

void TestListaExpediciones::ningunRegistro() {
    // IdAlmacen is paired with the SeleccionarAlmacen switch. Warehouse 2 has no shipments, which
    // gives an empty result with the message and vacio at 1.
    lista_->Criterios.SeleccionarAlmacen = true;
    lista_->Criterios.IdAlmacen = 2;
    e_->mensajesNuevos();
    lista_->AplicarSeleccion();
    QCOMPARE(e_->mensajesNuevos(),
             QStringList{"No existe ningún registro con esas especificaciones."});
    QCOMPARE(lista_->vacio, 1);
    QCOMPARE(e_->datos().RxExpediciones.recordCount(), 0);
}

void TestListaExpediciones::totalDeBultos() {
    lista_->AplicarSeleccion();
    TDatos& d = e_->datos();
    data::DataSet& l = d.RxExpediciones;
    // Kept as the baseline, so the checks below are about differences and survive a change in the
    // test data's overall total.
    const int total = d.TotalBultosExpedicion;
    // Set after the load and before the edit, as in the other tests that change a single tick by
    // hand.
    lista_->TickEnfocado = true;
    QVERIFY(situar(e_->expedicionDeAlbaran(1)));
    // A value can only be set in edit state. Changing the tick posts the row by itself, so there
    // is no post call here and a second edit is needed before ticking again.
    l.edit();
    l.fieldByName("Seleccionar").setValue(0);
    // the change posted the row at once and unmarked it
    QCOMPARE(l.state(), data::State::Browse);
    // The shipment of note 1 has 2 packages, so unticking it takes exactly 2 off and ticking it
    // again below restores the total.
    QCOMPARE(d.TotalBultosExpedicion, total - 2);
    QCOMPARE(l.fieldByName("Seleccionar").displayLabel(), QString("Seleccionar"));
    l.edit();
    l.fieldByName("Seleccionar").setValue(1);
    QCOMPARE(d.TotalBultosExpedicion, total);
    // The flag is true again after both changes. Left false, it would show that a change had not
    // finished restoring it.
    QVERIFY(d.EjecutarChangeRxExpediciones);
    // In this mode the whole list is unticked without an answer being queued; with confirmed
    // shipments, eliminarSeleccionCancelada has to supply one.
    lista_->EliminarSeleccion();
    QCOMPARE(d.TotalBultosExpedicion, 0);
    QCOMPARE(lista_->MarcadasConBultos(), 0);
    lista_->SeleccionarTodos();
    QCOMPARE(d.TotalBultosExpedicion, total);
    QCOMPARE(lista_->MarcadasConBultos(), l.recordCount());
}

void TestListaExpediciones::desconfirmarConMotivo() {
    const int s1 = e_->expedicionDeAlbaran(1);
    // The row is made a confirmed shipment with date, driver and plate filled in, so the test can
    // see each of them cleared. The old note is there to show that the reason replaces it.
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET STATUSENVIO = 1, FECHAENVIO = "
                         "'2024-03-15 00:00:00', CONDUCTOR = 'Ana', MATRICULA = '1234-ABC', "
                         "NOTAS = 'antes' WHERE IDALBARANESVENTA_AUX = %1").arg(s1));
    lista_->Criterios.Modo = ModoConfirmadas;
    lista_->AplicarSeleccion();
    TDatos& d = e_->datos();
    data::DataSet& l = d.RxExpediciones;
    const int total = d.TotalBultosExpedicion;
    lista_->TickEnfocado = true;
    QVERIFY(situar(s1));
    // The answer must be waiting before the tick changes, because setValue itself asks for the
    // reason and would find none if this came later.
    e_->mensajes().addAnswers({"Retrasado"});
    l.edit();
    l.fieldByName("Seleccionar").setValue(0);
    e_->confirmarPrograma();
    // The empty QVariants stand for NULL: date, driver and plate are cleared in the table, the
    // status returns to 0 and the note is now the reason alone.
    QCOMPARE(e_->fila(QString("SELECT STATUSENVIO, FECHAENVIO, CONDUCTOR, MATRICULA, NOTAS FROM "
                              "ALBARANESVENTA_AUX WHERE IDALBARANESVENTA_AUX = %1").arg(s1)),
             (QVariantList{0, QVariant(), QVariant(), QVariant(), QString("Retrasado")}));
    QVERIFY(lista_->SeleccionPendiente());
    QVERIFY(!lista_->ConfirmacionPosible());
    QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 0);
    // The list row is brought up to date as well as the database, so no new load is needed to see
    // the reason.
    QCOMPARE(l.fieldByName("Notas").asString(), QString("Retrasado"));
    QCOMPARE(d.TotalBultosExpedicion, total - 2);
    QVERIFY(d.EjecutarChangeRxExpediciones);
    QVERIFY(d.IncidenciasExpediciones);
}

void TestListaExpediciones::desconfirmarCancelado() {
    const int s1 = e_->expedicionDeAlbaran(1);
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET STATUSENVIO = 1, FECHAENVIO = "
                         "'2024-03-15 00:00:00', CONDUCTOR = 'Ana', MATRICULA = '1234-ABC' "
                         "WHERE IDALBARANESVENTA_AUX = %1").arg(s1));
    lista_->Criterios.Modo = ModoConfirmadas;
    lista_->AplicarSeleccion();
    TDatos& d = e_->datos();
    data::DataSet& l = d.RxExpediciones;
    const int total = d.TotalBultosExpedicion;
    lista_->TickEnfocado = true;
    QVERIFY(situar(s1));
    // This answer backs out instead of being stored as a reason. The status, driver and plate must
    // stay, and the tick must return to 1.
    e_->mensajes().addAnswers({"Cancelar"});
    l.edit();
    l.fieldByName("Seleccionar").setValue(0);
    e_->confirmarPrograma();
    QCOMPARE(e_->fila(QString("SELECT STATUSENVIO, CONDUCTOR, MATRICULA FROM ALBARANESVENTA_AUX "
                              "WHERE IDALBARANESVENTA_AUX = %1").arg(s1)),
             (QVariantList{1, QString("Ana"), QString("1234-ABC")}));
    QCOMPARE(l.fieldByName("Seleccionar").asInteger(), 1);
    // the packages the untick took off are back
    QCOMPARE(d.TotalBultosExpedicion, total);
}

void TestListaExpediciones::eliminarSeleccionCancelada() {
    lista_->Criterios.Modo = ModoConfirmadas;
    lista_->AplicarSeleccion();
    TDatos& d = e_->datos();
    const int total = d.TotalBultosExpedicion;
    // A snapshot taken before the cancelled attempt. Both queries sort by the id column, so the
    // two lists can be compared row by row.
    const QStringList antes = e_->filas("SELECT IDALBARANESVENTA_AUX, STATUSENVIO, NOTAS FROM "
                                        "ALBARANESVENTA_AUX ORDER BY 1");
    e_->mensajes().addAnswers({"Cancelar"});
    lista_->EliminarSeleccion();
    e_->confirmarPrograma();
    QCOMPARE(e_->filas("SELECT IDALBARANESVENTA_AUX, STATUSENVIO, NOTAS FROM ALBARANESVENTA_AUX "
                       "ORDER BY 1"),
             antes);
    // Cancelling leaves the rows ticked and the total unchanged, as if nothing had been unticked.
    QCOMPARE(lista_->MarcadasConBultos(), d.RxExpediciones.recordCount());
    QCOMPARE(d.TotalBultosExpedicion, total);
    QVERIFY(!d.SeleccionarTodosExpediciones);

    // with a reason every shown shipment is un-confirmed with it
    e_->mensajes().addAnswers({"Sin transporte"});
    lista_->EliminarSeleccion();
    e_->confirmarPrograma();
    // The single queued answer ends up as the note of four shipments, so the reason is asked for
    // once for the whole list and not per row.
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE STATUSENVIO = 1").toInt(), 0);
    QCOMPARE(e_->valor("SELECT COUNT(*) FROM ALBARANESVENTA_AUX WHERE NOTAS = 'Sin transporte'")
                 .toInt(),
             4);
    // The shared reason must be emptied when the batch ends, or it could carry over into a later
    // un-confirmation.
    QVERIFY(d.IncidenciaGlobalExpediciones.isEmpty());
}

void TestListaExpediciones::documentosDeUnaExpedicion() {
    TDatos& d = e_->datos();
    const int s1 = e_->expedicionDeAlbaran(1);
    // The loads below add rows to this table, so it is reopened before them.
    d.RxExpedionesAgrupacion.close();
    d.RxExpedionesAgrupacion.open();
    d.AbrirdsAlbaranes_Expedicion(s1);
    // The second argument tells the kinds apart: 0 goes with the notes query and 1 with the
    // returns query. The shipment has one note and no return, so the second load adds nothing and
    // the count stays at 1.
    d.CargarRxExpedicionesAgrupadas(d.qAlbaranes_Expedicion, 0);
    d.AbrirdsRMA_Expedicion(s1);
    d.CargarRxExpedicionesAgrupadas(d.qRMA_Expedicion, 1);
    data::DataSet& g = d.RxExpedionesAgrupacion;
    QCOMPARE(g.recordCount(), 1);
    g.first();
    QCOMPARE(g.fieldByName("NumeroAlbaran").asInteger(), 1);
    QCOMPARE(g.fieldByName("SerieAlbaran").asString(), QString("A"));
    QCOMPARE(g.fieldByName("FormaEnvio").asString(), QString("TRANSPORTES PROPIOS"));
    // Here the name is the client's own, whereas the main list shows the recipient, Tienda
    // Princesa, for the same shipment.
    QCOMPARE(g.fieldByName("NombreCliente").asString(), QString("Ferretería Centro"));
    QCOMPARE(g.fieldByName("Importe").asFloat(),
             e_->valor("SELECT IMPORTEALBARAN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = 1")
                 .toDouble());
    QVERIFY(!d.qAlbaranes_Expedicion.active());
    QCOMPARE(d.BuscarCodigoCliente(1), QString("C0001"));
    // An unknown client gives an empty code, not an error.
    QCOMPARE(d.BuscarCodigoCliente(99), QString());
}

void TestListaExpediciones::destinatariosConNulos() {
    const int s1 = e_->expedicionDeAlbaran(1);
    const int s2 = e_->expedicionDeAlbaran(2);
    const int etiqueta = e_->valor(
                               "SELECT IDALBARANESVENTA_AUX FROM ALBARANESVENTA_AUX "
                               "WHERE PROVEEDOR = 1")
                             .toInt();
    // a client's shipment with NULL recipient columns and an address over two lines
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET DESTINATARIO_POBLACION = NULL, "
                         "DESTINATARIO_PROVINCIA = NULL, DESTINATARIO_MAIL = NULL, "
                         "DESTINATARIO_DIRECCION1 = 'Calle de la Princesa' || ASCII_CHAR(13) || "
                         "ASCII_CHAR(10) || '25' WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(s1));
    // a shipment with neither client nor supplier
    e_->ejecutar(QString("UPDATE ALBARANESVENTA_AUX SET CLIENTE = NULL, PROVEEDOR = NULL "
                         "WHERE IDALBARANESVENTA_AUX = %1")
                     .arg(s2));
    // a supplier with some columns NULL
    e_->ejecutar(
        "UPDATE PROVEEDORES SET LOCALIDAD = NULL, TELEFONO2 = NULL, "
        "DIRECCION = 'Calle de San Vicente' || ASCII_CHAR(10) || '20' "
        "WHERE IDPROVEEDORES = 1");
    lista_->AplicarSeleccion();
    data::DataSet& l = e_->datos().RxExpediciones;
    // Returns the names of the fields that hold a value on the current row, so a failed comparison
    // with an empty list names the offending fields. Call situar first, since it reads whatever
    // row is current.
    const auto nulos = [&](const QStringList& campos) {
        QStringList llenos;
        for (const QString& c : campos)
            if (!l.fieldByName(c).isNull()) llenos << c;
        return llenos;
    };

    QVERIFY(situar(s1));
    QCOMPARE(nulos({"Localidad", "Provincia", "Email", "Telefono2"}), QStringList());
    // The carriage return and line feed are dropped with nothing put in their place, so the street
    // and number run together.
    QCOMPARE(l.fieldByName("Direccion").asString(), QString("Calle de la Princesa25"));
    QCOMPARE(l.fieldByName("NombreCliente").asString(), QString("Tienda Princesa"));
    QCOMPARE(l.fieldByName("CPostal").asString(), QString("28008"));
    QCOMPARE(l.fieldByName("Cliente").asInteger(), 1);

    QVERIFY(situar(s2));
    // With neither client nor supplier there is nobody to take recipient data from, so these
    // fields stay NULL, but the shipment itself is still listed.
    QCOMPARE(nulos({"Cliente", "NombreCliente", "Localidad", "Provincia", "CPostal", "Telefono",
                    "Telefono2", "Email", "Direccion", "Pais"}),
             QStringList());
    QCOMPARE(l.fieldByName("CodigoPaisCliente").asString(), QString("ES"));  // a plain copy
    QCOMPARE(l.fieldByName("Bultos").asFloat(), 1.0);

    // the supplier's NULL columns leave the fields as a new row has them
    QVERIFY(situar(etiqueta));
    QCOMPARE(l.fieldByName("Cliente").asInteger(), 1);
    QCOMPARE(l.fieldByName("NombreCliente").asString(), QString("Envases del Turia"));
    QCOMPARE(nulos({"Localidad", "Telefono2"}), QStringList());
    // The supplier's address reaches the list, and a lone line feed is dropped just like the pair
    // above.
    QCOMPARE(l.fieldByName("Direccion").asString(), QString("Calle de San Vicente20"));
    QCOMPARE(l.fieldByName("Telefono").asString(), QString("963000001"));
    QCOMPARE(l.fieldByName("Pais").asString(), QString("España"));
    QCOMPARE(l.fieldByName("Agrupado").asInteger(), 0);
    // The raw value is compared because a NULL would not equal QVariant(0), so this tells a real
    // zero from an empty field.
    QCOMPARE(l.fieldByName("Delegacion_Destino").value(), QVariant(0));  // no column: as new
}

void TestListaExpediciones::filaActualYTotalTrasLaCarga() {
    TDatos& d = e_->datos();
    data::DataSet& l = d.RxExpediciones;
    // The steps of a load are run one by one here, so that the current row can be checked between
    // the notes and the returns.
    const SentenciasSeleccion s = ConstruirSQLSeleccion(lista_->Criterios);
    d.qExpediciones.setSelectSql(s.Albaranes.join('\n'));
    d.qExpedicionesRMA.setSelectSql(s.RMA.join('\n'));
    d.AbrirExpedicionesQuery();
    l.close();
    l.open();
    // Each load adds its packages to this total, so it has to start at 0 for the final comparison
    // with the summed rows.
    d.TotalBultosExpedicion = 0;
    int posts = 0;
    // Counts how often the table reports a posted row during the loads; the check further down
    // expects none.
    l.afterPost = [&](data::DataSet&) { ++posts; };
    // The flag stays raised across both loads and is lowered after the second.
    d.CargandoRXExpediciones = true;
    d.CargarRxExpediciones(d.qExpediciones);
    // the last note is current, as appending it left it
    const int notas = l.recordCount();
    QCOMPARE(notas, 6);
    // Record numbers start at 1, so the sixth of six rows is the last one.
    QCOMPARE(l.recNo(), notas);
    QVERIFY(!l.eof() && !l.bof());
    QCOMPARE(l.state(), data::State::Browse);
    const int ultima = l.fieldByName("IdAlbaranesVenta_Aux").asInteger();
    // The last row appended must carry the highest shipment id. This loop runs the cursor to the
    // end, so the id was read beforehand.
    int mayor = 0;
    for (l.first(); !l.eof(); l.next())
        mayor = std::max(mayor, l.fieldByName("IdAlbaranesVenta_Aux").asInteger());
    QCOMPARE(ultima, mayor);
    // the returns follow, each with its own kind's fields only
    d.CargarRxExpediciones(d.qExpedicionesRMA);
    d.CargandoRXExpediciones = false;
    QCOMPARE(l.recordCount(), notas + 2);
    // The position after the second load comes from appending, not from where the loop left the
    // cursor: 6 notes and 2 returns put it on row 8.
    QCOMPARE(l.recNo(), notas + 2);
    QCOMPARE(l.fieldByName("Es_RMA_Texto").asString(), QString("SI"));
    QVERIFY(l.fieldByName("NotasAlbaran").isNull());
    QCOMPARE(posts, 0);
    // Jumps back to row 6, the last one before the returns, to check that it kept the note's
    // fields and gained none of a return's.
    l.setRecNo(notas);
    QCOMPARE(l.fieldByName("Es_RMA_Texto").asString(), QString("NO"));
    QVERIFY(l.fieldByName("ID_CABRMACLIENTE").isNull());
    int bultos = 0;
    for (l.first(); !l.eof(); l.next()) bultos += int(l.fieldByName("Bultos").asFloat());
    QCOMPARE(d.TotalBultosExpedicion, bultos);
    QVERIFY(!d.qExpediciones.active() && !d.qExpedicionesRMA.active());
    // a selection without rows leaves the table as it was
    lista_->Criterios.SeleccionarAlmacen = true;
    lista_->Criterios.IdAlmacen = 2;
    d.qExpediciones.setSelectSql(ConstruirSQLSeleccion(lista_->Criterios).Albaranes.join('\n'));
    d.AbrirExpedicionesQuery();
    // Moving to row 1 makes the check meaningful: had the empty load moved the cursor to the last
    // row, recNo would be 8.
    l.first();
    d.CargandoRXExpediciones = true;
    d.CargarRxExpediciones(d.qExpediciones);
    d.CargandoRXExpediciones = false;
    QCOMPARE(l.recordCount(), notas + 2);
    QCOMPARE(l.recNo(), 1);
    // Loading no rows this way raises no message; ningunRegistro gets its message for the same
    // warehouse through AplicarSeleccion.
    QCOMPARE(e_->mensajesNuevos(), QStringList());
}

QTEST_MAIN(TestListaExpediciones)
#include "tst_listaexpediciones.moc"
