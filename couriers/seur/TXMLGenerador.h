#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// A line-wise XML writer: each call appends lines; saving cleans the whole text into one line.
// Values are written as they are given: the caller drops what must not stand in them.
class TXMLGenerador {
public:
    QStringList FListaTexto;

    // The lines joined with line breaks; setting it splits the text at its line breaks.
    QString Texto() const;
    void setTexto(const QString& Texto);

    void AbreNodo(const QString& Nodo);
    void CierraNodo(const QString& Nodo);
    // Start tag, value and end tag: three lines.
    void ValorNodo(const QString& Nodo, const QString& Valor);
    void TextoLibre(const QString& Texto);

    // Clean the text with LimpiarTextoXML, put it in place of the lines, and save it: the one
    // line and CR LF, in Windows-1252. Raises text::EncodingError for a character that
    // Windows-1252 cannot hold; GuardarEnFichero raises std::runtime_error naming the file.
    QByteArray Guardado();
    void GuardarEnFichero(const QString& Fichero);
    void GuardarEnStream(QIODevice& VariableStream);
};

// The text of the lines without accents, "´", "`", "ª", "º", line breaks and "&": replaced in
// that order, case-sensitively, every occurrence. Raises text::EncodingError for a character
// that Windows-1252 cannot hold.
QString LimpiarTextoXML(const QStringList& Lista);
