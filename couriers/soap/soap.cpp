/*
 * Sends one SOAP 1.1 request over HTTP and turns the answer into a tree of Elemento, or into an
 * ErrorSoap whose type tells a fault, an HTTP error, a failed connection and an unreadable answer
 * apart. Llamar drives it: EscribirSobre builds the request through Escritor, CuerpoEnUtf8 settles
 * the answer's character set, and LeerSobre parses it. Both messages can be copied to disk; the
 * named secrets are taken out of the copies alone, while what is sent and returned stays whole. No
 * state is carried from one call to the next.
 */
#include "couriers/soap/soap.h"

#include "platform/files/filebatch.h"

#include <QDir>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <map>
#include <optional>

namespace soap {
namespace {

// The characters XML 1.0 allows. The rest cannot be escaped either, since a numeric reference to
// them is forbidden too, so EscribirTexto and EscribirLiteral throw instead of sending what the
// service could not parse.
bool CaracterValido(char32_t C) {
    if (C < 0x20) return C == 0x09 || C == 0x0A || C == 0x0D;
    if (C >= 0xD800 && C <= 0xDFFF) return false;
    return C != 0xFFFE && C != 0xFFFF;
}

void EscribirTexto(QString& Salida, const QString& Texto, const QString& Nombre) {
    // By code point and not by QChar: a character above U+FFFF is two QChars, and each half alone
    // would look like a forbidden surrogate.
    for (const char32_t C : Texto.toUcs4()) {
        if (!CaracterValido(C))
            throw std::runtime_error(
                QStringLiteral(
                    "El valor de %1 tiene un carácter que no se puede enviar (código %2).")
                    .arg(Nombre, QString::number(static_cast<uint>(C)))
                    .toStdString());
        switch (C) {
            case U'&':
                Salida += QStringLiteral("&amp;");
                break;
            case U'<':
                Salida += QStringLiteral("&lt;");
                break;
            case U'>':
                Salida += QStringLiteral("&gt;");
                break;
            case U'\r':
                Salida += QStringLiteral("&#13;");
                break;  // survives end-of-line handling
            default:
                Salida += QString::fromUcs4(&C, 1);
        }
    }
}

// For namespaces, the only attribute values built from data here. The double quote is escaped
// because Declaraciones encloses the value in double quotes; a '>' may stand as it is.
void EscribirAtributo(QString& Salida, const QString& Texto) {
    for (const QChar C : Texto) {
        switch (C.unicode()) {
            case u'&':
                Salida += QStringLiteral("&amp;");
                break;
            case u'<':
                Salida += QStringLiteral("&lt;");
                break;
            case u'"':
                Salida += QStringLiteral("&quot;");
                break;
            default:
                Salida += C;
        }
    }
}

// A literal text: exactly one CDATA section, its content free of "]]>" and of characters XML
// cannot carry, optionally followed by one line break.
void EscribirLiteral(QString& Salida, const QString& Texto, const QString& Nombre) {
    static const QString Inicio = QStringLiteral("<![CDATA[");
    static const QString Fin = QStringLiteral("]]>");
    QString Seccion = Texto;
    if (Seccion.endsWith(QLatin1String("\r\n")))
        Seccion.chop(2);
    else if (Seccion.endsWith(u'\n'))
        Seccion.chop(1);
    // The first end mark has to be the last thing in the section. With the single letter a inside,
    // it starts at 10 and the size is 13, so 13 - 3 fits. With a second section behind it the
    // first mark is still at 10, short of the end, and the text is refused.
    const bool Valido = Seccion.startsWith(Inicio) && Seccion.endsWith(Fin) &&
                        Seccion.size() >= Inicio.size() + Fin.size() &&
                        Seccion.indexOf(Fin) == Seccion.size() - Fin.size();
    if (!Valido)
        throw std::runtime_error(
            QStringLiteral("El valor de %1 no es una sola sección CDATA: no se puede enviar.")
                .arg(Nombre)
                .toStdString());
    for (const char32_t C : Seccion.toUcs4())
        if (!CaracterValido(C))
            throw std::runtime_error(
                QStringLiteral(
                    "El valor de %1 tiene un carácter que no se puede enviar (código %2).")
                    .arg(Nombre, QString::number(static_cast<uint>(C)))
                    .toStdString());
    Salida += Texto;
}

// Works in two passes: Registrar has to see every tree before Declaraciones and Escribir run,
// because the root element declares all the prefixes at once and Prefijos_.at throws for a
// namespace it has not met.
class Escritor {
public:
    explicit Escritor(const FormaSobre& Forma) : PrefijoSobre_(Forma.PrefijoSobre) {
        // Kept out of Orden_, because Declaraciones writes this one itself; in both it would be
        // declared twice on one tag, which is not well-formed XML.
        Prefijos_[kEspacioSobre] = PrefijoSobre_;
        for (const auto& [Espacio, Prefijo] : Forma.Prefijos) Fijos_[Espacio] = Prefijo;
    }

