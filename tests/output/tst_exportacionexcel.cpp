// The Excel export: the sheet of chosen columns read back by a spreadsheet reader (openpyxl),
// and the column window: its lists, the saved sets and their INI files, "Aceptar" and its
// failures.
#include "output/TFormExportacionExcell.h"
#include "output/exportacionexcel.h"
#include "platform/data/datasource.h"
#include "platform/data/memorydataset.h"
#include "platform/excel/xlsx.h"
#include "platform/files/inifile.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/rutinasventanas.h"
#include "support/libroexcel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A saved set is a file named with this prefix, the set's name and ".ini": "Mensual" becomes
// "Excel_PruebaMensual.ini".
const QString kPrefijo = QStringLiteral("Excel_Prueba");

// The time is built in UTC, so the hour written in a test does not shift with the time zone or the
// clock changes of the machine.
QDateTime momento(int y, int m, int d, int h, int n, int s) {
    return QDateTime(QDate(y, m, d), QTime(h, n, s), Qt::UTC);
}

// A table of every kind the export meets: text, integer, float, date, date and time, memo,
// boolean, a blob and a hidden field.
void llenar(data::MemoryDataSet& t) {
    // Returns the new field, so that a display format or the hidden state can be set in the same
    // statement.
    const auto campo = [&](const char* nombre, data::FieldType tipo, int tamano,
                           const char* titulo) {
        data::Field* f = t.addField(QString::fromLatin1(nombre), tipo, tamano);
        f->setDisplayLabel(QString::fromUtf8(titulo));
        return f;
    };
    // The order of these calls matters twice: the values of appendRecord follow it, and so do the
    // titles in the window's list of available columns.
    campo("NOMBRE", data::FieldType::String, 30, "Cliente");
    campo("CODIGO", data::FieldType::Integer, 0, "Código");
    campo("IMPORTE", data::FieldType::Float, 0, "Importe")->setDisplayFormat("#,##0.00");
    campo("FECHA", data::FieldType::Date, 0, "Fecha");
    campo("MOMENTO", data::FieldType::DateTime, 0, "Momento")->setDisplayFormat("dd/mm/yyyy");
    campo("FOTO", data::FieldType::Blob, 0, "Foto");
    campo("OCULTO", data::FieldType::String, 10, "Oculto")->setVisible(false);
    campo("NOTAS", data::FieldType::Memo, 0, "Notas");
    campo("ACTIVO", data::FieldType::Boolean, 0, "Activo");
    t.open();
    // The first row has a value in each field. The second mixes NULLs with a text that looks like
    // a number and a time at midnight. The third is all NULL.
    t.appendRecord({"Ana", 7, 12.5, QDate(2024, 3, 5), momento(2024, 3, 5, 14, 30, 0),
                    QByteArray("\x89PNG"), "h", "primera\nsegunda", true});
    t.appendRecord({"0012", QVariant(), -3.25, QDate(2024, 3, 6), momento(2024, 3, 5, 0, 0, 0),
                    QVariant(), QVariant(), QVariant(), false});
    t.appendRecord({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                    QVariant(), QVariant(), QVariant()});
    t.first();
}

// A workbook that cannot be read gives a warning and an empty object, so the comparison of its
// titles fails in the test that asked for it.
QJsonObject celdas(const QString& fichero) {
    const QJsonObject libro = testsupport::LeerLibroExcel(fichero);
    if (libro.contains("error")) qWarning() << libro.value("error").toString();
    return libro.value("celdas").toObject();
}

// Reads row 1 from A onwards and stops at the first cell without content. A gap between titles
// would therefore cut the list short, and more than 26 columns are not looked at.
QStringList cabecera(const QJsonObject& c) {
    QStringList titulos;
    for (char col = 'A'; col <= 'Z'; ++col) {
        const QJsonObject t = c.value(QString(QLatin1Char(col)) + "1").toObject();
        if (t.isEmpty()) break;
        titulos << t.value("v").toString();
    }
    return titulos;
}

QStringList textos(const QListWidget* l) {
    QStringList t;
    for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
    return t;
}

// A file that cannot be opened gives the same empty result as a file with nothing in it, so a test
// that must tell them apart has to check existence too.
QByteArray contenido(const QString& f) {
    QFile q(f);
    return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray();
}

}  // namespace

// Each test starts with its own temporary folder, scripted answers, table and data source. Tests
// drive the window either directly, through ventana(), or as the program opens it, through
// ExportarExcel with a hook that runs when the dialog is shown.
class TestExportacionExcel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hojaDeLasColumnasElegidas();
    void tituloRepetidoTomaElUltimo();
    void cancelarNoGuardaNada();
    void ficheroQueNoSePuedeEscribir();

    void muestraLasColumnasVisibles();
    void moverColumnas();
    void dobleClicConservaElDesplazamiento_data();
    void dobleClicConservaElDesplazamiento();
    void conjuntoIdaYVuelta();
    void conjuntosPorPrefijoSinMayusculas();
    void exportarDesdeUnConjunto();
    void nombreConBarraRechazado_data();
    void nombreConBarraRechazado();
    void sinPrefijoPideElFichero();
    void errorAlExportarSeDiceSinPreguntar();
    void cancelarLaVentanaNoExporta();
    void teclaNRespondeNo_data();
    void teclaNRespondeNo();
    void nombreDelLibro_data();
    void nombreDelLibro();

    void enterRecorreLosControles();
    void etiquetasDelControlEnfocado_data();
    void etiquetasDelControlEnfocado();
    void cerrarConElFocoDentro_data();
    void cerrarConElFocoDentro();
    void exportarCerrandoConElFocoDentro();

