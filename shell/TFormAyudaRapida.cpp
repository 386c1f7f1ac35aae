/*
 * Shows plain help lines as HTML in a text browser under a grey title strip, with the web
 * addresses in them made clickable. EstablecerLineas escapes the text and gives each address a
 * number. A click returns that number to TextoAyudaEnlace, which looks up the stored text in
 * enlaces_ and hands it to ui::openLink. The HTML and enlaces_ must therefore be rebuilt together.
 * Set the lines before Mostrar, which also passes them as text to the message service.
 */
#include "shell/TFormAyudaRapida.h"

#include "platform/ui/enlaces.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A web address runs to the next blank or angle bracket or quote; the punctuation that ends a
// sentence is left out of it.
const QRegularExpression& PatronEnlace() {
    static const QRegularExpression Patron(
        QStringLiteral(R"((?:https?://|www\.)[^\s<>"]*[^\s<>".,;:!?)\]'])"),
        QRegularExpression::CaseInsensitiveOption);
    return Patron;
}

}  // namespace

TFormAyudaRapida::TFormAyudaRapida(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAyudaRapida"));
    resize(480, 320);

    PanelTitulo = new QLabel(this);
    PanelTitulo->setObjectName(QStringLiteral("PanelTitulo"));
    PanelTitulo->setAutoFillBackground(true);
    PanelTitulo->setAlignment(Qt::AlignCenter);
    PanelTitulo->setMargin(6);
    QPalette PaletaTitulo = PanelTitulo->palette();
    PaletaTitulo.setColor(QPalette::Window, QColor(128, 128, 128));
    PaletaTitulo.setColor(QPalette::WindowText, QColor(240, 240, 240));
    PanelTitulo->setPalette(PaletaTitulo);
    QFont LetraTitulo = PanelTitulo->font();
    LetraTitulo.setBold(true);
    PanelTitulo->setFont(LetraTitulo);

    TextoAyuda = new QTextBrowser(this);
    TextoAyuda->setObjectName(QStringLiteral("TextoAyuda"));
    TextoAyuda->setReadOnly(true);
    // With this off, a click just emits anchorClicked; otherwise the browser would try to follow
    // the "#0" style address itself.
    TextoAyuda->setOpenLinks(false);
    TextoAyuda->setOpenExternalLinks(false);
    QPalette PaletaTexto = TextoAyuda->palette();
    PaletaTexto.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    PaletaTexto.setColor(QPalette::Text, QToolTip::palette().color(QPalette::ToolTipText));
    TextoAyuda->setPalette(PaletaTexto);
    ui::connectGuarded(TextoAyuda, &QTextBrowser::anchorClicked, this,
                       [this](const QUrl& Enlace) { TextoAyudaEnlace(Enlace); });

    auto* Disposicion = new QVBoxLayout(this);
    Disposicion->setContentsMargins(0, 0, 0, 0);
    Disposicion->setSpacing(0);
    Disposicion->addWidget(PanelTitulo);
    Disposicion->addWidget(TextoAyuda, 1);

    // the window sees every key first, whichever control has the focus
    TextoAyuda->installEventFilter(this);
    // The viewport is a widget of its own, and a filter on TextoAyuda doesn't see events sent to
    // it.
    TextoAyuda->viewport()->installEventFilter(this);
}

TFormAyudaRapida::~TFormAyudaRapida() = default;

void TFormAyudaRapida::EstablecerLineas(const QStringList& Lineas) {
    lineas_ = Lineas;
    // Numbering restarts at 0 with each new text.
    enlaces_.clear();
    QString Html = QStringLiteral("<div style=\"white-space: pre-wrap\">");
    for (qsizetype n = 0; n < Lineas.size(); ++n) {
        if (n > 0) Html += QStringLiteral("<br>");
        const QString& Linea = Lineas[n];
        qsizetype Desde = 0;
        auto Coincidencias = PatronEnlace().globalMatch(Linea);
        while (Coincidencias.hasNext()) {
            const QRegularExpressionMatch M = Coincidencias.next();
            // Escaping goes piece by piece because match positions refer to the raw line. For a
            // match at 5 to 20, characters 0 to 4 are escaped here and Desde moves to 20.
            Html += Linea.mid(Desde, M.capturedStart() - Desde).toHtmlEscaped();
            // the link carries its position only, so no text of it is parsed as an address
            Html += QStringLiteral("<a href=\"#%1\">").arg(enlaces_.size()) +
                    M.captured().toHtmlEscaped() + QStringLiteral("</a>");
            // Added after its size served as the number, so link "#0" is entry 0. The text is
            // stored unescaped, with any "&" intact.
            enlaces_ << M.captured();
            Desde = M.capturedEnd();
        }
        Html += Linea.mid(Desde).toHtmlEscaped();
    }
    Html += QStringLiteral("</div>");
    TextoAyuda->setHtml(Html);
}

void TFormAyudaRapida::TextoAyudaEnlace(const QUrl& Enlace) {
    bool Correcto = false;
    const int Indice = Enlace.fragment().toInt(&Correcto);
    // A fragment that isn't a number, or is outside the list, is ignored.
    if (!Correcto || Indice < 0 || Indice >= enlaces_.size()) return;
    ui::openLink(enlaces_[Indice]);
}

void TFormAyudaRapida::Mostrar() {
    ui::messages().showDialog(*this, windowTitle(), lineas_.join(QStringLiteral("\r\n")));
}

bool TFormAyudaRapida::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Returning true keeps Esc from also reaching the control.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAyudaRapida::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* Pantalla = screen() ? screen() : QApplication::primaryScreen()) {
        // Measured at show time, so a size set by the caller counts, and with the window frame
        // included.
        QRect Marco = frameGeometry();
        Marco.moveCenter(Pantalla->availableGeometry().center());
        move(Marco.topLeft());
    }
}