    void Registrar(const Elemento& E) {
        Nulos_ = Nulos_ || E.Nulo;
        // A namespace gets its prefix the first time it is met, the fixed one if the form has it.
        // Contador_ moves only for the others, so with imp fixed the first other namespace is ns1.
        // A fixed prefix whose namespace no element uses is not declared.
        if (!E.Espacio.isEmpty() && !Prefijos_.count(E.Espacio)) {
            const auto Fijo = Fijos_.find(E.Espacio);
            Prefijos_[E.Espacio] =
                Fijo != Fijos_.end() ? Fijo->second : QStringLiteral("ns%1").arg(++Contador_);
            Orden_.push_back(E.Espacio);
        }
        for (const Elemento& Hijo : E.Hijos) Registrar(Hijo);
    }

    const QString& PrefijoSobre() const { return PrefijoSobre_; }

    QString Declaraciones() const {
        QString Salida = QStringLiteral(" xmlns:") + PrefijoSobre_ + QStringLiteral("=\"") +
                         kEspacioSobre + u'"';
        for (const QString& Espacio : Orden_) {
            Salida += QStringLiteral(" xmlns:") + Prefijos_.at(Espacio) + QStringLiteral("=\"");
            EscribirAtributo(Salida, Espacio);
            Salida += u'"';
        }
        if (Nulos_) Salida += QStringLiteral(" xmlns:xsi=\"") + kEspacioXsi + u'"';
        return Salida;
    }

    QString Nombre(const Elemento& E) const {
        if (E.Espacio.isEmpty()) return E.Nombre;
        return Prefijos_.at(E.Espacio) + u':' + E.Nombre;
    }