private:
    QString ruta(const QString& nombre) const { return QDir(carpeta_->path()).filePath(nombre); }
    // The caller owns the window and must let it go before cleanup destroys the data source it was
    // given.
    std::unique_ptr<TFormExportacionExcell> ventana(const QString& prefijo = kPrefijo);

    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<data::MemoryDataSet> tabla_;
    std::unique_ptr<data::DataSource> fuente_;
    // Paths handed to the opener that replaces the real one; an empty list means that the user was
    // not taken to the workbook.
    QStringList abiertos_;
};

void TestExportacionExcel::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    QVERIFY(carpeta_->isValid());
    // The saved sets are looked for and written in the folder this variable names, so it has to be
    // set before a window is made.
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    // The service is installed by raw pointer and stays owned by mensajes_, so it has to be
    // uninstalled before it is freed.
    ui::setMessages(mensajes_.get());
    tabla_ = std::make_unique<data::MemoryDataSet>();
    llenar(*tabla_);
    fuente_ = std::make_unique<data::DataSource>(tabla_.get());
    abiertos_.clear();
    // Nothing is launched: the path is noted and true reports the file as opened. The function is
    // static and captures this, which is why cleanup empties it.
    TFormExportacionExcell::AbridorFicheros = [this](const QString& f) {
        abiertos_ << f;
        return true;
    };
}

void TestExportacionExcel::cleanup() {
    TFormExportacionExcell::AlMostrarDialogo = {};
    // The hooks go first because they can capture this. After them the data source is freed before
    // the table it points to, and the message service is uninstalled before its object is freed.
    TFormExportacionExcell::AbridorFicheros = {};
    // Puts the default factories back, because exportarDesdeUnConjunto installs the Excel one.
    Fabricas() = FabricasVentanas();
    fuente_.reset();
    tabla_.reset();
    ui::setMessages(nullptr);
    mensajes_.reset();
    qunsetenv("RUVALO_DIR");
    carpeta_.reset();
}

std::unique_ptr<TFormExportacionExcell> TestExportacionExcel::ventana(const QString& prefijo) {
    auto v = std::make_unique<TFormExportacionExcell>();
    v->Inicializar(fuente_.get(), prefijo);
    // Mostrar returns with the window ready and no answer needed, so a test can go on to press its
    // buttons and call its methods itself.
    v->Mostrar();
    return v;
}

void TestExportacionExcel::hojaDeLasColumnasElegidas() {
    const QString f = ruta("hoja.xlsx");
    // The table is left on its second record so that a walk over the rows that failed to restore
    // the position would show.
    tabla_->setRecNo(2);
    // Nine titles are asked for and seven come out. "No existe" matches no field and "Oculto"
    // belongs to a hidden one, so both are passed over without an error and the rest keep the
    // order asked for, in columns A to G.
    QVERIFY(ExportarColumnasExcel(*tabla_,
                                  {"Momento", "Cliente", "Foto", "No existe", "Oculto", "Fecha",
                                   "Importe", "Notas", "Código"},
                                  f));
    // the table is where it was
    QCOMPARE(tabla_->recNo(), 2);
    QVERIFY(!tabla_->controlsDisabled());
    const QJsonObject libro = testsupport::LeerLibroExcel(f);
    QCOMPARE(libro.value("hojas").toArray(), QJsonArray{"Hoja1"});
    QCOMPARE(libro.value("orientacion").toString(), QString("portrait"));
    const QJsonObject c = libro.value("celdas").toObject();
    QCOMPARE(cabecera(c),
             QStringList({"Momento", "Cliente", "Foto", "Fecha", "Importe", "Notas", "Código"}));
    // A cell missing from the sheet gives an empty object, so the comparisons made on it fail
    // instead of stopping the run.
    const auto celda = [&](const char* donde) { return c.value(donde).toObject(); };
    const auto texto = [&](const char* donde, const char* valor) {
        QCOMPARE(celda(donde).value("t").toString(), QString("texto"));
        QCOMPARE(celda(donde).value("v").toString(), QString::fromUtf8(valor));
        QCOMPARE(celda(donde).value("f").toString(), QString("@"));
    };
    // date and time as its text, whatever the field's display format says
    texto("A2", "05/03/2024 14:30:00");
    // At midnight the time is left out: 2024-03-05 00:00:00 becomes just the date, while 14:30:00
    // above is kept.
    texto("A3", "05/03/2024");
    texto("B2", "Ana");
    // Written as text, so the leading zeros survive. As a number it would read back as 12.
    texto("B3", "0012");
    texto("F2", "primera\nsegunda");
    // A pure date field, unlike the one with a time, is stored as a real date with a day-first
    // format, so a spreadsheet can sort it and calculate with it.
    QCOMPARE(celda("D2").value("t").toString(), QString("fecha"));
    QCOMPARE(celda("D2").value("v").toString(), QString("2024-03-05T00:00:00"));
    QCOMPARE(celda("D2").value("f").toString(), QString("dd/mm/yyyy"));
    QCOMPARE(celda("E2").value("t").toString(), QString("numero"));
    QCOMPARE(celda("E2").value("v").toDouble(), 12.5);
    QCOMPARE(celda("E3").value("v").toDouble(), -3.25);
    QCOMPARE(celda("G2").value("t").toString(), QString("numero"));
    QCOMPARE(celda("G2").value("v").toInt(), 7);
    // the blob keeps its title over empty cells, NULL gives an empty cell, the all-NULL row none
    QVERIFY(!c.contains("C2"));
    QVERIFY(!c.contains("F3"));
    QVERIFY(!c.contains("G3"));
    for (const char* col : {"A", "B", "C", "D", "E", "F", "G"})
        QVERIFY(!c.contains(QString(col) + "4"));
    // The total shows that there are no stray cells: 7 titles, 6 values in row 2, which lacks the
    // blob, and 4 in row 3, where Foto, Notas and Código are empty.
    QCOMPARE(c.size(), 7 + 6 + 4);
}

