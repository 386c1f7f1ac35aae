// The rich-text editor's default style per user: which files it reads, the style applied on
// opening, "Aplicar", "Guardar Letra por Defecto" writing only its keys, the colour names, the
// style buttons and keys, the caller's veto of the save and the menus.
#include "components/boton/tvdboton.h"
#include "platform/files/inifile.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TwwRichEditForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened, so a comparison with
// expected content fails in either case.
QByteArray contenido(const QString& f) {
    QFile q(f);
    return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray();
}

// Replaces the whole file, with no text mode, so the "\r\n" in the data reach the disk as given. A
// failed QVERIFY leaves only this helper: the test is marked as failed but its body goes on.
void escribir(const QString& f, const QByteArray& bytes) {
    QFile q(f);
    QVERIFY(q.open(QIODevice::WriteOnly));
    q.write(bytes);
}

// The format of the character at `posicion` (the one after it).
QTextCharFormat formatoEn(QTextDocument& d, int posicion) {
    QTextCursor c(&d);
    // charFormat() describes the character before the cursor, hence the + 1: for posicion 0 the
    // cursor stands at 1 and reports the first character.
    c.setPosition(posicion + 1);
    return c.charFormat();
}

// The first family set in the format, or an empty string when the format names none, as with text
// that was never styled.
QString familia(const QTextCharFormat& f) {
    const QStringList l = f.fontFamilies().toStringList();
    return l.isEmpty() ? QString() : l.first();
}

// Selects the characters from desde to hasta - 1; 0 and 5 give "Texto". textCursor() returns a
// copy, so without setTextCursor the editor's selection would not change.
void seleccionar(QTextEdit* e, int desde, int hasta) {
    QTextCursor c = e->textCursor();
    c.setPosition(desde);
    c.setPosition(hasta, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

// The comment, the blank lines and the sections around [ConfiguracionRTF] are there for the save
// test, which compares the file byte for byte and so notices any loss outside the style keys.
const QByteArray kConfiguracion =
    "; estilo de Pepe\r\n"
    "[Otra]\r\n"
    "Clave=valor\r\n"
    "\r\n"
    "[ConfiguracionRTF]\r\n"
    "Font=Liberation Serif\r\n"
    "Size=14\r\n"
    "Color=clGreen\r\n"
    "fsBold=1\r\n"
    "fsItalic=0\r\n"
    "fsUnderline=1\r\n"
    "\r\n"
    "[Final]\r\n"
    "X=1\r\n";

}  // namespace

// Each test works in its own temporary folder, message service and document, made by init() and
// taken down by cleanup(). A test usually writes the ini files first, because the editor reads
// them while opening, then calls abrir() and checks the document, the files or the recorded
// messages. The editor works on *texto_ by reference, so it must be gone before cleanup(); as a
// local of the test it is.
class TestRichEdit : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sinUsuarioRTFLeeEscritorioKTSQL();
    void articuloNuevo_data();
    void articuloNuevo();
    void valoresIlegiblesSonLosDeDefecto();
    void colores_data();
    void colores();
    void guardarRojoEscribeSoloSusClaves();
    void guardarSinFicheroDeUsuario();
    void aplicarALaSeleccion();
    void botonDeEstiloSobreSeleccionNegrita();
    void teclasDeEstilo();
    void elLlamadorPuedeVetarElGuardado();
    void cancelarDevuelveElTexto();
    void usuarioConBarra();
    void menusYBarras();
    void ayuda();

private:
    QString ruta(const QString& nombre) const { return QDir(carpeta_->path()).filePath(nombre); }
    void usuario(const QString& nombre, const QString& articuloNuevo = QString());
    std::unique_ptr<TwwRichEditForm> abrir();

    std::unique_ptr<QTemporaryDir> carpeta_;
    std::unique_ptr<ui::ScriptedMessageService> mensajes_;
    std::unique_ptr<QTextDocument> texto_;
};