    void Escribir(QString& Salida, const Elemento& E) const {
        const QString N = Nombre(E);
        Salida += u'<' + N;
        // A nil element is closed at once, whatever text or children it holds. Further down, text
        // is written only when there are no children.
        if (E.Nulo) {
            Salida += QStringLiteral(" xsi:nil=\"true\"/>");
            return;
        }
        // An empty literal does not get the short form: it goes on to EscribirLiteral, which
        // throws because there is no CDATA section in it.
        if (E.Hijos.empty() && E.Texto.isEmpty() && !E.TextoLiteral) {
            Salida += QStringLiteral("/>");
            return;
        }
        Salida += u'>';
        if (E.Hijos.empty()) {
            if (E.TextoLiteral)
                EscribirLiteral(Salida, E.Texto, E.Nombre);
            else
                EscribirTexto(Salida, E.Texto, E.Nombre);
        }
        for (const Elemento& Hijo : E.Hijos) Escribir(Salida, Hijo);
        Salida += QStringLiteral("</") + N + u'>';
    }

private:
    QString PrefijoSobre_;
    std::map<QString, QString> Fijos_;
    std::map<QString, QString> Prefijos_;
    // The namespaces in the order they were first met; the map alone would give them sorted by
    // their text.
    std::vector<QString> Orden_;
    int Contador_ = 0;
    bool Nulos_ = false;
};

ErrorSoap Malformada(const QString& Origen, const QString& Motivo) {
    return ErrorSoap(
        ErrorSoap::Tipo::Malformada,
        QStringLiteral("La respuesta de %1 no se puede leer: %2.").arg(Origen, Motivo));
}

// Far deeper than any courier's answer, and far below what the helper thread's stack takes.
constexpr int kProfundidadMaxima = 256;

// Builds the tree of one element whose start the reader is on, at depth `Profundidad` (the
// envelope is 1).
Elemento LeerElemento(QXmlStreamReader& Lector, const QString& Origen, int Profundidad) {
    if (Profundidad > kProfundidadMaxima)
        throw Malformada(Origen,
                         QStringLiteral("anida más de %1 elementos").arg(kProfundidadMaxima));
    Elemento E{Lector.namespaceUri().toString(), Lector.name().toString(), {}, {}};
    // The recursive call consumes the child's end tag, so an EndElement seen here is this
    // element's own. On a reading error the loop stops with a partial element, which LeerSobre
    // discards by checking hasError() before it looks at the tree.
    while (Lector.readNext() != QXmlStreamReader::EndElement && !Lector.hasError()) {
        if (Lector.isStartElement())
            E.Hijos.push_back(LeerElemento(Lector, Origen, Profundidad + 1));
        else if (Lector.isCharacters())
            E.Texto += Lector.text();
        else if (Lector.tokenType() == QXmlStreamReader::EndDocument)
            break;
    }
    if (!E.Hijos.empty()) E.Texto.clear();  // whitespace between children
    return E;
}

}  // namespace

Elemento& Elemento::Anadir(const QString& EspacioHijo, const QString& NombreHijo,
                           const QString& TextoHijo) {
    Hijos.push_back(Elemento{EspacioHijo, NombreHijo, TextoHijo, {}});
    return Hijos.back();
}

const Elemento* Elemento::Hijo(const QString& EspacioHijo, const QString& NombreHijo) const {
    for (const Elemento& H : Hijos)
        if (H.Espacio == EspacioHijo && H.Nombre == NombreHijo) return &H;
    return nullptr;
}

ErrorSoap::ErrorSoap(Tipo T, const QString& Mensaje)
    : std::runtime_error(Mensaje.toStdString()), Tipo_(T) {}

QByteArray EscribirSobre(const std::vector<Elemento>& Cabecera, const Elemento& Cuerpo,
                         const FormaSobre& Forma) {
    Escritor E(Forma);
    for (const Elemento& Entrada : Cabecera) E.Registrar(Entrada);
    E.Registrar(Cuerpo);
    const QString& P = E.PrefijoSobre();
    QString Salida = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><") + P +
                     QStringLiteral(":Envelope") + E.Declaraciones() + u'>';
    // Header entries win over CabeceraVacia; with neither, no Header element is written at all.
    if (!Cabecera.empty()) {
        Salida += u'<' + P + QStringLiteral(":Header>");
        for (const Elemento& Entrada : Cabecera) E.Escribir(Salida, Entrada);
        Salida += QStringLiteral("</") + P + QStringLiteral(":Header>");
    } else if (Forma.CabeceraVacia) {
        Salida += u'<' + P + QStringLiteral(":Header/>");
    }
    Salida += u'<' + P + QStringLiteral(":Body>");
    E.Escribir(Salida, Cuerpo);
    Salida +=
        QStringLiteral("</") + P + QStringLiteral(":Body></") + P + QStringLiteral(":Envelope>");
    return Salida.toUtf8();
}

Elemento SinSecretos(Elemento Arbol, const QStringList& Secretos) {
    // Compared by local name, at whatever depth. The element itself stays, empty, so the copy
    // still shows that it was sent. With its children cleared the loop below has nothing left to
    // visit.
    if (Secretos.contains(Arbol.Nombre)) {
        Arbol.Texto.clear();
        Arbol.Hijos.clear();
    }
    for (Elemento& Hijo : Arbol.Hijos) Hijo = SinSecretos(std::move(Hijo), Secretos);
    return Arbol;
}

Elemento LeerSobre(const QByteArray& Bytes, const QString& Origen) {
    QXmlStreamReader Lector(Bytes);
    Lector.setNamespaceProcessing(true);
    std::optional<Elemento> Sobre;
    while (!Lector.atEnd()) {
        Lector.readNext();
        // SOAP 1.1 forbids a document type declaration. It stands before the root element, so
        // reading stops before an entity it defines could be used.
        if (Lector.tokenType() == QXmlStreamReader::DTD)
            throw Malformada(Origen, QStringLiteral("trae una declaración de tipo de documento"));
        if (Lector.isStartElement()) {
            if (Sobre) throw Malformada(Origen, QStringLiteral("tiene más de un elemento raíz"));
            Sobre = LeerElemento(Lector, Origen, 1);
        }
    }
    // Ahead of the checks on the tree, which is incomplete after a reading error.
    if (Lector.hasError())
        // the reader's own text is English: the clerk gets the position alone
        throw Malformada(Origen,
                         QStringLiteral("la respuesta está incompleta o mal formada (línea %1, "
                                        "columna %2)")
                             .arg(Lector.lineNumber())
                             .arg(Lector.columnNumber()));
    if (!Sobre || Sobre->Espacio != kEspacioSobre || Sobre->Nombre != QLatin1String("Envelope"))
        throw Malformada(Origen, QStringLiteral("no es un sobre SOAP 1.1"));
    const Elemento* Cuerpo = Sobre->Hijo(kEspacioSobre, QStringLiteral("Body"));
    if (!Cuerpo) throw Malformada(Origen, QStringLiteral("el sobre no tiene cuerpo"));
    // Ahead of the count of children below: a fault is usually the body's single child and would
    // otherwise be returned as if it were the result.
    if (const Elemento* Fallo = Cuerpo->Hijo(kEspacioSobre, QStringLiteral("Fault"))) {
        // SOAP 1.1 leaves the fault's own children unqualified.
        auto Texto = [Fallo](const char* Nombre) {
            for (const Elemento& H : Fallo->Hijos)
                if (H.Nombre == QLatin1String(Nombre)) return H.Texto;
            return QString();
        };
        const QString TextoFallo = Texto("faultstring").trimmed();
        const QString CodigoFallo = Texto("faultcode").trimmed();
        ErrorSoap Error(ErrorSoap::Tipo::Fallo,
                        TextoFallo.isEmpty()
                            ? QStringLiteral("%1 ha devuelto un error SOAP sin descripción (%2).")
                                  .arg(Origen, CodigoFallo)
                            : TextoFallo);
        Error.CodigoFallo = CodigoFallo;
        Error.TextoFallo = TextoFallo;
        throw Error;
    }
    if (Cuerpo->Hijos.size() != 1)
        throw Malformada(Origen, QStringLiteral("el cuerpo no tiene un solo elemento"));
    return Cuerpo->Hijos.front();
}

// A copy only shows the last call: replaced whole, but not synced, so a send waits on no disk
// for it (the shipment's state lives in the database).
void EscribirCopia(const QString& Carpeta, const QString& Nombre, const QByteArray& Bytes) {
    const QString Ruta = QDir(Carpeta).filePath(Nombre);
    QString Motivo;
    if (!files::replaceFile(Ruta, Bytes, &Motivo))
        throw std::runtime_error(QStringLiteral("No se puede escribir el fichero %1: %2")
                                     .arg(QDir::toNativeSeparators(Ruta), Motivo)
                                     .toStdString());
}

// With a UTF-8 charset or none, valid UTF-8 goes back byte for byte, XML declaration included.
// Anything else is decoded and written again as UTF-8, or raises Malformada when the charset is
// unknown or the bytes contradict a stated UTF-8.
QByteArray CuerpoEnUtf8(const QByteArray& Cuerpo, const QByteArray& TipoContenido,
                        const QString& Origen) {
    QByteArray Juego;
    for (const QByteArray& Parte : TipoContenido.split(';')) {
        const QByteArray P = Parte.trimmed();
        // 8 is the length of "charset=". The value keeps its quotes and its case until the lines
        // below, where a quoted "UTF-8" ends as utf-8.
        if (P.toLower().startsWith("charset=")) Juego = P.mid(8).trimmed();
    }
    if (Juego.size() >= 2 && Juego.startsWith('"') && Juego.endsWith('"'))
        Juego = Juego.mid(1, Juego.size() - 2);
    Juego = Juego.toLower();
    QString Texto;
    if (Juego.isEmpty() || Juego == "utf-8" || Juego == "utf8") {
        auto Decodificador = QStringDecoder(QStringDecoder::Utf8);
        Texto = Decodificador.decode(Cuerpo);
        if (!Decodificador.hasError()) return Cuerpo;
        if (!Juego.isEmpty()) throw Malformada(Origen, QStringLiteral("no es UTF-8 válido"));
        // No charset given and not UTF-8: read as Latin-1, which has a character for each byte, so
        // a lone 0xF1 becomes ñ.
        Texto = QString::fromLatin1(Cuerpo);
    } else if (Juego == "iso-8859-1" || Juego == "latin1" || Juego == "iso_8859-1" ||
               Juego == "us-ascii") {
        Texto = QString::fromLatin1(Cuerpo);
    } else {
        auto Decodificador = QStringDecoder(Juego.constData());
        if (!Decodificador.isValid())
            throw Malformada(Origen,
                             QStringLiteral("viene en un juego de caracteres desconocido (%1)")
                                 .arg(QString::fromLatin1(Juego)));
        Texto = Decodificador.decode(Cuerpo);
    }
    // The declaration may still name the old encoding, such as ISO-8859-1. Left in place, it would
    // make the parser decode the new UTF-8 bytes wrongly.
    if (Texto.startsWith(QLatin1String("<?xml"))) {
        const qsizetype Fin = Texto.indexOf(QLatin1String("?>"));
        if (Fin > 0) Texto.remove(0, Fin + 2);
    }
    return Texto.toUtf8();
}

// Copies the XML token by token, leaving out what is inside a secret element but keeping its start
// and end tags. The null array returned when the XML cannot be read to its end tells
// CopiaSinSecretos to work on the raw bytes instead.
QByteArray XmlSinSecretos(const QByteArray& Xml, const QStringList& Secretos) {
    QXmlStreamReader Lector(Xml);
    QByteArray Salida;
    QXmlStreamWriter Escritor(&Salida);
    int Dentro = 0;  // depth inside a secret element
    while (!Lector.atEnd()) {
        Lector.readNext();
        if (Lector.hasError()) break;
        // its entities may carry a secret; their uses are expanded in what is written
        if (Lector.tokenType() == QXmlStreamReader::DTD) continue;
        // Inside a secret element each nested start tag adds one and each end tag takes one off,
        // so a nested element of the same name does not end the cut early. Only the outermost pair
        // is written, at 1 going in and at 0 coming out.
        if (Lector.isStartElement() && (Dentro > 0 || Secretos.contains(Lector.name()))) {
            ++Dentro;
            if (Dentro == 1) Escritor.writeCurrentToken(Lector);
            continue;
        }
        if (Dentro > 0) {
            if (Lector.isEndElement() && --Dentro == 0) Escritor.writeCurrentToken(Lector);
            continue;
        }
        Escritor.writeCurrentToken(Lector);
    }
    if (Lector.hasError()) return {};
    return Salida;
}

namespace {

// The end of the document type declaration that starts at `Inicio`: past its internal subset
// when it has one; the end of `B` when it is cut short.
qsizetype FinDeclaracionTipo(const QByteArray& B, qsizetype Inicio) {
    const qsizetype Mayor = B.indexOf('>', Inicio);
    qsizetype Corchete = B.indexOf('[', Inicio);
    // No '[', or a '>' before it, means there is no internal subset, and the declaration ends at
    // its first '>'.
    if (Corchete < 0 || (Mayor >= 0 && Mayor < Corchete)) return Mayor < 0 ? B.size() : Mayor + 1;
    // Declarations inside the subset have a '>' of their own, so the end is taken to be a ']'
    // followed, blanks aside, by '>'.
    while ((Corchete = B.indexOf(']', Corchete + 1)) >= 0) {
        qsizetype I = Corchete + 1;
        while (I < B.size() && QChar::isSpace(uchar(B[I]))) ++I;
        if (I < B.size() && B[I] == '>') return I + 1;
    }
    return B.size();
}

bool FinDeNombre(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '/' || C == '>';
}

// The bytes of an answer that does not read as XML, with the text of every element whose local
// name is in `Secretos` (up to its end tag, or to the end when it has none) and every document
// type declaration cut out.
QByteArray BytesSinSecretos(QByteArray B, const QStringList& Secretos) {
    for (qsizetype I; (I = B.indexOf("<!DOCTYPE")) >= 0;) B.remove(I, FinDeclaracionTipo(B, I) - I);
    for (qsizetype I = B.indexOf('<'); I >= 0; I = B.indexOf('<', I + 1)) {
        qsizetype J = I + 1;
        while (J < B.size() && !FinDeNombre(B[J])) ++J;
        // The prefix stays in `Nombre` because the end tag is looked for with the same prefix;
        // only the part after ':' is compared. Without a ':' indexOf gives -1, and mid(0) takes
        // the whole name.
        const QByteArray Nombre = B.mid(I + 1, J - I - 1);
        // end tags, declarations and instructions hold no text of their own
        if (Nombre.isEmpty() || Nombre.front() == '/' || Nombre.front() == '!' ||
            Nombre.front() == '?' ||
            !Secretos.contains(QString::fromLatin1(Nombre.mid(Nombre.indexOf(':') + 1))))
            continue;
        const qsizetype FinEtiqueta = B.indexOf('>', J);
        if (FinEtiqueta < 0) break;
        if (B[FinEtiqueta - 1] == '/') continue;  // empty
        const qsizetype Cierre = B.indexOf("</" + Nombre, FinEtiqueta);
        // Both tags stay. For a one-letter element holding xyz at the start of `B`, FinEtiqueta is
        // 2 and Cierre is 6, so 6 - 2 - 1 = 3 bytes go from position 3.
        B.remove(FinEtiqueta + 1, (Cierre < 0 ? B.size() : Cierre) - FinEtiqueta - 1);
        I = FinEtiqueta;
    }
    return B;
}

// `B` with every text of `Textos` removed: as it is, escaped as XML writes it and, where it
// fits, in ISO-8859-1.
QByteArray SinTextos(QByteArray B, const QStringList& Textos) {
    for (const QString& T : Textos) {
        if (T.isEmpty()) continue;
        // Two escaped forms, because toHtmlEscaped also escapes the double quote while
        // EscribirTexto leaves it alone. In the second of them '&' has to be replaced first, or
        // the entities written for '<' and '>' would be escaped again.
        QList<QByteArray> Formas{T.toUtf8(), T.toHtmlEscaped().toUtf8(),
                                 QString(T)
                                     .replace(u'&', QLatin1String("&amp;"))
                                     .replace(u'<', QLatin1String("&lt;"))
                                     .replace(u'>', QLatin1String("&gt;"))
                                     .toUtf8()};
        // An answer in ISO-8859-1 carries ñ as the single byte F1, not as the C3 B1 of UTF-8. For
        // characters above 0xFF toLatin1 would put '?', and the search would hit unrelated text.
        if (std::all_of(T.begin(), T.end(), [](QChar C) { return C.unicode() <= 0xFF; }))
            Formas << T.toLatin1();
        for (const QByteArray& Forma : Formas) B.replace(Forma, QByteArray());
    }
    return B;
}

}  // namespace

QByteArray CopiaSinSecretos(const QByteArray& Cuerpo, const QByteArray& TipoContenido,
                            const Copias& C) {
    if (C.SecretosRespuesta.isEmpty() && C.TextosSecretos.isEmpty()) return Cuerpo;
    QByteArray Copia = Cuerpo;
    if (!C.SecretosRespuesta.isEmpty()) {
        QByteArray Limpia;
        // An unknown charset or invalid UTF-8 throws here. The copy has to be written even so, so
        // the error is dropped, `Limpia` stays null and BytesSinSecretos takes over.
        try {
            Limpia =
                XmlSinSecretos(CuerpoEnUtf8(Cuerpo, TipoContenido, QString()), C.SecretosRespuesta);
        } catch (const ErrorSoap&) {
        }
        Copia = Limpia.isNull() ? BytesSinSecretos(Cuerpo, C.SecretosRespuesta) : Limpia;
    }
    // Runs whichever way the copy was made, so a listed text is removed even where it stands
    // outside the named elements.
    return SinTextos(Copia, C.TextosSecretos);
}

QByteArray TextoPeticion(const Llamada& L) {
    return EscribirSobre(L.Cabecera, L.Cuerpo, L.Forma);
}

Elemento Llamar(const Llamada& L, const Copias* Copias, const http::Client& Cliente) {
    const QByteArray Peticion = TextoPeticion(L);
    // Written before sending, so the copy is there if the call fails; if it cannot be written, the
    // exception stops the call before anything is sent. It is built anew from emptied elements,
    // while `Peticion` keeps the real values.
    if (Copias && !Copias->Enviado.isEmpty()) {
        std::vector<Elemento> Cabecera;
        for (const Elemento& Entrada : L.Cabecera)
            Cabecera.push_back(SinSecretos(Entrada, Copias->Secretos));
        EscribirCopia(
            Copias->Carpeta, Copias->Enviado,
            SinTextos(EscribirSobre(Cabecera, SinSecretos(L.Cuerpo, Copias->Secretos), L.Forma),
                      Copias->TextosSecretos));
    }
    const QString Origen = http::shownAddress(L.Direccion);
    http::Response Respuesta;
    try {
        Respuesta = Cliente.post(L.Direccion, Peticion,
                                 {{"Content-Type", "text/xml; charset=utf-8"},
                                  {"SOAPAction", '"' + L.Accion.toUtf8() + '"'}});
    } catch (const http::Error& Error) {
        if (Error.kind() == http::Error::Kind::TooLarge) {
            // the copy keeps what came, as far as it was taken
            if (Copias)
                EscribirCopia(Copias->Carpeta, Copias->Recibido,
                              CopiaSinSecretos(Error.partialBody(), {}, *Copias));
            throw ErrorSoap(ErrorSoap::Tipo::Malformada, Error.message());
        }
        ErrorSoap Fallo(Error.kind() == http::Error::Kind::Timeout ? ErrorSoap::Tipo::TiempoAgotado
                                                                   : ErrorSoap::Tipo::Transporte,
                        Error.message());
        Fallo.SinConexion = http::nothingSent(Error);
        throw Fallo;
    }
    // Before the status and the XML are looked at, so an error page or an unreadable answer is
    // already on disk when its error is raised.
    if (Copias)
        EscribirCopia(Copias->Carpeta, Copias->Recibido,
                      CopiaSinSecretos(Respuesta.body, Respuesta.contentType, *Copias));

    const bool Correcta = Respuesta.status >= 200 && Respuesta.status < 300;
    auto ErrorHttp = [&] {
        ErrorSoap Http(ErrorSoap::Tipo::Http,
                       QStringLiteral("El servidor %1 ha respondido con el error HTTP %2.")
                           .arg(Origen, QString::number(Respuesta.status)));
        Http.EstadoHttp = Respuesta.status;
        return Http;
    };
    Elemento Resultado;
    // The body is read even under an error status, because SOAP 1.1 sends its faults with status
    // 500 and the fault's text says more than the number.
    try {
        Resultado = LeerSobre(CuerpoEnUtf8(Respuesta.body, Respuesta.contentType, Origen), Origen);
    } catch (ErrorSoap& Error) {
        // An error page is an HTTP error; a fault keeps its own text whatever the status.
        if (!Correcta && Error.tipo() != ErrorSoap::Tipo::Fallo) throw ErrorHttp();
        // Caught by non-const reference, so the status set here travels on with the rethrown
        // exception.
        Error.EstadoHttp = Respuesta.status;
        throw;
    }
    // A readable envelope without a fault is still an error under a status such as 404.
    if (!Correcta) throw ErrorHttp();
    return Resultado;
}

}  // namespace soap