void TestExportacionExcel::tituloRepetidoTomaElUltimo() {
    // NOMBRE and NOTAS now share the title "Cliente". The later field wins, so the cell below it
    // holds the memo's text and not "Ana".
    tabla_->fieldByName("NOTAS").setDisplayLabel("Cliente");
    const QString f = ruta("repetido.xlsx");
    QVERIFY(ExportarColumnasExcel(*tabla_, {"Cliente", "Activo"}, f));
    const QJsonObject c = celdas(f);
    QCOMPARE(cabecera(c), QStringList({"Cliente", "Activo"}));
    QCOMPARE(c.value("A2").toObject().value("v").toString(), QString("primera\nsegunda"));
    QCOMPARE(c.value("B2").toObject().value("t").toString(), QString("logico"));
    QCOMPARE(c.value("B3").toObject().value("v").toBool(), false);
}

void TestExportacionExcel::cancelarNoGuardaNada() {
    const QString f = ruta("cancelado.xlsx");
    {
        // A file of the same name is already there, so the test can tell whether a cancelled
        // export touches it.
        QFile q(f);
        QVERIFY(q.open(QIODevice::WriteOnly));
        q.write("antes");
    }
    QList<int> oidos;
    // The callback is given the number of the row and goes on while it returns true. Here it gets
    // 1, then 2, and refuses at 2, so the third row is not reached and the function returns false.
    QVERIFY(!ExportarColumnasExcel(*tabla_, {"Cliente"}, f, [&](int r) {
        oidos << r;
        return r < 2;
    }));
    QCOMPARE(oidos, QList<int>({1, 2}));
    QCOMPARE(contenido(f), QByteArray("antes"));
    // Hidden files are listed as well, so a half-written temporary file left by the cancelled
    // export would be found.
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"cancelado.xlsx"});
}

