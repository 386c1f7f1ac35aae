// The quick-help window: its read-only text on the tip colour, Esc wherever the focus is, and
// web links handed to the link opener.
#include "platform/ui/enlaces.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"
#include "shell/TFormAyudaRapida.h"

#include <QLabel>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

namespace {

// The anchors of a document, as text.
QStringList Anclas(const QTextDocument& documento) {
    // Walks each block and its fragments. Neighbouring text with the same format forms one
    // fragment, so a link gives one entry; a link broken into different formats would give
    // several.
    QStringList anclas;
    for (QTextBlock b = documento.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) anclas << it.fragment().text();
    return anclas;
}

}  // namespace

// The link opener is one global hook. init replaces it before each test and each data row, so
// links end up in abiertos_ and no browser is started.
class TestAyudaRapida : public QObject {
    Q_OBJECT

    QStringList abiertos_;

private slots:
    void init() {
        // Emptied for each run, so the counts in the tests start from zero.
        abiertos_.clear();
        ui::setLinkOpener([this](const QString& enlace) {
            abiertos_ << enlace;
            return true;
        });
    }
    // Runs after a failed test too, so the lambda that holds this object does not stay installed.
    void cleanup() { ui::setLinkOpener({}); }

    void textoDeSoloLecturaSobreElColorDeLasIndicaciones() {
        TFormAyudaRapida ayuda;
        QVERIFY(ayuda.TextoAyuda->isReadOnly());
        QCOMPARE(ayuda.TextoAyuda->palette().color(QPalette::Base),
                 QToolTip::palette().color(QPalette::ToolTipBase));
        QCOMPARE(ayuda.PanelTitulo->objectName(), QStringLiteral("PanelTitulo"));
        QCOMPARE(ayuda.TextoAyuda->objectName(), QStringLiteral("TextoAyuda"));
    }

    // The sample lines hold what a rich-text widget would alter: markup that must stay literal, an
    // ampersand, an empty line and runs of blanks. The domain of a mail address must not be taken
    // for a web link.
    void textoPlanoSinEnlaces() {
        TFormAyudaRapida ayuda;
        const QStringList lineas{QStringLiteral("Código de cliente: <b>no</b> & más"), QString(),
                                 QStringLiteral("  sangrado  con  blancos"),
                                 QStringLiteral("correo: soporte@ejemplo.es, web no")};
        ayuda.EstablecerLineas(lineas);
        QCOMPARE(ayuda.TextoAyuda->toPlainText(), lineas.join(u'\n'));
        QVERIFY(ayuda.Enlaces().isEmpty());
        QVERIFY(Anclas(*ayuda.TextoAyuda->document()).isEmpty());
    }

    void enlacesReconocidos_data() {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QStringList>("enlaces");
        QTest::newRow("www al final de la frase")
            << "Consulte www.ejemplo.es." << QStringList{"www.ejemplo.es"};
        QTest::newRow("https con consulta") << "Ver https://ayuda.ejemplo.es/seur?x=1&y=2 o llame"
                                            << QStringList{"https://ayuda.ejemplo.es/seur?x=1&y=2"};
        QTest::newRow("dos en una línea")
            << "http://a.es, www.b.es" << QStringList{"http://a.es", "www.b.es"};
        QTest::newRow("entre paréntesis") << "(www.c.es)" << QStringList{"www.c.es"};
        QTest::newRow("otro esquema no") << "ftp://d.es file:///etc" << QStringList{};
    }
    void enlacesReconocidos() {
        QFETCH(QString, linea);
        QFETCH(QStringList, enlaces);
        TFormAyudaRapida ayuda;
        ayuda.EstablecerLineas({linea});
        // The links are checked in the window's own list and as anchors in the document; the plain
        // text must then still equal the line, so marking a link adds or drops no character.
        QCOMPARE(ayuda.Enlaces(), enlaces);
        QCOMPARE(Anclas(*ayuda.TextoAyuda->document()), enlaces);
        QCOMPARE(ayuda.TextoAyuda->toPlainText(), linea);
    }

