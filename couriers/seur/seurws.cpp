/*
 * Turns label and manifest requests into SOAP calls and reads the answers back into plain values.
 * Both services follow one path: a Comprobar function checks the settings, a Llamada function
 * builds the envelope form and the numbered arguments, soap::Llamar sends them, and Resultado
 * unwraps `out` for a reader. Nothing is kept between calls; the settings travel in an
 * InstalacionSEUR. Building and reading are functions of their own, so either can be used without
 * a connection.
 */
#include "couriers/seur/seurws.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"

#include <stdexcept>

namespace seur {
namespace {

const QString kSeccion = QStringLiteral("SEUR");

// Trimmed, so a value made only of spaces counts as empty when Exigir looks at it.
QString Leer(const files::IniFile& Ini, const char* Clave) {
    return Ini.readString(kSeccion, QString::fromLatin1(Clave)).trimmed();
}

// `Que` goes in with its article: an empty DireccionEtiquetas gives "Falta la dirección del
// servicio de etiquetas de SEUR: clave DireccionEtiquetas de la sección [SEUR] de Ruvalo.ini."
void Exigir(const QString& Valor, const char* Clave, const QString& Que) {
    if (Valor.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Falta %1 de SEUR: clave %2 de la sección [SEUR] de Ruvalo.ini.")
                .arg(Que, QString::fromLatin1(Clave))
                .toStdString());
}

// Returns the error for the caller to throw. `Origen` has to read on from "La respuesta de SEUR",
// as "al manifiesto del 17/12/2026" does.
soap::ErrorSoap NoEsperada(const QString& Origen, const QString& Motivo) {
    return soap::ErrorSoap(
        soap::ErrorSoap::Tipo::Malformada,
        QStringLiteral("La respuesta de SEUR %1 no es la esperada: %2.").arg(Origen, Motivo));
}

// The first child with that local name, whatever its namespace.
const soap::Elemento* Hijo(const soap::Elemento& E, const char* Nombre) {
    for (const soap::Elemento& H : E.Hijos)
        if (H.Nombre == QLatin1String(Nombre)) return &H;
    return nullptr;
}

QString Texto(const soap::Elemento& E, const char* Nombre) {
    const soap::Elemento* H = Hijo(E, Nombre);
    return H ? H->Texto : QString();
}

// One entry for each `string` child, even an empty one, in the order they came; a missing list
// gives an empty one.
QStringList Lista(const soap::Elemento& E, const char* Nombre) {
    QStringList Items;
    if (const soap::Elemento* L = Hijo(E, Nombre))
        for (const soap::Elemento& Item : L->Hijos)
            if (Item.Nombre == QLatin1String("string")) Items << Item.Texto;
    return Items;
}

// The reference points into `Cuerpo`, so it holds only while the caller keeps that element alive;
// the readers copy what they need out of it.
const soap::Elemento& Resultado(const soap::Elemento& Cuerpo, const char* Operacion,
                                const QString& Origen) {
    // An answer is named after its operation: impresionIntegracionConECBWS has to come back as
    // impresionIntegracionConECBWSResponse.
    const QString Esperado = QString::fromLatin1(Operacion) + QStringLiteral("Response");
    if (Cuerpo.Nombre != Esperado)
        throw NoEsperada(Origen,
                         QStringLiteral("trae %1 en lugar de %2").arg(Cuerpo.Nombre, Esperado));
    const soap::Elemento* Out = Hijo(Cuerpo, "out");
    if (!Out) throw NoEsperada(Origen, QStringLiteral("no trae el resultado (out)"));
    return *Out;
}

}  // namespace

// Empty values pass here without an error. Each call checks just its own service's pair, so labels
// can be printed where the manifest service is not set up.
InstalacionSEUR LeerInstalacionSEUR() {
    const files::IniFile Ini(files::besideExecutable(QStringLiteral("Ruvalo.ini")));
    InstalacionSEUR I;
    I.DireccionEtiquetas = Leer(Ini, "DireccionEtiquetas");
    I.DireccionManifiesto = Leer(Ini, "DireccionManifiesto");
    I.EspacioNombresEtiquetas = Leer(Ini, "EspacioNombresEtiquetas");
    I.EspacioNombresManifiesto = Leer(Ini, "EspacioNombresManifiesto");
    return I;
}

void ComprobarServicioEtiquetas(const InstalacionSEUR& I) {
    Exigir(I.DireccionEtiquetas, "DireccionEtiquetas",
           QStringLiteral("la dirección del servicio de etiquetas"));
    Exigir(I.EspacioNombresEtiquetas, "EspacioNombresEtiquetas",
           QStringLiteral("el espacio de nombres del servicio de etiquetas"));
}

void ComprobarServicioManifiesto(const InstalacionSEUR& I) {
    Exigir(I.DireccionManifiesto, "DireccionManifiesto",
           QStringLiteral("la dirección del servicio de manifiestos"));
    Exigir(I.EspacioNombresManifiesto, "EspacioNombresManifiesto",
           QStringLiteral("el espacio de nombres del servicio de manifiestos"));
}

// `Espacio` has to be the very string the elements carry: the writer looks prefixes up by
// namespace, and one that differs would come out as ns1 instead of imp.
soap::FormaSobre FormaSobreSEUR(const QString& Espacio) {
    soap::FormaSobre F;
    F.PrefijoSobre = QStringLiteral("soapenv");
    F.Prefijos = {{Espacio, QStringLiteral("imp")}};
    F.CabeceraVacia = true;
    return F;
}

soap::Llamada LlamadaEtiqueta(const InstalacionSEUR& I, const PeticionEtiquetaSEUR& P) {
    ComprobarServicioEtiquetas(I);
    const QString& N = I.EspacioNombresEtiquetas;
    soap::Llamada L;
    L.Direccion = I.DireccionEtiquetas;
    L.Forma = FormaSobreSEUR(N);
    L.Cuerpo = soap::Elemento{N, QStringLiteral("impresionIntegracionConECBWS"), {}, {}};
    soap::Elemento& Op = L.Cuerpo;
    Op.Anadir(N, QStringLiteral("in0"), P.Usuario);
    Op.Anadir(N, QStringLiteral("in1"), P.Clave);
    Op.Anadir(N, QStringLiteral("in2"), P.Marca);
    Op.Anadir(N, QStringLiteral("in3"), P.Modelo);
    Op.Anadir(N, QStringLiteral("in4"), P.Formato);
    // Bultos already comes as a CDATA section. Escaped like the other arguments, its opening
    // bracket would turn into an entity and the section into plain text; TextoLiteral writes it as
    // it is, once EscribirLiteral has checked its form.
    Op.Anadir(N, QStringLiteral("in5"), P.Bultos).TextoLiteral = true;
    Op.Anadir(N, QStringLiteral("in6"), P.NombreFichero);
    Op.Anadir(N, QStringLiteral("in7"), P.Nif);
    Op.Anadir(N, QStringLiteral("in8"), QString::number(P.Franquicia));
    Op.Anadir(N, QStringLiteral("in9"), QString::number(P.Indicador));
    Op.Anadir(N, QStringLiteral("in10"), P.NombreEmpresa);
    return L;
}

RespuestaEtiquetaSEUR LeerRespuestaEtiqueta(const soap::Elemento& Cuerpo, const QString& Origen) {
    const soap::Elemento& Out = Resultado(Cuerpo, "impresionIntegracionConECBWS", Origen);
    RespuestaEtiquetaSEUR R;
    R.ECB = Lista(Out, "ECB");
    R.Mensaje = Texto(Out, "mensaje");
    R.RefExped = Lista(Out, "refExped");
    R.Traza = Texto(Out, "traza");
    return R;
}

soap::Llamada LlamadaManifiesto(const InstalacionSEUR& I, const PeticionManifiestoSEUR& P) {
    ComprobarServicioManifiesto(I);
    const QString& N = I.EspacioNombresManifiesto;
    soap::Llamada L;
    L.Direccion = I.DireccionManifiesto;
    L.Forma = FormaSobreSEUR(N);
    L.Cuerpo = soap::Elemento{N, QStringLiteral("generacionPDFDetallePorFecha"), {}, {}};
    L.Cuerpo.Anadir(N, QStringLiteral("in0"), P.Nif);
    L.Cuerpo.Anadir(N, QStringLiteral("in1"), QString::number(P.Franquicia));
    // Date and time both go, without zone or milliseconds: midnight of 17 December 2026 is
    // 2026-12-17T00:00:00.
    L.Cuerpo.Anadir(N, QStringLiteral("in2"),
                    P.Dia.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    L.Cuerpo.Anadir(N, QStringLiteral("in3"), P.Usuario);
    L.Cuerpo.Anadir(N, QStringLiteral("in4"), P.Clave);
    return L;
}

// An `out` that holds child elements gives an empty string, since the envelope reader drops text
// beside children. Judging the text is left to DecodificarManifiesto.
QString TextoRespuestaManifiesto(const soap::Elemento& Cuerpo, const QString& Origen) {
    return Resultado(Cuerpo, "generacionPDFDetallePorFecha", Origen).Texto;
}

// Unsuitable text is reported in the result, not thrown. Plain words give Base64 false; Base64 of
// something else gives Base64 true with EsPdf() false, and so does an empty text, which decodes to
// no bytes.
ManifiestoDecodificado DecodificarManifiesto(const QString& Texto) {
    QString Base64 = Texto;
    // The strict decoding below takes no line breaks. Other blanks stay in and make the text count
    // as not Base64, as in a refusal written in words.
    Base64.remove(u'\r').remove(u'\n');
    ManifiestoDecodificado M;
    // a character outside Latin-1 is outside the alphabet too
    const QByteArray Bytes = Base64.toLatin1();
    if (QString::fromLatin1(Bytes) != Base64) return M;
    auto Decodificado =
        QByteArray::fromBase64Encoding(Bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!Decodificado) return M;
    M.Base64 = true;
    M.Pdf = std::move(Decodificado.decoded);
    return M;
}

QByteArray LeerRespuestaManifiesto(const soap::Elemento& Cuerpo, const QString& Origen) {
    const ManifiestoDecodificado M =
        DecodificarManifiesto(TextoRespuestaManifiesto(Cuerpo, Origen));
    if (!M.EsPdf()) throw NoEsperada(Origen, QStringLiteral("no trae el manifiesto en PDF"));
    return M.Pdf;
}

RespuestaEtiquetaSEUR ImpresionIntegracionConECBWS(const InstalacionSEUR& I,
                                                   const PeticionEtiquetaSEUR& P,
                                                   const soap::Copias* Copias,
                                                   const http::Client& Cliente,
                                                   const QString& Origen) {
    // LlamadaEtiqueta runs before soap::Llamar, so a missing setting stops the call before a copy
    // is written or a byte sent. The temporary answer lives until LeerRespuestaEtiqueta has copied
    // its values.
    return LeerRespuestaEtiqueta(soap::Llamar(LlamadaEtiqueta(I, P), Copias, Cliente), Origen);
}

QByteArray GeneracionPDFDetallePorFecha(const InstalacionSEUR& I, const PeticionManifiestoSEUR& P,
                                        const soap::Copias* Copias, const http::Client& Cliente) {
    return LeerRespuestaManifiesto(soap::Llamar(LlamadaManifiesto(I, P), Copias, Cliente),
                                   QStringLiteral("al manifiesto del %1")
                                       .arg(P.Dia.date().toString(QStringLiteral("dd/MM/yyyy"))));
}

}  // namespace seur