void TestExportacionExcel::ficheroQueNoSePuedeEscribir() {
    // a folder of that name cannot be replaced by the workbook
    QVERIFY(QDir(carpeta_->path()).mkpath("libro.xlsx/dentro"));
    // The failure has to arrive as excel::Error and name the path. QFAIL is reached only if the
    // call returns without throwing.
    try {
        ExportarColumnasExcel(*tabla_, {"Cliente"}, ruta("libro.xlsx"));
        QFAIL("sin error");
    } catch (const excel::Error& e) {
        QVERIFY2(e.message().contains(ruta("libro.xlsx")), qPrintable(e.message()));
    }
    // The folder keeps its content and no temporary file remains beside it.
    QVERIFY(QDir(ruta("libro.xlsx/dentro")).exists());
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestExportacionExcel::muestraLasColumnasVisibles() {
    // Starting on the last record makes the return to the first one visible in the check of recNo
    // below.
    tabla_->last();
    auto v = ventana();
    QCOMPARE(v->windowTitle(), QString("   Selección de Columnas"));
    QCOMPARE(v->LabelTitulo->text(), QString("Seleccionar Columnas a Exportar"));
    // Eight of the nine fields, in the order of the table: OCULTO is missing because it is not
    // visible.
    QCOMPARE(textos(v->ListBoxTotal), QStringList({"Cliente", "Código", "Importe", "Fecha",
                                                   "Momento", "Foto", "Notas", "Activo"}));
    QCOMPARE(v->ListBoxTotal->currentRow(), 0);
    QCOMPARE(v->ListBoxSeleccionados->count(), 0);
    // the dataset was walked to its end and back for the count
    QCOMPARE(tabla_->recNo(), 1);
    QVERIFY(!v->EditFichero->isHidden());
    QVERIFY(!v->ComboBoxColumnas->isHidden());
}

void TestExportacionExcel::moverColumnas() {
    auto v = ventana();
    // The list starts as Cliente, Código, Importe, Fecha and so on, so row 2 is Importe. Once that
    // leaves, row 2 is Fecha, and a second press takes it without a new selection.
    v->ListBoxTotal->setCurrentRow(2);
    v->SpeedButtonAnadir->click();               // Importe
    QCOMPARE(v->ListBoxTotal->currentRow(), 2);  // the same position stays selected: Fecha
    v->SpeedButtonAnadir->click();
    v->ListBoxTotal->setCurrentRow(0);
    emit v->ListBoxTotal->itemDoubleClicked(v->ListBoxTotal->item(0));  // Cliente
    QCOMPARE(v->ColumnasVisualizar(), QStringList({"Importe", "Fecha", "Cliente"}));
    // Cliente is last of three. Two presses bring it from row 2 to row 0, with the selection
    // following it, and the third changes nothing.
    v->ListBoxSeleccionados->setCurrentRow(2);
    v->SpeedButtonSubir->click();
    v->SpeedButtonSubir->click();
    v->SpeedButtonSubir->click();  // not past the top
    QCOMPARE(v->ColumnasVisualizar(), QStringList({"Cliente", "Importe", "Fecha"}));
    QCOMPARE(v->ListBoxSeleccionados->currentRow(), 0);
    // Importe goes from row 1 to row 2 with the first press and stays there with the second.
    v->ListBoxSeleccionados->setCurrentRow(1);
    v->SpeedButtonBajar->click();
    v->SpeedButtonBajar->click();  // not past the bottom
    QCOMPARE(v->ColumnasVisualizar(), QStringList({"Cliente", "Fecha", "Importe"}));
    v->ListBoxSeleccionados->setCurrentRow(1);
    v->SpeedButtonQuitar->click();  // back to the end of the available ones
    QCOMPARE(v->ColumnasDisponibles().last(), QString("Fecha"));
    // The rest is added behind what was already chosen and in the order it has in the available
    // list, so Fecha, which went back to the end of that list, comes last here too.
    v->SpeedButtonAnadirTodos->click();
    QCOMPARE(v->ColumnasDisponibles(), QStringList());
    QCOMPARE(v->ColumnasVisualizar(), QStringList({"Cliente", "Importe", "Código", "Momento",
                                                   "Foto", "Notas", "Activo", "Fecha"}));
    v->SpeedButtonQuitarTodos->click();
    QCOMPARE(v->ColumnasVisualizar(), QStringList());
    QCOMPARE(v->ColumnasDisponibles().size(), 8);
}

void TestExportacionExcel::conjuntoIdaYVuelta() {
    {
        auto v = ventana();
        // Row 4 of the full list is Momento. Taking it first and Cliente afterwards gives a chosen
        // order that differs from the table's, so the file must keep the order of choice.
        v->ListBoxTotal->setCurrentRow(4);
        v->Anadir();  // Momento
        v->ListBoxTotal->setCurrentRow(0);
        v->Anadir();  // Cliente
        v->EditFichero->setText("/datos/envíos.xlsx");
        // The button asks for the name of the set, and this is the answer it will get.
        mensajes_->addAnswers({"Mensual"});
        v->BitBtnGuardarColumnas->click();
        QCOMPARE(mensajes_->recorded().last().caption,
                 QString("Guardar columnas para exportación Excel"));
        QCOMPARE(v->ComboBoxColumnas->currentText(), QString("Mensual"));
    }
    // The exact bytes matter: lines end in CR LF, entries count from zero and accented letters
    // take one byte each, í as ED and ó as F3. The literal is split after \xF3 because the "d"
    // that follows would otherwise be read as another hexadecimal digit.
    const QByteArray esperado =
        "[FicheroExportacion]\r\nNombreFichero=/datos/env\xEDos.xlsx\r\n"
        "[ListBoxSeleccionados]\r\n0=Momento\r\n1=Cliente\r\n"
        "[ListBoxTotal]\r\n0=C\xF3"
        "digo\r\n1=Importe\r\n2=Fecha\r\n3=Foto\r\n4=Notas\r\n5=Activo\r\n";
    QCOMPARE(contenido(ruta(kPrefijo + "Mensual.ini")), esperado);
    // a second save of the name replaces the file whole
    {
        auto v = ventana();
        // With all the columns chosen and no file name typed, the new set has no available columns
        // and no path. Entries of the first save that survived would show in the two checks below.
        v->AnadirTodos();
        QVERIFY(v->GuardarConjunto("Mensual"));
    }
    QVERIFY(!contenido(ruta(kPrefijo + "Mensual.ini")).contains("[ListBoxTotal]\r\n0="));
    QVERIFY(!contenido(ruta(kPrefijo + "Mensual.ini")).contains("NombreFichero=/datos"));
    // The saved file is removed and written again from the expected bytes, so the loading is
    // tested on its own and not against whatever the save produced.
    QVERIFY(QFile(ruta(kPrefijo + "Mensual.ini")).remove());
    QVERIFY(QFile(ruta(kPrefijo + "Anual.ini")).open(QIODevice::WriteOnly));

    QFile q(ruta(kPrefijo + "Mensual.ini"));
    QVERIFY(q.open(QIODevice::WriteOnly));
    q.write(esperado);
    q.close();
    auto v = ventana();
    QCOMPARE(v->ConjuntosGuardados(), QStringList({"Anual", "Mensual"}));
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is emitted by hand. Index 1 is "Mensual", as "Anual" sorts before it.
    v->ComboBoxColumnas->setCurrentIndex(1);
    emit v->ComboBoxColumnas->activated(1);
    QCOMPARE(v->ColumnasVisualizar(), QStringList({"Momento", "Cliente"}));
    QCOMPARE(v->ColumnasDisponibles(),
             QStringList({"Código", "Importe", "Fecha", "Foto", "Notas", "Activo"}));
    QCOMPARE(v->EditFichero->text(), QString("/datos/envíos.xlsx"));
    // saved again unchanged: the same bytes
    QVERIFY(v->GuardarConjunto("Mensual"));
    QCOMPARE(contenido(ruta(kPrefijo + "Mensual.ini")), esperado);
}

void TestExportacionExcel::conjuntosPorPrefijoSinMayusculas() {
    // Two of these files count as sets, since neither the prefix nor the extension depends on
    // case. The others have another extension, another prefix, or no name left between the prefix
    // and ".ini".
    for (const char* f : {"excel_pruebaUno.INI", "EXCEL_PRUEBAdos.ini", "Excel_PruebaTres.txt",
                          "Otro_Prefijo.ini", "Excel_Prueba.ini"})
        QVERIFY(QFile(ruta(f)).open(QIODevice::WriteOnly));
    // A folder whose name fits the pattern must not be offered as a set.
    QVERIFY(QDir(carpeta_->path()).mkdir("Excel_PruebaCarpeta.ini"));
    auto v = ventana();
    // The names keep their own case but are sorted without regard to it: by character code "Uno"
    // would come before "dos".
    QCOMPARE(v->ConjuntosGuardados(), QStringList({"dos", "Uno"}));
    QCOMPARE(v->ComboBoxColumnas->count(), 2);
    // Sets are on offer but none is shown as loaded until the user picks one.
    QCOMPARE(v->ComboBoxColumnas->currentText(), QString());
}

void TestExportacionExcel::exportarDesdeUnConjunto() {
    const QString libro = ruta("conjunto.xlsx");
    // The file is made by hand with two oddities: entry 1 names a column that the table lacks, and
    // entry 3 is missing, so entry 4 stands behind a gap.
    files::IniFile ini(ruta(kPrefijo + "Corto.ini"));
    ini.writeString("FicheroExportacion", "NombreFichero", libro);
    ini.writeString("ListBoxSeleccionados", "0", "Importe");
    ini.writeString("ListBoxSeleccionados", "1", "Ya no existe");
    ini.writeString("ListBoxSeleccionados", "2", "Cliente");
    ini.writeString("ListBoxSeleccionados", "4", "tras un hueco");
    ini.writeString("ListBoxTotal", "0", "Fecha");
    const QByteArray guardado = contenido(ini.path());
    // The export is reached through the factory, as the program does it, and not by calling the
    // function directly.
    Fabricas().ExportarExcel = &ExportarExcel;
    // The hook picks the set while the dialog is shown, before the scripted answer "Aceptar" ends
    // it.
    TFormExportacionExcell::AlMostrarDialogo = [](TFormExportacionExcell& v) {
        v.ComboBoxColumnas->setCurrentIndex(0);
        emit v.ComboBoxColumnas->activated(0);
    };
    // The first answer closes the column window and the second replies to the question about
    // opening the workbook.
    mensajes_->addAnswers({"Aceptar", "Sí"});
    Fabricas().ExportarExcel(fuente_.get(), kPrefijo);
    QCOMPARE(mensajes_->recorded().last().text,
             QString("Se ha guardado el fichero excel correctamente.\r\n¿Desea abrir el fichero?"));
    QCOMPARE(abiertos_, QStringList{libro});
    const QJsonObject c = celdas(libro);
    QCOMPARE(cabecera(c), QStringList({"Importe", "Cliente"}));
    QCOMPARE(c.value("B2").toObject().value("v").toString(), QString("Ana"));
    // Two titles and two rows with two values each; the all-NULL row adds no cell.
    QCOMPARE(c.size(), 2 + 2 + 2);
    // the set shown was saved again as the lists were
    QVERIFY(contenido(ini.path()) != guardado);
    // Cliente is still entry 2, so the unknown title at 1 stays in the list and is left out of the
    // sheet alone. The list was read up to the gap, so what stood at 4 is gone after the save.
    QCOMPARE(ini.readString("ListBoxSeleccionados", "2"), QString("Cliente"));
    QVERIFY(!ini.valueExists("ListBoxSeleccionados", "3"));
    QVERIFY(!ini.valueExists("ListBoxSeleccionados", "4"));
    QCOMPARE(ini.readString("ListBoxTotal", "0"), QString("Fecha"));
}

void TestExportacionExcel::nombreConBarraRechazado_data() {
    // The first two names would lead into another folder. The backslash is refused as well,
    // although it separates folders only on some platforms.
    QTest::addColumn<QString>("nombre");
    QTest::newRow("barra") << "a/b";
    QTest::newRow("subir") << "../fuera";
    QTest::newRow("contrabarra") << "a\\b";
}

void TestExportacionExcel::nombreConBarraRechazado() {
    QFETCH(QString, nombre);
    // With this folder in place, the prefix followed by "a/b.ini" would be a path that can be
    // written. The refusal must therefore come from the check of the name and not from a missing
    // folder.
    QVERIFY(QDir(carpeta_->path()).mkdir(kPrefijo + "a"));
    auto v = ventana();
    v->AnadirTodos();
    mensajes_->addAnswers({nombre});
    QVERIFY(!v->GuardarConjunto());
    QCOMPARE(mensajes_->recorded().last().text,
             "El nombre de las columnas guardadas no puede contener \"/\" ni \"\\\": \"" + nombre +
                 "\".");
    // Looks in the three places where a file could have ended up: the folder itself, the one above
    // it and the subfolder made for the test.
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(carpeta_->path() + "/..").exists("fuera.ini"), false);
    QCOMPARE(QDir(ruta(kPrefijo + "a")).entryList(QDir::Files), QStringList());
}