// Runs before every test and every data row. The folder variable and the message service must be
// in place before an editor is created, since opening one reads files and may show a message.
void TestRichEdit::init() {
    carpeta_ = std::make_unique<QTemporaryDir>();
    qputenv("RUVALO_DIR", carpeta_->path().toUtf8());
    mensajes_ = std::make_unique<ui::ScriptedMessageService>();
    ui::setMessages(mensajes_.get());
    texto_ = std::make_unique<QTextDocument>();
    texto_->setPlainText("Texto de una negrita prueba");
    QTextCursor c(texto_.get());
    // Position 12 is the space before the word, so the bold run covers characters 12 to 19. That
    // is why the tests sample index 14 for the text's own bold and 0, 2 or 25 for plain text.
    c.setPosition(12);
    c.setPosition(20, QTextCursor::KeepAnchor);  // "negrita"
    QTextCharFormat n;
    n.setFontWeight(QFont::Bold);
    c.mergeCharFormat(n);
}

void TestRichEdit::cleanup() {
    texto_.reset();
    // The global pointer is cleared before the service is destroyed, so it never refers to a dead
    // object.
    ui::setMessages(nullptr);
    mensajes_.reset();
    qunsetenv("RUVALO_DIR");
    carpeta_.reset();
}

void TestRichEdit::usuario(const QString& nombre, const QString& articuloNuevo) {
    files::IniFile ini(ruta("UsuarioRTF.ini"));
    ini.writeString("RTF", "Usuario", nombre);
    // The test is for null, not empty: the default argument leaves the key out of the file, while
    // an empty string would write it with no value.
    if (!articuloNuevo.isNull()) ini.writeString("RTF", "ArticuloNuevo", articuloNuevo);
}

std::unique_ptr<TwwRichEditForm> TestRichEdit::abrir() {
    // The constructor gets the shared document itself, so tests can look at texto_ to see what the
    // editor did.
    auto f = std::make_unique<TwwRichEditForm>(*texto_);
    f->show();
    f->activateWindow();
    // Key and focus checks need an active window. Failure to get it is only a warning, because
    // many tests do not depend on it.
    if (!QTest::qWaitForWindowActive(f.get())) qWarning("the editor did not become active");
    return f;
}

void TestRichEdit::sinUsuarioRTFLeeEscritorioKTSQL() {
    escribir(ruta("EscritorioKTSQL.ini"), kConfiguracion);
    auto f = abrir();
    QCOMPARE(f->NombreUsuarioActivo, QString());
    QCOMPARE(f->FicheroConfiguracion(), ruta("EscritorioKTSQL.ini"));
    QCOMPARE(f->Color, QString("clGreen"));
    QCOMPARE(f->Neg1, 1);
    QCOMPARE(f->Ita1, 0);
    QCOMPARE(f->Und1, 1);
    QCOMPARE(f->FontNameComboDefecto->currentText(), QString("Liberation Serif"));
    QCOMPARE(f->FontSizeComboDefecto->currentText(), QString("14"));
    QCOMPARE(f->FontNameCombo->currentText(), QString("Liberation Serif"));
    QCOMPARE(f->FontSizeCombo->currentText(), QString("14"));
    // no file: "ArticuloNuevo" is "SI", the style goes over the whole text
    for (int i : {0, 14, 25}) {
        // The samples lie before, inside and after the bold run, so a style applied to just one
        // part of the text would show.
        const QTextCharFormat c = formatoEn(*texto_, i);
        QCOMPARE(familia(c), QString("Liberation Serif"));
        QCOMPARE(c.fontPointSize(), 14.0);
        QCOMPARE(c.foreground().color(), QColor(0, 128, 0));
        QCOMPARE(c.fontWeight(), int(QFont::Bold));
        QVERIFY(!c.fontItalic());
        QVERIFY(c.fontUnderline());
    }
    // characterCount() includes the final paragraph separator: 27 letters and spaces give 28, and
    // the cursor must stand at 27, the end of the text.
    QCOMPARE(f->Editor()->textCursor().position(), texto_->characterCount() - 1);
    QCOMPARE(f->Zoom(), 150);
    QCOMPARE(f->RxSlider1->value(), 150);
    f->RxSlider1->setValue(220);
    QCOMPARE(f->Zoom(), 220);
    QVERIFY(!f->Cargando);
}

// "si" in lower case does not count as "SI", so the comparison is case-sensitive. The null value
// in the last row leaves the key out, which has the same effect as "SI".
void TestRichEdit::articuloNuevo_data() {
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("aplicado");
    QTest::newRow("SI") << "SI" << true;
    QTest::newRow("NO") << "NO" << false;
    QTest::newRow("si") << "si" << false;
    QTest::newRow("sin clave") << QString() << true;
}