    void pulsarUnEnlaceLoEntregaAlAbridor() {
        TFormAyudaRapida ayuda;
        ayuda.EstablecerLineas(
            {QStringLiteral("Más información:"),
             QStringLiteral("en www.ejemplo.es o https://ayuda.ejemplo.es/x?a=1")});
        ayuda.show();
        // The click below uses real positions, which need the window laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&ayuda));
        QTextCursor cursor = ayuda.TextoAyuda->document()->find(QStringLiteral("ayuda.ejemplo"));
        QVERIFY(!cursor.isNull());
        // The found cursor stands at the end of "ayuda.ejemplo", in the middle of the second link.
        // cursorRect answers in viewport coordinates, hence the click on the viewport and not on
        // the widget.
        const QPoint punto = ayuda.TextoAyuda->cursorRect(cursor).center();
        QTest::mouseClick(ayuda.TextoAyuda->viewport(), Qt::LeftButton, {}, punto);
        QCOMPARE(abiertos_, QStringList{"https://ayuda.ejemplo.es/x?a=1"});
        // plain text does nothing
        cursor = ayuda.TextoAyuda->document()->find(QStringLiteral("información"));
        // The count must stay at 1 after this click, and the window must still be open after both.
        QTest::mouseClick(ayuda.TextoAyuda->viewport(), Qt::LeftButton, {},
                          ayuda.TextoAyuda->cursorRect(cursor).center());
        QCOMPARE(abiertos_.size(), 1);
        QVERIFY(ayuda.isVisible());
    }

    void escCierraConElFocoEnElTexto() {
        TFormAyudaRapida ayuda;
        ayuda.setWindowTitle(QStringLiteral("Ayuda"));
        ayuda.PanelTitulo->setText(QStringLiteral("Título"));
        ayuda.EstablecerLineas({QStringLiteral("Texto")});
        bool enfocado = false;
        // exec blocks, so the key press is queued beforehand and runs inside the modal loop. The
        // focus result is carried out in enfocado because a QVERIFY here leaves just the lambda,
        // not the test.
        QTimer::singleShot(0, &ayuda, [&] {
            QVERIFY(QTest::qWaitForWindowActive(&ayuda));
            ayuda.TextoAyuda->setFocus();
            enfocado = ayuda.TextoAyuda->hasFocus();
            QTest::keyClick(ayuda.TextoAyuda, Qt::Key_Escape);
        });
        // modal, as the callers show it
        ayuda.exec();
        QVERIFY(enfocado);
        QVERIFY(!ayuda.isVisible());
    }

    void mostrarPasaPorElServicioDeMensajes() {
        ui::ScriptedMessageService guion;
        ui::ScopedMessages usar(guion);
        TFormAyudaRapida ayuda;
        ayuda.setWindowTitle(QStringLiteral("Ayuda sobre SEUR"));
        ayuda.EstablecerLineas({QStringLiteral("Uno"), QStringLiteral("Dos")});
        // With the scripted service in place the help arrives as a recorded notice: the window
        // title becomes its caption and the lines are joined with CR LF.
        ayuda.Mostrar();
        QCOMPARE(guion.recorded(),
                 (QList<ui::Message>{{ui::MessageKind::Notice, QStringLiteral("Ayuda sobre SEUR"),
                                      QStringLiteral("Uno\r\nDos")}}));
    }

    void abreCentrada() {
        TFormAyudaRapida ayuda;
        // Sized before it is shown, so that the centre is worked out for this size.
        ayuda.resize(300, 200);
        ayuda.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ayuda));
        const QPoint centro = ayuda.screen()->availableGeometry().center();
        // The tolerance covers rounding: the centre of a rectangle with an even side falls on a
        // whole pixel, and the two axes are added together.
        QVERIFY((ayuda.frameGeometry().center() - centro).manhattanLength() <= 2);
    }

    void soloSeAbrenDireccionesWeb_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("abierto");
        QTest::newRow("http") << "http://a.es" << true;
        QTest::newRow("https") << "HTTPS://a.es" << true;
        QTest::newRow("www") << "www.a.es" << true;
        QTest::newRow("fichero") << "file:///etc/passwd" << false;
        QTest::newRow("programa") << "/usr/bin/xterm" << false;
        QTest::newRow("vacío") << "" << false;
    }
    void soloSeAbrenDireccionesWeb() {
        QFETCH(QString, texto);
        QFETCH(bool, abierto);
        QCOMPARE(ui::openLink(texto), abierto);
        // A refused text must not reach the opener at all; a false result alone would not show
        // that.
        QCOMPARE(abiertos_.size(), abierto ? 1 : 0);
    }
};

QTEST_MAIN(TestAyudaRapida)
#include "tst_ayudarapida.moc"