void TestExportacionExcel::sinPrefijoPideElFichero() {
    // Without a prefix there is nothing to name the sets by, so the controls for the sets and the
    // file name are hidden and the path is asked for on accepting.
    auto v = ventana(QString());
    for (QWidget* w : std::initializer_list<QWidget*>{v->EditFichero, v->ComboBoxColumnas,
                                                      v->BitBtnGuardarColumnas, v->LabelFichero})
        QVERIFY(w->isHidden());
    QCOMPARE(v->ConjuntosGuardados(), QStringList());
    v->ListBoxTotal->setCurrentRow(1);
    v->Anadir();
    // The first answer goes to the save dialog and has no extension; the window adds ".xlsx" and
    // shows the full path in its edit. The second declines to open the workbook.
    mensajes_->addAnswers({ruta("elegido"), "No"});
    v->Aceptar();
    QCOMPARE(mensajes_->recorded().at(0).kind, ui::MessageKind::SaveFile);
    QCOMPARE(v->EditFichero->text(), ruta("elegido.xlsx"));
    QCOMPARE(cabecera(celdas(ruta("elegido.xlsx"))), QStringList{"Código"});
    QCOMPARE(abiertos_, QStringList());
    // no file chosen: nothing more
    mensajes_->addAnswers({"Cancelar"});
    auto w = ventana(QString());
    w->Aceptar();
    QCOMPARE(mensajes_->recorded().last().kind, ui::MessageKind::SaveFile);
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files), QStringList{"elegido.xlsx"});
}

void TestExportacionExcel::errorAlExportarSeDiceSinPreguntar() {
    auto v = ventana();
    v->AnadirTodos();
    // The folder does not exist, and the message must say so along with the whole path.
    v->EditFichero->setText(ruta("no/hay/carpeta.xlsx"));
    v->Aceptar();
    const ui::Message m = mensajes_->recorded().last();
    QCOMPARE(m.kind, ui::MessageKind::Error);
    QCOMPARE(m.text, "No se puede escribir el fichero \"" + ruta("no/hay/carpeta.xlsx") +
                         "\": la carpeta no existe.");
    // The error is the single message: neither the success text nor the question about opening the
    // file follows it.
    QCOMPARE(mensajes_->recorded().size(), 1);
}