void TestRichEdit::articuloNuevo() {
    QFETCH(QString, valor);
    QFETCH(bool, aplicado);
    usuario("PEPE", valor);
    escribir(ruta("EscritorioKTSQLPEPE.ini"), kConfiguracion);
    auto f = abrir();
    QCOMPARE(f->NombreUsuarioActivo, QString("PEPE"));
    QCOMPARE(f->ArticuloNuevoRTF, valor.isNull() ? QString("SI") : valor);
    // Comparing a condition with aplicado covers both directions: the style must be there for true
    // and must be missing for false.
    QCOMPARE(familia(formatoEn(*texto_, 0)) == "Liberation Serif", aplicado);
    // Character 0 is outside the text's own bold run, so bold here can come only from fsBold=1 in
    // the file.
    QCOMPARE(formatoEn(*texto_, 0).fontWeight() == QFont::Bold, aplicado);
    // the text's own bold stays bold either way
    QCOMPARE(formatoEn(*texto_, 14).fontWeight(), int(QFont::Bold));
    // the defaults are read in both cases
    QCOMPARE(f->FontNameComboDefecto->currentText(), QString("Liberation Serif"));
    QCOMPARE(f->Color, QString("clGreen"));
}

void TestRichEdit::valoresIlegiblesSonLosDeDefecto() {
    escribir(ruta("EscritorioKTSQL.ini"),
             "[ConfiguracionRTF]\r\nFont=\r\nSize=grande\r\nColor=rojo\r\nfsBold=x\r\n"
             "fsItalic=2\r\nfsUnderline=\r\n");
    auto f = abrir();
    QCOMPARE(f->FontNameComboDefecto->currentText(), QString("Segoe UI"));
    QCOMPARE(f->FontSizeComboDefecto->currentText(), QString("9"));
    QCOMPARE(f->Color, QString("clBlack"));
    // "x", "2" and an empty value all have to read as 0. If the 2 were taken as a number, the sum
    // would be 2.
    QCOMPARE(f->Neg1 + f->Ita1 + f->Und1, 0);
    // The fallback values are not just shown in the combos: with no "ArticuloNuevo" key they are
    // also applied to the text.
    QCOMPARE(formatoEn(*texto_, 0).fontPointSize(), 9.0);
}

void TestRichEdit::colores_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("escrito");
    QTest::newRow("negro") << "clBlack" << QColor(0, 0, 0) << "clBlack";
    QTest::newRow("marron") << "clMaroon" << QColor(128, 0, 0) << "clMaroon";
    QTest::newRow("azul marino") << "clNavy" << QColor(0, 0, 128) << "clNavy";
    QTest::newRow("aguamarina") << "clTeal" << QColor(0, 128, 128) << "clTeal";
    QTest::newRow("rojo") << "clRed" << QColor(255, 0, 0) << "clRed";
    // Names are matched without regard to case, but written back in their fixed spelling.
    QTest::newRow("otra caja") << "CLRED" << QColor(255, 0, 0) << "clRed";
    QTest::newRow("azul") << "clBlue" << QColor(0, 0, 255) << "clBlue";
    QTest::newRow("blanco") << "clWhite" << QColor(255, 255, 255) << "clWhite";
    // The bytes run blue, green, red from the left: in $00563412 the lowest byte, 12, is the red,
    // 34 the green and 56 the blue. No name fits this colour, so it is written as hexadecimal
    // again.
    QTest::newRow("hexadecimal") << "$00563412" << QColor(0x12, 0x34, 0x56) << "$00563412";
    QTest::newRow("hexadecimal rojo") << "$000000FF" << QColor(255, 0, 0) << "clRed";
    // A plain decimal number is accepted too: 255 is $000000FF, whose lowest byte is full red, and
    // a colour with a name is written by that name.
    QTest::newRow("decimal") << "255" << QColor(255, 0, 0) << "clRed";
    // A value with the top bit set is not taken as red, green and blue; the fallback is returned.
    // The fallback 1, 2, 3 is then written in reverse byte order as $00030201.
    QTest::newRow("del sistema") << "$80000005" << QColor(1, 2, 3) << "$00030201";
    QTest::newRow("nombre ajeno") << "clWindowText" << QColor(1, 2, 3) << "$00030201";
    QTest::newRow("vacio") << "" << QColor(1, 2, 3) << "$00030201";
}

