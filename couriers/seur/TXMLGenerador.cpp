/*
 * Gathers XML as a list of text lines and saves it as one cleaned line of Windows-1252 bytes.
 * Saving to a file and saving to a stream both go through Guardado, which swaps the gathered lines
 * for the cleaned text. Lines added after a save therefore follow that single line, and the next
 * save cleans and joins them all again.
 */
#include "couriers/seur/TXMLGenerador.h"

#include "platform/text/windows1252.h"

#include <QDir>
#include <QIODevice>
#include <QSaveFile>

#include <stdexcept>

QString TXMLGenerador::Texto() const {
    return FListaTexto.join(QStringLiteral("\r\n"));
}

// CR LF pairs are replaced first, or each would count as two breaks. A last empty piece is
// dropped: "a\r\nb\r\n" gives two lines, and an empty text gives none.
void TXMLGenerador::setTexto(const QString& Texto) {
    QString T = Texto;
    T.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    FListaTexto = T.split(u'\n');
    if (!FListaTexto.isEmpty() && FListaTexto.back().isEmpty()) FListaTexto.removeLast();
}

void TXMLGenerador::AbreNodo(const QString& Nodo) {
    FListaTexto << u'<' + Nodo + u'>';
}

void TXMLGenerador::CierraNodo(const QString& Nodo) {
    FListaTexto << QStringLiteral("</") + Nodo + u'>';
}

void TXMLGenerador::ValorNodo(const QString& Nodo, const QString& Valor) {
    AbreNodo(Nodo);
    FListaTexto << Valor;
    CierraNodo(Nodo);
}

void TXMLGenerador::TextoLibre(const QString& Texto) {
    FListaTexto << Texto;
}

// The closing CR LF is added after the cleaning, which would strip it.
QByteArray TXMLGenerador::Guardado() {
    const QString Limpio = LimpiarTextoXML(FListaTexto);
    FListaTexto = QStringList{Limpio};
    return text::toWindows1252OrThrow(Limpio + QStringLiteral("\r\n"),
                                      QStringLiteral("el XML de los bultos"));
}

// Guardado runs before the file is opened, so an encoding error leaves the disk untouched.
// QSaveFile replaces the target only in commit, so a failed write keeps the former file.
void TXMLGenerador::GuardarEnFichero(const QString& Fichero) {
    const QByteArray Bytes = Guardado();
    QSaveFile F(Fichero);
    if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size() || !F.commit())
        throw std::runtime_error(QStringLiteral("No se ha podido escribir el fichero %1")
                                     .arg(QDir::toNativeSeparators(Fichero))
                                     .toStdString());
}

void TXMLGenerador::GuardarEnStream(QIODevice& VariableStream) {
    const QByteArray Bytes = Guardado();
    if (VariableStream.write(Bytes) != Bytes.size())
        throw std::runtime_error("No se ha podido escribir el XML de los bultos.");
}

// "Peña & Co" becomes "Pena  Co", with two blanks. Entities lose their ampersand as well.
QString LimpiarTextoXML(const QStringList& Lista) {
    QString T = Lista.join(QStringLiteral("\r\n"));
    // What the ANSI code page cannot hold is refused, never turned into "?".
    text::toWindows1252OrThrow(T, QStringLiteral("el XML de los bultos"));
    struct Cambio {
        const char16_t* De;
        const char16_t* A;
    };
    static const Cambio Cambios[] = {
        {u"\u00B4", u""}, {u"`", u""},  {u"á", u"a"}, {u"é", u"e"}, {u"í", u"i"}, {u"ó", u"o"},
        {u"ú", u"u"},     {u"Á", u"A"}, {u"É", u"E"}, {u"Í", u"I"}, {u"Ó", u"O"}, {u"Ú", u"U"},
        {u"ä", u"a"},     {u"ë", u"e"}, {u"ï", u"i"}, {u"ö", u"o"}, {u"ü", u"u"}, {u"ñ", u"n"},
        {u"Ñ", u"N"},     {u"ª", u""},  {u"º", u""},  {u"Ç", u"C"}, {u"ç", u"c"}, {u"\r", u""},
        {u"\n", u""},     {u"&", u""},
    };
    for (const Cambio& C : Cambios)
        T.replace(QString::fromUtf16(C.De), QString::fromUtf16(C.A), Qt::CaseSensitive);
    return T;
}