void TestExportacionExcel::cancelarLaVentanaNoExporta() {
    // The window is left ready to export, with columns and a path, so the missing workbook can be
    // put down to the cancelling alone.
    TFormExportacionExcell::AlMostrarDialogo = [this](TFormExportacionExcell& v) {
        v.AnadirTodos();
        v.EditFichero->setText(ruta("nunca.xlsx"));
    };
    mensajes_->addAnswers({"Cancelar"});
    ExportarExcel(fuente_.get(), kPrefijo);
    // The one message recorded is the column window itself, which the scripted service answers
    // like any other dialog.
    QCOMPARE(mensajes_->recorded().size(), 1);
    QCOMPARE(mensajes_->recorded().first().caption, QString("Selección de Columnas"));
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

namespace {

// The dialog shown and active, so keys typed from code reach it.
void mostrarActiva(TFormExportacionExcell& v) {
    v.show();
    QApplication::setActiveWindow(&v);
}

// Both signs are needed: a label that is red but not bold, or the reverse, does not count as
// highlighted.
bool resaltada(const QLabel* l) {
    return l->palette().color(QPalette::WindowText) == QColor(Qt::red) && l->font().bold();
}

// The control of the window the test names, and its label.
QWidget* control(TFormExportacionExcell& v, const QString& nombre) {
    return v.findChild<QWidget*>(nombre);
}

// The three kinds of control each have their own etiqueta1, so the type is tried one after
// another. A button matches none and gives null, which callers must be ready for.
QLabel* etiquetaDe(QWidget* c) {
    if (auto* l = qobject_cast<TvdListBox*>(c)) return l->etiqueta1();
    if (auto* e = qobject_cast<TvdDBEdit*>(c)) return e->etiqueta1();
    if (auto* b = qobject_cast<TvdDBComboBox*>(c)) return b->etiqueta1();
    return nullptr;
}

}  // namespace

// Enter goes from control to control as the window reads, buttons included, and presses none.
void TestExportacionExcel::enterRecorreLosControles() {
    QVERIFY(QFile(ruta(kPrefijo + "Mensual.ini")).open(QIODevice::WriteOnly));
    auto v = ventana();
    mostrarActiva(*v);
    v->ListBoxTotal->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return v->ListBoxTotal->hasFocus(); }));
    // The expected stops after ListBoxTotal. The last one is ListBoxTotal again, so the round is
    // checked to close.
    const QList<QWidget*> orden = {v->SpeedButtonAnadir,     v->SpeedButtonAnadirTodos,
                                   v->SpeedButtonQuitar,     v->SpeedButtonQuitarTodos,
                                   v->ListBoxSeleccionados,  v->SpeedButtonSubir,
                                   v->SpeedButtonBajar,      v->EditFichero,
                                   v->SpeedButtonFichero,    v->ComboBoxColumnas,
                                   v->BitBtnGuardarColumnas, v->BitBtnAceptar,
                                   v->BitBtnCancelar,        v->ListBoxTotal};
    for (QWidget* siguiente : orden) {
        // The key goes to whatever holds the focus at that moment, as a real keyboard would do.
        // Posted events are delivered before the check, so a focus change that was queued has
        // taken place by then.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        QVERIFY2(QApplication::focusWidget() == siguiente,
                 qPrintable(QApplication::focusWidget()->objectName() + " en lugar de " +
                            siguiente->objectName()));
    }
    // no button was pressed on the way: nothing moved, nothing asked, the window still open
    QCOMPARE(v->ColumnasVisualizar(), QStringList());
    QCOMPARE(v->ColumnasDisponibles().size(), 8);
    QCOMPARE(mensajes_->recorded().size(), 0);
    QVERIFY(v->isVisible());
    // An accepted dialog would give 1 here.
    QCOMPARE(v->result(), 0);
    // the list's arrows still go from title to title
    QCOMPARE(v->ListBoxTotal->currentRow(), 0);
    QTest::keyClick(v->ListBoxTotal, Qt::Key_Down);
    QCOMPARE(v->ListBoxTotal->currentRow(), 1);
    QCOMPARE(QApplication::focusWidget(), v->ListBoxTotal);
}

void TestExportacionExcel::etiquetasDelControlEnfocado_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("etiqueta");
    QTest::newRow("disponibles") << "ListBoxTotal"
                                 << "Columnas Disponibles";
    QTest::newRow("a visualizar") << "ListBoxSeleccionados"
                                  << "Columnas a Visualizar";
    QTest::newRow("fichero") << "EditFichero"
                             << "Fichero Excel";
    QTest::newRow("conjuntos") << "ComboBoxColumnas"
                               << "Cargar columnas";
}

// The focused control's label turns red and bold, and back as it was when the focus leaves;
// the other labels stay as they are.
void TestExportacionExcel::etiquetasDelControlEnfocado() {
    QFETCH(QString, nombre);
    QFETCH(QString, etiqueta);
    auto v = ventana();
    mostrarActiva(*v);
    QWidget* c = control(*v, nombre);
    QVERIFY(c);
    QLabel* l = etiquetaDe(c);
    QVERIFY(l);
    QCOMPARE(l->text(), etiqueta);
    // the window opens in its first list; start from a button, which has no label
    v->BitBtnCancelar->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return v->BitBtnCancelar->hasFocus(); }));
    // The label's own colour is noted while the focus is elsewhere, so the later checks compare
    // with what it really was and not with an assumed black.
    const QColor color = l->palette().color(QPalette::WindowText);
    QVERIFY(color != QColor(Qt::red));
    QVERIFY(!l->font().bold());
    // The other three labels are gathered to show that the highlight stays with one control.
    QList<QLabel*> otras;
    for (const char* o :
         {"ListBoxTotal", "ListBoxSeleccionados", "EditFichero", "ComboBoxColumnas"})
        if (QLabel* e = etiquetaDe(control(*v, o)); e && e != l) otras << e;
    QCOMPARE(otras.size(), 3);

    c->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return c->hasFocus(); }));
    QVERIFY(resaltada(l));
    for (QLabel* o : otras) QVERIFY(!resaltada(o));
    // Enter moves on and the label goes back
    QTest::keyClick(c, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!c->hasFocus());
    QCOMPARE(l->palette().color(QPalette::WindowText), color);
    QVERIFY(!l->font().bold());
    // and comes again with the focus
    c->setFocus();
    QVERIFY(resaltada(l));
    v->BitBtnCancelar->setFocus();
    QCOMPARE(l->palette().color(QPalette::WindowText), color);
    QVERIFY(!l->font().bold());
}