void TestRichEdit::colores() {
    QFETCH(QString, nombre);
    QFETCH(QColor, color);
    QFETCH(QString, escrito);
    // The fallback matches none of the real colours in the table, so a row that falls back cannot
    // be mistaken for one that was read.
    const QColor leido = ColorRTF(nombre, QColor(1, 2, 3));
    QCOMPARE(leido, color);
    QCOMPARE(NombreColorRTF(leido), escrito);
}

void TestRichEdit::guardarRojoEscribeSoloSusClaves() {
    usuario("PEPE", "NO");
    escribir(ruta("EscritorioKTSQLPEPE.ini"), kConfiguracion);
    auto f = abrir();
    // Selects "Texto". The save takes its colour from the selected text, so the selection has to
    // exist before the colour is picked.
    seleccionar(f->Editor(), 0, 5);
    for (QAction* a : f->PopupMenu1->actions())
        if (a->text() == "Rojo") a->trigger();
    QCOMPARE(formatoEn(*texto_, 2).foreground().color(), QColor(255, 0, 0));
    // the format bar as stored: the same font and size, underline only
    f->FontNameCombo->setCurrentText("Liberation Serif");
    f->FontSizeCombo->setCurrentText("14");
    // The stored file has fsBold=1, so turning bold off makes a second key change besides the
    // colour.
    f->BotonNegrita->setChecked(false);
    f->BotonSubrayado->setChecked(true);
    QTest::mouseClick(f->vdBotonGuardarConfRTF, Qt::LeftButton);
    // The expected file is the stored one with two values replaced. Equality of the bytes shows
    // that the comment, the other sections, the key order and the line ends survive the save.
    QByteArray esperado = kConfiguracion;
    esperado.replace("Color=clGreen", "Color=clRed").replace("fsBold=1", "fsBold=0");
    QCOMPARE(contenido(ruta("EscritorioKTSQLPEPE.ini")), esperado);
    // Saving also refreshes the form's own copy of the defaults, not just the file.
    QCOMPARE(f->Color, QString("clRed"));
    QCOMPARE(f->Neg1, 0);
    QCOMPARE(f->Und1, 1);
    // a colour of no name
    QTextCharFormat otro;
    // Red 0x12 goes to the lowest byte and blue 0x56 to the third, which gives the $00563412
    // expected below.
    otro.setForeground(QColor(0x12, 0x34, 0x56));
    f->Editor()->mergeCurrentCharFormat(otro);
    f->FontSizeCombo->setCurrentText("11");
    f->GuardarLetraPorDefecto();
    files::IniFile ini(ruta("EscritorioKTSQLPEPE.ini"));
    QCOMPARE(ini.readString("ConfiguracionRTF", "Color"), QString("$00563412"));
    QCOMPARE(ini.readString("ConfiguracionRTF", "Size"), QString("11"));
    QCOMPARE(f->FontSizeComboDefecto->currentText(), QString("11"));
}

// init() leaves the folder without ini files, so the save has to create both the file and the
// section. With no active user the name is just EscritorioKTSQL.ini, and the style file is the
// only one written.
void TestRichEdit::guardarSinFicheroDeUsuario() {
    auto f = abrir();
    f->FontNameCombo->setCurrentText("DejaVu Sans");
    f->FontSizeCombo->setCurrentText("12");
    f->BotonCursiva->setChecked(true);
    f->GuardarLetraPorDefecto();
    QCOMPARE(contenido(ruta("EscritorioKTSQL.ini")),
             QByteArray("[ConfiguracionRTF]\r\nFont=DejaVu Sans\r\nSize=12\r\nColor=clBlack\r\n"
                        "fsBold=0\r\nfsItalic=1\r\nfsUnderline=0\r\n"));
    QVERIFY(!QFile::exists(ruta("UsuarioRTF.ini")));
}