void TestExportacionExcel::cerrarConElFocoDentro_data() {
    // The button is included as the case of a focused control that has no label to highlight.
    QTest::addColumn<QString>("nombre");
    for (const char* c : {"ListBoxTotal", "ListBoxSeleccionados", "EditFichero", "ComboBoxColumnas",
                          "BitBtnAceptar"})
        QTest::newRow(c) << c;
}

// The window destroyed while a control holds the focus and its label is highlighted, several
// times over: nothing is reached after it is gone (the sanitizer build would say).
void TestExportacionExcel::cerrarConElFocoDentro() {
    QFETCH(QString, nombre);
    // Each turn builds and destroys a whole window, so something left behind by one has a chance
    // to show in the next.
    for (int vez = 0; vez < 3; ++vez) {
        auto v = ventana();
        mostrarActiva(*v);
        QWidget* c = control(*v, nombre);
        QVERIFY(c);
        c->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return c->hasFocus(); }));
        if (QLabel* l = etiquetaDe(c)) QVERIFY(resaltada(l));
        // The window is destroyed with the focus still inside it. Events still queued are then
        // run, because a late one aimed at the window would do its harm only at that point.
        v.reset();
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }
}

// The window as "Hoja Excel" opens it: shown, focused inside, answered "Cancelar" and freed.
void TestExportacionExcel::exportarCerrandoConElFocoDentro() {
    for (int vez = 0; vez < 3; ++vez) {
        // The checks inside the hook leave just the hook when they fail; the test itself goes on
        // to the cancelling.
        TFormExportacionExcell::AlMostrarDialogo = [](TFormExportacionExcell& v) {
            mostrarActiva(v);
            v.EditFichero->setFocus();
            QVERIFY(QTest::qWaitFor([&] { return v.EditFichero->hasFocus(); }));
            QVERIFY(resaltada(v.LabelFichero));
        };
        mensajes_->addAnswers({"Cancelar"});
        ExportarExcel(fuente_.get(), kPrefijo);
        QCoreApplication::processEvents();
    }
    // One dialog for each turn, and no workbook or temporary file from any of them.
    QCOMPARE(mensajes_->recorded().size(), 3);
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// "¿Desea abrir el fichero?" takes N, with or without Alt, as its "No".
void TestExportacionExcel::teclaNRespondeNo_data() {
    QTest::addColumn<int>("modificadores");
    QTest::newRow("N") << int(Qt::NoModifier);
    QTest::newRow("Alt+N") << int(Qt::AltModifier);
}

void TestExportacionExcel::teclaNRespondeNo() {
    QFETCH(int, modificadores);
    auto v = ventana();
    v->AnadirTodos();
    v->EditFichero->setText(ruta("teclas.xlsx"));
    // Real message boxes replace the scripted service, since this test is about a key that a box
    // receives. The window is filled before the change, and the scripted service is put back
    // before cajas goes out of scope.
    ui::QtMessageService cajas;
    ui::setMessages(&cajas);
    QString pregunta;
    // Aceptar does not return while the box is open, so the key has to be sent from a timer that
    // runs inside the box's own event loop. It looks every 10 ms until a box is there.
    QTimer espera;
    espera.setInterval(10);
    connect(&espera, &QTimer::timeout, this, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja) return;
        // Stopped before the wait below, which processes events and would otherwise let this same
        // function run again inside itself.
        espera.stop();
        pregunta = caja->text();
        caja->activateWindow();
        if (!QTest::qWaitForWindowActive(caja)) return;
        QWidget* foco = QApplication::focusWidget();
        // The key goes to the button that has the focus, or to the box itself when there is none.
        QTest::keyClick(foco ? foco : caja, Qt::Key_N, Qt::KeyboardModifiers(modificadores));
        // a key that did not answer leaves the box open: "Sí" then ends it
        QTimer::singleShot(200, caja, [caja] {
            // The box is the context of this timer, so the call is dropped if the box has been
            // destroyed in the meantime. Without this way out a key that was not understood would
            // hang the test.
            if (caja->isVisible()) caja->buttons().constFirst()->click();
        });
    });
    espera.start();
    v->Aceptar();
    ui::setMessages(mensajes_.get());
    QCOMPARE(pregunta, QString("Se ha guardado el fichero excel correctamente.\n¿Desea abrir el "
                               "fichero?"));
    // The opener was not called, so the key was taken as "No". Had the fallback pressed "Sí", the
    // path would be listed here.
    QCOMPARE(abiertos_, QStringList());
}

// A typed name gets the extension of what is written into it.
void TestExportacionExcel::nombreDelLibro_data() {
    // A missing extension is added, ".xls" in either case is replaced by ".xlsx", and ".xlsx" is
    // left alone. The rest of the name keeps its case.
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("escrito_como");
    QTest::newRow("sin extensión") << "libro"
                                   << "libro.xlsx";
    QTest::newRow(".xls") << "libro.xls"
                          << "libro.xlsx";
    QTest::newRow(".XLS") << "LIBRO.XLS"
                          << "LIBRO.xlsx";
    QTest::newRow(".xlsx") << "libro.xlsx"
                           << "libro.xlsx";
}

void TestExportacionExcel::nombreDelLibro() {
    QFETCH(QString, escrito);
    QFETCH(QString, escrito_como);
    auto v = ventana();
    v->AnadirTodos();
    v->EditFichero->setText(ruta(escrito));
    mensajes_->addAnswers({"Sí"});
    v->Aceptar();
    // The corrected name has to appear in the edit, be the one handed to the opener and be the one
    // on disk. The pattern "*.xls*" would also find a second file written under the old extension.
    QCOMPARE(v->EditFichero->text(), ruta(escrito_como));
    QCOMPARE(abiertos_, QStringList{ruta(escrito_como)});
    QCOMPARE(QDir(carpeta_->path()).entryList({"*.xls*"}, QDir::Files), QStringList{escrito_como});
}

void TestExportacionExcel::dobleClicConservaElDesplazamiento_data() {
    QTest::addColumn<bool>("aVisualizar");  // the double click in "Columnas a Visualizar"
    QTest::addColumn<int>("filaVista");     // the pointer's row in sight; -1 the last one whole
    QTest::newRow("Disponibles, en medio") << false << 4;
    QTest::newRow("Disponibles, última a la vista") << false << -1;
    QTest::newRow("a Visualizar, en medio") << true << 4;
    QTest::newRow("a Visualizar, última a la vista") << true << -1;
}

namespace {

// What a mouse sends for a double click: press, release, double click, release.
void dobleClic(QWidget* w, QPoint punto) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, punto);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, punto);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, punto);
    // Lets queued work such as a pending scroll or layout finish, so the position checked
    // afterwards is the settled one.
    QCoreApplication::processEvents();
}

}  // namespace

// A double click moves the column under the pointer; the list stays where it was scrolled, so
// the column that took its place is under the pointer, current, and the next double click's.
void TestExportacionExcel::dobleClicConservaElDesplazamiento() {
    QFETCH(bool, aVisualizar);
    QFETCH(int, filaVista);
    // more columns than a list shows
    data::MemoryDataSet t;
    // The numbers are padded to two digits, "Columna 00" to "Columna 59", and 60 rows make the
    // list long enough to scroll.
    for (int i = 0; i < 60; ++i)
        t.addField(QStringLiteral("C%1").arg(i), data::FieldType::String, 10)
            ->setDisplayLabel(QStringLiteral("Columna %1").arg(i, 2, 10, QLatin1Char('0')));
    t.open();
    data::DataSource f(&t);
    // Declared after the table and the data source, so it is destroyed before them at the end of
    // the test.
    TFormExportacionExcell v;
    v.Inicializar(&f, kPrefijo);
    v.Mostrar();
    if (aVisualizar) v.AnadirTodos();
    // The list under test and the one that receives the column swap roles with the data row, so
    // the same steps serve both directions.
    TvdListBox* l = aVisualizar ? v.ListBoxSeleccionados : v.ListBoxTotal;
    QListWidget* otra = aVisualizar ? v.ListBoxTotal : v.ListBoxSeleccionados;
    mostrarActiva(v);
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    // the list in use, its labels highlighted
    l->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return l->hasFocus(); }));
    l->verticalScrollBar()->setValue(20);
    QCoreApplication::processEvents();
    // The value is read back instead of taking 20 for granted, because a scroll bar limits what it
    // is given to its own range.
    const int desplazamiento = l->verticalScrollBar()->value();
    QVERIFY(desplazamiento > 0);
    // The row is taken relative to what is in sight: if the top row is 20, a filaVista of 4 gives
    // row 24.
    int fila = -1;
    if (filaVista >= 0) {
        fila = l->indexAt(QPoint(5, 1)).row() + filaVista;
    } else {
        // Goes through the rows and keeps the last one whose lower edge is still inside the
        // visible area, so a row cut off at the bottom is not chosen.
        for (int r = 0; r < l->count(); ++r)
            if (l->visualItemRect(l->item(r)).bottom() < l->viewport()->height()) fila = r;
    }
    // Two more rows must follow, one to take the place of the moved column and another to take the
    // place of that one after the second double click.
    QVERIFY(fila > 0 && fila + 2 < l->count());
    const QPoint punto = l->visualItemRect(l->item(fila)).center();
    QCOMPARE(l->indexAt(punto).row(), fila);
    // The titles are read before the click, because afterwards this row holds another column.
    const QString movida = l->item(fila)->text();
    const QString siguiente = l->item(fila + 1)->text();
    dobleClic(l->viewport(), punto);
    // The column arrives at the end of the other list, while in this one the scroll position, the
    // point and the current row stay as they were and the next title moves up under the pointer.
    QCOMPARE(otra->item(otra->count() - 1)->text(), movida);
    QCOMPARE(l->verticalScrollBar()->value(), desplazamiento);
    QCOMPARE(l->indexAt(punto).row(), fila);
    QCOMPARE(l->currentRow(), fila);
    QCOMPARE(l->item(fila)->text(), siguiente);
    // Leaves a picture of the window in the temporary folder for a person to look at; the result
    // of the test does not depend on it.
    v.grab().save(QDir::temp().filePath("excel_columnas.png"));
    // the next double click in the same place takes the column now under the pointer
    dobleClic(l->viewport(), punto);
    QCOMPARE(otra->item(otra->count() - 1)->text(), siguiente);
    QCOMPARE(l->verticalScrollBar()->value(), desplazamiento);
}

QTEST_MAIN(TestExportacionExcel)
#include "tst_exportacionexcel.moc"