void TestRichEdit::aplicarALaSeleccion() {
    // "NO" keeps the opening from styling the text, so any format found later comes from
    // "Aplicar".
    usuario("PEPE", "NO");
    escribir(ruta("EscritorioKTSQLPEPE.ini"), kConfiguracion);
    auto f = abrir();
    seleccionar(f->Editor(), 0, 5);  // "Texto"
    f->vdBoton1->click();
    const QTextCharFormat c = formatoEn(*texto_, 2);
    QCOMPARE(familia(c), QString("Liberation Serif"));
    QCOMPARE(c.fontPointSize(), 14.0);
    QCOMPARE(c.foreground().color(), QColor(0, 128, 0));
    QCOMPARE(c.fontWeight(), int(QFont::Bold));
    QVERIFY(c.fontUnderline());
    QVERIFY(!c.fontItalic());
    // the rest of the text is untouched
    QVERIFY(familia(formatoEn(*texto_, 8)) != "Liberation Serif");
    // the keys go to the text: the view that shows it has the focus, and the editor in it
    QCOMPARE(QApplication::focusWidget(), f->findChild<QWidget*>("VistaTexto"));
    // The application's focus is on the view, not on the editor, so the editor is checked as the
    // focus widget of its own top-level widget.
    QCOMPARE(f->Editor()->window()->focusWidget(), f->Editor());
    // the default combos decide the font and size
    seleccionar(f->Editor(), 21, 27);  // "prueba"
    f->FontNameComboDefecto->setCurrentText("DejaVu Sans Mono");
    f->FontSizeComboDefecto->setCurrentText("20");
    // The file still says Liberation Serif 14, yet the text becomes DejaVu Sans Mono 20: "Aplicar"
    // takes font and size from the combos as they stand, without a save.
    f->Aplicar();
    QCOMPARE(familia(formatoEn(*texto_, 22)), QString("DejaVu Sans Mono"));
    QCOMPARE(formatoEn(*texto_, 22).fontPointSize(), 20.0);
}

void TestRichEdit::botonDeEstiloSobreSeleccionNegrita() {
    // An empty user name leads to EscritorioKTSQL.ini, which does not exist here, and "NO" leaves
    // the text with its own bold run to work on.
    usuario("", "NO");
    auto f = abrir();
    seleccionar(f->Editor(), 12, 20);  // "negrita"
    QVERIFY(f->BotonNegrita->isChecked());
    QTest::mouseClick(f->BotonNegrita, Qt::LeftButton);
    // The click sets tempDown although it turns bold off and leaves the button unchecked, so the
    // flag does not mirror the state of the button.
    QVERIFY(f->tempDown);
    QCOMPARE(formatoEn(*texto_, 14).fontWeight(), int(QFont::Normal));
    QVERIFY(!f->BotonNegrita->isChecked());
    QTest::mouseClick(f->BotonNegrita, Qt::LeftButton);
    QCOMPARE(formatoEn(*texto_, 14).fontWeight(), int(QFont::Bold));
    // a plain selection gets underline and italic from their buttons
    seleccionar(f->Editor(), 0, 5);
    QVERIFY(!f->BotonNegrita->isChecked());
    QTest::mouseClick(f->BotonSubrayado, Qt::LeftButton);
    QTest::mouseClick(f->BotonCursiva, Qt::LeftButton);
    QVERIFY(formatoEn(*texto_, 2).fontUnderline());
    QVERIFY(formatoEn(*texto_, 2).fontItalic());
    // Underline and italic are merged into the format one at a time: each keeps the other, and
    // neither brings bold back.
    QCOMPARE(formatoEn(*texto_, 2).fontWeight(), int(QFont::Normal));
    // bullets on and off
    QTest::mouseClick(f->BotonVinetas, Qt::LeftButton);
    // textList() is null for a block outside a list, which is how the second click is seen to
    // remove the bullet.
    QVERIFY(texto_->firstBlock().textList());
    QTest::mouseClick(f->BotonVinetas, Qt::LeftButton);
    QVERIFY(!texto_->firstBlock().textList());
}

void TestRichEdit::teclasDeEstilo() {
    usuario("", "NO");
    auto f = abrir();
    seleccionar(f->Editor(), 12, 20);
    QTest::keyClick(f->Editor(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(formatoEn(*texto_, 14).fontWeight(), int(QFont::Normal));
    QTest::keyClick(f->Editor(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(formatoEn(*texto_, 14).fontWeight(), int(QFont::Bold));
    QTest::keyClick(f->Editor(), Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(f->Editor(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(formatoEn(*texto_, 14).fontItalic());
    QVERIFY(formatoEn(*texto_, 14).fontUnderline());
    // The shortcuts must be handled and not typed: a letter entered while the word is selected
    // would replace it.
    QCOMPARE(texto_->toPlainText(), QString("Texto de una negrita prueba"));
}

void TestRichEdit::elLlamadorPuedeVetarElGuardado() {
    usuario("", "NO");
    auto f = abrir();
    int llamadas = 0;
    bool permitir = false;
    // Called with the document on each attempt to save; returning false keeps the dialog open. The
    // check for "!" shows that the edit is already in the document when the callback runs.
    f->AlGuardar = [&](QTextDocument& d) {
        ++llamadas;
        return permitir && d.toPlainText().endsWith("!");
    };
    f->Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(f->Editor(), "!");
    f->btnAceptar->click();
    QCOMPARE(llamadas, 1);
    QVERIFY(f->isVisible());
    permitir = true;
    // The menu item takes the same route as the accept button: the callback is asked again, which
    // makes the second call, and this time it allows the save.
    f->GuardarySalir1->trigger();
    QCOMPARE(llamadas, 2);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    // the caller's document keeps the edit
    QCOMPARE(texto_->toPlainText(), QString("Texto de una negrita prueba!"));
}

void TestRichEdit::cancelarDevuelveElTexto() {
    escribir(ruta("EscritorioKTSQL.ini"), kConfiguracion);
    {
        // The inner scope destroys the editor before the document is examined, so the checks see
        // what the caller is left with.
        auto f = abrir();
        QCOMPARE(familia(formatoEn(*texto_, 0)), QString("Liberation Serif"));
        QTest::keyClicks(f->Editor(), " anadido");
        f->btnCancelar->click();
        QVERIFY(!f->isVisible());
    }
    QCOMPARE(texto_->toPlainText(), QString("Texto de una negrita prueba"));
    QVERIFY(familia(formatoEn(*texto_, 0)) != "Liberation Serif");
    QCOMPARE(formatoEn(*texto_, 14).fontWeight(), int(QFont::Bold));
    // The style had made the whole text bold. Normal at 2 and bold at 14 show that the original
    // formats came back, not that bold was simply cleared.
    QCOMPARE(formatoEn(*texto_, 2).fontWeight(), int(QFont::Normal));
    // through the message service: "Cancelar" puts it back, "Aceptar" keeps it
    {
        TwwRichEditForm f(*texto_);
        // The answer has to be queued before Ejecutar(), which asks the message service and
        // returns false for "Cancelar".
        mensajes_->addAnswers({"Cancelar"});
        QVERIFY(!f.Ejecutar());
    }
    QVERIFY(familia(formatoEn(*texto_, 0)) != "Liberation Serif");
    {
        TwwRichEditForm f(*texto_);
        mensajes_->addAnswers({"Aceptar"});
        QVERIFY(f.Ejecutar());
    }
    QCOMPARE(familia(formatoEn(*texto_, 0)), QString("Liberation Serif"));
}

void TestRichEdit::usuarioConBarra() {
    usuario("a/b");
    // The name "a/b" put into the file name gives EscritorioKTSQLa/b.ini. Creating that folder and
    // file makes the path readable, so the defaults seen below come from refusing the name, not
    // from a missing file.
    QVERIFY(QDir(carpeta_->path()).mkdir("EscritorioKTSQLa"));
    escribir(ruta("EscritorioKTSQLa/b.ini"), kConfiguracion);
    auto f = abrir();
    const QString aviso = "El nombre de usuario no puede contener \"/\" ni \"\\\": \"a/b\".";
    QCOMPARE(mensajes_->recorded().size(), 1);
    QCOMPARE(mensajes_->recorded().last().text, aviso);
    // nothing of that file was read
    QCOMPARE(f->FontNameComboDefecto->currentText(), QString("Segoe UI"));
    QCOMPARE(f->Color, QString("clBlack"));
    // Saving repeats the warning and writes nothing: the file in the subfolder keeps its bytes,
    // and the user's folder gains no new file.
    f->GuardarLetraPorDefecto();
    QCOMPARE(mensajes_->recorded().size(), 2);
    QCOMPARE(mensajes_->recorded().last().text, aviso);
    QCOMPARE(contenido(ruta("EscritorioKTSQLa/b.ini")), kConfiguracion);
    QCOMPARE(QDir(carpeta_->path()).entryList(QDir::Files), QStringList{"UsuarioRTF.ini"});
}

void TestRichEdit::menusYBarras() {
    auto f = abrir();
    QStringList menus;
    for (QAction* m : f->MenuPrincipal->actions()) {
        QStringList elementos;
        for (QAction* a : m->menu()->actions())
            if (!a->isSeparator()) elementos << a->text();
        // Gives one string per menu, such as "&Insertar: &Objecto", so one comparison covers
        // titles, items and their order. Separators have no text and are left out.
        menus << m->text() + ": " + elementos.join(", ");
    }
    QCOMPARE(
        menus,
        QStringList({"&Fichero: &Imprimir, Configurar Página, &Guardar y Salir, &Salir",
                     "&Editar: &Deshacer, &Rehacer, &Cortar, C&opiar, &Pegar, &Borrar, "
                     "&Seleccionar Todo, &Buscar, B&uscar Siguiente, R&emplazar",
                     "&Vista: Barra de &Heramientas, Barra de &Formato, Barra de &Estado, "
                     "&Regla",
                     "&Insertar: &Objecto", "F&ormato: &Fuente, &Estilo, &Párrafo, &Pestañas"}));
    QVERIFY(!f->AccionObjeto->isEnabled());
    QCOMPARE(f->vdBoton1->caption(), QString("Aplicar"));
    QCOMPARE(f->vdBoton1->toolTip(),
             QString("Cambia el Tipo de Letra por defecto al texto seleccionado."));
    QCOMPARE(f->vdBotonGuardarConfRTF->caption(), QString("Guardar Letra por Defecto"));
    QCOMPARE(f->vdBotonGuardarConfRTF->toolTip(),
             QString("Guardar Tipo de Letra y Color del texto seleccionado, como valores por "
                     "defecto."));
    QCOMPARE(f->vdBotonAydaFormaCobro->caption(), QString());
    QCOMPARE(f->btnAceptar->text(), QString("&Aceptar"));
    QCOMPARE(f->btnCancelar->text(), QString("&Cancelar"));
    QCOMPARE(f->RxSlider1->minimum(), 150);
    QCOMPARE(f->RxSlider1->maximum(), 300);
    QStringList colores;
    for (QAction* a : f->PopupMenu1->actions()) colores << a->text();
    QCOMPARE(colores, QStringList({"Negro", "Marron", "Verde", "Oliva", "Azul Marino", "Purpura",
                                   "Aguamarina", "Gris", "Plateado", "Rojo", "Verde Lima",
                                   "Amarillo", "Azul", "Fucsia", "Aqua", "Blanco", "Automatico"}));
    QCOMPARE(f->FontSizeComboDefecto->count(), 16);
    // Index 15 is the last of the sixteen sizes.
    QCOMPARE(f->FontSizeComboDefecto->itemText(15), QString("72"));
    QCOMPARE(f->FontNameComboDefecto->maxVisibleItems(), 20);
    // the two button panels follow their menu items once the dialog is set up
    f->AccionBarraHerramientas->trigger();
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also depend
    // on its parents being shown.
    QVERIFY(f->PanelHerramientas->isHidden());
    f->AccionBarraFormato->trigger();
    QVERIFY(f->PanelFormato->isHidden());
    f->AccionBarraFormato->trigger();
    QVERIFY(!f->PanelFormato->isHidden());
    f->AccionRegla->trigger();
    QVERIFY(f->Regla->isHidden());
}

void TestRichEdit::ayuda() {
    auto f = abrir();
    // The help goes through the message service, so its exact text, line breaks included, can be
    // read from the last recorded message.
    f->vdBotonAydaFormaCobro->click();
    QCOMPARE(mensajes_->recorded().last().text,
             QString("\n  Guardar Letra por Defecto \n\n  Te Guarda el Estilo RTF que usted quiera "
                     "para poder Aplicar de manera rápida seleccionando el Texto. \n\n  El Estilo "
                     "RTF (Tipo Letra, Tamaño, Color) se guarda en EscritorioKTSQLUSUARIO.ini"));
}

// The editor runs inside this process, so the test needs a full QApplication with widgets.
QTEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
